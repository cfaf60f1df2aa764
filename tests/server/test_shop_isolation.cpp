// Shops: built-in rows, isolation between shops enforced by the database, access keys.

#include "ServerClient.h"
#include "TestServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <thread>

#include <unistd.h>

using namespace brivento::test;

namespace {

std::string keyOf(const TestShop& shop) {
    return shop.url.substr(shop.url.find("key=") + 4);
}

TEST(Shops, NewShopHasItsBuiltInRows) {
    const TestShop shop = CreateTestShop("Padaria São João");
    const std::string m = std::to_string(shop.code);
    auto one = [&](const std::string& sql) {
        const HttpReply r = postSql(shop.url, sql);
        EXPECT_EQ(r.status, 200) << sql << ": " << r.body;
        return r.body;
    };
    EXPECT_EQ(one("SELECT name FROM mt_merchant WHERE id = " + m), "[{\"name\":\"Padaria São João\"}]");
    EXPECT_EQ(one("SELECT COUNT(*) AS c FROM mt_settings WHERE merchant_id = " + m), "[{\"c\":\"1\"}]");
    EXPECT_EQ(one("SELECT COUNT(*) AS c FROM mt_bot_message_default WHERE merchant_id = " + m),
              "[{\"c\":\"1\"}]");
    EXPECT_EQ(one("SELECT COUNT(*) AS c FROM mt_district WHERE name = 'S/B' AND merchant_id = " + m),
              "[{\"c\":\"1\"}]");
    EXPECT_EQ(
        one("SELECT COUNT(*) AS c FROM mt_client c, mt_client_phone p, mt_client_address a WHERE c.name = "
            "'Consumidor' AND p.client_id = c.id AND p.phone = 'S/T' AND a.client_id = c.id AND a.address = "
            "'S/L' AND c.merchant_id = " +
            m),
        "[{\"c\":\"1\"}]");
    EXPECT_EQ(one("SELECT id FROM mt_payment WHERE merchant_id = " + m + " AND id IN (1, 2) ORDER BY id"),
              "[{\"id\":\"1\"},{\"id\":\"2\"}]");
    // Operator 1 signs in with the printed user name and password (stored as MD5 hex).
    EXPECT_EQ(one("SELECT id FROM mt_operator WHERE BINARY `user` = " + quoted(shop.adminUser) +
                  " AND password = MD5(" + quoted(shop.adminPassword) + ") AND merchant_id = " + m),
              "[{\"id\":\"1\"}]");
}

class Isolation : public testing::Test {
protected:
    static void SetUpTestSuite() {
        s_a = CreateTestShop("Loja A");
        s_b = CreateTestShop("Loja B");
    }
    static TestShop s_a;
    static TestShop s_b;
};

TestShop Isolation::s_a;
TestShop Isolation::s_b;

TEST_F(Isolation, EveryShopHasItsOwnIdsOneAndTwo) {
    for (const TestShop* shop : {&s_a, &s_b}) {
        const HttpReply r =
            postSql(shop->url, "SELECT id, merchant_id FROM mt_payment WHERE id IN (1, 2) ORDER BY id");
        const std::string m = std::to_string(shop->code);
        EXPECT_EQ(r.body, "[{\"id\":\"1\",\"merchant_id\":\"" + m + "\"},{\"id\":\"2\",\"merchant_id\":\"" +
                              m + "\"}]");
    }
    EXPECT_NE(s_a.code, s_b.code);
}

TEST_F(Isolation, OneShopCannotSeeOrTouchAnothersRows) {
    const std::string other = "shop_" + std::to_string(s_a.code);
    ASSERT_EQ(postSql(s_a.url, "INSERT INTO mt_district (id, name, merchant_id) VALUES (NULL, 'segredo-a', " +
                                   std::to_string(s_a.code) + ")")
                  .status,
              200);
    EXPECT_EQ(postSql(s_b.url, "SELECT id FROM mt_district WHERE name = 'segredo-a'").body, "nothing");

    const std::vector<std::string> attempts = {
        "SELECT * FROM " + other + ".mt_district",
        "SELECT * FROM `" + other + "`.mt_operator",
        "SELECT (SELECT COUNT(*) FROM " + other + ".mt_client) AS c",
        "UPDATE " + other + ".mt_district SET name = 'x'",
        "DELETE FROM " + other + ".mt_payment",
        "INSERT INTO " + other + ".mt_district (id, name) VALUES (NULL, 'intruso')",
        "UPDATE mt_district d, " + other + ".mt_district o SET o.name = d.name",
        "SELECT * FROM brivento.shops",
        "SELECT * FROM mysql.user",
        "SELECT * FROM mysql.global_priv",
    };
    for (const auto& sql : attempts) {
        const HttpReply r = postSql(s_b.url, sql);
        EXPECT_EQ(r.status, 400) << sql << ": " << r.body;
    }
    // Shop A's rows are untouched.
    EXPECT_EQ(postSql(s_a.url, "SELECT name FROM mt_district WHERE name = 'segredo-a'").body,
              "[{\"name\":\"segredo-a\"}]");
    EXPECT_EQ(postSql(s_a.url, "SELECT COUNT(*) AS c FROM mt_payment").body, "[{\"c\":\"2\"}]");
}

// Named locks belong to the whole database server: one shop's lock would be seen, and waited for, by
// every other. Each spelling below takes a lock when MariaDB runs it (shown first through a database
// session of the test's own); a shop sending it is refused, alone or inside a transaction, and no
// lock is left behind for another shop to meet.
TEST_F(Isolation, NamedLocksCannotBeTakenInAnySpelling) {
    auto own = fixtureDatabase("shop_" + std::to_string(s_a.code));
    auto observer = fixtureDatabase();
    const auto held = [&](const std::string& lock) {
        return observer->rows("SELECT IS_USED_LOCK(" + quoted(lock) + ")").at(0).at(0).has_value();
    };
    const std::vector<std::string> spellings = {
        "SELECT `GET_LOCK`('L', 0) AS l",
        "select `get_lock`('L', 0) AS l",
        "SELECT gEt_LoCk('L', 0) AS l",
        "SELECT GET_LOCK/**/('L', 0) AS l",
        "SELECT GET_LOCK\n\t('L', 0) AS l",
        "SELECT /*! GET_LOCK('L', 0) */ AS l",
        "SELECT /*M! GET_LOCK('L', 0) */ AS l",
        "SELECT {fn GET_LOCK('L', 0)} AS l",
        "SELECT 1 # c\n, GET_LOCK('L', 0) AS l",
        "SELECT 'it''s', 'a\\', `GET_LOCK`('L', 0) AS l",
        "SELECT X'41', _utf8mb4'a', GET_LOCK('L', 0) AS l",
        "SELECT COUNT(*) AS c FROM mt_payment WHERE `GET_LOCK`('L', 0) = 1",
    };
    int n = 0;
    for (const std::string& spelling : spellings) {
        const std::string lock = "brivento-test-" + std::to_string(::getpid()) + "-" + std::to_string(n++);
        const std::string sql = std::regex_replace(spelling, std::regex("'L'"), quoted(lock));
        own->rows(sql);
        EXPECT_TRUE(held(lock)) << "MariaDB does not take a lock with: " << sql;
        own->exec("DO RELEASE_ALL_LOCKS()");
        ASSERT_FALSE(held(lock));

        const HttpReply alone = postSql(s_a.url, sql);
        EXPECT_EQ(alone.status, 400) << sql << ": " << alone.body;
        const std::string token = beginTx(s_a.url);
        ASSERT_FALSE(token.empty());
        const HttpReply inside = txSql(s_a.url, token, sql);
        EXPECT_EQ(inside.status, 400) << sql << ": " << inside.body;
        EXPECT_FALSE(held(lock)) << sql;
        EXPECT_EQ(postSql(s_b.url, "SELECT IS_USED_LOCK(" + quoted(lock) + ") AS l").status, 400);
    }
}

TEST_F(Isolation, ShopSeesOnlyItsOwnSchema) {
    const HttpReply r =
        postSql(s_b.url, "SELECT SCHEMA_NAME AS s FROM information_schema.SCHEMATA ORDER BY 1");
    EXPECT_EQ(r.body, "[{\"s\":\"information_schema\"},{\"s\":\"shop_" + std::to_string(s_b.code) + "\"}]");
}

TEST(ShopKeys, RotatedKeyReplacesTheOldOne) {
    const TestShop shop = CreateTestShop("Giro de Chave");
    ASSERT_EQ(postSql(shop.url, "SELECT 1 AS x").status, 200); // a pooled connection exists now
    std::string out;
    ASSERT_EQ(RunDataServerCommand({"merchant", "rotate-key", "--code", std::to_string(shop.code)}, &out), 0)
        << out;
    const auto keyLine = out.find("\nkey: ");
    ASSERT_NE(keyLine, std::string::npos) << out;
    const std::string newKey = out.substr(keyLine + 6, 64);
    EXPECT_NE(newKey, keyOf(shop));
    EXPECT_EQ(out.find(keyOf(shop)), std::string::npos);

    const std::string base = TestServerBase() + "/sql?key=";
    EXPECT_EQ(postSql(base + newKey, "SELECT 1 AS x").status, 200);
    // The old key stops working (at once for new connections, within seconds for pooled ones).
    int oldStatus = 200;
    for (int i = 0; i < 80 && oldStatus == 200; ++i) {
        oldStatus = postSql(shop.url, "SELECT 1 AS x").status;
        if (oldStatus == 200) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    EXPECT_EQ(oldStatus, 403);
    EXPECT_EQ(postSql(base + newKey, "SELECT 2 AS x").body, "[{\"x\":\"2\"}]");
}

TEST(ShopKeys, ListShowsShopsButNoKeys) {
    const TestShop shop = CreateTestShop("Lista de Lojas");
    std::string out;
    ASSERT_EQ(RunDataServerCommand({"merchant", "list"}, &out), 0) << out;
    EXPECT_NE(out.find("Lista de Lojas"), std::string::npos);
    EXPECT_NE(out.find(std::to_string(shop.code) + "\tready"), std::string::npos) << out;
    EXPECT_EQ(out.find(keyOf(shop)), std::string::npos);
}

TEST(ShopKeys, ExplicitCodeIsUsedAndNotTakenTwice) {
    const int code = 900000 + static_cast<int>(::getpid() % 90000);
    std::string out;
    ASSERT_EQ(RunDataServerCommand({"merchant", "create", "--code", std::to_string(code), "--name",
                                    "Código Fixo", "--admin-user", "gerente", "--admin-password", "senha'1"},
                                   &out),
              0)
        << out;
    EXPECT_NE(out.find("code: " + std::to_string(code)), std::string::npos);
    EXPECT_NE(out.find("admin_password: senha'1"), std::string::npos);
    EXPECT_NE(RunDataServerCommand(
                  {"merchant", "create", "--code", std::to_string(code), "--name", "De Novo"}, &out),
              0);
    EXPECT_NE(out.find("already taken"), std::string::npos) << out;
}

} // namespace
