// Round trips through the real data server (the "dataserver" fixture): rows of every table kind
// loaded as the desk loads them, the status words, failures, texts both ways, concurrent calls and
// the brivento-sql tool.

#include "data/SqlGateway.h"
#include "TestServer.h"
#include "data/uTabelas.h"

#include "CaseName.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <future>

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Holds one filled demo shop for all tests of a suite, since creating it for each test would be
// wasted work. gtest calls the set-up once per suite, so the load tests, a suite of their own, get
// a shop of their own. Tests here only read the shared shop; one that writes makes its own.
class DataServerTest : public testing::Test {
protected:
    static void SetUpTestSuite() { s_demo = new TestShop(CreateTestShop("Lanchonete Demonstração", true)); }
    static void TearDownTestSuite() {
        delete s_demo;
        s_demo = nullptr;
    }
    // Replaces every {M}, not just the first: the mt_product statement holds it twice.
    QString sqlFor(const char* text) const { return u(text).replace("{M}", QString::number(s_demo->code)); }
    SqlGateway demoGateway() const { return SqlGateway(QString::fromStdString(s_demo->url)); }

    static TestShop* s_demo;
};

TestShop* DataServerTest::s_demo = nullptr;

// One table to load: the name labels the test, the table is the one looked up in TTabelas, and the
// statement gives rows whose column names match that table's fields.
struct LoadCase {
    const char* name;
    const char* table;
    const char* sql; // {M} stands for the merchant id
};

class DataServerLoadTest : public DataServerTest, public testing::WithParamInterface<LoadCase> {};

// The loaded table must hold what the JSON readers read from the raw reply: every field with a key
// converted to its type (numbers with a point, dates in the server's order), texts rewritten as the
// load rewrites them.
TEST_P(DataServerLoadTest, LoadsEveryRowWithEveryValueConverted) {
    // The same reply feeds both sides of the comparison, the raw JSON rows and the loaded table,
    // so data changing on the server cannot cause a difference.
    TTabelas t(std::make_unique<SqlGateway>(QString::fromStdString(s_demo->url)));
    MemTable& table = *t.table(GetParam().table);
    const SqlReply reply = t.InjectSQL(sqlFor(GetParam().sql));
    ASSERT_TRUE(reply.hasRows()) << Describe(reply).toStdString();
    const JsonRows raw = reply.rows();
    // Without this, a statement that finds nothing would pass with its loop never run.
    ASSERT_GT(raw.count(), 0);

    t.JsonToDataset(table, reply);
    ASSERT_EQ(table.recordCount(), raw.count());
    // A load leaves the first row current.
    EXPECT_EQ(table.currentRow(), 0);
    for (int r = 0; r < raw.count(); ++r) {
        for (const FieldDef& f : table.fields()) {
            // Kept in a variable because the JSON readers get a bare pointer into it.
            const QByteArray key = f.name.toUtf8();
            const QString where = QString("%1 row %2 %3").arg(table.name()).arg(r).arg(f.name);
            // The marker is the default JsonText returns when the row gives no text for the field.
            // The loaded field must then be invalid, not zero or an empty text, so that "no value"
            // stays distinguishable.
            const QString text = JsonText(raw[r], key.constData(), "<null>");
            if (text == "<null>") {
                EXPECT_FALSE(table.value(r, f.name).isValid()) << where.toStdString();
                continue;
            }
            // Numbers are compared with what the JSON readers make of the same raw value, dates
            // are parsed here in the server's order, and texts are passed through RewriteReply,
            // because the load stores them rewritten and not as they came.
            switch (f.type) {
            case FieldType::Integer:
                EXPECT_EQ(table.value(r, f.name), QVariant(JsonInt(raw[r], key.constData())))
                    << where.toStdString();
                break;
            case FieldType::Float:
                EXPECT_DOUBLE_EQ(table.asFloat(r, f.name), JsonFloat(raw[r], key.constData()))
                    << where.toStdString();
                break;
            case FieldType::DateTime:
                EXPECT_EQ(table.asDateTime(r, f.name), QDateTime::fromString(text, "yyyy-MM-dd HH:mm:ss"))
                    << where.toStdString() << " " << text.toStdString();
                break;
            case FieldType::Text:
                EXPECT_EQ(table.asString(r, f.name), RewriteReply(text)) << where.toStdString();
                break;
            }
        }
    }
}

