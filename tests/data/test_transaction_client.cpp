// The desk's transactions (SqlTransaction over SqlGateway) against the real data server: stored
// whole on commit, nothing stored otherwise, usable from worker threads.

#include "data/SqlGateway.h"
#include "data/uJson.h"
#include "TestServer.h"

#include <gtest/gtest.h>

#include <QString>

#include <future>
#include <memory>
#include <optional>
#include <vector>

namespace {

class TransactionClient : public testing::Test {
protected:
    static void SetUpTestSuite() { s_shop = new TestShop(CreateTestShop("Transações do Balcão")); }
    static void TearDownTestSuite() {
        delete s_shop;
        s_shop = nullptr;
    }
    static SqlGateway gateway() { return SqlGateway(QString::fromStdString(s_shop->url)); }
    static QString merchant() { return QString::number(s_shop->code); }

    static QString insertClient(const QString& name) {
        return "INSERT INTO mt_client (name, obs, merchant_id) VALUES ('" + name + "', '', " + merchant() +
               ")";
    }
    static int clientsNamed(const QString& name) {
        const SqlReply reply =
            gateway().InjectSQL("SELECT COUNT(*) AS c FROM mt_client WHERE name = '" + name + "'");
        return JsonInt(reply.orThrow().rows()[0], "c");
    }

