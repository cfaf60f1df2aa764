// What the customers add to the registry pattern: the phone and address dialogs, the main marks,
// the removed-id lists, Salvar and Atualizar, and the dialog's second caller.

#include "RegistryTestSupport.h"
#include "registries/CustomersSql.h"
#include "registries/Registries.h"
#include "registries/uCadastroCliente.h"
#include "registries/uCadastroClienteTelefone.h"
#include "registries/uCadastroEndereco.h"
#include "registries/uClientes.h"

#include "ui/ActionPanel.h"

#include <QComboBox>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Tests of the customer list and its nested dialogs for phones and addresses. Two districts are
// stored first, because an address needs one. Cliente writes customers straight to the server,
// Abre opens the list over them, and the scripts walk through the modal windows in the order they
// are expected. Results are compared in the list, in the dialog's own tables and on the server,
// the last through Fones and `b`.
class Clientes : public ::testing::Test {
protected:
    void SetUp() override {
        b = std::make_unique<Balcao>();
        m = QString::number(b->merchantId);
        b->Sql("INSERT INTO mt_district (id, command, name, tax, active, merchant_id) VALUES (NULL, 1, "
               "'Centro', 5, "
               "'Sim', " +
               m + "), (NULL, 2, 'Jardim', 7, 'Sim', " + m + ")");
        centro = b->IdDe("mt_district", "Centro");
        jardim = b->IdDe("mt_district", "Jardim");
    }
    // A stored customer with his phones and addresses; returns his id.
    QString Cliente(const QString& nome, const QStringList& fones, const QString& endereco,
                    const QString& bairro) {
        b->Sql("INSERT INTO mt_client (id, name, obs, merchant_id) VALUES (NULL, '" + nome + "', '', " + m +
               ")");
        // The insert above does not give back an id, so the highest id of this merchant is taken
        // as the customer just written.
        const QString id = b->Valor("SELECT MAX(id) AS id FROM mt_client WHERE merchant_id = " + m, "id");
        for (int i = 0; i < fones.size(); ++i) {
            // The first phone given is stored as the main one ("s") and the others as "n".
            b->Sql("INSERT INTO mt_client_phone (id, client_id, phone, major) VALUES (NULL, " + id + ", '" +
                   fones[i] + "', '" + (i == 0 ? "s" : "n") + "')");
        }
        b->Sql("INSERT INTO mt_client_address (id, client_id, address, district_id, major) VALUES (NULL, " +
               id + ", '" + endereco + "', " + bairro + ", 's')");
        return id;
    }
    std::unique_ptr<TfrmClientes> Abre() {
        auto tela = std::make_unique<TfrmClientes>(*b->queries);
        // The districts are loaded before the customers, as the address dialog offers them by
        // name.
        b->Carrega(tela->mt_district(), registries::CustomerDistrictsSql(b->merchantId));
        lista = &tela->tabela();
        const SqlReply r = b->Sql(registries::CustomerOpeningSql(b->merchantId));
        if (r.hasRows()) {
            // Rows are copied into the table before the screen is told that it has data; with
            // none, the screen is put in its empty state instead. Either way this happens before
            // show.
            b->tabelas->JsonToDataset(*lista, r);
            tela->ExistsDados();
        } else {
            tela->NotExistsDados();
        }
        tela->show();
        return tela;
    }
    QStringList Nomes() const { return ValoresDe(*lista, "name"); }
    void Busca(TfrmClientes& tela, const QString& texto) {
        tela.edtBusca->setText(texto);
        QTest::keyClick(tela.edtBusca, Qt::Key_Return);
        ASSERT_TRUE(b->Ocioso());
    }
    // Phone rows of a customer on the server, main first: "digits/major".
    QStringList Fones(const QString& id) {
        // "s" sorts after "n", so descending order puts the main phone first, and the id settles
        // the order of the rest.
        const SqlReply r =
            b->Sql("SELECT * FROM mt_client_phone WHERE client_id = " + id + " ORDER BY major DESC, id");
        QStringList out;
        if (r.hasRows()) {
            const JsonRows rows = r.rows();
            for (int i = 0; i < rows.count(); ++i) {
                out << JsonText(rows[i], "phone") + "/" + JsonText(rows[i], "major");
            }
        }
        return out;
    }
    // Adds a phone through the phone dialog (queued as the next modal window).
    static void AdicionaFone(Roteiro& r, const char* digitos) {
        // The lambda keeps only the pointer and runs later, when the window appears, so the digits
        // must outlive the script; string literals do.
        r.janela<TfrmCadastroClienteTelefone>([digitos](TfrmCadastroClienteTelefone* d) {
            QTest::keyClicks(d->edtTelefone, digitos);
            QTest::keyClick(d->edtTelefone, Qt::Key_Return);
        });
    }
    static void AdicionaEndereco(Roteiro& r, const QString& texto, const QString& bairro) {
        // Text and district are captured by copy because the step runs after this helper has
        // returned.
        r.janela<TfrmCadastroEndereco>([texto, bairro](TfrmCadastroEndereco* d) {
            d->mmEndereco->setPlainText(texto);
            d->cbBairro->setCurrentText(bairro);
            QTest::keyClick(d->cbBairro, Qt::Key_Return);
        });
    }
    std::unique_ptr<Balcao> b;
    MemTable* lista = nullptr; // the table of the screen Abre opened
    QString m, centro, jardim;
};

