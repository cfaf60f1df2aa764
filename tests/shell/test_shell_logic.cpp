// The desk shell's rules without windows: login SQL texts, merchant code reading, the version
// text, the tile bar layout, the permission decision, the warning about the connection and how a
// background query's work ends.

#include "data/uJson.h"
#include "data/uTabelas.h"
#include "orders/OrderStorage.h"
#include "shell/BackgroundQuery.h"
#include "shell/ConnectionWarnings.h"
#include "shell/Sessao.h"
#include "shell/WorkOutcome.h"
#include "shell/uLogin.h"
#include "shell/uPermissaoAcesso.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <functional>
#include <stdexcept>
#include <vector>

// In MySQL, BINARY makes the comparison exact, so case counts in both user and password. The
// password argument goes into the text as given, so any hashing has to happen before this call.
TEST(LoginSql, OperatorLookupComparesUserAndPasswordExactly) {
    EXPECT_EQ(
        SqlLoginOperador(QStringLiteral("admin"), QStringLiteral("0cc175b9c0f1b6a831c399e269772661"), 7),
        QStringLiteral("SELECT * FROM mt_operator WHERE BINARY user = 'admin' AND BINARY password = "
                       "'0cc175b9c0f1b6a831c399e269772661' AND merchant_id = 7"));
}

// Doubling the apostrophe keeps a name such as d'Ávila inside its quotes. The percent sign stays
// as it is, because the comparison uses = and not LIKE.
TEST(LoginSql, UserNameIsQuotedWithDoubledApostrophes) {
    EXPECT_EQ(
        SqlLoginOperador(QStringLiteral("d'Ávila %"), QStringLiteral("h"), 12),
        QStringLiteral("SELECT * FROM mt_operator WHERE BINARY user = 'd''Ávila %' AND BINARY password = 'h' "
                       "AND merchant_id = 12"));
}

TEST(LoginSql, LoadTexts) {
    EXPECT_EQ(SqlOperadores(7), QStringLiteral("SELECT * FROM mt_operator WHERE merchant_id = 7"));
    EXPECT_EQ(SqlAtualizaVersao(QStringLiteral("2.0.0"), 7),
              QStringLiteral("UPDATE mt_settings SET version = '2.0.0' WHERE merchant_id = 7"));
    // Settings and operators are found by merchant_id, but the merchant's own row by id; mixing up
    // the two columns would load another row or none.
    EXPECT_EQ(SqlSettings(7), QStringLiteral("SELECT * FROM mt_settings WHERE merchant_id = 7"));
    EXPECT_EQ(SqlMerchant(7), QStringLiteral("SELECT * FROM mt_merchant WHERE id = 7"));
}

// One typed text and the number it must give; std::nullopt means that the text is refused.
struct CodeCase {
    const char* name;
    const char* typed;
    std::optional<int> expected;
};

// Makes GoogleTest print the case's name instead of the bytes of the struct.
void PrintTo(const CodeCase& c, std::ostream* os) {
    *os << c.name;
}

class MerchantCode : public ::testing::TestWithParam<CodeCase> {};

// The result is optional, so a text that cannot be read is told apart from any number, zero
// included.
TEST_P(MerchantCode, ReadsAWholeNumber) {
    EXPECT_EQ(LeCodigoEstabelecimento(QString::fromUtf8(GetParam().typed)), GetParam().expected);
}