// The statements use joins, aliases, sums and subqueries so that computed columns are converted as
// well as stored ones. The last argument names each test after its table; gtest accepts only
// letters, digits and underscores there, and no name twice.
INSTANTIATE_TEST_SUITE_P(
    Tables, DataServerLoadTest,
    testing::Values(
        LoadCase{"mt_client", "mt_client",
                 "SELECT c.id, c.name, c.obs, a.id AS address_id, p.id AS phone_id, p.phone, a.address, "
                 "d.name AS district FROM mt_client c, mt_client_phone p, mt_client_address a, mt_district d "
                 "WHERE p.client_id = c.id AND p.major = 's' AND a.client_id = c.id AND a.major = 's' "
                 "AND d.id = a.district_id AND c.merchant_id = {M} ORDER BY c.name"},
        LoadCase{"mt_client_phone", "mt_client_phone", "SELECT * FROM mt_client_phone ORDER BY id"},
        LoadCase{"mt_client_address", "mt_client_address",
                 "SELECT a.*, d.name AS district_name FROM mt_client_address a, mt_district d "
                 "WHERE d.id = a.district_id ORDER BY a.id"},
        LoadCase{"mt_category", "mt_category",
                 "SELECT * FROM mt_category WHERE merchant_id = {M} ORDER BY id ASC;"},
        LoadCase{
            "mt_product", "mt_product",
            "SELECT       mt_product.id AS id,       mt_product.command AS command,       mt_category.id AS "
            "category_id,       mt_category.name AS category_name,       mt_product.name AS name,       "
            "mt_product.value AS value,       mt_product.qtd AS qtd,       mt_product.detail AS detail,      "
            " "
            "mt_product.active AS active,       mt_product.type_unit,       mt_product.merchant_id FROM\t"
            "mt_product, mt_category WHERE\tmt_category.id = mt_product.category_id AND "
            "mt_category.merchant_id = {M} AND mt_product.merchant_id = {M} ORDER BY 9 DESC, 3, 2"},
        LoadCase{
            "mt_order", "mt_order",
            "SELECT o.id, o.client_id, di.client_name, di.phone AS client_phone, o.status, o.tipo_saida, "
            "o.date_created, o.input_type, o.last_modified, o.pago, o.troco, o.subtotal, o.desconto, "
            "o.acrescimo, o.valor_total, o.qty_items, o.delivery_fee, o.payment_id, p.name AS payment_name, "
            "di.address AS imp_endereco, di.obs AS imp_obs, di.num_mesa AS imp_num_mesa, "
            "di.district_name AS imp_bairro, o.check_bot FROM mt_order o, mt_delivery_info di, mt_payment p "
            "WHERE di.order_id = o.id AND p.id = o.payment_id AND o.merchant_id = {M} ORDER BY o.id DESC"},
        LoadCase{"mt_cart", "mt_cart", "SELECT * FROM mt_cart ORDER BY id"},
        LoadCase{"mt_payment", "mt_payment", "SELECT * FROM mt_payment WHERE merchant_id = {M} ORDER BY id"},
        LoadCase{"mt_district", "mt_district",
                 "SELECT * FROM mt_district WHERE merchant_id = {M} ORDER BY id"},
        LoadCase{"mt_rpt_vendas", "mt_rpt_vendas",
                 "SELECT o.payment_id AS pp_id, p.name AS payment_name, COUNT(*) AS qtd_pedidos, "
                 "SUM(o.valor_total) AS valor_total FROM mt_order o, mt_payment p WHERE p.id = o.payment_id "
                 "AND o.merchant_id = {M} GROUP BY 1, 2 ORDER BY 1"},
        LoadCase{"mt_rpt_mais_vendidos", "mt_rpt_mais_vendidos",
                 "SELECT c.product_id AS p_product_id, cat.name AS category_name, pr.name AS product_name, "
                 "SUM(c.qtd) AS qtd, SUM(c.total) AS total, (SELECT SUM(total) FROM mt_cart) AS total_geral "
                 "FROM mt_cart c, mt_product pr, mt_category cat WHERE pr.id = c.product_id "
                 "AND cat.id = pr.category_id GROUP BY 1, 2, 3 ORDER BY 4 DESC"},
        LoadCase{"mt_operator", "mt_operator",
                 "SELECT * FROM mt_operator WHERE merchant_id = {M} ORDER BY id"},
        LoadCase{"mt_merchant", "mt_merchant", "SELECT * FROM mt_merchant WHERE id = {M}"},
        LoadCase{"mt_bill_receive", "mt_bill_receive",
                 "SELECT b.id AS bill_id, c.name AS client_name, b.date_created, b.status, "
                 "(SELECT SUM(o.valor_total) FROM mt_order o, mt_list_bill_receive l WHERE "
                 "l.bill_receive_id = b.id AND o.id = l.order_id) AS valor_total "
                 "FROM mt_bill_receive b, mt_client c WHERE c.id = b.client_id AND b.merchant_id = {M}"},
        LoadCase{"mt_list_order_bill", "mt_list_order_bill",
                 "SELECT o.id AS order_id, o.date_created, o.tipo_saida, o.valor_total, o.qty_items "
                 "FROM mt_order o, mt_list_bill_receive l WHERE o.id = l.order_id ORDER BY 1"},
        LoadCase{"mt_settings", "mt_settings", "SELECT * FROM mt_settings WHERE merchant_id = {M}"}),
    [](const auto& info) { return std::string(info.param.name); });

