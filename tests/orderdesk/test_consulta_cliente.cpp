// The order form's customer lookup and change question, offscreen against the real data server:
// the opening, the search (a quote searched for literally, the default customer found, an empty or
// failed search clearing the phones and addresses), following the selection, the take-over handing
// the ids of the rows chosen (and refusing rows of another customer), a new customer created
// through the customer dialog and taken over at once, and the question's groups and places.

#include "data/uFunctions.h"
#include "orderdesk/uConfirmaModificacaoCliente.h"
#include "orderdesk/uConsultaCliente.h"
#include "registries/Registries.h"
#include "registries/RegistryTestSupport.h"
#include "registries/uCadastroCliente.h"
#include "registries/uCadastroClienteTelefone.h"
#include "registries/uCadastroEndereco.h"
#include "ui/ActionPanel.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace {

// gtest finds this printer by argument lookup and prefers it to its own catch-all because it is
// more constrained. A failing case is then reported by its name and not as a dump of bytes. The
// constraint keeps it away from types that have no name member.
template <typename T>
requires requires(const T& c) {
    c.name;
}
void PrintTo(const T& c, std::ostream* os) {
    *os << c.name;
}

// Fixture for the lookup and for the change question. A test gets its own shop data, a form that
// owns the dialogs under test, and a record of what was taken over, so nothing carries over
// between tests.
class Consulta : public ::testing::Test {
protected:
    // The shop comes first, since the inserts below run through b and need its merchant id. The id
    // is kept as text because it is only ever spliced into SQL.
    void SetUp() override {
        b = std::make_unique<Balcao>();
        m = QString::number(b->merchantId);
        // The districts have to exist before any customer does: the ids returned here are what the
        // tests pass as the district of an address, and what they expect back in districtId.
        centro = Insere(
            "INSERT INTO mt_district (command, name, tax, active, merchant_id) VALUES (1, 'Centro', 5, "
            "'Sim', " +
            m + ")");
        jardim = Insere(
            "INSERT INTO mt_district (command, name, tax, active, merchant_id) VALUES (2, 'Jardim', 7, "
            "'Sim', " +
            m + ")");
        // The form plays the order form. The dialogs are later found among its children, and
        // whether it is enabled tells whether a lookup is still loading.
        form = std::make_unique<QDialog>();
        form->setWindowTitle(QStringLiteral("Pedido"));
        form->show();
    }
    // The order matters. The lookup is closed while everything it uses is alive, then work still
    // under way gets up to five seconds to end. The form and its children go before b, because
    // they were handed a reference to b's queries.
    void TearDown() override {
        if (auto* tela = Tela())
            tela->close();
        b->Ocioso(5000);
        form.reset();
        b.reset();
    }

    // Runs one INSERT and returns the id the server gave the row, so that the expectations never
    // depend on fixed ids.
    int Insere(const QString& sql) { return InsertIdOf(b->Sql(sql)); }

    // The ids of one stored customer, in the order the lists were passed. The tests rely on
    // fones[1] being the phone shown in the second row of the grid.
    struct Fichas {
        int cliente = 0;
        QList<int> fones;
        QList<int> enderecos;
    };
    // A customer with phones and addresses (the first of each main), as stored by the registry.
    Fichas Cliente(const QString& nome, const QStringList& fones,
                   const QList<std::pair<QString, int>>& enderecos, const QString& obs = QString()) {
        Fichas f;
        // The customer is stored before the phones and addresses, as their rows carry his id. Name
        // and notes go through Quoted, so a name such as D'Ávila does not end the SQL string
        // early.
        f.cliente = Insere("INSERT INTO mt_client (name, obs, merchant_id) VALUES (" + Quoted(nome) + ", " +
                           Quoted(obs) + ", " + m + ")");
        // Only index 0 is marked main. The list {"11955556666", "11977778888"} is stored with
        // major 's' and then 'n', and the lookup is expected to show them in that order.
        for (int i = 0; i < fones.size(); ++i)
            f.fones << Insere(
                QStringLiteral("INSERT INTO mt_client_phone (client_id, phone, major) VALUES (%1, %2, '%3')")
                    .arg(f.cliente)
                    .arg(Quoted(fones[i]), i == 0 ? "s" : "n"));
        for (int i = 0; i < enderecos.size(); ++i)
            f.enderecos << Insere(
                QStringLiteral("INSERT INTO mt_client_address (client_id, address, district_id, major) "
                               "VALUES (%1, %2, %3, '%4')")
                    .arg(f.cliente)
                    .arg(Quoted(enderecos[i].first))
                    .arg(enderecos[i].second)
                    .arg(i == 0 ? "s" : "n"));
        return f;
    }