TEST_F(Clientes, WithoutDistrictsTheTileOpensEmptyWithoutAskingForCustomers) {
    // The placeholder is left in place: a merchant with nothing but "S/B" counts as having no
    // districts.
    b->Sql("DELETE FROM mt_district WHERE merchant_id = " + m + " AND name <> 'S/B'");
    Roteiro r;
    bool vazio = false;
    r.janela<TfrmClientes>([&](TfrmClientes* tela) {
        vazio = tela->lbResult->isVisible() && !tela->pnAlterar->isEnabled();
        tela->close();
    });
    openCustomers(nullptr, *b->queries);
    ASSERT_TRUE(r.espera());
    EXPECT_TRUE(vazio);
    for (const QString& sql : b->gateway->enviados()) {
        // The fragment also matches the phone and address tables, so no customer data of any kind
        // may be asked for.
        EXPECT_FALSE(sql.contains("mt_client")) << sql.toStdString();
    }
}

// Each refused save brings a message and then the same dialog again, so the script alternates the
// two. The checks come in a fixed order: name, then at least one phone, then at least one address.
TEST_F(Clientes, NewCustomerIsCheckedInOrderAndStoredWithItsPhonesAndAddressesUnderItsOwnId) {
    Cliente("Ana", {"11911112222"}, "Rua A, 1", centro);
    auto tela = Abre();
    Roteiro r;
    QStringList marcas;
    r.janela<TfrmCadastroCliente>([&](TfrmCadastroCliente* d) {
        EXPECT_EQ(d->windowTitle(), "Cadastro de cliente");
        EXPECT_EQ(d->lbTitulo->text(), "Novo cliente");
        d->edtNome->setText("   ");
        QTest::keyClick(d->edtNome, Qt::Key_F9);
    });
    r.mensagem("Informe o NOME do cliente!");
    r.janela<TfrmCadastroCliente>([&](TfrmCadastroCliente* d) {
        d->edtNome->setText("  Bruno Souza ");
        d->btSalvar->click();
    });
    r.mensagem("Adicione um TELEFONE!");
    // Ten digits are refused, the dialog stays; eleven go in as bare digits.
    r.janela<TfrmCadastroCliente>([](TfrmCadastroCliente* d) { d->imgAddItemClick(); });
    r.janela<TfrmCadastroClienteTelefone>([](TfrmCadastroClienteTelefone* d) {
        QTest::keyClicks(d->edtTelefone, "1198765432");
        // The mask is already applied with ten digits; the number is one short, and F9 is answered
        // with a message.
        EXPECT_EQ(d->edtTelefone->text(), "(11) 98765-432");
        QTest::keyClick(d->edtTelefone, Qt::Key_F9);
    });
    r.mensagem("Informe o TELEFONE!");
    r.janela<TfrmCadastroClienteTelefone>([](TfrmCadastroClienteTelefone* d) {
        // The dialog kept the ten digits, so one more completes 11987654321.
        QTest::keyClicks(d->edtTelefone, "1");
        d->btAdicionar->click();
    });
    r.janela<TfrmCadastroCliente>([](TfrmCadastroCliente* d) { d->imgAddItemClick(); });
    AdicionaFone(r, "31987654321");
    r.janela<TfrmCadastroCliente>([](TfrmCadastroCliente* d) { d->btSalvar->click(); });
    r.mensagem("Adicione um ENDEREÇO!");
    r.janela<TfrmCadastroCliente>([](TfrmCadastroCliente* d) { d->imgAddEnderecoClick(); });
    r.janela<TfrmCadastroEndereco>([](TfrmCadastroEndereco* d) {
        // Three passes through one dialog: blank text is refused, then a missing district, and the
        // third pass only picks the district because the address typed before is still there.
        d->mmEndereco->setPlainText("  ");
        d->btAdicionar->click();
    });
    r.mensagem("Informe o ENDEREÇO!");
    r.janela<TfrmCadastroEndereco>([](TfrmCadastroEndereco* d) {
        d->mmEndereco->setPlainText("Rua das Flores, 10\nfundos");
        d->btAdicionar->click();
    });
    r.mensagem("Informe o BAIRRO!");
    r.janela<TfrmCadastroEndereco>([](TfrmCadastroEndereco* d) {
        d->cbBairro->setCurrentText("Jardim");
        QTest::keyClick(d->cbBairro, Qt::Key_Return);
    });
    r.janela<TfrmCadastroCliente>([&](TfrmCadastroCliente* d) {
        // Read before saving: the first phone added became the main one without being asked for,
        // and the second did not.
        for (const auto& t : d->cdsTelefone.rows()) {
            marcas << t.telefone + "/" + t.major;
        }
        d->btSalvar->click();
    });
    r.mensagem("Registro gravado com sucesso");
    tela->btNovo->click();
    ASSERT_TRUE(r.espera());
    EXPECT_TRUE(r.erros.isEmpty()) << r.erros.join("; ").toStdString();
    EXPECT_EQ(marcas, (QStringList{"11987654321/s", "31987654321/n"}));
    // Found under the trimmed name, although it was typed with blanks around it.
    const QString id = b->IdDe("mt_client", "Bruno Souza");
    ASSERT_FALSE(id.isEmpty());
    EXPECT_EQ(Fones(id), (QStringList{"11987654321/s", "31987654321/n"}));
    // Only the ends are trimmed; the line break inside an address is kept.
    EXPECT_EQ(b->Valor("SELECT * FROM mt_client_address WHERE client_id = " + id, "address"),
              "Rua das Flores, 10\nfundos");
    // The dialog shows the district's name, while the row must hold its id.
    EXPECT_EQ(b->Valor("SELECT * FROM mt_client_address WHERE client_id = " + id, "district_id"), jardim);
    // The list shows the new customer, current.
    EXPECT_EQ(lista->asString("id"), id);
    EXPECT_EQ(Nomes(), (QStringList{"Ana", "Bruno Souza"}));
    EXPECT_TRUE(tela->grid->isVisible());
}

