// The desk's gateway over https through nginx as the README's TLS proxy, in front of the fixture's
// real data server. connection.dat names https://localhost:PORT/sql?key=...; the certificate is
// signed by an authority made for the test, which the gateway trusts through its CA file. Without
// that trust, or by a name the certificate does not carry, nothing reaches the data server; with
// it, reads, writes and transactions arrive as they do without the proxy, and the proxy keeps the
// data server's limits.

#include "TestServer.h"
#include "TlsProxy.h"
#include "data/SqlGateway.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <memory>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

class GatewayTls : public testing::Test {
protected:
    static void SetUpTestSuite() { s_proxy = new TlsProxy; }
    static void TearDownTestSuite() {
        delete s_proxy;
        s_proxy = nullptr;
    }
    void SetUp() override { m_shop = CreateTestShop("Loja Atrás do Proxy"); }

    // The gateway as the desk sets it up: the URL from connection.dat, the authority's certificates
    // from the desk's settings (here: trusted or not).
    std::unique_ptr<SqlGateway> deskGateway(const std::string& connectionLine, bool trusted) {
        QTemporaryDir dir;
        QFile f(dir.filePath(QStringLiteral("connection.dat")));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromStdString(connectionLine) + "\r\n");
        f.close();
        auto gateway = std::make_unique<SqlGateway>(ReadConnectionUrl(dir.path()));
        if (trusted)
            gateway->setCaFile(QString::fromStdString(s_proxy->caFile()));
        return gateway;
    }
    // The same statement straight to the data server, without the proxy.
    SqlReply direct(const QString& sql) {
        return SqlGateway(QString::fromStdString(m_shop.url)).InjectSQL(sql);
    }

    static TlsProxy* s_proxy;
    TestShop m_shop;
};

TlsProxy* GatewayTls::s_proxy = nullptr;

const QString kCountDistricts =
    QStringLiteral("SELECT COUNT(*) AS n FROM mt_district WHERE name = 'Bairro TLS'");
QString InsertDistrict(const TestShop& shop) {
    return QStringLiteral(
               "INSERT INTO mt_district (id, command, name, tax, active, merchant_id) VALUES (NULL, 77, "
               "'Bairro TLS', 5.5, 'Sim', %1)")
        .arg(shop.code);
}

TEST_F(GatewayTls, TrustedAuthorityCarriesReadsWritesAndTransactions) {
    const auto gateway = deskGateway(s_proxy->urlFor(m_shop), true);
    // A read answers exactly as without the proxy; a text with what form encoding must carry arrives intact.
    const QString payments = QStringLiteral("SELECT * FROM mt_payment ORDER BY id");
    const SqlReply viaProxy = gateway->InjectSQL(payments);
    ASSERT_TRUE(viaProxy.hasRows()) << Describe(viaProxy).toStdString();
    EXPECT_EQ(viaProxy, direct(payments));
    EXPECT_EQ(gateway->InjectSQL(QStringLiteral("SELECT 'ação & pão = 100%\n' AS t")),
              SqlReply::Rows(QStringLiteral("[{\"t\":\"ação & pão = 100%\\n\"}]")));
    EXPECT_TRUE(gateway->InjectSQL(QStringLiteral("SELECT id FROM mt_payment WHERE id = -1")).isNone());

    SqlTransaction tx(*gateway);
    EXPECT_GT(tx.exec(InsertDistrict(m_shop)).insertId, 0);
    tx.commit();
    EXPECT_EQ(direct(kCountDistricts), SqlReply::Rows(QStringLiteral("[{\"n\":\"1\"}]")));
}

struct Refusal {
    const char* name;
    bool trusted;
    bool byAddress; // https://127.0.0.1 (the certificate names localhost only)
};

class GatewayTlsRefusal : public GatewayTls, public testing::WithParamInterface<Refusal> {};

TEST_P(GatewayTlsRefusal, NothingIsSent) {
    const std::string line =
        GetParam().byAddress ? s_proxy->urlByAddressFor(m_shop) : s_proxy->urlFor(m_shop);
    const auto gateway = deskGateway(line, GetParam().trusted);
    const SqlReply r = gateway->InjectSQL(InsertDistrict(m_shop));
    EXPECT_TRUE(r.isError());
    EXPECT_EQ(r.httpStatus(), 0); // refused in the handshake, before any request
    EXPECT_EQ(direct(kCountDistricts), SqlReply::Rows(QStringLiteral("[{\"n\":\"0\"}]")));
}

INSTANTIATE_TEST_SUITE_P(Certificates, GatewayTlsRefusal,
                         testing::Values(Refusal{"unknown_authority", false, false},
                                         Refusal{"name_not_in_the_certificate", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The recipe keeps the data server's limit on the body: refused by the proxy, with its status.
TEST_F(GatewayTls, BodyOverTheLimitIsRefusedAtTheProxy) {
    const auto gateway = deskGateway(s_proxy->urlFor(m_shop), true);
    const QString big =
        QStringLiteral("SELECT '") + QString(1024 * 1024, QLatin1Char('x')) + QStringLiteral("' AS x");
    const SqlReply r = gateway->InjectSQL(big);
    EXPECT_TRUE(r.isError());
    EXPECT_EQ(r.httpStatus(), 413);
    EXPECT_TRUE(gateway->InjectSQL(QStringLiteral("SELECT 1 AS ok")).hasRows()); // and goes on serving
}

// A desk that gives up waiting hangs up on the proxy, which hangs up on the data server: the
// statement stops then, not at its time limit (5 s on the fixture's server).
TEST_F(GatewayTls, DeskThatHangsUpStopsItsStatementBehindTheProxy) {
    const QString running = QStringLiteral(
        "SELECT COUNT(*) AS n FROM information_schema.PROCESSLIST WHERE INFO LIKE '%AS abandonado_tls%' AND "
        "INFO NOT LIKE '%PROCESSLIST%'");
    ASSERT_TRUE(direct(QStringLiteral("SELECT 1 AS ok")).hasRows()); // the key known first
    const auto started = Clock::now();
    std::thread desk([&] {
        const auto gateway = deskGateway(s_proxy->urlFor(m_shop), true);
        gateway->setTimeouts(5000, 1000); // gives up after 1 s without an answer
        EXPECT_TRUE(gateway->InjectSQL(QStringLiteral("SELECT SLEEP(4.5) AS abandonado_tls")).isError());
    });
    SqlReply seen;
    while (seen != SqlReply::Rows(QStringLiteral("[{\"n\":\"1\"}]")) &&
           Clock::now() - started < std::chrono::seconds(3)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        seen = direct(running);
    }
    ASSERT_EQ(seen, SqlReply::Rows(QStringLiteral("[{\"n\":\"1\"}]")));
    desk.join();
    while (seen != SqlReply::Rows(QStringLiteral("[{\"n\":\"0\"}]")) &&
           Clock::now() - started < std::chrono::seconds(5)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        seen = direct(running);
    }
    EXPECT_EQ(seen, SqlReply::Rows(QStringLiteral("[{\"n\":\"0\"}]")));
    EXPECT_LT(Clock::now() - started, std::chrono::milliseconds(4500)); // before SLEEP(4.5) would end
}

} // namespace