    // The customers registry's registration of new customers, as the program hands it in.
    CadastroClienteNovo Cadastro() {
        // The returned function captures the fixture, so it must not be called after TearDown.
        // aoGravado is what the lookup wants run with the new customer, and it is passed on to the
        // registry unchanged.
        return [this](QWidget* janela, ClienteNovoDaConsulta aoGravado) {
            registerNewCustomer(*b->queries, janela, std::move(aoGravado));
        };
    }
    // Returns the lookup only while it is on screen. A closed dialog may remain a child of the
    // form until it is deleted, and one that is loading is not visible yet, so both count as no
    // lookup.
    TfrmConsultaCliente* Tela() const {
        auto* t = form ? form->findChild<TfrmConsultaCliente*>() : nullptr;
        return t && t->isVisible() ? t : nullptr;
    }
    // Opens the lookup as the order form's F6 does; the take-over lands in tomado.
    TfrmConsultaCliente* Abre() {
        // The form lends the queries and acts as parent. The callback stores the latest customer
        // and also counts the calls, so that a take-over delivered twice would show up.
        AbreConsultaCliente(
            *b->queries, form.get(),
            [this](const ChosenClient& c) {
                tomado = c;
                ++tomadas;
            },
            Cadastro());
        // This is checked right after the call, before any event has been processed. From the next
        // line on the loading may finish and enable the form again.
        EXPECT_FALSE(form->isEnabled()); // disabled while the lookup loads
        // Being visible is not enough to go on: the second wait lets the remaining requests
        // finish, so a test starts with the phones and addresses of the first customer in place.
        EXPECT_TRUE(WaitFor([this] { return Tela() != nullptr; }));
        EXPECT_TRUE(b->Ocioso());
        return Tela();
    }
    // Return in the search box starts the search. The ASSERT leaves only this helper, so the
    // calling test continues even when the wait fails, with the failure recorded.
    void Busca(TfrmConsultaCliente* t, const QString& texto) {
        t->edtBusca->setText(texto);
        QTest::keyClick(t->edtBusca, Qt::Key_Return);
        ASSERT_TRUE(b->Ocioso());
    }
    // Selects a row of a grid as a click does.
    void Seleciona(QTableView* grade, int row) {
        // visualRect is given in the coordinates of the viewport, which is why the click is sent
        // there and not to the grid itself. The row is made current first and then clicked, so one
        // call selects the same row twice.
        const QModelIndex i = grade->model()->index(row, 0);
        grade->setCurrentIndex(i);
        QTest::mouseClick(grade->viewport(), Qt::LeftButton, {}, grade->visualRect(i).center());
        ASSERT_TRUE(b->Ocioso());
    }

    std::unique_ptr<Balcao> b;
    QString m;
    int centro = 0, jardim = 0;
    std::unique_ptr<QDialog> form;
    // It stays empty until a take-over happens. Tests assert tomadas before they dereference it.
    std::optional<ChosenClient> tomado;
    int tomadas = 0;
};