// The phones and addresses from the keyboard alone, on the list that has it: Insert adds, Enter
// changes the current row, Delete removes it; the district is found by typing its name.
TEST_F(Clientes, PhonesAndAddressesFromTheKeyboardAlone) {
    auto tela = Abre();
    Roteiro r;
    QStringList fones, enderecos;
    r.janela<TfrmCadastroCliente>([](TfrmCadastroCliente* d) {
        QTest::keyClicks(d->edtNome, "Carla");
        // Insert is sent to the phone list itself; the same key on the address list opens the
        // address dialog.
        QTest::keyClick(d->grdCart, Qt::Key_Insert);
    });
    AdicionaFone(r, "11911111111");
    r.janela<TfrmCadastroCliente>([](TfrmCadastroCliente* d) {
        d->grdCart->setFocus();
        // Enter changes the current row, so one is selected first.
        d->grdCart->selectRow(0);
        QTest::keyClick(d->grdCart, Qt::Key_Return);
    });
    r.janela<TfrmCadastroClienteTelefone>([](TfrmCadastroClienteTelefone* d) {
        EXPECT_EQ(d->edtTelefone->text(), "(11) 91111-1111"); // the row's number, to change
        // The dialog opens filled with the old number, which has to go before the new one is
        // typed.
        d->edtTelefone->clear();
        QTest::keyClicks(d->edtTelefone, "11922222222");
        QTest::keyClick(d->edtTelefone, Qt::Key_Return);
    });
    r.janela<TfrmCadastroCliente>(
        [](TfrmCadastroCliente* d) { QTest::keyClick(d->DBGrid1, Qt::Key_Insert); });
    r.janela<TfrmCadastroEndereco>([](TfrmCadastroEndereco* d) {
        QTest::keyClicks(d->mmEndereco, "Rua B, 2");
        // Tab must leave the memo and not be written into it; the keys that follow go to whichever
        // widget then has the focus, which should be the district box.
        QTest::keyClick(d->mmEndereco, Qt::Key_Tab);
        // Four lower-case letters are enough to settle on "Jardim".
        QTest::keyClicks(QApplication::focusWidget(), "jard");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    r.janela<TfrmCadastroCliente>(
        [](TfrmCadastroCliente* d) { QTest::keyClick(d->DBGrid1, Qt::Key_Insert); });
    r.janela<TfrmCadastroEndereco>([](TfrmCadastroEndereco* d) {
        QTest::keyClicks(d->mmEndereco, "Rua C, 3");
        QTest::keyClick(d->mmEndereco, Qt::Key_Tab);
        QTest::keyClicks(QApplication::focusWidget(), "centro");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    r.janela<TfrmCadastroCliente>([](TfrmCadastroCliente* d) {
        d->DBGrid1->setFocus();
        // Row 1 is the second address, "Rua C, 3", leaving the one in Jardim.
        d->DBGrid1->selectRow(1);
        QTest::keyClick(d->DBGrid1, Qt::Key_Delete);
    });
    r.pergunta(QStringLiteral("Deseja mesmo excluir este endereço?"), true);
    r.janela<TfrmCadastroCliente>([&](TfrmCadastroCliente* d) {
        for (const auto& t : d->cdsTelefone.rows())
            fones << t.telefone;
        for (const auto& e : d->cdsEndereco.rows())
            enderecos << e.address + "/" + e.districtName;
        d->btSalvar->click();
    });
    r.mensagem("Registro gravado com sucesso");
    tela->btNovo->click();
    ASSERT_TRUE(r.espera());
    EXPECT_TRUE(r.erros.isEmpty()) << r.erros.join("; ").toStdString();
    // One number remains: Enter changed the phone and did not add a second.
    EXPECT_EQ(fones, QStringList{"11922222222"});
    EXPECT_EQ(enderecos, QStringList{"Rua B, 2/Jardim"});
}

TEST_F(Clientes, RemovingTheMainPhonePassesTheMarkAndRemovingTheOnlyOneEmptiesTheList) {
    auto tela = Abre();
    Roteiro r;
    QStringList depois;
    int restantes = -1;
    r.janela<TfrmCadastroCliente>([](TfrmCadastroCliente* d) { d->imgAddItemClick(); });
    AdicionaFone(r, "11911111111");
    r.janela<TfrmCadastroCliente>([](TfrmCadastroCliente* d) { d->imgAddItemClick(); });
    AdicionaFone(r, "11922222222");
    r.janela<TfrmCadastroCliente>([](TfrmCadastroCliente* d) {
        // Row 0 is the first phone added and so the main one; its mark has to pass to the phone
        // that stays.
        d->grdCart->selectRow(0);
        d->imgRemoveItemClick();
    });
    r.pergunta("Deseja mesmo excluir este telefone?", true);
    r.janela<TfrmCadastroCliente>([&](TfrmCadastroCliente* d) {
        for (const auto& t : d->cdsTelefone.rows()) {
            depois << t.telefone + "/" + t.major;
        }
        // The remaining phone is now removed too, which leaves no row to receive the mark.
        d->imgRemoveItemClick();
    });
    r.pergunta("Deseja mesmo excluir este telefone?", true);
    r.janela<TfrmCadastroCliente>([&](TfrmCadastroCliente* d) {
        restantes = d->cdsTelefone.count();
        // Both phones were added in this dialog and had no stored id, so the list of removed ids
        // holds 0 for each of them.
        EXPECT_EQ(d->FDeletePhone(), (QList<int>{0, 0}));
        // Cancelled, as the test is about the dialog's tables and needs nothing stored.
        d->btCancelar->click();
    });
    tela->btNovo->click();
    ASSERT_TRUE(r.espera());
    EXPECT_TRUE(r.erros.isEmpty()) << r.erros.join("; ").toStdString();
    EXPECT_EQ(depois, QStringList{"11922222222/s"});
    EXPECT_EQ(restantes, 0);
}

// A save while the data server cannot be reached tells so and keeps the dialog with the name and
// the lists; once it answers again, Salvar stores the customer once with his phone and address.
TEST_F(Clientes, SaveDuringAConnectionFailureKeepsTheDialogAndItsTextForARetry) {
    Cliente("Ana", {"11911112222"}, "Rua A, 1", centro);
    auto tela = Abre();
    Roteiro r;
    QString nomeDepois;
    int fonesDepois = -1, enderecosDepois = -1;
    r.janela<TfrmCadastroCliente>([](TfrmCadastroCliente* d) {
        d->edtNome->setText("José Araújo");
        d->imgAddItemClick();
    });
    AdicionaFone(r, "11987654321");
    r.janela<TfrmCadastroCliente>([](TfrmCadastroCliente* d) { d->imgAddEnderecoClick(); });
    AdicionaEndereco(r, "Rua Tatuapé, 5", "Centro");
    r.janela<TfrmCadastroCliente>([&](TfrmCadastroCliente* d) {
        // Cut after the phone and the address are in, so that the failed save has something to
        // lose.
        b->Desconecta(true);
        d->btSalvar->click();
    });
    r.mensagem("Ocorreu um erro na conexão");
    r.janela<TfrmCadastroCliente>([&](TfrmCadastroCliente* d) {
        // The state is taken before the second save, when the dialog still shows what the failure
        // left behind.
        nomeDepois = d->edtNome->text();
        fonesDepois = d->cdsTelefone.count();
        enderecosDepois = d->cdsEndereco.count();
        b->Desconecta(false);
        d->btSalvar->click();
    });
    r.mensagem("Registro gravado com sucesso");
    tela->btNovo->click();
    ASSERT_TRUE(r.espera());
    EXPECT_TRUE(r.erros.isEmpty()) << r.erros.join("; ").toStdString();
    EXPECT_EQ(nomeDepois, "José Araújo");
    EXPECT_EQ(fonesDepois, 1);
    EXPECT_EQ(enderecosDepois, 1);
    // One customer row means that the failed attempt and the retry together stored him once; his
    // phone and address are counted under that id as well.
    EXPECT_EQ(b->Linhas("SELECT * FROM mt_client WHERE name = 'José Araújo' AND merchant_id = " + m), 1);
    const QString id = b->IdDe("mt_client", "José Araújo");
    EXPECT_EQ(Fones(id), QStringList{"11987654321/s"});
    EXPECT_EQ(b->Linhas("SELECT * FROM mt_client_address WHERE client_id = " + id), 1);
    EXPECT_EQ(Nomes(), (QStringList{"Ana", "José Araújo"}));
}

// The lists show which phone and which address are the main ones, and the mark follows the main
// phone when it is removed; the save action tells its key.
TEST_F(Clientes, TheDialogMarksTheMainPhoneAndAddress) {
    const QString id = Cliente("Lia", {"11977778888", "11966665555"}, "Rua L, 9", centro);
    // Cliente writes a single address, so the unmarked second one is added by hand.
    b->Sql("INSERT INTO mt_client_address (id, client_id, address, district_id, major) VALUES (NULL, " + id +
           ", 'Rua Outra, 2', " + jardim + ", 'n')");
    auto tela = Abre();
    ASSERT_TRUE(lista->locate("id", id.toInt()));
    // The text of a grid's row, its cells joined.
    auto linhas = [](QTableView* grade) {
        QStringList out;
        for (int r = 0; r < grade->model()->rowCount(); ++r) {
            QStringList celulas;
            for (int c = 0; c < grade->model()->columnCount(); ++c) {
                celulas << grade->model()->index(r, c).data().toString();
            }
            out << celulas.join("|");
        }
        return out;
    };
    Roteiro r;
    QStringList fones, enderecos, fonesDepois;
    QString dica;
    bool negrito = false;
    r.janela<TfrmCadastroCliente>([&](TfrmCadastroCliente* d) {
        fones = linhas(d->grdCart);
        enderecos = linhas(d->DBGrid1);
        // Column 1 holds the mark, which is drawn in bold as well as written.
        negrito = d->grdCart->model()->index(0, 1).data(Qt::FontRole).value<QFont>().bold();
        dica = d->pnSalvar->toolTip();
        d->grdCart->selectRow(0);
        d->imgRemoveItemClick();
    });
    r.pergunta("Deseja mesmo excluir este telefone?", true);
    r.janela<TfrmCadastroCliente>([&](TfrmCadastroCliente* d) {
        // The remaining phone must show "Principal" at once, before any save.
        fonesDepois = linhas(d->grdCart);
        d->btCancelar->click();
    });
    tela->btAlterar->click();
    ASSERT_TRUE(r.espera());
    EXPECT_TRUE(r.erros.isEmpty()) << r.erros.join("; ").toStdString();
    // Cells are joined with "|", so a row without the mark ends in an empty cell, as in "(11)
    // 96666-5555|".
    EXPECT_EQ(fones, (QStringList{"(11) 97777-8888|Principal", "(11) 96666-5555|"}));
    EXPECT_EQ(enderecos, (QStringList{"Rua L, 9|Centro|Principal", "Rua Outra, 2|Jardim|"}));
    EXPECT_TRUE(negrito);
    EXPECT_EQ(fonesDepois, QStringList{"(11) 96666-5555|Principal"});
    EXPECT_TRUE(dica.contains("F9")) << dica.toStdString();
}

TEST_F(Clientes, ChangeDeletesARemovedStoredPhoneWritesTheOthersBackAndLeavesAddressesAlone) {
    const QString id = Cliente("Carla", {"11933334444", "11955556666"}, "Av. Brasil, 5", centro);
    auto tela = Abre();
    ASSERT_TRUE(lista->locate("id", id.toInt()));
    // Marks where the change starts in the gateway's record, so that statements sent while
    // preparing the test are not judged below.
    const int antes = b->gateway->enviados().size();
    Roteiro r;
    r.janela<TfrmCadastroCliente>([&](TfrmCadastroCliente* d) {
        EXPECT_EQ(d->lbTitulo->text(), "Editar dados do cliente");
        EXPECT_EQ(d->edtNome->text(), "Carla");
        ASSERT_EQ(d->cdsTelefone.count(), 2);
        EXPECT_EQ(d->cdsTelefone.rows()[0].major, "s");
        EXPECT_EQ(d->grdCart->model()->index(0, 0).data().toString(), "(11) 93333-4444");
        // The phone removed here is stored and is the main one, so the save has to delete its row
        // and also give the mark to 11955556666.
        d->grdCart->selectRow(0);
        d->imgRemoveItemClick();
    });
    r.pergunta("Deseja mesmo excluir este telefone?", true);
    r.janela<TfrmCadastroCliente>([](TfrmCadastroCliente* d) { d->imgAddItemClick(); });
    AdicionaFone(r, "21977778888");
    r.janela<TfrmCadastroCliente>([](TfrmCadastroCliente* d) {
        d->edtNome->setText("Carla Dias");
        // Window shortcuts reach the active window (offscreen, no window manager hands the
        // activation back when the phone dialog closes).
        d->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(d));
        QTest::keyClick(d->mmPreferencias, Qt::Key_F9); // F9 from any box saves
    });
    r.mensagem("Registro gravado com sucesso");
    tela->btAlterar->click();
    ASSERT_TRUE(r.espera());
    // The script ends with the message; this makes sure that the work after the save is finished
    // too before the results are read.
    ASSERT_TRUE(b->Ocioso());
    EXPECT_TRUE(r.erros.isEmpty()) << r.erros.join("; ").toStdString();
    // The old number is gone, the remaining one has the mark, and the phone added in the dialog
    // comes in unmarked.
    EXPECT_EQ(Fones(id), (QStringList{"11955556666/s", "21977778888/n"}));
    EXPECT_EQ(b->Valor("SELECT * FROM mt_client WHERE id = " + id, "name"), "Carla Dias");
    // Still one customer, so the new name went into the existing row.
    EXPECT_EQ(b->Linhas("SELECT * FROM mt_client WHERE merchant_id = " + m + " AND name LIKE 'Carla%'"), 1);
    for (const QString& sql : b->gateway->enviados().mid(antes)) {
        // The addresses were not touched in the dialog, so the save must not write to their table.
        EXPECT_FALSE(sql.startsWith("UPDATE mt_client_address") ||
                     sql.startsWith("INSERT INTO mt_client_address") ||
                     sql.startsWith("DELETE FROM mt_client_address"))
            << sql.toStdString();
    }
    EXPECT_TRUE(tela->edtBusca->text().isEmpty());
}

TEST_F(Clientes, ChangingAStoredAddressUpdatesThatRowAndLeavesPhonesAlone) {
    const QString id = Cliente("Gil", {"11912121212"}, "Rua G, 7", centro);
    // Kept to show later that the address was changed in place: deleting and adding it again would
    // give another id.
    const QString endId = b->Valor("SELECT id FROM mt_client_address WHERE client_id = " + id, "id");
    auto tela = Abre();
    ASSERT_TRUE(lista->locate("id", id.toInt()));
    const int antes = b->gateway->enviados().size();
    Roteiro r;
    r.janela<TfrmCadastroCliente>([](TfrmCadastroCliente* d) { d->imgEdtEnderecoClick(); });
    r.janela<TfrmCadastroEndereco>([](TfrmCadastroEndereco* d) {
        EXPECT_EQ(d->mmEndereco->toPlainText(), "Rua G, 7");
        EXPECT_EQ(d->cbBairro->currentText(), "Centro");
        // The trailing blank is expected to be gone from the stored address.
        d->mmEndereco->setPlainText("Rua G, 70 ");
        d->cbBairro->setCurrentText("Jardim");
        QTest::keyClick(d->mmEndereco, Qt::Key_F9);
    });
    r.janela<TfrmCadastroCliente>([](TfrmCadastroCliente* d) {
        // The dialog's list must show the name of the new district before anything is saved.
        EXPECT_EQ(d->DBGrid1->model()->index(0, 1).data().toString(), "Jardim");
        d->btSalvar->click();
    });
    r.mensagem("Registro gravado com sucesso");
    tela->btAlterar->click();
    ASSERT_TRUE(r.espera());
    ASSERT_TRUE(b->Ocioso());
    EXPECT_TRUE(r.erros.isEmpty()) << r.erros.join("; ").toStdString();
    const QString sql = "SELECT * FROM mt_client_address WHERE client_id = " + id;
    EXPECT_EQ(b->Linhas(sql), 1);
    EXPECT_EQ(b->Valor(sql, "id"), endId);
    EXPECT_EQ(b->Valor(sql, "address"), "Rua G, 70");
    EXPECT_EQ(b->Valor(sql, "district_id"), jardim);
    // Editing an address leaves its main mark as it was.
    EXPECT_EQ(b->Valor(sql, "major"), "s");
    for (const QString& sql : b->gateway->enviados().mid(antes)) {
        // The reverse of the phone case: with only an address changed, nothing may be written to
        // the phones.
        EXPECT_FALSE(sql.contains("INTO mt_client_phone") || sql.startsWith("UPDATE mt_client_phone") ||
                     sql.startsWith("DELETE FROM mt_client_phone"))
            << sql.toStdString();
    }
    // The reloaded list shows the customer's new district, not the one he had on opening.
    EXPECT_EQ(lista->asString("district"), "Jardim");
}

TEST_F(Clientes, SearchFindsByPartOfAPhoneAndByDistrictAndNeverListsConsumidor) {
    Cliente("Ana", {"11911112222"}, "Rua A, 1", centro);
    Cliente("Bia", {"11987650000", "21900001111"}, "Rua B, 2", jardim);
    Cliente("Caio", {"11900003333"}, "Rua C, 3", jardim);
    auto tela = Abre();
    EXPECT_FALSE(Nomes().contains("Consumidor"));
    // Both of Bia's numbers contain "0000" and she must still be listed once; Caio has it in the
    // middle of his, and Ana not at all.
    Busca(*tela, "0000");
    EXPECT_EQ(Nomes(), (QStringList{"Bia", "Caio"}));
    Busca(*tela, "Jardim");
    EXPECT_EQ(Nomes(), (QStringList{"Bia", "Caio"}));
    // Searching for the name itself still finds nothing, so the exclusion holds for searches as
    // well as for the opening list.
    Busca(*tela, "Consumidor");
    EXPECT_TRUE(tela->lbResult->isVisible());
    EXPECT_FALSE(tela->pnExcluir->isEnabled());
}

TEST_F(Clientes, DeleteRemovesTheCustomerWithPhonesAndAddresses) {
    const QString id = Cliente("Davi", {"11944445555"}, "Rua D, 4", centro);
    // A second customer shows that the delete stops at the selected one and gives the list a row
    // to keep.
    Cliente("Eva", {"11966667777"}, "Rua E, 5", centro);
    auto tela = Abre();
    ASSERT_TRUE(lista->locate("id", id.toInt()));
    ASSERT_NO_FATAL_FAILURE(ExcluiConfirmando(*b, tela->btExcluir, "Deseja mesmo excluir este cliente?"));
    EXPECT_EQ(b->Linhas("SELECT * FROM mt_client WHERE id = " + id), 0);
    // Phones and addresses are looked up by the saved id, since the customer's row is no longer
    // there to lead to them.
    EXPECT_EQ(b->Linhas("SELECT * FROM mt_client_phone WHERE client_id = " + id), 0);
    EXPECT_EQ(b->Linhas("SELECT * FROM mt_client_address WHERE client_id = " + id), 0);
    EXPECT_EQ(Nomes(), QStringList{"Eva"});
}

// Two customers who share a name stay two rows after a delete: the reload is the customer list
// grouped by id, the same text as after a save.
TEST_F(Clientes, AfterADeleteCustomersWhoShareANameStayTwoRows) {
    const QString primeira = Cliente("Maria Silva", {"11911110000"}, "Rua A, 1", centro);
    const QString segunda = Cliente("Maria Silva", {"11922220000"}, "Rua B, 2", jardim);
    // The customer to delete is a third one, so that both namesakes must survive the reload.
    const QString davi = Cliente("Davi", {"11944445555"}, "Rua D, 4", centro);
    auto tela = Abre();
    ASSERT_TRUE(lista->locate("id", davi.toInt()));
    const int antes = b->gateway->enviados().size();
    ASSERT_NO_FATAL_FAILURE(ExcluiConfirmando(*b, tela->btExcluir, "Deseja mesmo excluir este cliente?"));
    EXPECT_EQ(Nomes(), (QStringList{"Maria Silva", "Maria Silva"}));
    QStringList ids = ValoresDe(*lista, "id");
    // The two rows tie on name, so their order is left open: both id lists are sorted before they
    // are compared.
    ids.sort();
    QStringList esperados{primeira, segunda};
    esperados.sort();
    EXPECT_EQ(ids, esperados);
    const QStringList enviados = b->gateway->enviados().mid(antes);
    ASSERT_FALSE(enviados.isEmpty());
    // The last statement sent must be the plain listing; grouping by name would merge the two into
    // one row.
    EXPECT_EQ(enviados.last(), registries::CustomerListingSql(b->merchantId));
    EXPECT_TRUE(enviados.last().contains("GROUP BY mt_client.id ")) << enviados.last().toStdString();
}

// The order desk's customer lookup registers new customers through the registry: after a new
// customer is stored, it gets him current among the customers with his phones and addresses loaded.
TEST_F(Clientes, ANewCustomerFromTheLookupLeavesHisPhonesAndAddressesLoaded) {
    // Stands in for the lookup window: a plain shown widget is enough, because it only serves as
    // the dialog's parent.
    QWidget consulta;
    consulta.show();
    int gravados = 0;
    int idGravado = 0;
    QStringList cliente, fones, enderecos;
    Roteiro r;
    r.janela<TfrmCadastroCliente>([](TfrmCadastroCliente* d) {
        EXPECT_EQ(d->lbTitulo->text(), "Novo cliente");
        d->edtNome->setText("Fábio");
        d->imgAddItemClick();
    });
    AdicionaFone(r, "11988887777");
    r.janela<TfrmCadastroCliente>([](TfrmCadastroCliente* d) { d->imgAddEnderecoClick(); });
    AdicionaEndereco(r, "Rua F, 6", "Centro");
    r.janela<TfrmCadastroCliente>([](TfrmCadastroCliente* d) { d->btSalvar->click(); });
    // The callback gets the customers, then the addresses, then the phones. No row is given when
    // reading `c`, so the new customer must be its current one; the other two tables are walked by
    // index.
    registerNewCustomer(
        *b->queries, &consulta, [&](int clientId, const MemTable& c, const MemTable& e, const MemTable& t) {
            ++gravados;
            idGravado = clientId;
            cliente << c.asString("id") << c.asString("name");
            for (int i = 0; i < t.recordCount(); ++i)
                fones << t.asString(i, "client_id") + "/" + t.asString(i, "phone");
            for (int i = 0; i < e.recordCount(); ++i)
                enderecos << e.asString(i, "client_id") + "/" + e.asString(i, "district_name");
        });
    ASSERT_TRUE(r.espera());
    // The script ends with the last window, but the callback depends on data loaded after the
    // save, so pending work has to finish before `gravados` is checked.
    ASSERT_TRUE(b->Ocioso());
    EXPECT_TRUE(r.erros.isEmpty()) << r.erros.join("; ").toStdString();
    // Exactly one call is required, because a second one would append to the lists compared below.
    ASSERT_EQ(gravados, 1);
    const QString id = b->IdDe("mt_client", "Fábio");
    EXPECT_EQ(QString::number(idGravado), id);
    EXPECT_EQ(cliente, (QStringList{id, "Fábio"}));
    // Each entry starts with the client id, so a phone left over from another customer would be
    // noticed.
    EXPECT_EQ(fones, QStringList{id + "/11988887777"});
    EXPECT_EQ(enderecos, QStringList{id + "/Centro"});
}

// A customer's delete is stored whole or not at all: a refusal at its last statement (the customer
// row) leaves him with his phones and addresses, the list as it was, and says so.
TEST_F(Clientes, ADeleteRefusedAtItsLastStatementLeavesTheCustomerWhole) {
    const QString id = Cliente("Davi", {"11944445555", "11955556666"}, "Rua D, 4", centro);
    Cliente("Eva", {"11966667777"}, "Rua E, 5", centro);
    auto tela = Abre();
    ASSERT_TRUE(lista->locate("id", id.toInt()));
    // The text goes on to "WHERE" so that the deletes from mt_client_phone and mt_client_address,
    // which start alike, are let through and only the customer's own row is refused.
    b->gateway->recusaQuandoComeca = QStringLiteral("DELETE FROM mt_client WHERE");
    Roteiro r;
    r.pergunta("Deseja mesmo excluir este cliente?", true);
    r.mensagem("Ocorreu um erro na conexão");
    tela->btExcluir->click();
    ASSERT_TRUE(r.espera());
    ASSERT_TRUE(b->Ocioso());
    // Cleared once the refused delete is over, so that it cannot affect later statements.
    b->gateway->recusaQuandoComeca.clear();
    EXPECT_TRUE(r.erros.isEmpty()) << r.erros.join("; ").toStdString();
    EXPECT_EQ(b->Linhas("SELECT * FROM mt_client WHERE id = " + id), 1);
    // Both phones are back, although their delete is part of the same operation as the refused
    // one.
    EXPECT_EQ(b->Linhas("SELECT * FROM mt_client_phone WHERE client_id = " + id), 2);
    EXPECT_EQ(b->Linhas("SELECT * FROM mt_client_address WHERE client_id = " + id), 1);
    EXPECT_EQ(Nomes(), (QStringList{"Davi", "Eva"}));
    // The statements before the refused one were sent, and undone with it.
    const QStringList enviados = b->gateway->enviados();
    EXPECT_TRUE(enviados.contains("DELETE FROM mt_client_address WHERE client_id = " + id));
}

// A save refused by the data server at any of its statements stores nothing of the customer: no
// row, no phone, no address; the dialog stays with what was typed and the retry stores him once,
// with one main phone and one main address.
struct FalhaCase {
    // Becomes the last part of the test's name, so it must be unique and made of letters, digits
    // and underscores.
    const char* name;
    const char* recusa; // the statement refused (its start)
};

// googletest finds this overload by the type of its argument and prints the case by name; without
// it, a failure would show the struct's raw bytes.
void PrintTo(const FalhaCase& c, std::ostream* os) {
    *os << c.name;
}

// Takes the fixture's helpers from Clientes and GetParam from the interface, so the cases start
// from the same two districts.
class FalhaAoGravar : public Clientes, public testing::WithParamInterface<FalhaCase> {};

// Two phones and two addresses are entered because a single one could not show whether the main
// mark ends up on exactly one of them.
TEST_P(FalhaAoGravar, NoPathStoresHalfACustomer) {
    auto tela = Abre();
    Roteiro r;
    r.janela<TfrmCadastroCliente>([](TfrmCadastroCliente* d) {
        d->edtNome->setText("Zé Metade");
        d->imgAddItemClick();
    });
    AdicionaFone(r, "11911110000");
    r.janela<TfrmCadastroCliente>([](TfrmCadastroCliente* d) { d->imgAddItemClick(); });
    AdicionaFone(r, "11922220000");
    r.janela<TfrmCadastroCliente>([](TfrmCadastroCliente* d) { d->imgAddEnderecoClick(); });
    AdicionaEndereco(r, "Rua Z, 1", "Centro");
    r.janela<TfrmCadastroCliente>([](TfrmCadastroCliente* d) { d->imgAddEnderecoClick(); });
    AdicionaEndereco(r, "Rua Z, 2", "Jardim");
    QStringList guardado;
    r.janela<TfrmCadastroCliente>([&](TfrmCadastroCliente* d) {
        // Set just before the save, so that the dialogs and the list before it work undisturbed.
        b->gateway->recusaQuandoComeca = QString::fromUtf8(GetParam().recusa);
        d->btSalvar->click();
    });
    r.mensagem("Ocorreu um erro na conexão");
    r.janela<TfrmCadastroCliente>([&](TfrmCadastroCliente* d) {
        // Counted before the retry, which would store these very rows. '119%0000' matches both
        // phones typed above, and the last two values show that the dialog still holds its own
        // copies.
        guardado << b->Valor("SELECT COUNT(*) AS n FROM mt_client WHERE name LIKE 'Zé%'", "n")
                 << b->Valor("SELECT COUNT(*) AS n FROM mt_client_phone WHERE phone LIKE '119%0000'", "n")
                 << b->Valor("SELECT COUNT(*) AS n FROM mt_client_address WHERE address LIKE 'Rua Z%'", "n")
                 << QString::number(d->cdsTelefone.count()) << QString::number(d->cdsEndereco.count());
        b->gateway->recusaQuandoComeca.clear();
        d->btSalvar->click();
    });
    r.mensagem("Registro gravado com sucesso");
    tela->btNovo->click();
    ASSERT_TRUE(r.espera());
    ASSERT_TRUE(b->Ocioso());
    EXPECT_TRUE(r.erros.isEmpty()) << r.erros.join("; ").toStdString();
    EXPECT_EQ(guardado, (QStringList{"0", "0", "0", "2", "2"})) << "nothing stored, the lists kept";
    EXPECT_EQ(b->Linhas("SELECT * FROM mt_client WHERE name = 'Zé Metade'"), 1);
    const QString id = b->IdDe("mt_client", "Zé Metade");
    EXPECT_EQ(Fones(id), (QStringList{"11911110000/s", "11922220000/n"}));
    // The rows are joined with a comma in id order. The addresses contain commas too, so the
    // result reads as two entries: "Rua Z, 1/s" and "Rua Z, 2/n".
    EXPECT_EQ(b->Valor("SELECT GROUP_CONCAT(CONCAT(address, '/', major) ORDER BY id) AS v FROM mt_client_address "
                       "WHERE client_id = " + id,
                       "v"),
              "Rua Z, 1/s,Rua Z, 2/n");
}

// Between them the cases refuse each insert and each setting of a main mark. Every text must
// remain the start of a statement the save really sends: otherwise the first save would succeed
// and the script would wait for an error that does not come. The opening parenthesis in the first
// keeps it from matching the phone and address inserts.
INSTANTIATE_TEST_SUITE_P(Clientes, FalhaAoGravar,
                         testing::Values(FalhaCase{"customer", "INSERT INTO mt_client ("},
                                         FalhaCase{"phones", "INSERT INTO mt_client_phone"},
                                         FalhaCase{"addresses", "INSERT INTO mt_client_address"},
                                         FalhaCase{"main_phone", "UPDATE mt_client_phone SET major"},
                                         FalhaCase{"main_address", "UPDATE mt_client_address SET major"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A change refused midway (the removal of a phone) leaves the customer as stored; a change that
// writes the phones leaves exactly one main phone even when two were marked before.
TEST_F(Clientes, AChangeIsStoredWholeAndLeavesOneMainPhone) {
    const QString id = Cliente("Rui", {"11933330000", "11944440000", "11955550000"}, "Rua R, 3", centro);
    // Cliente marks only the first phone, so the inconsistent state is written directly; the save
    // has to reduce three marks to one.
    b->Sql("UPDATE mt_client_phone SET major = 's' WHERE client_id = " + id); // marked main twice over
    auto tela = Abre();
    ASSERT_TRUE(lista->locate("id", id.toInt()));
    Roteiro r;
    // Finds the phone by its number instead of assuming a position, since with every phone marked
    // main the mark no longer says which comes first.
    auto removeUltimo = [](TfrmCadastroCliente* d) {
        d->edtNome->setText("Rui Novo");
        for (int i = 0; i < d->cdsTelefone.count(); ++i) {
            if (d->cdsTelefone.rows()[i].telefone == "11955550000")
                d->grdCart->selectRow(i);
        }
        d->imgRemoveItemClick();
    };
    r.janela<TfrmCadastroCliente>(removeUltimo);
    r.pergunta("Deseja mesmo excluir este telefone?", true);
    r.janela<TfrmCadastroCliente>([&](TfrmCadastroCliente* d) {
        // Refuses the statement that removes the phone, while the same save also carries the new
        // name.
        b->gateway->recusaQuandoComeca = QStringLiteral("DELETE FROM mt_client_phone");
        d->btSalvar->click();
    });
    r.mensagem("Ocorreu um erro na conexão");
    QString nomeGuardado;
    int fonesGuardados = 0;
    r.janela<TfrmCadastroCliente>([&](TfrmCadastroCliente* d) {
        // Read between the two saves: the old name and all three phones show that no part of the
        // refused change remained.
        nomeGuardado = b->Valor("SELECT name FROM mt_client WHERE id = " + id, "name");
        fonesGuardados = b->Linhas("SELECT * FROM mt_client_phone WHERE client_id = " + id);
        b->gateway->recusaQuandoComeca.clear();
        d->btSalvar->click();
    });
    r.mensagem("Registro gravado com sucesso");
    tela->btAlterar->click();
    ASSERT_TRUE(r.espera());
    ASSERT_TRUE(b->Ocioso());
    EXPECT_TRUE(r.erros.isEmpty()) << r.erros.join("; ").toStdString();
    EXPECT_EQ(nomeGuardado, "Rui");
    EXPECT_EQ(fonesGuardados, 3);
    EXPECT_EQ(b->Valor("SELECT name FROM mt_client WHERE id = " + id, "name"), "Rui Novo");
    // Once the retry succeeds, two phones are left and only the first keeps the mark.
    EXPECT_EQ(Fones(id), (QStringList{"11933330000/s", "11944440000/n"}));
}

} // namespace