// No rows is a reply of its own kind, neither an error nor an empty list. Loading it must leave
// the table alone, so the test fills the table first; starting from an empty one, "unchanged" and
// "cleared" would look the same.
TEST_F(DataServerTest, NoRowsIsSqlVazioAndAnEmptyTableStaysAsItWas) {
    TTabelas t(std::make_unique<SqlGateway>(QString::fromStdString(s_demo->url)));
    t.JsonToDataset(t.mt_category, t.InjectSQL(sqlFor("SELECT * FROM mt_category WHERE merchant_id = {M}")));
    ASSERT_GT(t.mt_category.recordCount(), 0);
    const SqlReply none = t.InjectSQL(sqlFor("SELECT * FROM mt_category WHERE merchant_id = {M} AND id = -1"));
    EXPECT_EQ(none, SqlReply::None());
    const int before = t.mt_category.recordCount();
    t.JsonToDataset(t.mt_category, none);
    EXPECT_EQ(t.mt_category.recordCount(), before);
}

// Covers a syntax error, an unknown column and a kind of statement the server refuses. Each must
// come back as status 400 with a message. The refusal of DROP TABLE also matters to the other
// tests, which still need mt_order.
TEST_F(DataServerTest, ABadStatementFailsTheCall) {
    const SqlGateway gateway = demoGateway();
    for (const char* sql : {"SELEC id FROM mt_category", "SELECT no_such_column FROM mt_category",
                            "DROP TABLE mt_order"}) {
        const SqlReply r = gateway.InjectSQL(sql);
        EXPECT_TRUE(r.isError()) << sql;
        EXPECT_EQ(r.httpStatus(), 400) << sql;
        EXPECT_FALSE(r.message().isEmpty()) << sql;
    }
    // The data server's own explanation is the message.
    EXPECT_TRUE(gateway.InjectSQL("SELECT no_such_column FROM mt_category").message().contains("no_such_column"));
}

// The server answers this call, but with 403, so it must be told apart from a bad statement (400)
// and from no server at all (0).
TEST_F(DataServerTest, AWrongAccessKeyFailsTheCall) {
    const SqlGateway gateway(QString::fromStdString(TestServerBase() + "/sql?key=wrong"));
    const SqlReply r = gateway.InjectSQL("SELECT 1 AS one");
    EXPECT_TRUE(r.isError());
    EXPECT_EQ(r.httpStatus(), 403);
}