    static TestShop* s_shop;
};

TestShop* TransactionClient::s_shop = nullptr;

// A customer and their phone in one transaction: the phone row points at the id of that very
// INSERT, inside the transaction rows read back as written, and nothing shows before the commit.
TEST_F(TransactionClient, CommitStoresEveryRowAndEachStatementGivesItsOwnInsertId) {
    const SqlGateway g = gateway();
    SqlTransaction tx(g);
    const TransactionReply client = tx.exec(insertClient("Cliente Inteiro"));
    ASSERT_GT(client.insertId, 0) << Describe(client.reply).toStdString();
    const TransactionReply phone = tx.exec("INSERT INTO mt_client_phone (client_id, phone, major) VALUES (" +
                                           QString::number(client.insertId) + ", '11987654321', 's')");
    ASSERT_GT(phone.insertId, 0);
    EXPECT_TRUE(tx.exec("SELECT id FROM mt_client WHERE id = -1").reply.isNone());
    const TransactionReply read =
        tx.exec("SELECT client_id FROM mt_client_phone WHERE id = " + QString::number(phone.insertId));
    EXPECT_EQ(JsonInt(read.reply.rows()[0], "client_id"), client.insertId);
    EXPECT_EQ(read.insertId, 0) << "rows are no write reply";
    EXPECT_EQ(clientsNamed("Cliente Inteiro"), 0);

    tx.commit();
    EXPECT_FALSE(tx.isOpen());
    EXPECT_EQ(clientsNamed("Cliente Inteiro"), 1);
    const SqlReply stored =
        g.InjectSQL("SELECT client_id FROM mt_client_phone WHERE id = " + QString::number(phone.insertId));
    EXPECT_EQ(JsonInt(stored.orThrow().rows()[0], "client_id"), client.insertId);
    EXPECT_THROW(tx.commit(), std::logic_error);
}

// Leaving the scope without a commit - normally, or by an exception in the middle - rolls back.
TEST_F(TransactionClient, GuardRollsBackWhatIsNotCommitted) {
    const SqlGateway g = gateway();
    {
        SqlTransaction tx(g);
        tx.exec(insertClient("Cliente Esquecido"));
    }
    try {
        SqlTransaction tx(g);
        tx.exec(insertClient("Cliente Interrompido"));
        throw std::runtime_error("the operator closed the form");
    } catch (const std::runtime_error&) {
    }
    {
        SqlTransaction tx(g);
        tx.exec(insertClient("Cliente Desfeito"));
        tx.rollback();
        EXPECT_FALSE(tx.isOpen());
    }
    EXPECT_EQ(clientsNamed("Cliente Esquecido"), 0);
    EXPECT_EQ(clientsNamed("Cliente Interrompido"), 0);
    EXPECT_EQ(clientsNamed("Cliente Desfeito"), 0);
}

// A failing statement in the middle: the error carries the server's reason, the rows before it
// are gone, and the guard refuses to go on.
TEST_F(TransactionClient, FailingStatementEndsItWithNothingStored) {
    const SqlGateway g = gateway();
    SqlTransaction tx(g);
    tx.exec(insertClient("Cliente Antes da Falha"));
    try {
        tx.exec("UPDATE mt_client SET coluna_inexistente = 1");
        FAIL() << "the statement must fail";
    } catch (const TransactionError& e) {
        EXPECT_EQ(e.status(), 400);
        EXPECT_FALSE(e.outcomeUnknown());
        EXPECT_NE(std::string(e.what()).find("coluna_inexistente"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(tx.isOpen());
    EXPECT_THROW(tx.exec(insertClient("Cliente Depois da Falha")), std::logic_error);
    EXPECT_EQ(clientsNamed("Cliente Antes da Falha"), 0);
    EXPECT_EQ(clientsNamed("Cliente Depois da Falha"), 0);
}

// Worker threads each run a transaction of their own at once; each stores its rows whole.
TEST_F(TransactionClient, WorkerThreadsRunTransactionsAtOnce) {
    std::vector<std::future<int>> workers;
    for (int w = 0; w < 4; ++w) {
        workers.push_back(std::async(std::launch::async, [w] {
            const SqlGateway g = gateway();
            SqlTransaction tx(g);
            const int id = tx.exec(insertClient(QString("Cliente Paralelo %1").arg(w))).insertId;
            for (int p = 0; p < 3; ++p) {
                tx.exec("INSERT INTO mt_client_phone (client_id, phone) VALUES (" + QString::number(id) +
                        ", '" + QString::number(w * 10 + p) + "')");
            }
            tx.commit();
            return id;
        }));
    }
    for (int w = 0; w < 4; ++w) {
        const int id = workers[size_t(w)].get();
        const SqlReply phones = gateway().InjectSQL(
            "SELECT GROUP_CONCAT(phone ORDER BY phone) AS p FROM mt_client_phone WHERE client_id = " +
            QString::number(id));
        EXPECT_EQ(JsonText(phones.orThrow().rows()[0], "p"),
                  QString("%1,%2,%3").arg(w * 10).arg(w * 10 + 1).arg(w * 10 + 2));
    }
}

// Beyond the shop's open transactions the server refuses with its reason; guards that end free
// their places.
TEST_F(TransactionClient, TooManyOpenIsRefusedClearly) {
    const TestShop shop = CreateTestShop("Muitas Transações");
    const SqlGateway g(QString::fromStdString(shop.url));
    {
        std::vector<std::unique_ptr<SqlTransaction>> open;
        for (int i = 0; i < 8; ++i)
            open.push_back(std::make_unique<SqlTransaction>(g));
        try {
            SqlTransaction one(g);
            FAIL() << "a ninth transaction must be refused";
        } catch (const TransactionError& e) {
            EXPECT_EQ(e.status(), 429);
            EXPECT_NE(std::string(e.what()).find("8 open transactions"), std::string::npos) << e.what();
        }
    }
    SqlTransaction again(g);
    EXPECT_TRUE(again.isOpen());
}

TEST_F(TransactionClient, ServerOutOfReachIsAGatewayErrorNotATransactionOne) {
    SqlGateway g(QStringLiteral("http://127.0.0.1:9/sql?key=x"));
    g.setTimeouts(2000, 2000);
    try {
        SqlTransaction tx(g);
        FAIL() << "no transaction without a server";
    } catch (const TransactionError& e) {
        FAIL() << "no answer came, so nothing can be said about a transaction: " << e.what();
    } catch (const GatewayError&) {
    }
}

} // namespace
