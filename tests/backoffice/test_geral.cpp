// The settings screen "Geral" offscreen against the real data server: what each tab stores, that a
// save the data server refused is never reported as saved, that the session and the running bot
// get what the data server stored, the operators' rights by column, and the chat that tries the
// bot placing a real order marked as a test.

#include "BrCodeReader.h"
#include "app/DeskBot.h"
#include "app/DeskBotLink.h"
#include "backoffice/BotChatWindow.h"
#include "backoffice/uGeral.h"
#include "bot/BotRunner.h"
#include "bot/BotTemplates.h"
#include "bot/QtPrint.h"
#include "bot/uBot.h"
#include "data/uMD5.h"
#include "registries/RegistryTestSupport.h"
#include "shell/ShellTestSupport.h"
#include "shell/uPermissaoAcesso.h"
#include "support/AvisosDaLoja.h"
#include "ui/ActionPanel.h"
#include "whatsapp/SimulatedMessenger.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTextBrowser>
#include <QTimeEdit>

namespace {

// Drives the settings screen by its own buttons and fields, then checks three places a save must
// reach: the rows on the data server, the signed-in session and the snapshot the bot answers from.
// The fixture owns a desk, a snapshot holder and the screen; a save goes from the screen to the
// data server and, once accepted, on to the session and the holder. Message boxes are answered by
// a script set up beforehand, and a box that differs from the script fails the test. Two tests go
// on to the chat window and place an order through the bot, and the last one opens the screen from
// the main window.
void Clica(ActionPanel* p) {
    p->bt->click();
}

class GeralTest : public ::testing::Test {
protected:
    // The order matters: the settings, the bot's snapshot and the status notices are loaded first,
    // because Abre hands the session and the link to the screen. A failed load ends the set-up
    // before any screen exists.
    void SetUp() override {
        b = std::make_unique<Balcao>(true);
        M = QString::number(b->merchantId);
        b->Carrega(b->tabelas->mt_settings, ConfigSql(b->merchantId));
        auto snap = std::make_shared<BotSnapshot>();
        ASSERT_TRUE(CarregaDadosBot(b->tabelas->gateway(), b->merchantId, *snap));
        // Switched on in memory only, without storing it, so the bot of these tests answers
        // whatever flag the shop has on the data server.
        snap->settings.botPower = true;
        snaps.set(snap);
        ASSERT_TRUE(CarregaAvisos(b->tabelas->gateway(), b->merchantId, b->sessao.avisos));
        Abre();
    }
    // The screen goes before the desk, since it was built on references to the desk's queries and
    // session. Pending work is waited for first, so that no answer arrives for a screen already
    // gone.
    void TearDown() override {
        b->Ocioso();
        tela.reset();
        b.reset();
    }
    void Abre() {
        // The chat callback asks the holder for its snapshot when it is called, not when the
        // screen is built, so a chat opened after a save uses the texts just saved. Opening again
        // reads the session as it stands, which is why tests that sign in as someone else call
        // this a second time.
        tela = std::make_unique<TfrmGeral>(*b->queries, GeralContexto{b->sessao, link, [this] { ++conectar; },
                                                                       [this](QWidget* parent) {
                                                                           AbreChatDeTeste(parent, b->tabelas->gateway(),
                                                                                           snaps.get());
                                                                       }});
        // Set by hand because the screen is built directly here. When it is opened through
        // AbreGeral, as in the last test, it already carries the signed-in operator's id.
        tela->FOperadorLogado = b->sessao.operador.id;
        tela->show();
    }
    // Runs an action that ends in message boxes, answering them; the texts seen.
    QStringList Mensagens(const std::function<void()>& acao, const QStringList& esperadas) {
        Roteiro r;
        for (const QString& m : esperadas)
            r.mensagem(m);
        acao();
        EXPECT_TRUE(r.espera()) << "faltou: " << esperadas.join(" | ").toStdString();
        EXPECT_TRUE(b->Ocioso());
        EXPECT_TRUE(r.erros.isEmpty()) << r.erros.join(" | ").toStdString();
        return r.mensagens;
    }
    // An ASSERT in here returns from this helper only; the calling test goes on with the failure
    // recorded.
    void AbreOperadores() {
        tela->btBtOperatorClick();
        ASSERT_TRUE(b->Ocioso());
        ASSERT_EQ(tela->tabAtual(), tela->pnOperadores);
    }
    // What the test chat orders: category 910, product 9101 (15,50), district 920 (fee 5,00).
    void CardapioDoChat() {
        // The "command" numbers are all 1 and differ from the ids on purpose: the tests that use
        // this menu set bot_list_command to 's', so the customer types ids such as 910 and 9101.
        b->Sql("INSERT INTO mt_category (id, command, name, active, merchant_id) VALUES (910, 1, 'Lanches Teste', "
               "'Sim', " + M + ")");
        b->Sql("INSERT INTO mt_product (id, command, name, value, active, category_id, qtd, type_unit, merchant_id) "
               "VALUES (9101, 1, 'X-Teste', 15.50, 'Sim', 910, 1000, 'UN', " + M + ")");
        b->Sql("INSERT INTO mt_district (id, command, name, tax, active, merchant_id) VALUES (920, 1, 'Centro Teste', "
               "5.00, 'Sim', " + M + ")");
    }
    // Moves the current record of the operator list. The edit and delete buttons act on that
    // record, so this comes before a click on them.
    void SelecionaOperador(const QString& user) {
        ASSERT_TRUE(tela->operadores().locate(QStringLiteral("user"), user)) << user.toStdString();
    }

