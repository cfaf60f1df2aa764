// Transactions of the protocol (tx=begin, tx_token, tx=commit / tx=rollback) against the fixture's
// real server: what is stored, what is not, and who may use a token.

#include "Secrets.h"
#include "ServerClient.h"
#include "ShopAdmin.h"
#include "SqlScript.h"
#include "TestServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include <sys/socket.h>
#include <unistd.h>

using namespace brivento::test;

namespace {

class Transactions : public testing::Test {
protected:
    static void SetUpTestSuite() {
        s_shop = CreateTestShop("Transações");
        s_other = CreateTestShop("Vizinha");
    }
    static TestShop s_shop;
    static TestShop s_other;

    std::string insertDistrict(const std::string& url, const std::string& token, const std::string& name,
                               int shop) {
        const HttpReply r = txSql(url, token,
                                  "INSERT INTO mt_district (command, name, tax, merchant_id) VALUES (1, " +
                                      quoted(name) + ", 0, " + std::to_string(shop) + ")");
        EXPECT_EQ(r.status, 200) << r.body;
        return r.status == 200 ? value(parseRows(r.body).at(0), "insert_id").value() : std::string();
    }
    static std::string countOf(const std::string& url, const std::string& name) {
        const HttpReply r =
            postSql(url, "SELECT COUNT(*) AS c FROM mt_district WHERE name = " + quoted(name));
        return value(parseRows(r.body).at(0), "c").value_or("?");
    }
    static std::string taxOf(const std::string& url, const std::string& id) {
        const HttpReply r = postSql(url, "SELECT tax FROM mt_district WHERE id = " + id);
        return r.status == 200 && r.body != "nothing" ? value(parseRows(r.body).at(0), "tax").value_or("null")
                                                      : r.body;
    }
    std::string newDistrict(const std::string& name) {
        const HttpReply r =
            postSql(s_shop.url, "INSERT INTO mt_district (command, name, tax, merchant_id) VALUES (1, " +
                                    quoted(name) + ", 0, " + std::to_string(s_shop.code) + ")");
        return value(parseRows(r.body).at(0), "insert_id").value();
    }
};

TestShop Transactions::s_shop;
TestShop Transactions::s_other;

TEST_F(Transactions, CommitStoresEveryStatementWithItsOwnInsertIdAndEndsTheToken) {
    const std::string token = beginTx(s_shop.url);
    ASSERT_EQ(token.size(), 64u) << "a random token of 32 bytes in hexadecimal";
    EXPECT_NE(beginAndRollBack(s_shop.url), token) << "every transaction gets its own token";

    const std::string a = insertDistrict(s_shop.url, token, "Tx Alfa", s_shop.code);
    const std::string b = insertDistrict(s_shop.url, token, "Tx Beta", s_shop.code);
    ASSERT_FALSE(a.empty());
    ASSERT_NE(a, b);
    // Inside, the transaction sees its rows; outside nobody does before the commit.
    EXPECT_EQ(txSql(s_shop.url, token,
                    "SELECT name FROM mt_district WHERE id IN (" + a + ", " + b + ") ORDER BY id")
                  .body,
              "[{\"name\":\"Tx Alfa\"},{\"name\":\"Tx Beta\"}]");
    EXPECT_EQ(countOf(s_shop.url, "Tx Alfa"), "0");

    const HttpReply done = endTx(s_shop.url, token, "commit");
    EXPECT_EQ(done.status, 200);
    EXPECT_EQ(done.body, "{\"tx\":\"committed\"}");
    EXPECT_EQ(postSql(s_shop.url, "SELECT name FROM mt_district WHERE id = " + a).body,
              "[{\"name\":\"Tx Alfa\"}]");
    EXPECT_EQ(postSql(s_shop.url, "SELECT name FROM mt_district WHERE id = " + b).body,
              "[{\"name\":\"Tx Beta\"}]");

    // The token is spent: neither a statement nor a second commit does anything.
    const HttpReply late = txSql(s_shop.url, token, "DELETE FROM mt_district WHERE id = " + a);
    EXPECT_EQ(late.status, 409) << late.body;
    EXPECT_NE(late.body.find("no open transaction"), std::string::npos) << late.body;
    EXPECT_EQ(endTx(s_shop.url, token, "commit").status, 409);
    EXPECT_EQ(countOf(s_shop.url, "Tx Alfa"), "1");
}

TEST_F(Transactions, RollbackLeavesNothing) {
    const std::string token = beginTx(s_shop.url);
    insertDistrict(s_shop.url, token, "Tx Desfeito", s_shop.code);
    const HttpReply done = endTx(s_shop.url, token, "rollback");
    EXPECT_EQ(done.status, 200);
    EXPECT_EQ(done.body, "{\"tx\":\"rolled_back\"}");
    EXPECT_EQ(countOf(s_shop.url, "Tx Desfeito"), "0");
    EXPECT_EQ(endTx(s_shop.url, token, "rollback").status, 409);
}

struct FailureCase {
    const char* name;
    const char* body; // form body after "tx_token=TOKEN&"
    int status;
};

class TransactionFailure : public Transactions, public testing::WithParamInterface<FailureCase> {};

// Whatever goes wrong inside, the reply says the transaction was rolled back, the rows written
// before are gone and the token is dead.
TEST_P(TransactionFailure, RollsBackEndsTheTokenAndSaysSo) {
    const FailureCase& c = GetParam();
    const std::string name = std::string("Tx Falha ") + c.name;
    const std::string token = beginTx(s_shop.url);
    insertDistrict(s_shop.url, token, name, s_shop.code);

    const HttpReply r = postBody(s_shop.url, "tx_token=" + token + "&" + c.body);
    EXPECT_EQ(r.status, c.status) << r.body;
    EXPECT_NE(r.body.find("\"error\":"), std::string::npos) << r.body;
    EXPECT_NE(r.body.find("\"tx\":\"rolled_back\""), std::string::npos) << r.body;

    EXPECT_EQ(countOf(s_shop.url, name), "0");
    EXPECT_EQ(txSql(s_shop.url, token, "SELECT 1 AS x").status, 409);
    EXPECT_EQ(endTx(s_shop.url, token, "commit").status, 409);
    EXPECT_EQ(countOf(s_shop.url, name), "0");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TransactionFailure,
    testing::Values(FailureCase{"unknown_column", "sql=UPDATE+mt_district+SET+nope+%3D+1", 400},
                    FailureCase{"duplicate_key",
                                "sql=INSERT+INTO+mt_district+(id)+SELECT+MIN(id)+FROM+mt_district", 400},
                    // Statements that would end or change the transaction are refused as texts.
                    FailureCase{"commit_as_text", "sql=COMMIT", 400},
                    FailureCase{"set_autocommit", "sql=SET+autocommit%3D1", 400},
                    FailureCase{"several_statements", "sql=SELECT+1%3B+DELETE+FROM+mt_district", 400},
                    FailureCase{"invalid_utf8", "sql=SELECT+%27%C3%28%27", 400},
                    FailureCase{"unknown_action", "tx=save", 400},
                    FailureCase{"sql_with_commit", "tx=commit&sql=SELECT+1", 400},
                    FailureCase{"neither_sql_nor_action", "other=1", 400},
                    FailureCase{"sql_twice", "sql=SELECT+1&sql=SELECT+2", 400}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST_F(Transactions, RequestsWithoutALiveTokenChangeNothing) {
    struct Case {
        const char* name;
        std::string body;
        int status;
    };
    const std::string unknown(64, 'a');
    const std::vector<Case> cases = {
        {"begin_with_sql", "tx=begin&sql=" + deskFormEncode("DELETE FROM mt_district"), 400},
        {"commit_without_token", "tx=commit", 400},
        {"statement_with_unknown_token",
         "tx_token=" + unknown + "&sql=" + deskFormEncode("DELETE FROM mt_district"), 409},
        {"empty_token", "tx_token=&sql=" + deskFormEncode("DELETE FROM mt_district"), 409},
    };
    const std::string before = postSql(s_shop.url, "SELECT COUNT(*) AS c FROM mt_district").body;
    for (const Case& c : cases) {
        const HttpReply r = postBody(s_shop.url, c.body);
        EXPECT_EQ(r.status, c.status) << c.name << ": " << r.body;
        EXPECT_NE(r.body.find("\"error\":"), std::string::npos) << c.name;
        EXPECT_EQ(r.body.find("tx_token\":"), std::string::npos) << c.name << ": no transaction was opened";
    }
    EXPECT_EQ(postSql(s_shop.url, "SELECT COUNT(*) AS c FROM mt_district").body, before);
    EXPECT_EQ(postSql(s_shop.url, "SELECT 1 AS still").body, "[{\"still\":\"1\"}]")
        << "the one-statement request is unchanged";
}

TEST_F(Transactions, AnotherShopsKeyCannotUseOrEndTheToken) {
    const std::string token = beginTx(s_shop.url);
    insertDistrict(s_shop.url, token, "Tx Dono", s_shop.code);
    for (const char* action : {"sql", "commit", "rollback"}) {
        const HttpReply r = std::string(action) == "sql"
                                ? txSql(s_other.url, token, "UPDATE mt_district SET name = 'Tx Intruso'")
                                : endTx(s_other.url, token, action);
        EXPECT_EQ(r.status, 409) << action << ": " << r.body;
        // Answered as an unknown token: the reply tells nothing about the other shop's transaction.
        EXPECT_EQ(r.body.find("rolled_back"), std::string::npos) << action << ": " << r.body;
    }
    EXPECT_EQ(countOf(s_other.url, "Tx Intruso"), "0");
    // The owner's transaction is untouched and still commits.
    EXPECT_EQ(txSql(s_shop.url, token, "SELECT COUNT(*) AS c FROM mt_district WHERE name = 'Tx Dono'").body,
              "[{\"c\":\"1\"}]");
    EXPECT_EQ(endTx(s_shop.url, token, "commit").status, 200);
    EXPECT_EQ(countOf(s_shop.url, "Tx Dono"), "1");
}

// Two transactions write the same row: the second waits for the first and both changes land.
TEST_F(Transactions, SecondWriterOfARowWaitsForTheFirst) {
    const std::string id = newDistrict("Tx Disputa");
    const std::string first = beginTx(s_shop.url);
    const std::string second = beginTx(s_shop.url);
    ASSERT_EQ(txSql(s_shop.url, first, "UPDATE mt_district SET tax = tax + 1 WHERE id = " + id).status, 200);

    std::atomic<bool> answered{false};
    auto waiting = std::async(std::launch::async, [&] {
        HttpReply r = txSql(s_shop.url, second, "UPDATE mt_district SET tax = tax + 10 WHERE id = " + id);
        answered = true;
        return r;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_FALSE(answered) << "the second writer must wait for the row";
    EXPECT_EQ(taxOf(s_shop.url, id), "0.00") << "nothing is visible before a commit";
    ASSERT_EQ(endTx(s_shop.url, first, "commit").status, 200);
    const HttpReply r = waiting.get();
    ASSERT_EQ(r.status, 200) << r.body;
    ASSERT_EQ(endTx(s_shop.url, second, "commit").status, 200);
    EXPECT_EQ(taxOf(s_shop.url, id), "11.00");
}

// Two transactions take two rows in opposite order: the database refuses one of them, which is
// rolled back whole; the other is stored whole.
TEST_F(Transactions, CrossedWritersOneFailsWholeTheOtherIsStoredWhole) {
    const std::string a = newDistrict("Tx Cruz A");
    const std::string b = newDistrict("Tx Cruz B");
    const std::string t1 = beginTx(s_shop.url);
    const std::string t2 = beginTx(s_shop.url);
    ASSERT_EQ(txSql(s_shop.url, t1, "UPDATE mt_district SET tax = 1 WHERE id = " + a).status, 200);
    ASSERT_EQ(txSql(s_shop.url, t2, "UPDATE mt_district SET tax = 2 WHERE id = " + b).status, 200);
    auto one = std::async(std::launch::async, [&] {
        return txSql(s_shop.url, t1, "UPDATE mt_district SET tax = 1 WHERE id = " + b);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const HttpReply two = txSql(s_shop.url, t2, "UPDATE mt_district SET tax = 2 WHERE id = " + a);
    const HttpReply first = one.get();

    // Exactly one of them was refused, with the transaction rolled back.
    ASSERT_NE(first.status == 200, two.status == 200) << first.body << " / " << two.body;
    const HttpReply& refused = first.status == 200 ? two : first;
    EXPECT_NE(refused.body.find("\"tx\":\"rolled_back\""), std::string::npos) << refused.body;
    const std::string& survivor = first.status == 200 ? t1 : t2;
    const std::string& loser = first.status == 200 ? t2 : t1;
    EXPECT_EQ(endTx(s_shop.url, loser, "commit").status, 409);
    ASSERT_EQ(endTx(s_shop.url, survivor, "commit").status, 200);
    const std::string expected = survivor == t1 ? "1.00" : "2.00";
    EXPECT_EQ(taxOf(s_shop.url, a), expected);
    EXPECT_EQ(taxOf(s_shop.url, b), expected);
}

// Two requests on one token at once have no order: the transaction ends, rolled back, and both say so.
TEST_F(Transactions, TwoRequestsAtOnceOnOneTokenRollItBack) {
    const std::string id = newDistrict("Tx Paralela");
    const std::string holder = beginTx(s_shop.url);
    ASSERT_EQ(txSql(s_shop.url, holder, "UPDATE mt_district SET tax = 5 WHERE id = " + id).status, 200);

    const std::string token = beginTx(s_shop.url);
    insertDistrict(s_shop.url, token, "Tx Paralela Linha", s_shop.code);
    // This statement waits for the row held above, so the transaction is busy.
    auto blocked = std::async(std::launch::async, [&] {
        return txSql(s_shop.url, token, "UPDATE mt_district SET tax = 7 WHERE id = " + id);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const HttpReply meanwhile = txSql(s_shop.url, token, "SELECT 1 AS x");
    EXPECT_EQ(meanwhile.status, 409) << meanwhile.body;
    EXPECT_NE(meanwhile.body.find("\"tx\":\"rolled_back\""), std::string::npos) << meanwhile.body;
    ASSERT_EQ(endTx(s_shop.url, holder, "rollback").status, 200);
    const HttpReply late = blocked.get();
    EXPECT_EQ(late.status, 409) << late.body;
    EXPECT_NE(late.body.find("\"tx\":\"rolled_back\""), std::string::npos) << late.body;
    EXPECT_EQ(endTx(s_shop.url, token, "commit").status, 409);
    EXPECT_EQ(countOf(s_shop.url, "Tx Paralela Linha"), "0");
    EXPECT_EQ(taxOf(s_shop.url, id), "0.00");
}

TEST_F(Transactions, OpenTransactionsPerShopAreBounded) {
    const TestShop shop = CreateTestShop("Limite");
    std::vector<std::string> open;
    for (int i = 0; i < 8; ++i) { // the server's default limit
        open.push_back(beginTx(shop.url));
        ASSERT_EQ(open.back().size(), 64u);
    }
    const HttpReply refused = postBody(shop.url, "tx=begin");
    EXPECT_EQ(refused.status, 429) << refused.body;
    EXPECT_NE(refused.body.find("8 open transactions"), std::string::npos) << refused.body;
    // The limit is per shop: another shop still opens one.
    EXPECT_EQ(beginAndRollBack(s_other.url).size(), 64u);
    // Ending one makes room; single statements are never limited.
    EXPECT_EQ(postSql(shop.url, "SELECT 1 AS x").status, 200);
    ASSERT_EQ(endTx(shop.url, open.back(), "rollback").status, 200);
    open.back() = beginTx(shop.url);
    EXPECT_EQ(open.back().size(), 64u);
    for (const auto& t : open) {
        EXPECT_EQ(endTx(shop.url, t, "rollback").status, 200);
    }
}

// A statement inside a transaction obeys the limits of a single one (the fixture's server stops
// statements after 5 s and caps replies at 32 MiB); passing one ends the transaction, rolled back,
// with the row it had changed free and unchanged.
TEST_F(Transactions, StatementPastAServerLimitEndsItsTransactionRolledBack) {
    struct Case {
        const char* name;
        const char* sql;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {"huge_result", "SELECT REPEAT('x', 1000000) AS v FROM seq_1_to_600", 400,
         "larger than the reply limit of 32 MiB"},
        {"slow_statement", "SELECT SLEEP(60) AS s", 504, "time limit of 5 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string id = newDistrict(std::string("Tx Limite ") + c.name);
        const std::string token = beginTx(s_shop.url);
        ASSERT_EQ(token.size(), 64u);
        ASSERT_EQ(txSql(s_shop.url, token, "UPDATE mt_district SET tax = 9 WHERE id = " + id).status, 200);
        insertDistrict(s_shop.url, token, std::string("Tx Limite Nova ") + c.name, s_shop.code);

        const HttpReply r = txSql(s_shop.url, token, c.sql);
        EXPECT_EQ(r.status, c.status) << r.body;
        EXPECT_NE(r.body.find(c.message), std::string::npos) << r.body;
        EXPECT_NE(r.body.find("\"tx\":\"rolled_back\""), std::string::npos) << r.body;

        // The row lock is gone at once (a plain write would otherwise wait past its own limit).
        EXPECT_EQ(postSql(s_shop.url, "UPDATE mt_district SET tax = 1 WHERE id = " + id).status, 200);
        EXPECT_EQ(taxOf(s_shop.url, id), "1.00");
        EXPECT_EQ(countOf(s_shop.url, std::string("Tx Limite Nova ") + c.name), "0");
        EXPECT_EQ(endTx(s_shop.url, token, "commit").status, 409);
    }
}

// A desk that leaves while its statement runs inside a transaction: the statement is stopped and
// the transaction rolled back then, not after the idle time.
TEST_F(Transactions, ClientLeavingMidStatementStopsItAndRollsBackTheTransaction) {
    const std::string id = newDistrict("Tx Abandonada");
    const std::string token = beginTx(s_shop.url);
    ASSERT_EQ(token.size(), 64u);
    ASSERT_EQ(txSql(s_shop.url, token, "UPDATE mt_district SET tax = 9 WHERE id = " + id).status, 200);

    const std::string body =
        "tx_token=" + token + "&sql=" + deskFormEncode("SELECT SLEEP(4.9) AS abandonada_em_tx");
    const int fd = connectTo(TestServerBase());
    ASSERT_GE(fd, 0);
    const size_t path = s_shop.url.find('/', s_shop.url.find("://") + 3);
    const std::string request = "POST " + s_shop.url.substr(path) +
                                " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                                "Content-Length: " +
                                std::to_string(body.size()) + "\r\n\r\n" + body;
    ASSERT_EQ(send(fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
    const std::string running =
        "SELECT COUNT(*) AS n FROM information_schema.PROCESSLIST WHERE INFO LIKE '%AS abandonada_em_tx%' "
        "AND INFO NOT LIKE '%PROCESSLIST%'";
    const auto seen = [&] { return value(parseRows(postSql(s_shop.url, running).body).at(0), "n").value_or(""); };
    const auto sent = std::chrono::steady_clock::now();
    while (seen() != "1" && std::chrono::steady_clock::now() - sent < std::chrono::seconds(3)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_EQ(seen(), "1");
    close(fd);

    // The row the transaction held is free well before SLEEP(4.9) would have ended by itself, and
    // its change is gone.
    const HttpReply write = postSql(s_shop.url, "UPDATE mt_district SET tax = 2 WHERE id = " + id);
    EXPECT_EQ(write.status, 200) << write.body;
    EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::milliseconds(4900));
    EXPECT_EQ(taxOf(s_shop.url, id), "2.00");
    EXPECT_EQ(seen(), "0");
    EXPECT_EQ(endTx(s_shop.url, token, "commit").status, 409);
}

// A transaction's connection goes back to the pool cleared: a user variable it set and its shorter
// row lock wait never reach the requests served on that connection later.
TEST_F(Transactions, ConnectionGoesBackToThePoolCleared) {
    const std::string defaultWait =
        value(parseRows(postSql(s_shop.url, "SELECT @@innodb_lock_wait_timeout AS w").body).at(0), "w").value();
    for (const char* end : {"commit", "rollback"}) {
        SCOPED_TRACE(end);
        const std::string token = beginTx(s_shop.url);
        ASSERT_EQ(txSql(s_shop.url, token, "SELECT @carrinho_tx := 42 AS v").status, 200);
        EXPECT_NE(value(parseRows(txSql(s_shop.url, token, "SELECT @@innodb_lock_wait_timeout AS w").body).at(0),
                        "w"),
                  defaultWait)
            << "a transaction waits for rows less long than a single statement";
        ASSERT_EQ(endTx(s_shop.url, token, end).status, 200);
        for (int i = 0; i < 8; ++i) { // more than the idle connections kept per shop
            EXPECT_EQ(postSql(s_shop.url, "SELECT @carrinho_tx AS v, @@innodb_lock_wait_timeout AS w").body,
                      "[{\"v\":null,\"w\":\"" + defaultWait + "\"}]");
        }
    }
}

// A key replaced through another data server (done here straight in the database, as a rotation
// through another cluster node would, where this server's sessions are not closed for it) closes,
// within 5 s, this server's sessions under the old key: the pooled ones, and an open transaction's,
// rolled back. Its row lock is freed for the shop's new key, and its token answers no more.
TEST_F(Transactions, KeyReplacedElsewhereClosesTheOldKeysSessionsWithinFiveSeconds) {
    using namespace brivento::server;
    const TestShop shop = CreateTestShop("Chave Trocada");
    const std::string m = std::to_string(shop.code);
    const std::string id = addDistrict(shop.url, "Travada", shop.code);
    ASSERT_FALSE(id.empty());
    const std::string token = beginTx(shop.url);
    ASSERT_FALSE(token.empty());
    ASSERT_EQ(txSql(shop.url, token, "UPDATE mt_district SET tax = 9 WHERE id = " + id).status, 200);
    ASSERT_EQ(postSql(shop.url, "SELECT 1 AS x").status, 200); // on a session of its own, pooled afterwards

    auto root = fixtureDatabase();
    const auto sessions = [&] {
        return root
            ->rows("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE USER = " +
                   sqlQuoted(shopDbUser(shop.code)))
            .at(0)
            .at(0)
            .value_or("?");
    };
    ASSERT_EQ(sessions(), "2") << "the transaction's session and the pooled one";

    const std::string newKey = newAccessKey();
    root->exec("ALTER USER " + sqlQuoted(shopDbUser(shop.code)) + "@'localhost' IDENTIFIED BY " +
               sqlQuoted(shopDbPassword(newKey)));
    root->exec("UPDATE brivento.shops SET key_hash = " + sqlQuoted(sha256Hex(newKey)) + " WHERE code = " + m);
    const auto replacedAt = std::chrono::steady_clock::now();
    while (sessions() != "0" && std::chrono::steady_clock::now() - replacedAt < std::chrono::seconds(20)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const auto waited = std::chrono::steady_clock::now() - replacedAt;
    ASSERT_EQ(sessions(), "0");
    EXPECT_LT(waited, std::chrono::seconds(5));

    const std::string newUrl = TestServerBase() + "/sql?key=" + newKey;
    const HttpReply free =
        postSql(newUrl, "SELECT tax FROM mt_district WHERE id = " + id + " FOR UPDATE NOWAIT");
    EXPECT_EQ(free.body, "[{\"tax\":\"0.00\"}]") << "the row is free and the transaction's update undone";
    EXPECT_EQ(txSql(newUrl, token, "SELECT 1 AS x").status, 409);
    EXPECT_EQ(postSql(shop.url, "SELECT 1 AS x").status, 403);
}

} // namespace
