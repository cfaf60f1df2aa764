// The desk opening against the real data server: connection.dat, the login box and its outcomes,
// the working screen after login.

#include "ShellTestSupport.h"
#include "TlsProxy.h"
#include "data/uJson.h"
#include "data/uMD5.h"
#include "shell/ConnectionWarnings.h"
#include "shell/uLogin.h"
#include "ui/ActionPanel.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The tests pair this text with a reply of kind None and kErro with kind Error. LoginFailure works
// out the expected kind by comparing the message with kErro, so the two texts must stay different.
const QString kInvalidos = QStringLiteral("Dados de acesso inválidos");
const QString kErro = QStringLiteral("Ocorreu um erro de conexão");

// The shop's data comes as std::string, read here as UTF-8, while the widgets and comparisons need
// QString.
QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// Gives each test a shop of its own and a shown main window pointed at it, so rows changed or
// deleted by one test do not disturb another. Members are destroyed in reverse order: the watcher
// first, then the desk, then the shop.
class LoginTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Comes first because a Qt widget cannot be built without an application object.
        App();
        shop = CreateTestShop("Lanchonete Login");
        // The shop must exist by now, because its URL is what the desk is given to connect to.
        desk = std::make_unique<Desk>(shop.url);
        desk->frmPrincipal->show();
        // A fatal failure in SetUp makes googletest skip the test body, so no test types into a
        // window that never appeared.
        ASSERT_TRUE(WaitFor([&] { return desk->frmPrincipal->isVisible(); }));
    }

    TestShop shop;
    std::unique_ptr<Desk> desk;
    ModalWatcher watcher;
};