// Blanks around the number and a plus sign are tolerated, but the rest must be digits from end to
// end. 99999999999 is above 2147483647, the largest 32-bit int, and must be refused rather than
// wrapped into some other shop's code.
INSTANTIATE_TEST_SUITE_P(
    Cases, MerchantCode,
    ::testing::Values(CodeCase{"plain", "7", 7}, CodeCase{"leading_zeros", "007", 7},
                      CodeCase{"blanks_around", " 42 ", 42}, CodeCase{"plus_sign", "+5", 5},
                      CodeCase{"letters", "12a", std::nullopt}, CodeCase{"empty", "", std::nullopt},
                      CodeCase{"only_sign", "-", std::nullopt}, CodeCase{"decimal", "1,5", std::nullopt},
                      CodeCase{"inner_blank", "1 2", std::nullopt},
                      CodeCase{"too_big", "99999999999", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Versao, DropsTheLastTwoCharactersOfTheFileVersion) {
    EXPECT_EQ(Versao(2, 0, 0, 0), QStringLiteral("2.0.0"));
    EXPECT_EQ(Versao(2, 1, 3, 0), QStringLiteral("2.1.3"));
    // The rule drops two characters whatever the build number is.
    EXPECT_EQ(Versao(1, 0, 0, 12), QStringLiteral("1.0.0."));
    // Pins the program's current version, so raising that version means changing this line too.
    EXPECT_EQ(VersaoPrograma(), QStringLiteral("2.0.0"));
}

// A window width and the gap expected between the tiles at that width.
struct GapCase {
    int width;
    int gap;
};

TEST(TileBar, GapRoundsHalvesToEven) {
    const GapCase cases[] = {
        {1110, 30},            // 240 / 8
        {870, 0},    {874, 0}, // 0.5 -> 0
        {882, 2},              // 1.5 -> 2
        {878, 1},    {875, 1}, // 0.625 -> 1
        {873, 0},              // 0.375 -> 0
        {866, 0},              // -0.5 -> 0
        {858, -2},             // -1.5 -> -2
        {800, -9},             // -8.75 -> -9
        {1366, 62},            // 62
        {1920, 131},           // 131.25 -> 131
    };
    for (const GapCase& c : cases)
        EXPECT_EQ(GapTiles(c.width), c.gap) << "width " << c.width;
}

// At width 1110 the gap is 30, so tiles 90 wide start at 20, 141, 262 and so on, each 31 pixels
// after the previous one ends.
TEST(TileBar, TilesStandGapPlusOneApart) {
    const std::vector<int> widths(9, 90);
    const std::vector<int> lefts = PosicoesTiles(1110, widths);
    ASSERT_EQ(lefts.size(), 9u);
    EXPECT_EQ(lefts[0], 20);
    for (size_t i = 1; i < lefts.size(); ++i)
        EXPECT_EQ(lefts[i] - (lefts[i - 1] + 90), 31);
    // Below 870 the gap is negative and the tiles overlap.
    const std::vector<int> narrow = PosicoesTiles(800, widths);
    // The gap at width 800 is -9, which puts the second tile at 102 although the first one reaches
    // to 110.
    EXPECT_EQ(narrow[1], 20 + 90 - 9 + 1);
    EXPECT_LT(narrow[1], narrow[0] + 90);
}

// Worked through: 20 + 50 + 31 = 101, then 101 + 100 + 31 = 232. The last width, 70, moves nothing
// because no tile follows it.
TEST(TileBar, DifferentWidthsUseThePreviousTilesWidth) {
    EXPECT_EQ(PosicoesTiles(1110, {50, 100, 70}), (std::vector<int>{20, 101, 232}));
}

// An operator's level, the right asked for and the value stored for that right, with the decision
// expected from the three.
struct RightCase {
    const char* name;
    const char* level;
    const char* right;
    const char* value;
    bool allowed;
};

void PrintTo(const RightCase& c, std::ostream* os) {
    *os << c.name;
}

class PermissionDecision : public ::testing::TestWithParam<RightCase> {};

// Tests the decision taken from the operator's own data, before any password is asked for.
TEST_P(PermissionDecision, WithoutPassword) {
    const RightCase& c = GetParam();
    EXPECT_EQ(PermissaoConcedida(QString::fromUtf8(c.level), QString::fromUtf8(c.right),
                                 QString::fromUtf8(c.value)),
              c.allowed);
}

// The level "Administrador", spelt exactly so, passes everything here. For other levels just a
// lowercase "n" refuses an ordinary right, so "x" and even "N" allow it. The right "admin" is
// refused to them even when the value is "s".
INSTANTIATE_TEST_SUITE_P(
    Matrix, PermissionDecision,
    ::testing::Values(RightCase{"admin_with_n", "Administrador", "client_view", "n", true},
                      RightCase{"admin_admin_right", "Administrador", "admin", "", true},
                      RightCase{"ordinary_s", "Operador", "client_view", "s", true},
                      RightCase{"ordinary_empty", "Operador", "client_view", "", true},
                      RightCase{"ordinary_other_value", "Operador", "client_view", "x", true},
                      RightCase{"ordinary_n", "Operador", "client_view", "n", false},
                      RightCase{"ordinary_upper_N_allows", "Operador", "client_view", "N", true},
                      RightCase{"ordinary_admin_right", "Operador", "admin", "s", false},
                      RightCase{"level_case_matters", "administrador", "client_view", "n", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Checks the rule that drops overtaken background queries: begin() hands out a ticket for a key,
// and a newer ticket for the same key makes the earlier one stale.
TEST(LatestRequests, OnlyTheNewestRequestOfAKeyIsLatest) {
    LatestRequests latest;
    // Only the addresses of these variables serve as keys; their values play no part.
    int orders = 0;
    int districts = 0;
    const quint64 refresh = latest.begin(&orders);
    EXPECT_TRUE(latest.isLatest(&orders, refresh));
    const quint64 search = latest.begin(&orders); // a filter search while the refresh is out
    EXPECT_FALSE(latest.isLatest(&orders, refresh));
    EXPECT_TRUE(latest.isLatest(&orders, search));
    // Another key does not touch this one, and a ticket of one key is not the latest of another.
    const quint64 other = latest.begin(&districts);
    EXPECT_TRUE(latest.isLatest(&orders, search));
    EXPECT_TRUE(latest.isLatest(&districts, other));
    EXPECT_FALSE(latest.isLatest(&districts, search));
    int never = 0;
    // A key that was never begun has no latest ticket, not even 0. A lookup that fell back to 0
    // for unknown keys would wrongly answer yes here.
    EXPECT_FALSE(latest.isLatest(&never, 0));
}

// Operators are looked up by id while the table's current row stays put, so other code reading
// that row is not disturbed.
TEST(Sessao, TheOperatorIsReadFromItsRowWithoutMovingTheCurrentRow) {
    auto ops = NovaTabela(QStringLiteral("mt_operator"));
    // The JSON is first turned into rows and then swapped in whole. All values arrive as strings,
    // ids included, and the lookup below still finds the operator by the number 2.
    ops->swapIn(PrepareRows(*ops, QStringLiteral(
        R"([{"id":"1","name":"Ana","user":"ana","password":"AAA","level":"Administrador","client_view":"s"},)"
        R"({"id":"2","name":"Caio","user":"caio","password":"BBB","level":"Operador","client_view":"n",)"
        R"("district_view":""}])")));
    // The starting row must be known to be 0: the operator wanted is in the second row, so a
    // lookup that moved the current row would be noticed afterwards.
    ASSERT_EQ(ops->currentRow(), 0);
    const OperadorSessao caio = OperadorDe(*ops, 2);
    EXPECT_EQ(ops->currentRow(), 0);
    EXPECT_EQ(caio.id, 2);
    EXPECT_EQ(caio.name, QStringLiteral("Caio"));
    EXPECT_EQ(caio.level, QStringLiteral("Operador"));
    EXPECT_FALSE(PermissaoConcedida(caio, QStringLiteral("client_view")));
    EXPECT_TRUE(PermissaoConcedida(caio, QStringLiteral("district_view"))); // empty allows
    EXPECT_FALSE(PermissaoConcedida(caio, QStringLiteral("admin")));
    // A right the row does not have is refused, unlike one that is present but empty. A misspelt
    // right name therefore closes a door instead of opening it.
    EXPECT_FALSE(PermissaoConcedida(caio, QStringLiteral("no_such_right")));
    EXPECT_TRUE(PermissaoConcedida(OperadorDe(*ops, 1), QStringLiteral("admin")));
    // An id that is not in the table must give an operator without rights.
    EXPECT_FALSE(PermissaoConcedida(OperadorDe(*ops, 99), QStringLiteral("client_view"))); // nobody
    // Caio's password is left out because his level is not "Administrador".
    EXPECT_EQ(SenhasAdministradores(*ops), QStringList{QStringLiteral("AAA")});
}

// The warning the desk shows once at start about its way to the data server.
struct ConnectionCase {
    const char* name;
    const char* url;
    // True when the address must produce a warning; the others must give no text at all.
    bool warns;
};

void PrintTo(const ConnectionCase& c, std::ostream* os) {
    *os << c.name;
}

class ConnectionWarningTest : public ::testing::TestWithParam<ConnectionCase> {};

// Checks both directions: harmless addresses stay silent, and a warning says what is wrong without
// repeating the access key.
TEST_P(ConnectionWarningTest, WarnsOnlyOfHttpThatLeavesThisComputer) {
    const QString url = QString::fromUtf8(GetParam().url);
    // No certificate file is given, so any text returned can only be about the address.
    const QString warning = ConnectionWarning(url, QString());
    EXPECT_EQ(!warning.isEmpty(), GetParam().warns) << warning.toStdString();
    if (GetParam().warns) {
        EXPECT_TRUE(warning.contains(QStringLiteral("sem criptografia"))) << warning.toStdString();
        // Each address that warns carries key=segredo, so a warning that quoted the whole address
        // would fail here.
        EXPECT_FALSE(warning.contains(QStringLiteral("segredo"))) << "the access key must not be shown";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Urls, ConnectionWarningTest,
    ::testing::Values(ConnectionCase{"loopback_address", "http://127.0.0.1:8080/sql?key=segredo", false},
                      ConnectionCase{"other_loopback_address", "http://127.0.0.2:8080/sql?key=segredo", false},
                      ConnectionCase{"localhost_any_case", "http://LocalHost/sql?key=segredo", false},
                      ConnectionCase{"ipv6_loopback", "http://[::1]:8080/sql?key=segredo", false},
                      ConnectionCase{"https_anywhere", "https://dados.loja.com.br/sql?key=segredo", false},
                      ConnectionCase{"http_to_a_name", "http://dados.loja.com.br/sql?key=segredo", true},
                      ConnectionCase{"http_in_capitals", "HTTP://dados.loja.com.br/sql?key=segredo", true},
                      ConnectionCase{"http_to_the_shop_network", "http://192.168.0.10:8080/sql?key=segredo", true},
                      ConnectionCase{"name_starting_like_localhost", "http://localhost.exemplo.com/sql?key=segredo",
                                     true},
                      ConnectionCase{"no_url_at_all", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

// A certificate file that is set but missing gets its own warning, even over https, and the text
// gives the path so that the user can find the mistake.
TEST(ConnectionWarning, NamesACertificateFileThatIsMissing) {
    QTemporaryDir dir;
    const QString present = dir.filePath(QStringLiteral("ca.pem"));
    QFile f(present);
    // Opening for writing creates an empty file. That is enough to silence the warning, so it
    // depends on the file being there and not on what it holds.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const QString https = QStringLiteral("https://dados.loja.com.br/sql?key=segredo");
    EXPECT_TRUE(ConnectionWarning(https, present).isEmpty());
    const QString missing = dir.filePath(QStringLiteral("outra.pem"));
    const QString warning = ConnectionWarning(https, missing);
    EXPECT_TRUE(warning.contains(missing)) << warning.toStdString();
    // Both at once, in one text.
    const QString both = ConnectionWarning(QStringLiteral("http://dados.loja.com.br/sql"), missing);
    EXPECT_TRUE(both.contains(QStringLiteral("sem criptografia")) && both.contains(missing)) << both.toStdString();
}

TEST(ConnectionWarning, CertificateFileComesFromTheDesksSettings) {
    QTemporaryDir dir;
    // An INI file inside the temporary directory keeps the test away from the user's real
    // settings.
    QSettings settings(dir.filePath(QStringLiteral("Brivento.conf")), QSettings::IniFormat);
    EXPECT_TRUE(CaFileSetting(settings).isEmpty());
    // The blanks around the path are deliberate: the setting has to come back trimmed, or the file
    // would not be found.
    settings.setValue(QStringLiteral("conexao/certificadoCA"), QStringLiteral(" /etc/brivento/ca.pem "));
    EXPECT_EQ(CaFileSetting(settings), QStringLiteral("/etc/brivento/ca.pem"));
}

// ---- how a background query's work ends ----

namespace {

// A piece of work that goes wrong, with the kind and message its outcome must have.
struct ThrownCase {
    const char* name;
    std::function<SqlReply()> work;
    WorkOutcome::Kind kind;
    QString message;
};

// Marked noreturn so that a lambda declared to return SqlReply can end with this call and needs no
// return statement.
[[noreturn]] void refuse() {
    NotOffered n;
    n.kind = NotOffered::Kind::District;
    n.name = QStringLiteral("Centro");
    n.message = QStringLiteral("O bairro \"Centro\" não é mais atendido pela loja.");
    throw OrderRefused(n);
}

} // namespace

// Two exception types keep kinds of their own, Refused and Unknown; the rest become Error with the
// text they carried. A thrown value that is no exception, such as 42, has no text and gets "Erro
// desconhecido". An error reply that is returned ends in the same way as a thrown one.
TEST(WorkOutcome, EachWayAWorkEndsGivesItsKindAndMessage) {
    const std::vector<ThrownCase> cases = {
        {"refused", []() -> SqlReply { refuse(); }, WorkOutcome::Kind::Refused,
         QStringLiteral("O bairro \"Centro\" não é mais atendido pela loja.")},
        {"outcome unknown",
         []() -> SqlReply {
             // The text is thrown as a plain char string, so its accents must survive the
             // conversion to QString.
             throw OutcomeUnknown("Não se sabe se o pedido foi gravado; salvar de novo é seguro.");
         },
         WorkOutcome::Kind::Unknown,
         QStringLiteral("Não se sabe se o pedido foi gravado; salvar de novo é seguro.")},
        {"connection error", []() -> SqlReply { throw GatewayError("Falha na conexão com o servidor"); },
         WorkOutcome::Kind::Error, QStringLiteral("Falha na conexão com o servidor")},
        {"unexpected data", []() -> SqlReply { throw DataError("A conta 9 não foi encontrada"); },
         WorkOutcome::Kind::Error, QStringLiteral("A conta 9 não foi encontrada")},
        {"any other exception", []() -> SqlReply { throw std::logic_error("índice fora"); },
         WorkOutcome::Kind::Error, QStringLiteral("índice fora")},
        {"not an exception", []() -> SqlReply { throw 42; }, WorkOutcome::Kind::Error,
         QStringLiteral("Erro desconhecido")},
        {"error reply returned",
         [] { return SqlReply::Error(QStringLiteral("Table 'x' doesn't exist"), 500); },
         WorkOutcome::Kind::Error, QStringLiteral("Table 'x' doesn't exist")},
    };
    for (const ThrownCase& c : cases) {
        // RunWork turns whatever is thrown into an outcome; an exception that escaped it would end
        // this test at its first case.
        const WorkOutcome o = RunWork(c.work);
        EXPECT_EQ(o.kind(), c.kind) << c.name;
        EXPECT_EQ(o.message(), c.message) << c.name;
        // Whatever went wrong, the deciding reply is an error carrying the same message.
        EXPECT_TRUE(o.reply().isError()) << c.name;
        // Code that looks only at the reply must learn the same message as code that reads the
        // outcome.
        EXPECT_EQ(o.reply().message(), c.message) << c.name;
        EXPECT_FALSE(o.isValue()) << c.name;
    }
}

// A reply without an error is a value whether or not it holds rows, and it reaches the reader
// unchanged.
TEST(WorkOutcome, ReturnedReplyIsTheValue) {
    const WorkOutcome rows = RunWork([] { return SqlReply::Rows(QStringLiteral("[{\"id\":\"3\"}]")); });
    ASSERT_TRUE(rows.isValue());
    EXPECT_TRUE(rows.reply().hasRows());
    EXPECT_EQ(rows.reply().json(), QStringLiteral("[{\"id\":\"3\"}]"));
    EXPECT_TRUE(rows.message().isEmpty());

    // None is a regular result and not a failure, so it must not be reported as an error.
    const WorkOutcome none = RunWork([] { return SqlReply::None(); });
    ASSERT_TRUE(none.isValue());
    EXPECT_TRUE(none.reply().isNone());

    // A returned error reply keeps its own details (the HTTP status) for whoever reads the reply.
    const WorkOutcome failed = RunWork([] { return SqlReply::Error(QStringLiteral("Acesso negado"), 403); });
    ASSERT_TRUE(failed.isError());
    // The reply has to be passed on as it was; rebuilding it from the message alone would lose the
    // 403.
    EXPECT_EQ(failed.reply().httpStatus(), 403);
}