// Three names come back although two customers were created, because the shop already has its
// default customer Consumidor. Ana is first by name, so the details shown and ultimoConsultado
// must be hers.
TEST_F(Consulta, OpensOnEveryCustomerWithTheFirstOnesPhonesAndAddresses) {
    const Fichas ana = Cliente("Ana", {"11911112222", "11933334444"}, {{"Rua A, 1", centro}});
    Cliente("Bruno", {"11955556666"}, {{"Rua B, 2", jardim}});
    TfrmConsultaCliente* t = Abre();
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(form->isEnabled());
    EXPECT_EQ(t->windowTitle(), "Procurar clientes");
    EXPECT_EQ(ValoresDe(t->mt_client(), "name"), QStringList({"Ana", "Bruno", "Consumidor"}));
    EXPECT_EQ(ValoresDe(t->mt_client_phone(), "phone"), QStringList({"11911112222", "11933334444"}));
    EXPECT_EQ(ValoresDe(t->mt_client_address(), "address"), QStringList({"Rua A, 1"}));
    EXPECT_EQ(t->ultimoConsultado(), ana.cliente);
    EXPECT_TRUE(t->grdListaClientes->isVisible());
    EXPECT_FALSE(t->lbResult->isVisible());
    EXPECT_TRUE(t->pnAdicionar->isEnabled());
    // After opening the cursor waits in the search box. After a successful search it is the
    // customer grid that has the focus, as the Buscas tests check.
    EXPECT_EQ(QApplication::focusWidget(), t->edtBusca);
    EXPECT_EQ(t->edtBusca->placeholderText(),
              "Digite o local, rua, número, bairro, complemento, referência, telefone ou nome do cliente");
}

TEST_F(Consulta, OpeningThatFailsSaysSoAndDoesNotOpen) {
    // The connection is cut before the opening, so the very first load fails.
    b->Desconecta(true);
    Roteiro r;
    // The expected message is entered in the script before the call that causes it, because the
    // message may appear as soon as events are processed.
    r.mensagem("Ocorreu um erro de conexão!");
    // Abre cannot be used here: it expects the lookup to become visible, which is exactly what
    // must not happen.
    AbreConsultaCliente(
        *b->queries, form.get(), [this](const ChosenClient&) { ++tomadas; }, Cadastro());
    ASSERT_TRUE(r.espera());
    ASSERT_TRUE(b->Ocioso());
    EXPECT_TRUE(r.erros.isEmpty()) << r.erros.join("; ").toStdString();
    // The failure leaves no lookup behind, and the form, disabled at the start of the loading,
    // must be usable again.
    EXPECT_EQ(Tela(), nullptr);
    EXPECT_TRUE(form->isEnabled());
}

// One search text with the customers it must list. The name becomes part of the test's name, so it
// may hold only letters, digits and underscores.
struct BuscaCase {
    const char* name;
    QString texto;
    QStringList nomes; // customers found, in order
};

// Adds a search case to the fixture, so that each case runs with its own freshly filled shop.
class Buscas : public Consulta, public testing::WithParamInterface<BuscaCase> {};

TEST_P(Buscas, FindACustomerByAnyOfTheirData) {
    const BuscaCase& k = GetParam();
    // The three customers are built so that a search text can match through one particular field.
    // "azul" occurs only in Ana's notes, "Rosas" only in Bruno's second address, and "7777" only
    // in his second phone, 11977778888. Jardim is shared by Bruno and Carla.
    Cliente("Ana Souza", {"11911112222"}, {{"Rua das Flores, 10", centro}}, "portão azul");
    Cliente("Bruno D'Ávila", {"11955556666", "11977778888"},
            {{"Av. Brasil, 500", jardim}, {"Rua das Rosas, 3", centro}});
    Cliente("Carla 50%", {"11900001111"}, {{"Travessa 7", jardim}});
    TfrmConsultaCliente* t = Abre();
    ASSERT_NE(t, nullptr);
    Busca(t, k.texto);
    EXPECT_EQ(ValoresDe(t->mt_client(), "name"), k.nomes);
    // With no customer found there is no row 0 to read below. What an empty result does to the
    // screen is covered by a test of its own.
    if (k.nomes.isEmpty())
        return;
    // The first customer found, with his own phones and addresses.
    const int primeiro = t->mt_client().asInteger(0, "id");
    EXPECT_EQ(t->ultimoConsultado(), primeiro);
    // The row count is asserted first, since the loop over an empty table would pass without
    // checking anything. Then each row must carry the id of the first customer listed, which
    // proves that the details were reloaded with the search.
    for (MemTable* detalhe : {&t->mt_client_phone(), &t->mt_client_address()}) {
        ASSERT_GT(detalhe->recordCount(), 0);
        for (int r = 0; r < detalhe->recordCount(); ++r)
            EXPECT_EQ(detalhe->asInteger(r, "client_id"), primeiro);
    }
    EXPECT_TRUE(t->grdListaClientes->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), t->grdListaClientes);
}