    std::unique_ptr<Balcao> b;
    QString M;
    BotSnapshotHolder snaps;
    // Has to stay below the holder: members are built in the order they are declared, and the link
    // is built from it.
    DeskBotLink link{snaps};
    int conectar = 0;
    std::unique_ptr<TfrmGeral> tela;
};

// A bot answering through the fixture's snapshot, as the desk's runs.
struct RoboDeTeste {
    // The pause before the greeting is set to zero before the runner exists, so no message is
    // handled with the normal delay. The messenger is declared above the engine that is given it,
    // and the runner last, so the runner is destroyed first.
    explicit RoboDeTeste(const SqlGateway& gw, const BotSnapshotHolder& snaps) : engine(gw, zap, snaps) {
        engine.setGreetingPause(std::chrono::milliseconds(0));
        runner = std::make_unique<BotRunner>(engine);
    }
    // The first text the bot answers to "oi" from a new chat.
    QString Saudacao(const QString& chat, qint64 t) {
        zap.clear();
        runner->Post(IncomingMessage{chat, QStringLiteral("oi"), t, false, false});
        runner->WaitIdle();
        const auto sent = zap.sent();
        return sent.empty() ? QString() : sent.front().text;
    }
    SimulatedMessenger zap;
    TBotEngine engine;
    std::unique_ptr<BotRunner> runner;
};

// The same bot runs before and after the save, and each greeting is asked for from a different
// chat number, because the greeting goes to a new chat. That shows the new text arrives through
// the swapped snapshot, with no restart.
TEST_F(GeralTest, SavedTextsReachTheSessionAndTheRunningBotsNextMessage) {
    RoboDeTeste robo(b->tabelas->gateway(), snaps);
    const QString antes = robo.Saudacao(QStringLiteral("5511911110001@c.us"), 1700000001);
    ASSERT_FALSE(antes.isEmpty());

    tela->btBtWpClick();
    EXPECT_EQ(tela->mmWpBemVindo->toPlainText(), BotTextToMemo(snaps.get()->templates.FMsgApresentacao));
    // Two lines typed; the bot's texts keep a line break as its two-character code.
    tela->mmWpBemVindo->setPlainText(QStringLiteral("Bem-vindo à *[nome_estabelecimento]*! 🍕\nPeça já"));
    const QString novo = QStringLiteral("Bem-vindo à *[nome_estabelecimento]*! 🍕\\nPeça já");
    tela->mmWpPronto->setPlainText(QStringLiteral("Seu pedido está pronto 😋"));
    Mensagens([&] { Clica(tela->pnWpSalvar); }, {QStringLiteral("Dados salvos com sucesso!")});

    // The stored value and the snapshot both hold the backslash and the letter n, while the memo
    // held a real line break: the conversion happens on the way out of the screen.
    EXPECT_EQ(b->Valor("SELECT msg_apresentacao FROM mt_bot_message_default WHERE merchant_id = " + M,
                       "msg_apresentacao"),
              novo);
    EXPECT_EQ(snaps.get()->templates.FMsgApresentacao, novo);
    EXPECT_EQ(b->sessao.avisos.pronto, QStringLiteral("Seu pedido está pronto 😋"));
    // The next message already gets the new text; nothing restarted.
    const QString depois = robo.Saudacao(QStringLiteral("5511911110002@c.us"), 1700000002);
    // The bot reverses the conversion when it sends: the placeholder becomes the shop's name and
    // the two-character code a real line break.
    EXPECT_EQ(depois, QStringLiteral("Bem-vindo à *") + snaps.get()->merchant.name + QStringLiteral("*! 🍕\nPeça já"));
}

// The stored texts' line-break codes show as lines, and saving without a change stores every text
// exactly as it was.
TEST_F(GeralTest, StoredLineBreakCodesShowAsLinesAndARoundTripChangesNothing) {
    const QString armazenado =
        QStringLiteral("Olá, [nome_cliente]!\\nBem-vindo à *[nome_estabelecimento]*\\n\\n*[1]* Cardápio");
    b->Sql("UPDATE mt_bot_message_default SET msg_apresentacao = '" + armazenado +
           "' WHERE merchant_id = " + M);
    {
        // Works on a copy and swaps it in, because the current snapshot may be in use by whoever
        // already took it from the holder.
        auto s = std::make_shared<BotSnapshot>(*snaps.get());
        ASSERT_TRUE(CarregaTemplates(b->tabelas->gateway(), b->merchantId, s->templates));
        snaps.set(s);
    }
    // The six columns behind the six memos checked below. They are read before the screen opens
    // and again after the save, and the two lists must be equal.
    const auto colunas = {"msg_apresentacao",        "msg_status_em_preparo", "msg_status_pronto",
                          "msg_status_saiu_entrega", "msg_status_entregue",   "msg_status_cancelado"};
    QStringList antes;
    for (const char* c : colunas)
        antes << b->Valor(
            "SELECT " + QString::fromLatin1(c) + " FROM mt_bot_message_default WHERE merchant_id = " + M, c);

    tela->btBtWpClick();
    EXPECT_EQ(tela->mmWpBemVindo->toPlainText(),
              QStringLiteral("Olá, [nome_cliente]!\nBem-vindo à *[nome_estabelecimento]*\n\n*[1]* Cardápio"));
    // Four blocks: the greeting line, the welcome line, the empty line made by two codes in a row,
    // and the menu line.
    EXPECT_EQ(tela->mmWpBemVindo->document()->blockCount(), 4);
    for (QPlainTextEdit* m : {tela->mmWpBemVindo, tela->mmWpPreparo, tela->mmWpPronto, tela->mmWpSaiuEntrega,
                              tela->mmWpEntregue, tela->mmWpCancelado})
        EXPECT_FALSE(m->toPlainText().contains(QStringLiteral("\\n"))) << m->objectName().toStdString();
    Mensagens([&] { Clica(tela->pnWpSalvar); }, {QStringLiteral("Dados salvos com sucesso!")});
    QStringList depois;
    for (const char* c : colunas)
        depois << b->Valor(
            "SELECT " + QString::fromLatin1(c) + " FROM mt_bot_message_default WHERE merchant_id = " + M, c);
    EXPECT_EQ(depois, antes);
}

// Two texts are blank but only one message is expected: checking stops at the first one found, the
// text for an order that left for delivery. The gateway's call count must stay the same, so
// neither a write nor a reload was sent.
TEST_F(GeralTest, EmptyTextStopsTheSaveBeforeAnythingIsSent) {
    tela->btBtWpClick();
    tela->mmWpSaiuEntrega->clear();
    tela->mmWpEntregue->clear();
    const int antes = b->gateway->total();
    Mensagens([&] { Clica(tela->pnWpSalvar); },
              {QStringLiteral("A mensagem SAIU PARA ENTREGA não pode ser em branco!")});
    EXPECT_EQ(b->gateway->total(), antes);
}

// Each save whose write the data server refuses while its reload works: the operator is told, the
// session and the bot keep what they had.
TEST_F(GeralTest, ARefusedWriteIsNeverReportedAsSaved) {
    // Gives the shop a district that exists and fills its address, so the "Informações" case gets
    // past the screen's own checks and really reaches the write that is refused.
    b->Sql("INSERT INTO mt_district (command, name, tax, active, merchant_id) VALUES (91, 'Jardim', 2, 'Sim', " + M +
           ")");
    b->Sql("UPDATE mt_merchant SET district = 'Jardim', street = 'Rua A', msg_cupom = 'Volte sempre' WHERE id = " + M);
    const BotSnapshotPtr original = snaps.get();
    const StatusNotices avisos = b->sessao.avisos;
    // One way to fail a save: the start of the statement to refuse, the steps that open the tab
    // and change something on it, and the button that saves it.
    struct Caso {
        const char* nome;
        const char* escrita;
        std::function<void()> prepara;
        ActionPanel* salvar;
    };
    // Each statement start names the table that tab writes to, so just the write is refused while
    // the SELECT that would reload the data still works. A screen that took the reload for success
    // would be caught here.
    const Caso casos[] = {
        {"Whatsapp", "UPDATE mt_bot_message_default",
         [&] {
             tela->btBtWpClick();
             tela->mmWpBemVindo->setPlainText(QStringLiteral("Texto que não foi gravado"));
         },
         tela->pnWpSalvar},
        {"Informações", "UPDATE mt_merchant",
         [&] {
             tela->btBtInfoClick();
             ASSERT_TRUE(b->Ocioso());
             tela->edtNomeEstb->setText(QStringLiteral("Nome que não foi gravado"));
         },
         tela->pnInfoSalvar},
        {"Configurações", "UPDATE mt_settings",
         [&] {
             tela->btBtCfgClick();
             tela->cbLigaBot->setChecked(false);
         },
         tela->pnConfigSalvar},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The tab is opened and edited before the refusal is armed, so opening it runs under
        // normal conditions. The refusal is lifted after each save for the same reason: the next
        // case has to load its own tab.
        c.prepara();
        b->gateway->recusaQuandoComeca = QString::fromLatin1(c.escrita);
        const QStringList vistas =
            Mensagens([&] { Clica(c.salvar); }, {QStringLiteral("Ocorreu um erro de conexão!")});
        b->gateway->recusaQuandoComeca.clear();
        EXPECT_FALSE(vistas.contains(QStringLiteral("Dados salvos com sucesso!")));
        EXPECT_FALSE(vistas.contains(QStringLiteral("Configuração salva com sucesso!")));
        // Compares pointers, not contents: even a new snapshot with the same texts would mean the
        // save had gone on to the bot.
        EXPECT_EQ(snaps.get(), original) << "the bot's snapshot was swapped";
        EXPECT_EQ(b->sessao.avisos.emPreparo, avisos.emPreparo);
        EXPECT_TRUE(c.salvar->isEnabled()) << "the save button is usable again";
    }
}

// The shop's stored district is not in the district table. The screen must not quietly replace it,
// neither by picking another district nor by offering a filler entry.
TEST_F(GeralTest, ADistrictNameThatMatchesNoneIsRefusedUntilOneIsChosen) {
    b->Sql("INSERT INTO mt_district (command, name, tax, active, merchant_id) VALUES (90, 'Vila Nova', 3, 'Sim', " +
           M + ")");
    b->Sql("UPDATE mt_merchant SET district = 'Bairro Que Sumiu', msg_cupom = 'Obrigado!' WHERE id = " + M);
    tela->btBtInfoClick();
    ASSERT_TRUE(b->Ocioso());
    EXPECT_EQ(tela->cbBairro->currentIndex(), -1) << "a name that matches none shows no district";
    // The tab shown keeps its full picture once the query has enabled the screen again.
    WaitFor([] { return false; }, 100);
    // Compared as images, since QImage compares pixel by pixel and QPixmap has no such operator.
    // The open tab must differ from a closed one, and the two closed ones must look the same.
    const QImage info = tela->pnBtInfo->img->pixmap().toImage();
    EXPECT_NE(info, tela->pnBtWp->img->pixmap().toImage());
    EXPECT_EQ(tela->pnBtWp->img->pixmap().toImage(), tela->pnBtCfg->img->pixmap().toImage());
    for (int i = 0; i < tela->cbBairro->count(); ++i)
        EXPECT_NE(tela->cbBairro->itemText(i), QStringLiteral("S/B"));
    tela->edtEnderecoEstb->setText(QStringLiteral("Rua das Flores, 10"));
    // The new street was typed before this save, and the refusal has to leave the row alone; the
    // stored district is read back to confirm it. The street stays in its field and is stored by
    // the second save, once a district is chosen.
    Mensagens([&] { Clica(tela->pnInfoSalvar); }, {QStringLiteral("Informe o bairro do estabelecimento!")});
    EXPECT_EQ(b->Valor("SELECT district FROM mt_merchant WHERE id = " + M, "district"),
              QStringLiteral("Bairro Que Sumiu"));

    tela->cbBairro->setCurrentIndex(tela->cbBairro->findText(QStringLiteral("Vila Nova")));
    tela->edtHorarioFunc->setText(QStringLiteral("18h às 23h"));
    Mensagens([&] { Clica(tela->pnInfoSalvar); }, {QStringLiteral("Dados salvos com sucesso!")});
    EXPECT_EQ(b->Valor("SELECT district FROM mt_merchant WHERE id = " + M, "district"), QStringLiteral("Vila Nova"));
    EXPECT_EQ(b->Valor("SELECT street FROM mt_merchant WHERE id = " + M, "street"),
              QStringLiteral("Rua das Flores, 10"));
    // The opening hours typed here and the district also have to reach the bot's copy of the shop,
    // not just the table.
    EXPECT_EQ(snaps.get()->merchant.district, QStringLiteral("Vila Nova"));
    EXPECT_EQ(snaps.get()->merchant.opening_hours, QStringLiteral("18h às 23h"));
}

// A new operator starts with the rights switched on, so a click on a right's image switches it
// off. The test clicks four of them and then checks each right's column, which catches a right
// stored under another one's name.
TEST_F(GeralTest, NewOperatorStoresEachRightInItsColumnOnceForADoubleClick) {
    AbreOperadores();
    Clica(tela->pnOpNovo);
    EXPECT_EQ(tela->Label6->text(), QStringLiteral("Adicionar novo operador"));
    EXPECT_EQ(tela->Label44->text(), QStringLiteral("Senha"));
    tela->edtOpNome->setText(QStringLiteral("Joana"));
    tela->edtOpUsuario->setText(QStringLiteral("joana"));
    tela->edtOpSenha->setText(QStringLiteral("s3nha"));
    tela->cbOpNivel->setCurrentIndex(1);
    const QStringList desligados{"client_delete", "product_delete", "report_revenues", "bill_print"};
    for (const QString& c : desligados)
        QTest::mouseClick(tela->imgDireito(c), Qt::LeftButton);

    {
        // Every box is closed and recorded, however many the double click brings.
        ModalWatcher watcher;
        // The second click comes before the first save has been answered. It must neither insert a
        // second row nor open a second box.
        Clica(tela->pnOperatorSalvar);
        Clica(tela->pnOperatorSalvar);
        // Waits for the first box, then for the desk to go idle, and then half a second more: a
        // second box could only show up after the first save had finished.
        ASSERT_TRUE(WaitFor([&] { return !watcher.messages.isEmpty(); }));
        ASSERT_TRUE(b->Ocioso());
        WaitFor([] { return false; }, 500); // room for a second save's box
        EXPECT_EQ(watcher.messages, QStringList{QStringLiteral("Registro salvo com sucesso!")});
    }
    // Exactly one row, even after two clicks.
    EXPECT_EQ(b->Linhas("SELECT id FROM mt_operator WHERE user = 'joana' AND merchant_id = " + M), 1);
    const QString id = b->Valor("SELECT id FROM mt_operator WHERE user = 'joana'", "id");
    EXPECT_EQ(QString::number(tela->operadores().asInteger(QStringLiteral("id"))), id)
        << "the grid stands on the new operator";
    const JsonRows rows = b->Sql("SELECT * FROM mt_operator WHERE id = " + id).rows();
    // OperatorRights gives the column names, so a right added to that list is checked here too.
    // The columns hold "n" for the four that were clicked and "s" for the others.
    for (const QString& c : OperatorRights())
        EXPECT_EQ(JsonText(rows[0], c.toUtf8().constData()), desligados.contains(c) ? "n" : "s") << c.toStdString();
    EXPECT_EQ(JsonText(rows[0], "level"), QStringLiteral("Operador"));
    // The column holds the digest of the password, never the text that was typed.
    EXPECT_EQ(JsonText(rows[0], "password"), MD5Hex(QStringLiteral("s3nha")));
    EXPECT_FALSE(tela->pnOperador->isVisible());
}

// Three saves in one test: a name already taken, a name the data server refuses, and a valid edit.
// The row count taken at the start shows that the first two inserted nothing.
TEST_F(GeralTest, AUserNameAnotherOperatorHasIsRefusedAndEditingKeepsThePassword) {
    const QString admin = QString::fromStdString(b->shop.adminUser);
    AbreOperadores();
    const int antes = b->Linhas("SELECT id FROM mt_operator WHERE merchant_id = " + M);
    Clica(tela->pnOpNovo);
    tela->edtOpNome->setText(QStringLiteral("Outro"));
    tela->edtOpUsuario->setText(admin);
    tela->edtOpSenha->setText(QStringLiteral("x"));
    Mensagens([&] { Clica(tela->pnOperatorSalvar); }, {kUserInUse});
    EXPECT_EQ(b->Linhas("SELECT id FROM mt_operator WHERE merchant_id = " + M), antes);

    // A user name too long for the data server: refused there, reported as a failure.
    tela->edtOpUsuario->setText(QString(300, QLatin1Char('u')));
    Mensagens([&] { Clica(tela->pnOperatorSalvar); }, {QStringLiteral("Ocorreu um erro de conexão!")});
    EXPECT_EQ(b->Linhas("SELECT id FROM mt_operator WHERE merchant_id = " + M), antes);

    // Editing an operator under its own user name, without a password: the stored digest stays.
    Clica(tela->pnOperatorVoltar);
    SelecionaOperador(admin);
    // The stored digest is kept for comparison. The password field opens empty on an edit, and
    // leaving it empty means "no change", so the same digest has to be there after the save.
    const QString senha = b->Valor("SELECT password FROM mt_operator WHERE id = 1", "password");
    Clica(tela->pnOpAlterar);
    EXPECT_EQ(tela->Label6->text(), QStringLiteral("Operador:"));
    EXPECT_EQ(tela->Label44->text(), QStringLiteral("Definir nova senha"));
    EXPECT_TRUE(tela->edtOpSenha->text().isEmpty());
    tela->edtOpNome->setText(QStringLiteral("Administrador Geral"));
    Mensagens([&] { Clica(tela->pnOperatorSalvar); }, {QStringLiteral("Registro salvo com sucesso!")});
    EXPECT_EQ(b->Valor("SELECT name FROM mt_operator WHERE id = 1", "name"), QStringLiteral("Administrador Geral"));
    EXPECT_EQ(b->Valor("SELECT password FROM mt_operator WHERE id = 1", "password"), senha);
    // Here the edited row belongs to the operator who is signed in, so the new name must show in
    // the session without signing in again.
    EXPECT_EQ(b->sessao.operador.name, QStringLiteral("Administrador Geral")) << "the signed-in operator's own row";
}

TEST_F(GeralTest, OperatorOneAndTheSignedInOperatorAreNeverDeleted) {
    // Signed in as a second administrator; a third operator can go.
    b->Sql("INSERT INTO mt_operator (merchant_id, name, user, password, level) VALUES (" + M +
           ", 'Gerente', 'gerente', '" + MD5Hex(QStringLiteral("g")) + "', 'Administrador'), (" + M +
           ", 'Temporário', 'temp', '', 'Operador')");
    // Signing in as operator 1 would make both rules hit the same row. With "gerente" signed in,
    // operator 1 is refused for being number 1 and "gerente" for being the one signed in. The
    // screen is built again because it takes the signed-in operator's id when it opens.
    b->Entra(QStringLiteral("gerente"));
    tela.reset();
    Abre();
    AbreOperadores();
    SelecionaOperador(QString::fromStdString(b->shop.adminUser));
    // Makes sure the administrator really is operator 1; otherwise the refusal below would prove
    // something else.
    ASSERT_EQ(tela->operadores().asInteger(QStringLiteral("id")), 1);
    Mensagens([&] { Clica(tela->pnOpExcluir); }, {QStringLiteral("Esse operador não pode ser excluído!")});
    SelecionaOperador(QStringLiteral("gerente"));
    Mensagens([&] { Clica(tela->pnOpExcluir); }, {QStringLiteral("O operador logado não pode ser excluído!")});
    // Both rows are still there after the two refusals.
    EXPECT_EQ(b->Linhas("SELECT id FROM mt_operator WHERE user = 'gerente' OR id = 1"), 2);

    SelecionaOperador(QStringLiteral("temp"));
    Roteiro r;
    // Scripted by hand and not through Mensagens, because a question has to be answered "yes"
    // before the success message comes.
    r.pergunta(QStringLiteral("Deseja realmente excluir este operador?"), true)
        .mensagem(QStringLiteral("Registro excluído com sucesso!"));
    Clica(tela->pnOpExcluir);
    ASSERT_TRUE(r.espera());
    ASSERT_TRUE(b->Ocioso());
    EXPECT_EQ(b->Linhas("SELECT id FROM mt_operator WHERE user = 'temp'"), 0);
    // The deleted operator must also be gone from the list on the screen, not only from the table.
    EXPECT_FALSE(tela->operadores().locate(QStringLiteral("user"), QStringLiteral("temp")));
}

// Viewing an administrator in the list must not lend that administrator's rights to the session.
// The signed-in operator lacks "product_view", so if the session followed the selected row, the
// last two checks would find rights that were never given.
TEST_F(GeralTest, AnOrdinaryOperatorNeedsAnAdministratorAndTheGridNeverChangesTheSession) {
    b->EntraComoOperador({"product_view"});
    tela.reset();
    Abre();
    // Without the administrator's password the tab stays closed.
    {
        Roteiro r;
        // Closes the permission window without a password. The operators' tab must not be the
        // current one afterwards.
        r.janela<TfrmPermissaoAcesso>([](TfrmPermissaoAcesso* w) { w->reject(); });
        tela->btBtOperatorClick();
        ASSERT_TRUE(r.espera());
        EXPECT_NE(tela->tabAtual(), tela->pnOperadores);
    }
    {
        Roteiro r;
        // The same window, this time confirmed with the administrator's password. It opens the tab
        // but does not sign anyone in: the session keeps its operator.
        r.janela<TfrmPermissaoAcesso>([this](TfrmPermissaoAcesso* w) {
            w->edtSenha->setText(QString::fromStdString(b->shop.adminPassword));
            w->btConfirma->click();
        });
        tela->btBtOperatorClick();
        ASSERT_TRUE(r.espera());
        ASSERT_TRUE(b->Ocioso());
        EXPECT_EQ(tela->tabAtual(), tela->pnOperadores);
    }
    const int logado = b->sessao.operador.id;
    // A click on the administrator's row of the grid.
    const int linha = [&] {
        for (int r = 0; r < tela->operadores().recordCount(); ++r)
            if (tela->operadores().asInteger(r, QStringLiteral("id")) == 1)
                return r;
        return -1;
    }();
    ASSERT_GE(linha, 0);
    // Selecting a grid row moves the list's current record to operator 1, as the next check shows,
    // while the session id must stay as it was.
    tela->grdContas->selectRow(linha);
    EXPECT_EQ(tela->operadores().asInteger(QStringLiteral("id")), 1);
    EXPECT_EQ(b->sessao.operador.id, logado);
    EXPECT_FALSE(PermissaoConcedida(b->sessao.operador, QStringLiteral("product_view")));
    EXPECT_FALSE(PermissaoConcedida(b->sessao.operador, kDireitoAdmin));
}

// The box asks whether negative stock is allowed, but the column stores whether it is blocked. It
// is "s" only when stock is counted and negative sales are not allowed. In the first case both
// hold, so it is "s"; in the second stock is not counted, so it is "n" although the box is
// unchecked; in the third selling below zero is allowed, so it is "n".
TEST_F(GeralTest, SwitchesStoreTheirFlagsAndTheBotSeesThemAtOnce) {
    struct Caso {
        const char* nome;
        bool pre, usa, permite, liga, porId;
        const char* esperado; // bot_power pre block count list
    };
    const Caso casos[] = {
        {"estoque sem venda negativa, robô ligado", true, true, false, true, false, "s s s s n"},
        {"sem estoque: a caixa escondida não conta", false, false, false, false, true, "n n n n s"},
        {"estoque com venda negativa", false, true, true, true, true, "s n n s s"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        tela->btBtCfgClick();
        // Each case starts from what the case before it stored, so every box is set explicitly,
        // whatever it shows at the moment.
        tela->cbPreVisPrint->setChecked(c.pre);
        // The caption label flips its own box; "Usar estoque" shows or hides the negative-stock box.
        if (tela->cbUsaEstoque->isChecked() != c.usa)
            QTest::mouseClick(tela->findChild<QLabel*>(QStringLiteral("Label46")), Qt::LeftButton);
        EXPECT_EQ(tela->cbPermiteEstoqueNeg->isVisible(), c.usa);
        tela->cbPermiteEstoqueNeg->setChecked(c.permite);
        tela->cbLigaBot->setChecked(c.liga);
        tela->cbBotListarID->setChecked(c.porId);
        Mensagens([&] { Clica(tela->pnConfigSalvar); }, {QStringLiteral("Configuração salva com sucesso!")});
        // The columns are joined in the order of the expected text: bot power, print preview,
        // block, count, list by id.
        EXPECT_EQ(b->Valor("SELECT CONCAT_WS(' ', bot_power, pre_visualizar_impressao, block_negative_stock, "
                           "count_stock, bot_list_command) AS v FROM mt_settings WHERE merchant_id = " + M,
                           "v"),
                  QString::fromLatin1(c.esperado));
        const ShopSettings s = snaps.get()->settings;
        const auto sn = [](bool v) { return v ? QStringLiteral("s") : QStringLiteral("n"); };
        // The bot's settings are compared without the print preview, so the second letter is cut
        // out of the expected text: "s s s s n" becomes "s s s n".
        EXPECT_EQ(QStringList({sn(s.botPower), sn(s.blockNegativeStock), sn(s.countStock), sn(s.listById)}).join(' '),
                  QString::fromLatin1(c.esperado).section(' ', 0, 0) + ' ' +
                      QString::fromLatin1(c.esperado).section(' ', 2));
        EXPECT_EQ(b->tabelas->mt_settings.asString(0, QStringLiteral("pre_visualizar_impressao")),
                  c.pre ? "s" : "n")
            << "printing reads the reloaded settings";
        EXPECT_EQ(b->sessao.ajustes.previewPrints, c.pre) << "the session carries what was stored";
        EXPECT_EQ(b->sessao.ajustes.countStock, s.countStock);
    }
}

// "Horários": the weekly schedule, its zone and the answer while closed are stored in one
// transaction, reach the bot's snapshot and the session (the panel's "Fechado"), and come back when
// the tab is shown again.
TEST_F(GeralTest, HoursAreStoredTogetherAndReachTheBotAndThePanel) {
    tela->btBtHorariosClick();
    ASSERT_EQ(tela->tabAtual(), tela->pnHorarios);
    // The starting state of a new shop: no weekly schedule, São Paulo time and no answer while
    // closed. The steps below rely on it, since the first refusal needs the schedule to be
    // missing.
    EXPECT_FALSE(tela->gbHorarioSemanal->isChecked()); // a new shop has no schedule
    EXPECT_EQ(tela->cbFusoHorario->currentData().toString(), "America/Sao_Paulo");
    EXPECT_FALSE(tela->cbForaHorario->isChecked());
    // The default text, with its line breaks shown as lines.
    EXPECT_TRUE(
        tela->mmForaHorario->toPlainText().contains("[proxima_abertura].\n\n*Nosso horário:*\n[horarios]"))
        << tela->mmForaHorario->toPlainText().toStdString();

    // Answering while closed needs a schedule, and a text.
    tela->cbForaHorario->setChecked(true);
    Mensagens([&] { Clica(tela->pnHorariosSalvar); },
              {QStringLiteral("Para responder fora do horário, informe o horário semanal!")});
    tela->gbHorarioSemanal->setChecked(true);
    const QString texto = tela->mmForaHorario->toPlainText();
    tela->mmForaHorario->setPlainText(QStringLiteral("  "));
    Mensagens([&] { Clica(tela->pnHorariosSalvar); },
              {QStringLiteral("A mensagem fora do horário não pode ser em branco!")});
    tela->mmForaHorario->setPlainText(texto);

    // Tuesday 18-23, Friday past midnight, Saturday two intervals; Manaus time.
    auto abre = [&](int dia, QTime de, QTime ate) {
        auto& l = tela->linhasHorario[size_t(dia)];
        l.aberto->setChecked(true);
        l.abre1->setTime(de);
        l.fecha1->setTime(ate);
    };
    abre(1, QTime(18, 0), QTime(23, 0));
    // A closing time earlier than the opening one means the next day: Friday runs from 18:00 to
    // 02:00 on Saturday.
    abre(4, QTime(18, 0), QTime(2, 0));
    abre(5, QTime(11, 0), QTime(15, 0));
    // The fields of the second interval stay disabled until its own box is checked.
    EXPECT_FALSE(tela->linhasHorario[5].abre2->isEnabled());
    tela->linhasHorario[5].segundo->setChecked(true);
    EXPECT_TRUE(tela->linhasHorario[5].abre2->isEnabled());
    tela->linhasHorario[5].abre2->setTime(QTime(18, 30));
    tela->linhasHorario[5].fecha2->setTime(QTime(1, 0));
    tela->cbFusoHorario->setCurrentIndex(tela->cbFusoHorario->findData(QStringLiteral("America/Manaus")));
    // findData gives -1 for a zone that is not in the list; stopping here keeps a missing zone
    // from looking like a failed save.
    ASSERT_GE(tela->cbFusoHorario->currentIndex(), 0);
    Mensagens([&] { Clica(tela->pnHorariosSalvar); }, {QStringLiteral("Horários salvos com sucesso!")});

    // The form in which the week is stored: seven days from Monday, each with its intervals, a
    // comma between two intervals and nothing after the equals sign on a closed day.
    const QString semana =
        QStringLiteral("seg=;ter=18:00-23:00;qua=;qui=;sex=18:00-02:00;sab=11:00-15:00,18:30-01:00;dom=");
    EXPECT_EQ(
        b->Valor("SELECT CONCAT_WS(' | ', opening_schedule, time_zone) AS v FROM mt_merchant WHERE id = " + M,
                 "v"),
        semana + " | America/Manaus");
    EXPECT_EQ(b->Valor("SELECT bot_out_of_hours AS v FROM mt_settings WHERE merchant_id = " + M, "v"), "s");
    const BotSnapshotPtr snap = snaps.get();
    ASSERT_TRUE(snap->merchant.hours.isSet());
    // Turning the bot's parsed schedule back into text must give the stored text again, so nothing
    // was lost on the way in.
    EXPECT_EQ(WeeklyScheduleToText(*snap->merchant.hours.schedule), semana);
    EXPECT_EQ(snap->merchant.hours.zone.id(), QByteArray("America/Manaus"));
    EXPECT_TRUE(snap->settings.answersOutOfHours);
    EXPECT_TRUE(snap->settings.botPower) << "the rest of the snapshot is the data server's";
    EXPECT_TRUE(b->sessao.horario.isSet());
    // Monday: closed for the panel too.
    EXPECT_TRUE(b->sessao.horario.closedAt(QDateTime::fromString("2024-06-03T12:00:00-04:00", Qt::ISODate)));

    // Shown again, the tab has what was stored.
    tela->btBtCfgClick();
    tela->btBtHorariosClick();
    EXPECT_TRUE(tela->gbHorarioSemanal->isChecked());
    EXPECT_FALSE(tela->linhasHorario[0].aberto->isChecked());
    EXPECT_EQ(tela->linhasHorario[4].fecha1->time(), QTime(2, 0));
    EXPECT_TRUE(tela->linhasHorario[5].segundo->isChecked());
    EXPECT_EQ(tela->linhasHorario[5].abre2->time(), QTime(18, 30));
    EXPECT_EQ(tela->cbFusoHorario->currentData().toString(), "America/Manaus");

    // A refused write inside the transaction stores nothing of the three.
    tela->gbHorarioSemanal->setChecked(false);
    tela->cbForaHorario->setChecked(false);
    b->gateway->recusaQuandoComeca = QStringLiteral("UPDATE mt_bot_message_default");
    Mensagens([&] { Clica(tela->pnHorariosSalvar); }, {QStringLiteral("Ocorreu um erro de conexão!")});
    b->gateway->recusaQuandoComeca.clear();
    EXPECT_EQ(b->Valor("SELECT opening_schedule AS v FROM mt_merchant WHERE id = " + M, "v"), semana);
    EXPECT_EQ(b->Valor("SELECT bot_out_of_hours AS v FROM mt_settings WHERE merchant_id = " + M, "v"), "s");
    EXPECT_EQ(snaps.get(), snap) << "the bot's snapshot was swapped";
    EXPECT_TRUE(tela->pnHorariosSalvar->isEnabled());

    // Unchecking the schedule stores none: the bot shows the free text again.
    tela->cbForaHorario->setChecked(false);
    // The schedule box is still unchecked from the refused attempt, so this save stores what that
    // one could not. Afterwards neither the snapshot nor the session has a schedule set.
    Mensagens([&] { Clica(tela->pnHorariosSalvar); }, {QStringLiteral("Horários salvos com sucesso!")});
    EXPECT_EQ(b->Valor("SELECT opening_schedule AS v FROM mt_merchant WHERE id = " + M, "v"), "");
    EXPECT_FALSE(snaps.get()->merchant.hours.isSet());
    EXPECT_FALSE(b->sessao.horario.isSet());
}

// The "Pix" group of "Configurações": each refusal names what is wrong, points at its field and stores
// nothing; a valid key is stored as the Pix directory holds it, with the bot's text, and the test
// chat's order paid by the shop's Pix method ends with the code of its total, then that text.
TEST_F(GeralTest, PixKeySetHereIsCheckedStoredAndSentByTheBot) {
    // The flag is stored and the settings are loaded again before the tab opens, because saving
    // this tab also writes the list-by-id box. A tab filled from the old value would put it back,
    // and the ids typed in the chat later on would no longer match.
    b->Sql("UPDATE mt_settings SET bot_list_command = 's' WHERE merchant_id = " + M);
    b->Carrega(b->tabelas->mt_settings, ConfigSql(b->merchantId));
    tela->btBtCfgClick();
    EXPECT_EQ(tela->cbPixTipo->currentText(), "Sem Pix"); // a new shop takes no Pix
    // The demo shop's text, stored with backslash and n, shown as lines.
    EXPECT_TRUE(tela->mmPixMensagem->toPlainText().contains('\n'));
    EXPECT_FALSE(tela->mmPixMensagem->toPlainText().contains(QStringLiteral("\\n")));

    struct Recusa {
        const char* nome;
        const char* tipo;
        const char* chave;
        const char* recebedor;
        const char* cidade;
        const char* mensagem;
        QWidget* campo;
    };
    // Each row breaks one rule and keeps the others. The CPF ends in 24 where its check digits are
    // 25; the phone has eight digits after the area code and a mobile number has nine; "Lanchonete
    // Sabor da Vila Ltda" has 29 characters against a limit of 25, while the same name without
    // "Ltda" has 24 and is accepted below.
    const Recusa recusas[] = {
        {"cpf_check_digit", "CPF", "529.982.247-24", "Lanchonete Sabor da Vila", "São Paulo",
         "CPF inválido: confira os 11 números da chave Pix.", tela->edtPixChave},
        {"landline", "Celular", "(11) 3456-7890", "Lanchonete Sabor da Vila", "São Paulo",
         "Celular inválido: informe o DDD e o número de 9 dígitos, como (11) 98765-4321.", tela->edtPixChave},
        {"name_too_long", "E-mail", "pix@sabordavila.com.br", "Lanchonete Sabor da Vila Ltda", "São Paulo",
         "O nome do recebedor Pix deve ter no máximo 25 caracteres!", tela->edtPixNome},
        {"no_city", "Chave aleatória", "c4249323-b4ca-43f2-8139-8232aab09b93", "Sabor da Vila", "",
         "Informe a cidade do recebedor Pix!", tela->edtPixCidade},
    };
    for (const Recusa& r : recusas) {
        SCOPED_TRACE(r.nome);
        tela->cbPixTipo->setCurrentText(QString::fromUtf8(r.tipo));
        tela->edtPixChave->setText(QString::fromUtf8(r.chave));
        tela->edtPixNome->setText(QString::fromUtf8(r.recebedor));
        tela->edtPixCidade->setText(QString::fromUtf8(r.cidade));
        Mensagens([&] { Clica(tela->pnConfigSalvar); }, {QString::fromUtf8(r.mensagem)});
        // The field at fault has to receive the focus, so the operator can correct it straight
        // away. focusWidget asks for the focus inside this window, which also works while the
        // window is not the active one.
        EXPECT_EQ(tela->focusWidget(), r.campo);
        // Nothing may have been stored by any of the refused saves, so the key type is still the
        // one of a shop without Pix.
        EXPECT_EQ(b->Valor("SELECT pix_key_type FROM mt_settings WHERE merchant_id = " + M, "pix_key_type"), "");
    }

    tela->cbPixTipo->setCurrentText(QStringLiteral("CPF"));
    tela->edtPixChave->setText(QStringLiteral("529.982.247-25"));
    tela->edtPixNome->setText(QStringLiteral("Lanchonete Sabor da Vila"));
    tela->edtPixCidade->setText(QStringLiteral("São Paulo"));
    tela->mmPixMensagem->setPlainText(QStringLiteral("Pague [total] com o código acima.\nObrigado!"));
    Mensagens([&] { Clica(tela->pnConfigSalvar); }, {QStringLiteral("Configuração salva com sucesso!")});
    // The dots and the dash of the typed CPF are gone, and the type is stored as a short code, not
    // as the caption of the list. The receiver's city keeps its accent here; it is dropped only in
    // the payment code.
    EXPECT_EQ(b->Valor("SELECT CONCAT_WS('|', pix_key_type, pix_key, pix_name, pix_city) AS v FROM mt_settings "
                       "WHERE merchant_id = " + M,
                       "v"),
              QStringLiteral("cpf|52998224725|Lanchonete Sabor da Vila|São Paulo"));
    EXPECT_EQ(tela->edtPixChave->text(), QStringLiteral("52998224725")); // as stored
    EXPECT_EQ(snaps.get()->settings.pix.key, QStringLiteral("52998224725"));
    // A bot text: the line typed is stored as the bot's line-break code, and shown as a line again.
    EXPECT_EQ(snaps.get()->templates.FMsgPagamentoPix,
              QStringLiteral("Pague [total] com o código acima.\\nObrigado!"));
    EXPECT_EQ(tela->mmPixMensagem->toPlainText(),
              QStringLiteral("Pague [total] com o código acima.\nObrigado!"));

    // The test chat, as a customer paying with the shop's "Pix" (3, marked Pix in the demo shop).
    CardapioDoChat();
    tela->btBtWpClick();
    Clica(tela->pnWpTestar);
    // The chat window is a child of the screen, so it can be found from there once the button has
    // opened it.
    auto* chat = tela->findChild<BotChatWindow*>();
    ASSERT_NE(chat, nullptr);
    // One answer for each question of the bot, in the order it asks them: among them category 910,
    // product 9101, two units, the customer's name, district 920, the address and payment method
    // 3. A new question in the conversation would shift all the answers after it.
    for (const char* texto :
         {"oi", "1", "910", "9101", "2", "F", "Cliente do Pix", "1", "920", "Rua do Teste, 5", "3", "N", "1"}) {
        // The size is taken before sending, because the typed line joins the conversation as well.
        // Growing by more than one entry therefore means that the bot has answered.
        const int antes = chat->conversation().size();
        chat->edtMensagem->setText(QString::fromUtf8(texto));
        QTest::keyClick(chat->edtMensagem, Qt::Key_Return);
        chat->waitForBot();
        ASSERT_TRUE(WaitFor([&] { return chat->conversation().size() > antes + 1; })) << texto;
    }
    // The order ends with three messages in a row, so one more answer is not enough to wait for:
    // the last of them must have arrived before the end of the conversation is cut out.
    ASSERT_TRUE(WaitFor([&] { return chat->conversation().size() >= 3 &&
                                     chat->conversation().last().contains(QStringLiteral("Obrigado!")); }));
    const QStringList fim = chat->conversation().mid(chat->conversation().size() - 3);
    const QString pedido = b->Valor("SELECT MAX(id) AS id FROM mt_order WHERE merchant_id = " + M, "id");
    // A copy is made first because replace changes the string it is called on, and the snapshot's
    // text must stay as it is.
    EXPECT_EQ(fim[0], QStringLiteral("robô: ") + QString(snaps.get()->templates.FMsgPedidoConfirmado)
                                                      .replace(QStringLiteral("\\n"), QStringLiteral("\n")));
    ASSERT_TRUE(fim[1].startsWith(QStringLiteral("robô: ")));
    // Skips the six characters of the "robô: " prefix. The payment code travels as a message of
    // its own, so what is left has to parse completely, with nothing before or after it.
    const BrCode code = ReadBrCode(fim[1].mid(6));
    ASSERT_EQ(code.error, "") << fim[1].toStdString();
    EXPECT_EQ(code.crcGiven, code.crcComputed);
    EXPECT_EQ(code.account.at("01"), "52998224725");
    // Two products at 15.50 plus the delivery fee of 5.00 make 36.00. In the payment code, field
    // 54 is the amount, 59 the receiver's name and 60 the city, here without its accent.
    EXPECT_EQ(code.fields.at("54"), "36.00");
    EXPECT_EQ(code.fields.at("59"), "Lanchonete Sabor da Vila");
    EXPECT_EQ(code.fields.at("60"), "Sao Paulo");
    // The order's own number goes in as the reference, so a payment can be matched to its order.
    EXPECT_EQ(code.additional.at("05"), pedido.toStdString());
    // In the bot's text the placeholder becomes the amount in the Brazilian format, with a comma,
    // while the code itself uses a point.
    EXPECT_EQ(fim[2], QStringLiteral("robô: Pague R$36,00 com o código acima.\nObrigado!"));
    chat->close();
}

// The chat started from the Whatsapp tab places a real order of the shop, marked as a test.
TEST_F(GeralTest, TheTestChatPlacesARealOrderMarkedAsATest) {
    // The bot is switched off on the data server, and a fresh snapshot replaces the one from the
    // set-up, which had been switched on in memory. The menu is added before loading, so the
    // snapshot is taken from a shop that already sells it.
    b->Sql("UPDATE mt_settings SET bot_power = 'n', bot_list_command = 's' WHERE merchant_id = " + M);
    CardapioDoChat();
    auto snap = std::make_shared<BotSnapshot>();
    ASSERT_TRUE(CarregaDadosBot(b->tabelas->gateway(), b->merchantId, *snap));
    snaps.set(snap); // the shop's bot is off: the chat answers all the same
    const int pedidosAntes = b->Linhas("SELECT id FROM mt_order WHERE merchant_id = " + M);

    tela->btBtWpClick();
    Clica(tela->pnWpTestar);
    auto* chat = tela->findChild<BotChatWindow*>();
    ASSERT_NE(chat, nullptr);
    ASSERT_TRUE(chat->isVisible());
    // The same path as in the Pix test up to the payment. Here method 1 is chosen, so the bot also
    // asks about change, and after that comes the customer's remark, which ends up in the delivery
    // notes.
    for (const char* texto : {"oi", "1", "910", "9101", "2", "F", "Cliente do Teste", "1", "920", "Rua do Teste, 5",
                              "1", "100", "sem cebola", "1"}) {
        const int antes = chat->conversation().size();
        chat->edtMensagem->setText(QString::fromUtf8(texto));
        QTest::keyClick(chat->edtMensagem, Qt::Key_Return);
        EXPECT_TRUE(chat->edtMensagem->text().isEmpty());
        chat->waitForBot();
        // Also asks for the last line to be the bot's, so the next answer is not typed while the
        // customer's own line is still the latest one.
        ASSERT_TRUE(WaitFor([&] {
            return chat->conversation().size() > antes + 1 &&
                   chat->conversation().last().startsWith(QStringLiteral("robô: "));
        })) << texto;
    }
    EXPECT_EQ(chat->conversation().last(), QStringLiteral("robô: ") + snap->templates.FMsgPedidoConfirmado.replace(
                                                                            QStringLiteral("\\n"), QStringLiteral("\n")));
    EXPECT_EQ(b->Linhas("SELECT id FROM mt_order WHERE merchant_id = " + M), pedidosAntes + 1);
    const QString pedido = b->Valor("SELECT MAX(id) AS id FROM mt_order WHERE merchant_id = " + M, "id");
    // The mark goes in front of the customer's remark in the delivery notes, so the staff can see
    // it on the order; the order's status and total are those of any other one.
    EXPECT_EQ(b->Valor("SELECT obs FROM mt_delivery_info WHERE order_id = " + pedido, "obs"),
              QStringLiteral("[TESTE] sem cebola"));
    // The 100 typed for change is not part of the total: 2 x 15.50 + 5.00 = 36.00.
    EXPECT_EQ(b->Valor("SELECT CONCAT(status, ' ', input_type, ' ', valor_total) AS v FROM mt_order WHERE id = " +
                           pedido,
                       "v"),
              QStringLiteral("Pendente Bot 36.00"));
    // Shown as WhatsApp shows it: bold without its asterisks, line breaks as lines.
    const QString visto = chat->txtConversa->toPlainText();
    // The asterisks are markup for bold, so the visible text has none of them, while the
    // document's HTML carries the bold itself.
    EXPECT_TRUE(visto.contains(QStringLiteral("[V] Voltar")));
    EXPECT_FALSE(visto.contains(QStringLiteral("*[V]*")));
    EXPECT_TRUE(chat->txtConversa->toHtml().contains(QStringLiteral("font-weight")));
    chat->close();
}

// The "Geral" tile of the main window opens the screen for the signed-in operator; "Conectar" runs
// the main window's connect action.
TEST(GeralTile, OpensForTheSignedInOperatorAndConnectsThroughTheMainWindow) {
    const TestShop shop = CreateTestShop("Loja do Geral");
    Desk desk(shop.url);
    SimulatedMessenger zap;
    DeskBot bot(*desk.frmPrincipal, zap, {});
    // The link is built on the running bot's own snapshots, so a save on the screen reaches that
    // bot. The messenger, the bot and the link are declared before the tile's action, which keeps
    // a reference to the link.
    DeskBotLink link(bot.snapshots());
    // Defined before the login and run only on a click, so the session is read for whoever is
    // signed in at that moment. The chat callback is left empty because this test does not open
    // the chat.
    desk.frmPrincipal->DefineTile(TfrmPrincipal::Tile::Geral, [&link](TfrmPrincipal& w) {
        AbreGeral(&w, w.queries(), {w.mutableSessao(), link, [&w] { w.btConectarWhatsapp->click(); }, {}});
    });
    desk.frmPrincipal->show();
    ModalWatcher watcher;
    ASSERT_TRUE(desk.Login(QString::number(shop.code), QString::fromStdString(shop.adminUser),
                           QString::fromStdString(shop.adminPassword), watcher)
                    .hasRows());
    desk.frmPrincipal->tile(TfrmPrincipal::Tile::Geral)->bt->click();
    auto* geral = desk.frmPrincipal->findChild<TfrmGeral*>();
    ASSERT_NE(geral, nullptr);
    EXPECT_TRUE(geral->isVisible());
    // The screen opens without a tab, so the greeting is checked only after the Whatsapp tab has
    // been chosen.
    EXPECT_EQ(geral->tabAtual(), nullptr) << "no tab before one is chosen";
    EXPECT_EQ(geral->FOperadorLogado, desk.frmPrincipal->sessao().operador.id);
    geral->btBtWpClick();
    // The shop's greeting as the bot sends it, its line-break codes shown as lines.
    EXPECT_EQ(geral->mmWpBemVindo->toPlainText(),
              BotTextToMemo(bot.snapshots().get()->templates.FMsgApresentacao));
    EXPECT_GT(geral->mmWpBemVindo->document()->blockCount(), 1);
    // Spies on the main window's signal, not on the callback: the click has to pass from the panel
    // through the callback to the main window's connect button.
    QSignalSpy conectar(desk.frmPrincipal.get(), &TfrmPrincipal::conectarWhatsappSolicitado);
    geral->pnWpConectar->bt->click();
    EXPECT_EQ(conectar.count(), 1);
    geral->close();
    // Waits instead of checking at once, because the closed window is deleted later by the event
    // loop. A screen that merely hid itself would still be found as a child of the main window.
    EXPECT_TRUE(WaitFor([&] { return desk.frmPrincipal->findChild<TfrmGeral*>() == nullptr; }))
        << "released when closed";
}

} // namespace