TEST_F(LoginTest, BeforeLoginTheWindowIsTheFixedLoginBox) {
    TfrmPrincipal& w = *desk->frmPrincipal;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Brivento"));
    // Equal size, minimum and maximum are what keep the user from resizing the box. Checking the
    // current size alone would not prove that.
    EXPECT_EQ(w.size(), QSize(380, 340));
    EXPECT_EQ(w.minimumSize(), QSize(380, 340));
    EXPECT_EQ(w.maximumSize(), QSize(380, 340));
    EXPECT_FALSE(w.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(w.pnLogin->isVisible());
    EXPECT_FALSE(w.pnPrincipal->isVisible());
    EXPECT_EQ(w.edtMerchant->placeholderText(), QStringLiteral("Código do estabelecimento"));
    EXPECT_EQ(w.edtUsuario->placeholderText(), QStringLiteral("Usuário"));
    EXPECT_EQ(w.edtSenha->placeholderText(), QStringLiteral("Senha"));
    EXPECT_EQ(w.edtSenha->echoMode(), QLineEdit::Password);
    // Three characters must give three asterisks. The ç takes two bytes in UTF-8, so a mask that
    // counted bytes would show four.
    w.edtSenha->setText(QStringLiteral("abç"));
    EXPECT_EQ(w.edtSenha->displayText(), QStringLiteral("***"));
    w.edtSenha->clear();
    EXPECT_EQ(w.lbEntrar->text(), QStringLiteral("ENTRAR"));
    EXPECT_EQ(w.lbStatusWhatsapp->text(), QStringLiteral("Desconectado"));
    // connection.dat was read when the window was shown.
    EXPECT_EQ(desk->tabelas->FURLServidor(), Q(shop.url));
    // Zero stands for no merchant loaded; the failure cases below check for the same value after a
    // refused login.
    EXPECT_EQ(w.sessao().FMerchantID, 0);
}

// Drives the real key path through the three boxes instead of calling the Login helper, so it
// covers focus order as well as the login itself.
TEST_F(LoginTest, EnterMovesThroughTheFieldsAndSignsIn) {
    TfrmPrincipal& w = *desk->frmPrincipal;
    // A widget has keyboard focus only while its window is active, and activation may take a few
    // turns of the event loop. That is why the focus is awaited below before the first key is
    // sent.
    w.activateWindow();
    w.edtMerchant->setFocus();
    ASSERT_TRUE(WaitFor([&] { return w.edtMerchant->hasFocus(); }));
    QTest::keyClicks(w.edtMerchant, QString::number(shop.code));
    QTest::keyClick(w.edtMerchant, Qt::Key_Return);
    EXPECT_TRUE(w.edtUsuario->hasFocus());
    EXPECT_EQ(w.edtMerchant->text(), QString::number(shop.code)); // the Enter left no character
    QTest::keyClicks(w.edtUsuario, Q(shop.adminUser));
    QTest::keyClick(w.edtUsuario, Qt::Key_Return);
    EXPECT_TRUE(w.edtSenha->hasFocus());
    QTest::keyClicks(w.edtSenha, Q(shop.adminPassword));
    // The spy is attached before the last Enter, since a signal emitted earlier than its creation
    // would not be counted.
    QSignalSpy spy(&w, &TfrmPrincipal::loginConcluido);
    QTest::keyClick(w.edtSenha, Qt::Key_Return);
    // The Enter only starts the login; its result is read after loginConcluido has arrived once.
    ASSERT_TRUE(WaitFor([&] { return spy.count() == 1; }));
    EXPECT_TRUE(watcher.messages.isEmpty()) << watcher.messages.join(u'|').toStdString();
    EXPECT_TRUE(w.logado());
}

TEST_F(LoginTest, SuccessOpensTheWorkingScreenWithTheMerchantsData) {
    TfrmPrincipal& w = *desk->frmPrincipal;
    // The reply is kept so that a failure can print what the server answered, through Describe.
    const SqlReply reply =
        desk->Login(QString::number(shop.code), Q(shop.adminUser), Q(shop.adminPassword), watcher);
    EXPECT_TRUE(reply.hasRows()) << Describe(reply).toStdString();
    EXPECT_TRUE(watcher.messages.isEmpty()) << watcher.messages.join(u'|').toStdString();

    EXPECT_EQ(w.sessao().FMerchantID, shop.code);
    // The window being enabled and frmLoading hidden show that the waiting state was undone. The
    // failure tests check the same pair, because a refused login has to undo it too.
    EXPECT_TRUE(w.isEnabled());
    EXPECT_FALSE(desk->frmLoading->isVisible());
    EXPECT_FALSE(w.pnLogin->isVisible());
    EXPECT_TRUE(w.pnPrincipal->isVisible());
    EXPECT_TRUE(w.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(w.windowState() & Qt::WindowMaximized);
    // The limits of the login box must be lifted here: with the old maximum of 380 by 340 the
    // window could not fill the screen.
    EXPECT_EQ(w.minimumSize(), QSize(900, 600));
    EXPECT_EQ(w.lbVersao->text(), QStringLiteral("Versão 2.0.0"));

    // The session holds the signed-in operator, and the status bar shows its name.
    MemTable& ops = desk->tabelas->mt_operator;
    // Makes the administrator's row the current one, which the asInteger and asString calls below
    // read. Were it not found, they would compare some other row, hence the fatal assertion.
    ASSERT_TRUE(ops.locate(QStringLiteral("user"), Q(shop.adminUser)));
    EXPECT_EQ(ops.asInteger(QStringLiteral("id")), w.sessao().operador.id);
    EXPECT_EQ(w.sessao().operador.name, ops.asString(QStringLiteral("name")));
    EXPECT_EQ(w.sessao().operador.level, QStringLiteral("Administrador"));
    // This test adds no operators, so the shop's single administrator gives one entry.
    EXPECT_EQ(w.sessao().senhasAdministradores.size(), 1);
    EXPECT_EQ(w.lbUser->text(), ops.asString(QStringLiteral("name")));
    EXPECT_FALSE(w.lbUser->text().isEmpty());
    EXPECT_EQ(w.lbStatusWhatsapp->text(), QStringLiteral("Desconectado"));

    EXPECT_EQ(desk->tabelas->mt_settings.recordCount(), 1);
    EXPECT_EQ(desk->tabelas->mt_merchant.recordCount(), 1);
    EXPECT_EQ(desk->tabelas->mt_merchant.asInteger(QStringLiteral("id")), shop.code);
    EXPECT_FALSE(w.sessao().avisos.pronto.isEmpty());
    // The shop's rows as read, for the desk's bot.
    EXPECT_EQ(w.leituraLogin().FMerchantID, shop.code);
    // The same text is reached by two routes, the rows kept from the login and the session's
    // notices, and must agree.
    EXPECT_EQ(JsonText(w.leituraLogin().textos.rows()[0], "msg_status_pronto"), w.sessao().avisos.pronto);
    EXPECT_EQ(JsonInt(w.leituraLogin().merchant.rows()[0], "id"), shop.code);
    EXPECT_EQ(w.leituraLogin().settings.rows().count(), 1);

    // The version was written into the merchant's settings on the server.
    const SqlReply settings =
        RunSql(shop, QStringLiteral("SELECT version FROM mt_settings WHERE merchant_id = %1").arg(shop.code));
    // Read with a separate query and not from the desk's tables, so it proves that the write
    // reached the server.
    EXPECT_EQ(JsonText(settings.rows().row(0), "version"), QStringLiteral("2.0.0"));
}

// One refused login. The three inputs are functions of the shop because the table is built before
// any fixture has run, when the shop's code and credentials do not exist yet.
struct FailureCase {
    const char* name;
    std::function<QString(const TestShop&)> merchant;
    std::function<QString(const TestShop&)> user;
    std::function<QString(const TestShop&)> password;
    QString message;
};

// googletest finds this by argument-dependent lookup and uses it in its output; without it a
// failing case would be printed as raw bytes.
void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

// Inherits SetUp, so every row of the table runs against a new shop and a new desk.
class LoginFailure : public LoginTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(LoginFailure, ShowsItsMessageAndKeepsTheLoginBox) {
    const FailureCase& c = GetParam();
    TfrmPrincipal& w = *desk->frmPrincipal;
    const SqlReply reply = desk->Login(c.merchant(shop), c.user(shop), c.password(shop), watcher);
    // Compares the whole list, so a second box fails the test just as a wrong text does.
    EXPECT_EQ(watcher.messages, QStringList{c.message});
    // Kind None means the request was answered without a usable login, and kind Error that it
    // failed. For example, wrong_password expects None and code_empty expects Error.
    EXPECT_EQ(reply.kind(), c.message == kErro ? SqlReply::Kind::Error : SqlReply::Kind::None);
    EXPECT_FALSE(w.logado());
    EXPECT_TRUE(w.pnLogin->isVisible());
    EXPECT_FALSE(w.pnPrincipal->isVisible());
    EXPECT_TRUE(w.isEnabled());
    EXPECT_FALSE(desk->frmLoading->isVisible());
    EXPECT_EQ(w.size(), QSize(380, 340));
    EXPECT_EQ(w.sessao().FMerchantID, 0);
}

// This and the next two have the signature FailureCase asks for, so a table row can name them
// directly for the inputs it leaves correct.
QString Code(const TestShop& s) {
    return QString::number(s.code);
}
QString User(const TestShop& s) {
    return Q(s.adminUser);
}
QString Pass(const TestShop& s) {
    return Q(s.adminPassword);
}
// Swaps the case of each letter and leaves other characters alone, so "Abc1" becomes "aBC1". The
// text must contain a letter, or the result equals the input and the case would test a correct
// login.
QString FlipCase(const QString& t) {
    QString r = t;
    for (QChar& c : r)
        c = c.isUpper() ? c.toLower() : c.toUpper();
    return r;
}

// Each row spoils one input and keeps the other two right, so the refusal can only come from that
// one. The wildcard rows would sign in if the user name were matched with LIKE, where % stands for
// any text and _ for one character. A code that is a number but not this shop's, such as 100007
// for shop 7, is invalid access, while a code that is no number, such as "7a" or nothing, is a
// connection error. The last argument turns the row names into test names, which must be unique
// and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, LoginFailure,
    ::testing::Values(
        FailureCase{"wrong_password", Code, User,
                    [](const TestShop&) { return QStringLiteral("senha-errada"); }, kInvalidos},
        FailureCase{"user_differs_in_letter_case", Code,
                    [](const TestShop& s) { return FlipCase(Q(s.adminUser)); }, Pass, kInvalidos},
        FailureCase{"password_differs_in_letter_case", Code, User,
                    [](const TestShop& s) { return FlipCase(Q(s.adminPassword)); }, kInvalidos},
        FailureCase{"user_name_wildcard_percent", Code, [](const TestShop&) { return QStringLiteral("%"); },
                    Pass, kInvalidos},
        FailureCase{"user_name_wildcard_underscore", Code,
                    [](const TestShop& s) { return Q(s.adminUser).chopped(1) + QStringLiteral("_"); }, Pass,
                    kInvalidos},
        FailureCase{"empty_user", Code, [](const TestShop&) { return QString(); }, Pass, kInvalidos},
        FailureCase{"other_merchant_code", [](const TestShop& s) { return QString::number(s.code + 100000); },
                    User, Pass, kInvalidos},
        FailureCase{"code_not_a_number",
                    [](const TestShop& s) { return QString::number(s.code) + QStringLiteral("a"); }, User,
                    Pass, kErro},
        FailureCase{"code_empty", [](const TestShop&) { return QString(); }, User, Pass, kErro}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoginTest, MerchantCodeWithLeadingZerosSignsIn) {
    // For shop 7 the typed code is "0007". The session must end up with the number 7, so the zeros
    // are accepted on input and leave no trace.
    const SqlReply reply = desk->Login(QStringLiteral("000") + QString::number(shop.code), Q(shop.adminUser),
                                      Q(shop.adminPassword), watcher);
    EXPECT_TRUE(watcher.messages.isEmpty()) << watcher.messages.join(u'|').toStdString();
    EXPECT_TRUE(reply.hasRows());
    EXPECT_EQ(desk->frmPrincipal->sessao().FMerchantID, shop.code);
}

// A row to remove from an otherwise complete shop before its administrator signs in.
struct MissingRowCase {
    const char* name;
    const char* deleteSql; // %1: the merchant code
};

void PrintTo(const MissingRowCase& c, std::ostream* os) {
    *os << c.name;
}

class LoginMissingRow : public LoginTest, public ::testing::WithParamInterface<MissingRowCase> {};

// The operator's credentials are right here, yet the user sees the same text as for a wrong
// password, and the reply is None and not Error.
TEST_P(LoginMissingRow, OperatorFoundButAMerchantRowMissingIsInvalidAccess) {
    // Runs before Login, which would otherwise find the row. The statement must contain %1, which
    // arg replaces with the code.
    RunSql(shop, QString::fromLatin1(GetParam().deleteSql).arg(shop.code));
    EXPECT_TRUE(desk->Login(Code(shop), User(shop), Pass(shop), watcher).isNone());
    EXPECT_EQ(watcher.messages, QStringList{kInvalidos});
    EXPECT_TRUE(desk->frmPrincipal->pnLogin->isVisible());
    EXPECT_FALSE(desk->frmPrincipal->logado());
}

// The code is held in merchant_id in one table and in id in the other, which is why each case
// carries its full statement.
INSTANTIATE_TEST_SUITE_P(
    Table, LoginMissingRow,
    ::testing::Values(MissingRowCase{"settings", "DELETE FROM mt_settings WHERE merchant_id = %1"},
                      MissingRowCase{"merchant", "DELETE FROM mt_merchant WHERE id = %1"}),
    [](const auto& info) { return std::string(info.param.name); });

// Both texts are UTF-8 and are converted with fromUtf8 before use, so accented letters arrive as
// single characters.
struct PasswordCase {
    const char* name;
    const char* stored; // the password whose MD5Hex is stored
    const char* typed;
};

void PrintTo(const PasswordCase& c, std::ostream* os) {
    *os << c.name;
}

class LoginPassword : public LoginTest, public ::testing::WithParamInterface<PasswordCase> {};

// Stores the hash of one text and signs in by typing another. Characters outside seven-bit ASCII
// count as "?" in the hash, so "pão" and "pêo" both become "p?o" and open the same account.
// Changing the conversion would lock out operators whose stored hash was made this way.
TEST_P(LoginPassword, HashedAsSevenBitAscii) {
    const PasswordCase& c = GetParam();
    // A NULL id leaves the numbering to the database. Each arg call fills the lowest marker left,
    // so the code takes %1 and the hash %2; neither can contain a marker of its own.
    RunSql(shop, QStringLiteral("INSERT INTO mt_operator (id, merchant_id, name, user, password, level) "
                                "VALUES (NULL, %1, 'Atendente', 'atendente', '%2', 'Operador')")
                     .arg(shop.code)
                     .arg(MD5Hex(QString::fromUtf8(c.stored))));
    desk->Login(Code(shop), QStringLiteral("atendente"), QString::fromUtf8(c.typed), watcher);
    EXPECT_TRUE(watcher.messages.isEmpty()) << watcher.messages.join(u'|').toStdString();
    EXPECT_TRUE(desk->frmPrincipal->logado());
    // The name proves that the inserted operator signed in, and not the shop's administrator.
    EXPECT_EQ(desk->frmPrincipal->lbUser->text(), QStringLiteral("Atendente"));
}

// An empty password is valid when the hash of the empty text is what is stored; an empty user, in
// the table further up, is refused.
INSTANTIATE_TEST_SUITE_P(Table, LoginPassword,
                         ::testing::Values(PasswordCase{"empty_password", "", ""},
                                           PasswordCase{"accented_letter_counts_as_question_mark", "p?o",
                                                        "pão"},
                                           PasswordCase{"two_accented_passwords_collide", "pão", "pêo"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoginTest, TwoOperatorsWithTheSameCredentialsTheFirstRowDecides) {
    const QString hash = MD5Hex(Q(shop.adminPassword));
    // The twin has the administrator's user and hash but another name and level, so which row wins
    // decides the rights of the session.
    RunSql(shop, QStringLiteral("INSERT INTO mt_operator (id, merchant_id, name, user, password, level) "
                                "VALUES (NULL, %1, 'Gêmeo', '%2', '%3', 'Operador')")
                     .arg(shop.code)
                     .arg(Q(shop.adminUser), hash));
    desk->Login(Code(shop), User(shop), Pass(shop), watcher);
    ASSERT_TRUE(desk->frmPrincipal->logado());
    // Runs the query of SqlLoginOperador with the same user, hash and code and compares with its
    // row 0, so the test does not have to assume which of the two comes first.
    const SqlReply first = RunSql(shop, SqlLoginOperador(Q(shop.adminUser), hash, shop.code));
    EXPECT_EQ(desk->frmPrincipal->sessao().operador.id, JsonInt(first.rows().row(0), "id"));
}

// Checks that a login which fails halfway leaves the desk able to try again without a restart. The
// deleted row is saved first, so the second attempt runs against the same data.
TEST_F(LoginTest, MissingTemplatesFailThenTheCorrectedServerSignsIn) {
    TfrmPrincipal& w = *desk->frmPrincipal;
    const SqlReply saved = RunSql(
        shop, QStringLiteral("SELECT * FROM mt_bot_message_default WHERE merchant_id = %1").arg(shop.code));
    const JsonRows rows = saved.rows();
    // Fatal, because row 0 is used below to rebuild the record. The rows object must also stay
    // alive until the end, as the test keeps a reference into it.
    ASSERT_EQ(rows.count(), 1);
    RunSql(shop, QStringLiteral("DELETE FROM mt_bot_message_default WHERE merchant_id = %1").arg(shop.code));

    EXPECT_TRUE(desk->Login(Code(shop), User(shop), Pass(shop), watcher).isError());
    EXPECT_EQ(watcher.messages, QStringList{kErro});
    EXPECT_TRUE(w.pnLogin->isVisible());
    // FMerchantID is already set at this point, so a nonzero merchant id alone does not mean that
    // somebody is signed in.
    EXPECT_FALSE(w.logado());
    // Tables and the merchant id were loaded before the templates failed.
    EXPECT_EQ(w.sessao().FMerchantID, shop.code);
    EXPECT_EQ(desk->tabelas->mt_merchant.recordCount(), 1);

    // Put the row back (every column as it was) and press Enter in the password box again.
    const JsonRow& row = rows.row(0);
    QStringList cols, vals;
    // Column names and values are gathered in the same pass, so the two lists keep the same order
    // and length for the INSERT.
    for (auto it = row.MemberBegin(); it != row.MemberEnd(); ++it) {
        const char* key = it->name.GetString();
        cols << QString::fromUtf8(key);
        // NULL goes in bare, as quotes would turn it into text. Other values are quoted with inner
        // quotes doubled, so d'água becomes 'd''água'.
        vals << (it->value.IsNull()
                     ? QStringLiteral("NULL")
                     : QStringLiteral("'") + JsonText(row, key).replace(u'\'', QStringLiteral("''")) +
                           QStringLiteral("'"));
    }
    // Passing both lists in one arg call fills the markers in a single pass, so a message text
    // that happens to contain %2 is left as it is.
    RunSql(shop, QStringLiteral("INSERT INTO mt_bot_message_default (%1) VALUES (%2)")
                     .arg(cols.join(QStringLiteral(", ")), vals.join(QStringLiteral(", "))));
    // Drops the error of the first attempt, which would otherwise fail the check for no messages
    // below.
    watcher.messages.clear();
    QSignalSpy spy(&w, &TfrmPrincipal::loginConcluido);
    // Only Enter is sent, so the code, user and password of the failed attempt must still be in
    // their boxes.
    QTest::keyClick(w.edtSenha, Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return spy.count() == 1; }));
    EXPECT_TRUE(watcher.messages.isEmpty()) << watcher.messages.join(u'|').toStdString();
    EXPECT_TRUE(w.logado());
    EXPECT_EQ(w.sessao().avisos.entregue, JsonText(row, "msg_status_entregue"));
}

TEST(LoginConnection, MissingConnectionFileIsReportedAndEveryLoginFailsAsAConnectionError) {
    App();
    const TestShop shop = CreateTestShop("Sem Conexao");
    // A null URL gives the desk no usable connection file, and so no server address.
    Desk desk(nullptr);
    ModalWatcher watcher;
    desk.frmPrincipal->show();
    ASSERT_TRUE(WaitFor([&] { return !watcher.messages.isEmpty(); }));
    EXPECT_TRUE(watcher.messages.at(0).contains(QStringLiteral("connection.dat")))
        << watcher.messages.at(0).toStdString();
    // The report does not end the program: the window stays open with an empty URL, and the login
    // below fails in the ordinary way.
    EXPECT_TRUE(desk.frmPrincipal->isVisible());
    EXPECT_TRUE(desk.tabelas->FURLServidor().isEmpty());

    // The start-up report must go first, because the next comparison expects the login's message
    // alone.
    watcher.messages.clear();
    EXPECT_TRUE(
        desk.Login(QString::number(shop.code), Q(shop.adminUser), Q(shop.adminPassword), watcher).isError());
    EXPECT_EQ(watcher.messages, QStringList{kErro});
    EXPECT_TRUE(desk.frmPrincipal->pnLogin->isVisible());
}

TEST(LoginConnection, UnreachableServerIsAConnectionError) {
    App();
    // Nothing is expected to listen on port 1 of the local machine, so the connection fails and
    // the credentials used below do not matter.
    Desk desk("http://127.0.0.1:1/sql");
    ModalWatcher watcher;
    desk.frmPrincipal->show();
    EXPECT_TRUE(desk.Login(QStringLiteral("1"), QStringLiteral("admin"), QStringLiteral("x"), watcher).isError());
    EXPECT_EQ(watcher.messages, QStringList{kErro});
    EXPECT_TRUE(desk.frmPrincipal->isEnabled());
}

TEST(LoginConnection, FirstLineOfConnectionFileIsTheUrlVerbatim) {
    App();
    // The blank inside the key and the one at the end are the point: trimming or encoding the line
    // would change the URL and fail the comparison.
    Desk desk("http://127.0.0.1:1/sql?key=a b ");
    desk.frmPrincipal->show();
    EXPECT_EQ(desk.tabelas->FURLServidor(), QStringLiteral("http://127.0.0.1:1/sql?key=a b "));
}

} // namespace

namespace {

// A shop whose data server sits behind the README's TLS proxy: connection.dat names https://, and
// the desk trusts the shop's certificate authority once its settings file names it.
TEST(LoginConnection, SignsInThroughTheTlsProxyWithTheAuthorityOfTheSettingsFile) {
    App();
    // Holds the settings for this test, so the user's real ones are neither read nor changed.
    // setPath affects only QSettings objects made afterwards, so it comes before the first Desk.
    QTemporaryDir config;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
    TlsProxy proxy;
    const TestShop shop = CreateTestShop("Loja Com TLS");
    ModalWatcher watcher;
    {
        Desk desk(proxy.urlFor(shop)); // the authority not named yet: the system's do not know it
        desk.frmPrincipal->show();
        EXPECT_TRUE(
            desk.Login(QString::number(shop.code), Q(shop.adminUser), Q(shop.adminPassword), watcher).isError());
        EXPECT_EQ(watcher.messages, QStringList{kErro});
    }
    // The expected failure of the first desk is cleared, so the final check speaks for the second
    // desk alone.
    watcher.messages.clear();
    // Must be written before the second Desk is built, so that it finds the authority from its
    // start. The proxy and the shop are the same as before; this setting is what turns the failure
    // into a login.
    QSettings().setValue(QLatin1String(kCaFileSetting), QString::fromStdString(proxy.caFile()));
    Desk desk(proxy.urlFor(shop));
    desk.frmPrincipal->show();
    const SqlReply r = desk.Login(QString::number(shop.code), Q(shop.adminUser), Q(shop.adminPassword), watcher);
    EXPECT_TRUE(r.hasRows()) << Describe(r).toStdString();
    EXPECT_TRUE(desk.frmPrincipal->logado());
    EXPECT_TRUE(watcher.messages.isEmpty()) << watcher.messages.join(u'|').toStdString();
}

// http:// to another computer: one warning at start, opened without holding the start up; the key
// of the URL is not shown.
TEST(LoginConnection, PlainHttpToAnotherComputerIsWarnedOnce) {
    App();
    // The address belongs to a block reserved for documentation, so no real server should answer.
    // The test makes no login.
    const QString url = QStringLiteral("http://192.0.2.10:8080/sql?key=chave-secreta");
    Desk desk(url.toStdString());
    desk.frmPrincipal->show(); // returns with the warning on its way
    QMessageBox* box = nullptr;
    // The box appears only once the event loop runs, so it is looked up by object name again on
    // each try; findChild returns null until it exists.
    ASSERT_TRUE(WaitFor([&] {
        box = desk.frmPrincipal->findChild<QMessageBox*>(QStringLiteral("msgAvisoConexao"));
        return box != nullptr && box->isVisible();
    }));
    EXPECT_TRUE(box->text().contains(QStringLiteral("sem criptografia"))) << box->text().toStdString();
    // Together with the next check this fixes what is shown: the URL up to the question mark,
    // without the query that holds the key.
    EXPECT_TRUE(box->text().contains(QStringLiteral("http://192.0.2.10:8080/sql"))) << box->text().toStdString();
    EXPECT_FALSE(box->text().contains(QStringLiteral("chave-secreta")));
    EXPECT_EQ(desk.tabelas->FURLServidor(), url); // the desk goes on with the address it was given
    box->done(QMessageBox::Ok);
    // Shows the window a second time, which must not bring the warning back.
    desk.frmPrincipal->hide();
    desk.frmPrincipal->show();
    // Gives a late warning time to appear. The empty list also requires that the closed box was
    // deleted, since one merely hidden would still be found by name.
    QTest::qWait(300);
    EXPECT_TRUE(desk.frmPrincipal->findChildren<QMessageBox*>(QStringLiteral("msgAvisoConexao")).isEmpty());
}

} // namespace