// "D'Á" has to be searched for with its quote as an ordinary character. "Jardim" has to list Bruno
// once although he has two phones, so the rows joined for one customer are reduced to one. "S/T"
// is the phone stored for the default customer, who must be found here like anyone else.
INSTANTIATE_TEST_SUITE_P(
    Consulta, Buscas,
    testing::Values(BuscaCase{"name", "souza", {"Ana Souza"}},
                    BuscaCase{"quote_literally", "D'Á", {"Bruno D'Ávila"}},
                    BuscaCase{"second_address", "Rosas", {"Bruno D'Ávila"}},
                    BuscaCase{"part_of_a_second_phone", "7777", {"Bruno D'Ávila"}},
                    BuscaCase{"notes", "azul", {"Ana Souza"}},
                    BuscaCase{"district_lists_each_customer_once", "Jardim", {"Bruno D'Ávila", "Carla 50%"}},
                    BuscaCase{"default_customer", "Consumidor", {"Consumidor"}},
                    BuscaCase{"placeholder_phone", "S/T", {"Consumidor"}}, BuscaCase{"nothing", "zzz", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Consulta, AnEmptySearchShowsTheShortcutAndClearsThePhonesAndAddresses) {
    Cliente("Ana", {"11911112222"}, {{"Rua A, 1", centro}});
    TfrmConsultaCliente* t = Abre();
    ASSERT_NE(t, nullptr);
    // Makes sure there is something to clear; otherwise the zero counts further down would prove
    // nothing.
    ASSERT_GT(t->mt_client_phone().recordCount(), 0);
    Busca(t, "zzz");
    EXPECT_TRUE(t->lbResult->isVisible());
    EXPECT_EQ(t->lbResult->text(), "Nenhum registro encontrado");
    EXPECT_TRUE(t->lbAtalhoCliente->isVisible());
    EXPECT_EQ(t->lbAtalhoCliente->text(), "Criar um novo registro");
    EXPECT_FALSE(t->grdTelefone->isVisible());
    // The panel of the take-over is disabled along with the cleared tables, since there is no row
    // left to hand over.
    EXPECT_FALSE(t->pnAdicionar->isEnabled());
    EXPECT_EQ(t->mt_client().recordCount(), 0);
    EXPECT_EQ(t->mt_client_phone().recordCount(), 0);
    EXPECT_EQ(t->mt_client_address().recordCount(), 0);
    // F9 takes nothing over.
    QTest::keyClick(t->edtBusca, Qt::Key_F9);
    EXPECT_EQ(tomadas, 0);
    ASSERT_NE(Tela(), nullptr);
    // A search that finds again shows the grids.
    Busca(t, "Ana");
    // The change must work in both directions: the message goes, the grid returns, and Ana's
    // single phone is loaded again without reopening the lookup.
    EXPECT_TRUE(t->grdListaClientes->isVisible());
    EXPECT_FALSE(t->lbResult->isVisible());
    EXPECT_EQ(t->mt_client_phone().recordCount(), 1);
}

// Ana's details are on screen when the search for Bruno fails. Had they stayed, they could be
// mistaken for details belonging to the search just made.
TEST_F(Consulta, AFailedSearchClearsThePhonesAndAddressesSoNothingStaleIsTakenOver) {
    Cliente("Ana", {"11911112222"}, {{"Rua A, 1", centro}});
    const Fichas bruno = Cliente("Bruno", {"11955556666"}, {{"Rua B, 2", jardim}});
    TfrmConsultaCliente* t = Abre();
    ASSERT_NE(t, nullptr);
    Roteiro r;
    r.mensagem("Ocorreu um erro de conexão");
    // Cut only after the opening has succeeded, so that the search is the request that fails.
    b->Desconecta(true);
    Busca(t, "Bruno");
    ASSERT_TRUE(r.espera());
    EXPECT_TRUE(r.erros.isEmpty()) << r.erros.join("; ").toStdString();
    EXPECT_EQ(t->mt_client_phone().recordCount(), 0);
    EXPECT_EQ(t->mt_client_address().recordCount(), 0);
    // Back on line, choosing a customer loads his details again.
    b->Desconecta(false);
    // No new search is made here, so the test counts on the customer list having survived the
    // failure; only the phones and addresses were emptied.
    ASSERT_TRUE(t->mt_client().locate("id", bruno.cliente));
    // The current row of the table is used as the row of the grid, which works because both show
    // the customers in the same order.
    Seleciona(t->grdListaClientes, t->mt_client().currentRow());
    EXPECT_EQ(ValoresDe(t->mt_client_phone(), "phone"), QStringList({"11955556666"}));
}

// Follows one take-over from the selection to the callback. Bruno has two phones and two addresses
// in different districts, so an id taken from the wrong row would be noticed.
TEST_F(Consulta, TheSelectionIsFollowedAndTheTakeOverHandsTheIdsOfTheRowsChosen) {
    Cliente("Ana", {"11911112222"}, {{"Rua A, 1", centro}});
    const Fichas bruno = Cliente("Bruno", {"11955556666", "11977778888"},
                                 {{"Av. Brasil, 500", jardim}, {"Rua das Rosas, 3", centro}}, "interfone");
    TfrmConsultaCliente* t = Abre();
    ASSERT_NE(t, nullptr);
    // The number of requests sent so far, kept to measure what one change of customer costs.
    const int enviados = b->gateway->total();
    Seleciona(t->grdListaClientes, 1); // Bruno
    EXPECT_EQ(t->ultimoConsultado(), bruno.cliente);
    EXPECT_EQ(ValoresDe(t->mt_client_phone(), "phone"), QStringList({"11955556666", "11977778888"}));
    // A key released on the same customer loads nothing again.
    const int depois = b->gateway->total();
    // Two requests load Bruno's phones and addresses. Seleciona both sets the current row and
    // clicks on it, so the total also shows that selecting the same customer a second time sends
    // nothing.
    EXPECT_EQ(depois, enviados + 2);
    // Shift moves no selection, but its release is still a key event in the grid. The lookup must
    // see that the customer is the one last loaded and send nothing.
    QTest::keyClick(t->grdListaClientes, Qt::Key_Shift);
    ASSERT_TRUE(b->Ocioso());
    EXPECT_EQ(b->gateway->total(), depois);

    // The second rows are chosen on purpose. The first ones are the main phone and address, and
    // would be handed over even if the selection in these grids were ignored.
    Seleciona(t->grdTelefone, 1);
    Seleciona(t->grdEndereco, 1);
    QTest::keyClick(t->grdEndereco, Qt::Key_Return);
    ASSERT_EQ(tomadas, 1);
    EXPECT_EQ(tomado->clientId, bruno.cliente);
    EXPECT_EQ(tomado->phoneId, bruno.fones[1]);
    EXPECT_EQ(tomado->addressId, bruno.enderecos[1]);
    // The district belongs to the address and not to the customer: Bruno's first address is in
    // Jardim, the chosen one in Centro.
    EXPECT_EQ(tomado->districtId, centro);
    EXPECT_EQ(tomado->districtName, "Centro");
    EXPECT_EQ(tomado->nome, "Bruno");
    EXPECT_EQ(tomado->telefone, "11977778888");
    EXPECT_EQ(tomado->endereco, "Rua das Rosas, 3");
    EXPECT_EQ(tomado->obs, "interfone");
    // Closing may take a few events after the callback has run, so it is waited for and not
    // checked at once.
    EXPECT_TRUE(WaitFor([this] { return Tela() == nullptr; }));
}

// The default customer comes with the shop and is taken over like any other. His district name S/B
// is handed on as stored; replacing it is not the lookup's task.
TEST_F(Consulta, TheDefaultCustomerIsTakenOverWithThePlaceholderDistrictByF9) {
    TfrmConsultaCliente* t = Abre();
    ASSERT_NE(t, nullptr);
    Busca(t, "Consumidor");
    QTest::keyClick(t->grdListaClientes, Qt::Key_F9);
    ASSERT_EQ(tomadas, 1);
    EXPECT_EQ(tomado->nome, "Consumidor");
    EXPECT_EQ(tomado->telefone, "S/T");
    EXPECT_EQ(tomado->endereco, "S/L");
    EXPECT_EQ(tomado->districtName, "S/B");
}

TEST_F(Consulta, DetailsThatFailToLoadAreNeverTakenOverForTheNewSelection) {
    Cliente("Ana", {"11911112222"}, {{"Rua A, 1", centro}});
    Cliente("Bruno", {"11955556666"}, {{"Rua B, 2", jardim}});
    TfrmConsultaCliente* t = Abre();
    ASSERT_NE(t, nullptr);
    // Two messages are expected in this order: first the failed loading of Bruno's details, then
    // the refusal of the take-over.
    Roteiro r;
    r.mensagem("Erro");
    r.mensagem(kNoPhoneOrAddress);
    b->Desconecta(true);
    // The current customer is now Bruno while the detail tables still hold Ana's rows. This is the
    // mismatch the take-over has to notice.
    Seleciona(t->grdListaClientes, 1); // Bruno, whose details cannot be read
    t->btAdicionar->click();           // Ana's phone and address are still shown
    ASSERT_TRUE(r.espera());
    EXPECT_TRUE(r.erros.isEmpty()) << r.erros.join("; ").toStdString();
    EXPECT_EQ(tomadas, 0);
    EXPECT_NE(Tela(), nullptr);
}

TEST_F(Consulta, ACustomerCreatedThroughTheShortcutIsTakenOverAtOnce) {
    TfrmConsultaCliente* t = Abre();
    ASSERT_NE(t, nullptr);
    // The shortcut for a new customer appears only when a search finds nothing, so a name that is
    // not stored is searched for first.
    Busca(t, "Daniela");
    ASSERT_TRUE(t->lbAtalhoCliente->isVisible());
    // The whole script is laid down before the click that starts it. The customer dialog has three
    // steps in it, because the phone and address dialogs open on top of it and it has to be picked
    // up again after each of them.
    Roteiro r;
    r.janela<TfrmCadastroCliente>([](TfrmCadastroCliente* d) {
        EXPECT_EQ(d->lbTitulo->text(), "Novo cliente");
        d->edtNome->setText("Daniela");
        d->imgAddItemClick();
    });
    // Return in the phone field accepts the phone and brings the script back to the customer
    // dialog, where the next step adds the address.
    r.janela<TfrmCadastroClienteTelefone>([](TfrmCadastroClienteTelefone* d) {
        QTest::keyClicks(d->edtTelefone, "11944445555");
        QTest::keyClick(d->edtTelefone, Qt::Key_Return);
    });
    r.janela<TfrmCadastroCliente>([](TfrmCadastroCliente* d) { d->imgAddEnderecoClick(); });
    r.janela<TfrmCadastroEndereco>([](TfrmCadastroEndereco* d) {
        d->mmEndereco->setPlainText("Rua Nova, 9");
        d->cbBairro->setCurrentText("Jardim");
        QTest::keyClick(d->cbBairro, Qt::Key_Return);
    });
    // Only this step stores the customer. After it the registry's callback reaches the lookup,
    // which takes him over without another search or selection.
    r.janela<TfrmCadastroCliente>([](TfrmCadastroCliente* d) { d->btSalvar->click(); });
    QTest::mouseClick(t->lbAtalhoCliente, Qt::LeftButton);
    ASSERT_TRUE(r.espera());
    ASSERT_TRUE(b->Ocioso());
    EXPECT_TRUE(r.erros.isEmpty()) << r.erros.join("; ").toStdString();
    ASSERT_EQ(tomadas, 1);
    // The ids are read back from the database, so the take-over is compared with what was really
    // stored and not with what the screen shows.
    const QString id = b->IdDe("mt_client", "Daniela");
    EXPECT_EQ(QString::number(tomado->clientId), id);
    EXPECT_EQ(QString::number(tomado->phoneId),
              b->Valor("SELECT id FROM mt_client_phone WHERE client_id = " + id, "id"));
    EXPECT_EQ(QString::number(tomado->addressId),
              b->Valor("SELECT id FROM mt_client_address WHERE client_id = " + id, "id"));
    EXPECT_EQ(tomado->districtId, jardim);
    EXPECT_EQ(tomado->telefone, "11944445555");
    EXPECT_TRUE(WaitFor([this] { return Tela() == nullptr; }));
}

// ---- the change question ----

struct PerguntaCase {
    // One combination of differences with the layout it must produce; all positions are in pixels
    // within the question's window.
    const char* name;
    ClientDifferences d;
    int topoDados, topoTelefone, topoEndereco; // -1: hidden
    // The top of the confirm panel and the height of the window, both of which depend on how many
    // groups are shown.
    int topoBotao, altura;
};

// Uses the form of the fixture as the question's parent; the lookup itself is not opened in these
// tests.
class Pergunta : public Consulta, public testing::WithParamInterface<PerguntaCase> {};

TEST_P(Pergunta, ShowsTheGroupsOfTheDifferencesAtTheirPlaces) {
    const PerguntaCase& k = GetParam();
    // Stays empty until the question is answered, so the test can tell an answer of all zeros from
    // no answer at all.
    std::optional<ClientAnswers> respostas;
    PerguntaModificacaoCliente(form.get(), k.d, [&](const ClientAnswers& r) { respostas = r; });
    // The dialog already exists when the call returns, but it may become visible only later, hence
    // the separate wait.
    auto* q = form->findChild<TfrmConfirmaModifacaoCliente*>();
    ASSERT_NE(q, nullptr);
    ASSERT_TRUE(WaitFor([q] { return q->isVisible(); }));
    EXPECT_EQ(q->windowTitle(), "Atenção");
    // Window modal blocks the form that asks, not the other windows of the program.
    EXPECT_EQ(q->windowModality(), Qt::WindowModal);
    const std::pair<QGroupBox*, int> grupos[] = {
        {q->gbDados, k.topoDados}, {q->gbTelefone, k.topoTelefone}, {q->gbEndereco, k.topoEndereco}};
    for (const auto& [grupo, topo] : grupos) {
        SCOPED_TRACE(grupo->objectName().toStdString());
        EXPECT_EQ(grupo->isVisible(), topo >= 0);
        // A hidden group keeps whatever position it had, so its place is checked only when it is
        // shown.
        if (topo >= 0) {
            EXPECT_EQ(grupo->y(), topo);
        }
    }
    EXPECT_EQ(q->pnConfirma->y(), k.topoBotao);
    EXPECT_EQ(q->height(), k.altura);
    // A tolerance of one pixel, because both the centre of the rectangle and half the width are
    // rounded to whole numbers.
    EXPECT_NEAR(q->pnConfirma->geometry().center().x(), q->width() / 2, 1);
    // Neither closing nor Escape leaves it; "Confirmar" does, with the defaults.
    q->close();
    QTest::keyClick(q, Qt::Key_Escape);
    EXPECT_TRUE(q->isVisible());
    EXPECT_FALSE(respostas.has_value());
    // Becomes null by itself once the dialog is deleted. After the click the plain pointer q must
    // not be used any more.
    QPointer<TfrmConfirmaModifacaoCliente> vivo(q);
    q->btConfirma->click();
    // The answers arrive during the click itself, so no wait is needed. Zero is the answer for a
    // group that was left alone and also for one that was never shown.
    ASSERT_TRUE(respostas.has_value());
    EXPECT_EQ(respostas->nome, 0);
    EXPECT_EQ(respostas->telefone, 0);
    EXPECT_EQ(respostas->endereco, 0);
    EXPECT_TRUE(WaitFor([&] { return vivo.isNull(); })); // released when closed
}

// Visible groups are stacked from 8 in steps of 95, giving 8, 103 and 198, without a gap for a
// hidden one: phone and address alone stand at 8 and 103. One group puts the confirm panel at 110,
// two at 200 and three at 295. With no difference the panel and height are those of three groups.
INSTANTIATE_TEST_SUITE_P(
    Consulta, Pergunta,
    testing::Values(PerguntaCase{"none", {false, false, false}, -1, -1, -1, 295, 336},
                    PerguntaCase{"name", {true, false, false}, 8, -1, -1, 110, 185},
                    PerguntaCase{"phone_alone_on_top", {false, true, false}, -1, 8, -1, 110, 185},
                    PerguntaCase{"address_alone_on_top", {false, false, true}, -1, -1, 8, 110, 185},
                    PerguntaCase{"name_and_phone", {true, true, false}, 8, 103, -1, 200, 275},
                    PerguntaCase{"name_and_address", {true, false, true}, 8, -1, 103, 200, 275},
                    PerguntaCase{"phone_and_address", {false, true, true}, -1, 8, 103, 200, 275},
                    PerguntaCase{"all_three", {true, true, true}, 8, 103, 198, 295, 336}),
    [](const auto& info) { return std::string(info.param.name); });

// The three middle fields are object names of radio buttons, one per group, and must match the
// names in the dialog exactly because the buttons are looked up by them.
struct RespostaCase {
    const char* name;
    const char* nome;
    const char* telefone;
    const char* endereco;
    // 0 keeps what is stored, 1 is the Yes or Update button and 2 is Add. The name has no Add
    // button, so it is only ever 0 or 1.
    ClientAnswers esperadas;
};

class Respostas : public Consulta, public testing::WithParamInterface<RespostaCase> {};

TEST_P(Respostas, TheChoicesBecomeTheAnswers) {
    const RespostaCase& k = GetParam();
    std::optional<ClientAnswers> respostas;
    // All three differences are set, so that each group is shown and each case can choose in all
    // of them.
    PerguntaModificacaoCliente(form.get(), {true, true, true},
                               [&](const ClientAnswers& r) { respostas = r; });
    auto* q = form->findChild<TfrmConfirmaModifacaoCliente*>();
    ASSERT_NE(q, nullptr);
    for (const char* escolha : {k.nome, k.telefone, k.endereco})
        QTest::mouseClick(q->findChild<QRadioButton*>(escolha), Qt::LeftButton);
    q->btConfirma->click();
    ASSERT_TRUE(respostas.has_value());
    EXPECT_EQ(respostas->nome, k.esperadas.nome);
    EXPECT_EQ(respostas->telefone, k.esperadas.telefone);
    EXPECT_EQ(respostas->endereco, k.esperadas.endereco);
}

// From the keyboard: Space chooses an answer, Enter confirms them.
TEST_F(Consulta, TheQuestionIsAnsweredAndConfirmedFromTheKeyboard) {
    std::optional<ClientAnswers> respostas;
    PerguntaModificacaoCliente(form.get(), {false, true, false},
                               [&](const ClientAnswers& r) { respostas = r; });
    auto* q = form->findChild<TfrmConfirmaModifacaoCliente*>();
    ASSERT_NE(q, nullptr);
    // A widget gets the keyboard focus only in an active window, so the test waits for that before
    // it sets the focus.
    q->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(q));
    q->rbClientPhoneAdd->setFocus();
    QTest::keyClick(q->rbClientPhoneAdd, Qt::Key_Space);
    // Return goes to the radio button and not to the confirm button. The dialog has to treat it as
    // a confirmation wherever the focus is within the group.
    QTest::keyClick(q->rbClientPhoneAdd, Qt::Key_Return);
    ASSERT_TRUE(respostas.has_value()) << "Enter did not confirm";
    // Add is 2. The groups for name and address are hidden in this question and must report 0.
    EXPECT_EQ(respostas->telefone, 2);
    EXPECT_EQ(respostas->nome, 0);
    EXPECT_EQ(respostas->endereco, 0);
}

// Updating everything gives 1, 1, 1. In "mixed" the three groups get different answers, 1, 0 and
// 2, so two answers swapped on the way would be noticed.
INSTANTIATE_TEST_SUITE_P(
    Consulta, Respostas,
    testing::Values(
        RespostaCase{
            "update_all", "rbClientNameYes", "rbClientPhoneUpdate", "rbClientAddressUpdate", {1, 1, 1}},
        RespostaCase{"add_both", "rbClientNameNo", "rbClientPhoneAdd", "rbClientAddressAdd", {0, 2, 2}},
        RespostaCase{"nothing", "rbClientNameNo", "rbClientPhoneNo", "rbClientAddressNo", {0, 0, 0}},
        RespostaCase{"mixed", "rbClientNameYes", "rbClientPhoneNo", "rbClientAddressAdd", {1, 0, 2}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