TEST_F(DataServerTest, AnUnreachableServerFailsWithinTheTimeOut) {
    // A port nothing listens on: the base URL's host with port 1.
    SqlGateway gateway("http://127.0.0.1:1/sql");
    // The two limits of 2 s add up to 4 s, which leaves a second of slack under the 5 s checked
    // below.
    gateway.setTimeouts(2000, 2000);
    const auto start = std::chrono::steady_clock::now();
    const SqlReply r = gateway.InjectSQL("SELECT 1 AS one");
    EXPECT_TRUE(r.isError());
    // Status 0 means that no HTTP answer came at all.
    EXPECT_EQ(r.httpStatus(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(DataServerTest, AccentsEmojiQuotesAndLineBreaksSurviveBothWays) {
    // A shop of its own, because this test inserts and changes a category.
    const TestShop shop = CreateTestShop();
    const SqlGateway gateway(QString::fromStdString(shop.url));
    const QString M = QString::number(shop.code);
    // Picks characters that some step on the way could damage: & = and % matter in URLs and forms,
    // the single quote in SQL, the backslash in JSON, and the emoji needs four bytes in UTF-8. The
    // detail adds line breaks, a tab and a plus sign.
    const QString name = u("Açaí & Cia = 100% 😀 'aspas' \\ fim");
    const QString detail = u("linha 1\nlinha 2\ttab ção + 2.5 2021-05-10");
    QString quotedName = name;
    // SQL writes a quote inside a text as two; the detail has none and goes in as it is.
    quotedName.replace("'", "''");
    const QString insert =
        "INSERT INTO mt_category (id, command, name, detail, active, merchant_id) VALUES (NULL, 7, '" +
        quotedName + "', '" + detail + "', 'Sim', " + M + ")";
    const SqlReply written = gateway.InjectSQL(insert);
    // A successful INSERT also answers with rows, so hasRows() is the check for a write too.
    ASSERT_TRUE(written.hasRows()) << Describe(written).toStdString();

    const SqlReply reply =
        gateway.InjectSQL("SELECT * FROM mt_category WHERE merchant_id = " + M + " AND command = 7");
    ASSERT_TRUE(reply.hasRows()) << Describe(reply).toStdString();
    const JsonRows rows = reply.rows();
    ASSERT_EQ(rows.count(), 1);
    // Read straight from the reply, both texts must equal what was sent; the rewriting happens
    // only in the load further down.
    EXPECT_EQ(JsonText(rows[0], "name"), name);
    EXPECT_EQ(JsonText(rows[0], "detail"), detail);

    // The load rewrites numbers and dates inside texts too, and keeps everything else.
    TTabelas t;
    // This TTabelas was made without a gateway, which is enough for loading a reply that is
    // already at hand.
    t.JsonToDataset(t.mt_category, reply);
    EXPECT_EQ(t.mt_category.asString("name"), name);
    // Against the text sent, 2.5 has become 2,5 and 2021-05-10 has become 10/05/2021, while the
    // line breaks, the tab and the plus sign are kept. The name above holds no such number or date
    // and stays as it was.
    EXPECT_EQ(t.mt_category.asString("detail"), u("linha 1\nlinha 2\ttab ção + 2,5 10/05/2021"));

    // A value holding "nothing" makes the whole reply read as no rows.
    gateway.InjectSQL("UPDATE mt_category SET name = 'nothing but bread' WHERE merchant_id = " + M +
                      " AND command = 7");
    EXPECT_EQ(gateway.InjectSQL("SELECT * FROM mt_category WHERE merchant_id = " + M + " AND command = 7"),
              SqlReply::None());
}

// Eight threads call InjectSQL on one const gateway at the same time, and each must get the reply
// that a single call got before. A gateway that kept per-call state in its members would mix the
// replies up.
TEST_F(DataServerTest, OverlappingCallsFromSeveralThreads) {
    const SqlGateway gateway = demoGateway();
    const QString sql = sqlFor("SELECT COUNT(*) AS n FROM mt_product WHERE merchant_id = {M}");
    const SqlReply expected = gateway.InjectSQL(sql);
    ASSERT_TRUE(expected.hasRows());
    std::vector<std::future<SqlReply>> calls;
    // std::launch::async forces a real thread for each call; the default policy could run them one
    // after another inside get(). Capturing by reference works because the futures are finished
    // before the gateway and the statement go out of scope.
    for (int i = 0; i < 8; ++i)
        calls.push_back(std::async(std::launch::async, [&] { return gateway.InjectSQL(sql); }));
    for (auto& c : calls)
        EXPECT_EQ(c.get(), expected);
}

// The worker collects the replies in TableLoads while the tables keep their old content; swapIn()
// then changes them on the test's own thread. This way a reader on that thread never meets a
// half-loaded table.
TEST_F(DataServerTest, AWorkerLoadsAsideAndTheTableChangesAtTheSwap) {
    TTabelas t(std::make_unique<SqlGateway>(QString::fromStdString(s_demo->url)));
    TableLoads loads;
    std::string failure;
    std::thread worker([&] {
        // An exception that leaves a thread's function ends the whole program, so its text is
        // carried out in failure and checked after the join.
        try {
            loads.add(t.mt_merchant, t.InjectSQL(sqlFor("SELECT * FROM mt_merchant WHERE id = {M}")));
            loads.add(t.mt_settings,
                      t.InjectSQL(sqlFor("SELECT * FROM mt_settings WHERE merchant_id = {M}")));
        } catch (const std::exception& e) {
            failure = e.what();
        }
    });
    // Only after the join may this thread read failure and loads, which the worker wrote without a
    // lock.
    worker.join();
    ASSERT_EQ(failure, "");
    // Both replies are in by now, yet the table is still empty: nothing shows before the swap.
    EXPECT_TRUE(t.mt_merchant.isEmpty());
    loads.swapIn();
    EXPECT_EQ(t.mt_merchant.asString("name"), u("Lanchonete Demonstração"));
    EXPECT_EQ(t.mt_merchant.asInteger("id"), s_demo->code);
    EXPECT_EQ(t.mt_settings.recordCount(), 1);
}

// ---- brivento-sql -------------------------------------------------------------------------------

struct ToolRun {
    int exitCode = -1;
    QString out;
};

// Runs the tool to its end, waiting at most 30 s. Standard error is not collected, so the tests
// can judge a failure only by the exit code.
ToolRun runTool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(30000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput())};
}

// A script can branch on the exit status alone: 0 for rows, 2 for no rows and 4 for a failed
// statement.
TEST_F(DataServerTest, TheSqlToolPrintsTheReplyAndSaysWhichByItsExitStatus) {
    const QString tool = QStringLiteral(BRIVENTO_SQL_TOOL);
    const QString url = QString::fromStdString(s_demo->url);
    const ToolRun rows = runTool(tool, {"--url", url, sqlFor("SELECT name FROM mt_merchant WHERE id = {M}")});
    EXPECT_EQ(rows.exitCode, 0);
    // Compared to the byte: accents are printed as they are, not as escapes, and one line break
    // ends the output.
    EXPECT_EQ(rows.out, u("[{\"name\":\"Lanchonete Demonstração\"}]\n"));
    const ToolRun none = runTool(tool, {"--url", url, "SELECT * FROM mt_category WHERE id = -1"});
    EXPECT_EQ(none.exitCode, 2);
    EXPECT_EQ(none.out, "sql_vazio\n");
    const ToolRun bad = runTool(tool, {"--url", url, "SELEC 1"});
    EXPECT_EQ(bad.exitCode, 4);
}

// The tool is copied so that a connection.dat can lie beside it without touching the build
// directory. No --url is given, so the address can come only from that file.
TEST_F(DataServerTest, TheSqlToolReadsConnectionDatBesideIt) {
    QTemporaryDir dir;
    const QString copy = dir.filePath("brivento-sql");
    ASSERT_TRUE(QFile::copy(QStringLiteral(BRIVENTO_SQL_TOOL), copy));
    QFile dat(dir.filePath("connection.dat"));
    ASSERT_TRUE(dat.open(QIODevice::WriteOnly));
    // Windows line ends must not become part of the address. The second line names a port where
    // nothing listens, so a tool that used it would fail instead of passing by luck.
    dat.write(QByteArray::fromStdString(s_demo->url) + "\r\nhttp://127.0.0.1:1/ignored\r\n");
    dat.close();
    const ToolRun run = runTool(copy, {sqlFor("SELECT id FROM mt_settings WHERE merchant_id = {M}")});
    EXPECT_EQ(run.exitCode, 0);
    // Values come as JSON strings, numbers included, hence the quotes around the 1.
    EXPECT_EQ(run.out, "[{\"id\":\"1\"}]\n");
}

} // namespace

int main(int argc, char** argv) {
    // Created before any test runs, since Qt expects an application object to exist while its
    // processes and other services are used.
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
