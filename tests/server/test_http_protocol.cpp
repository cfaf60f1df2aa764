// The wire protocol of the data server, through HTTP against the fixture's real server.

#include "ServerClient.h"
#include "TestServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace brivento::test;

namespace {

class Protocol : public testing::Test {
protected:
    static void SetUpTestSuite() { s_shop = CreateTestShop("Protocolo"); }
    static TestShop s_shop;

    HttpReply sql(const std::string& text) { return postSql(s_shop.url, text); }

    // The server keeps serving after whatever came before.
    void expectStillServing() {
        const HttpReply r = sql("SELECT 1 AS ok");
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.body, "[{\"ok\":\"1\"}]");
    }
};

TestShop Protocol::s_shop;

TEST_F(Protocol, RowsAreStringsInColumnOrderWithNullsAndDuplicateAliases) {
    const HttpReply r =
        sql("SELECT 3 AS b, 'x' AS a, NULL AS n, 2.50 AS d, CAST('2024-01-02 03:04:05' AS DATETIME) AS "
            "t, CAST('2024-01-02' AS DATE) AS dt, 7 AS b UNION ALL SELECT 4, 'y', 'z', -0.5, NULL, "
            "NULL, 8");
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(r.body,
              "[{\"b\":\"3\",\"a\":\"x\",\"n\":null,\"d\":\"2.50\",\"t\":\"2024-01-02 03:04:05\",\"dt\":"
              "\"2024-01-02\",\"b\":\"7\"},"
              "{\"b\":\"4\",\"a\":\"y\",\"n\":\"z\",\"d\":\"-0.50\",\"t\":null,\"dt\":null,\"b\":\"8\"}]");
}

TEST_F(Protocol, RowsComeInTheStatementsOrder) {
    const HttpReply r =
        sql("SELECT seq FROM (SELECT 2 AS seq UNION SELECT 10 UNION SELECT 1) s ORDER BY seq DESC");
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "[{\"seq\":\"10\"},{\"seq\":\"2\"},{\"seq\":\"1\"}]");
}

TEST_F(Protocol, NoRowsAnswersNothing) {
    const HttpReply r = sql("SELECT * FROM mt_district WHERE 1 = 0");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "nothing");
}

TEST_F(Protocol, WritesAnswerAffectedRowsAndTheirOwnInsertId) {
    const HttpReply ins =
        sql("INSERT INTO mt_district (id, command, name, tax, active, merchant_id) VALUES (NULL, 90, "
            "'Centro Novo', 5.00, 'Sim', " +
            std::to_string(s_shop.code) + ")");
    ASSERT_EQ(ins.status, 200) << ins.body;
    const auto rows = parseRows(ins.body);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(value(rows[0], "affected_rows"), "1");
    const std::string id = value(rows[0], "insert_id").value();
    const HttpReply back = sql("SELECT name FROM mt_district WHERE id = " + id);
    EXPECT_EQ(back.body, "[{\"name\":\"Centro Novo\"}]");
    const HttpReply max = sql("SELECT MAX(id) AS m FROM mt_district");
    EXPECT_EQ(max.body, "[{\"m\":\"" + id + "\"}]");

    const HttpReply upd = sql("UPDATE mt_district SET tax = 6 WHERE id = " + id + " OR id = -1");
    EXPECT_EQ(upd.body, "[{\"affected_rows\":\"1\",\"insert_id\":\"0\"}]");
    const HttpReply del = sql("DELETE FROM mt_district WHERE id = " + id);
    EXPECT_EQ(del.body, "[{\"affected_rows\":\"1\",\"insert_id\":\"0\"}]");
    const HttpReply none = sql("DELETE FROM mt_district WHERE id = " + id);
    EXPECT_EQ(none.body, "[{\"affected_rows\":\"0\",\"insert_id\":\"0\"}]");
}

TEST_F(Protocol, TrailingSemicolonAndBlanksAreAccepted) {
    const HttpReply r = sql("SELECT 5 AS five;  \r\n\t");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "[{\"five\":\"5\"}]");
}

TEST_F(Protocol, QuotedValuesRoundTripAndCannotBreakOut) {
    const std::vector<std::string> values = {"O'Brien",
                                             "back\\slash",
                                             "ends with backslash \\",
                                             "\\'; DELETE FROM mt_district; -- ",
                                             "'' OR 1=1 -- ",
                                             "\"double\" & = + % \t tab\r\nline",
                                             "ação, café, 🛒🍔",
                                             "\\n stays two characters"};
    for (const auto& v : values) {
        const HttpReply ins = sql("INSERT INTO mt_district (id, name, merchant_id) VALUES (NULL, " +
                                  quoted(v) + ", " + std::to_string(s_shop.code) + ")");
        ASSERT_EQ(ins.status, 200) << v << ": " << ins.body;
        const std::string id = value(parseRows(ins.body)[0], "insert_id").value();
        const HttpReply back = sql("SELECT name FROM mt_district WHERE id = " + id);
        ASSERT_EQ(back.status, 200);
        EXPECT_EQ(value(parseRows(back.body).at(0), "name"), v);
        const HttpReply found = sql("SELECT id FROM mt_district WHERE name = " + quoted(v));
        EXPECT_EQ(found.body, "[{\"id\":\"" + id + "\"}]") << v;
    }
    // Nothing was deleted by a value.
    const HttpReply builtIn = sql("SELECT name FROM mt_district WHERE name = 'S/B'");
    EXPECT_EQ(builtIn.body, "[{\"name\":\"S/B\"}]");
}

TEST_F(Protocol, LikeIgnoresCaseAndBinaryDoesNot) {
    ASSERT_EQ(sql("INSERT INTO mt_order (id, merchant_id, status) VALUES (NULL, " +
                  std::to_string(s_shop.code) + ", 'Saiu para entrega')")
                  .status,
              200);
    EXPECT_NE(sql("SELECT id FROM mt_order WHERE status LIKE '%SAIU PARA ENTREGA%'").body, "nothing");
    EXPECT_EQ(sql("SELECT id FROM mt_order WHERE BINARY status = 'SAIU PARA ENTREGA'").body, "nothing");
    EXPECT_NE(sql("SELECT id FROM mt_order WHERE BINARY status = 'Saiu para entrega'").body, "nothing");
    EXPECT_EQ(sql("SELECT 'ÃO' LIKE 'ão' AS a").body, "[{\"a\":\"1\"}]");
}

TEST_F(Protocol, GroupByWithoutFullGroupingIsAccepted) {
    const HttpReply r = sql("SELECT name, id FROM mt_payment GROUP BY merchant_id ORDER BY 1");
    EXPECT_EQ(r.status, 200) << r.body;
}

struct RefusedCase {
    const char* name;
    std::string sql;
};

class RefusedStatements : public Protocol, public testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedStatements, AnswerBadRequestWithAReason) {
    const HttpReply r = sql(GetParam().sql);
    EXPECT_EQ(r.status, 400);
    EXPECT_NE(r.body.find("\"error\""), std::string::npos) << r.body;
    expectStillServing();
    // The table the statement aimed at is intact.
    EXPECT_EQ(sql("SELECT COUNT(*) AS c FROM mt_payment WHERE id IN (1, 2)").body, "[{\"c\":\"2\"}]");
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, RefusedStatements,
    testing::Values(
        RefusedCase{"drop", "DROP TABLE mt_payment"}, RefusedCase{"truncate", "TRUNCATE mt_payment"},
        RefusedCase{"create", "CREATE TABLE x (id INT)"},
        RefusedCase{"alter", "ALTER TABLE mt_payment ADD COLUMN x INT"},
        RefusedCase{"grant", "GRANT ALL ON *.* TO CURRENT_USER"}, RefusedCase{"set", "SET sql_mode = ''"},
        RefusedCase{"multiple", "SELECT 1; DELETE FROM mt_payment"},
        RefusedCase{"hidden_by_backslash", "SELECT 'x\\'; DELETE FROM mt_payment; -- '"},
        RefusedCase{"load_data", "LOAD DATA INFILE '/etc/passwd' INTO TABLE mt_payment"},
        RefusedCase{"outfile", "SELECT * FROM mt_operator INTO OUTFILE '/tmp/brivento-operators'"},
        RefusedCase{"other_call", "CALL mysql.rds_kill(1)"},
        RefusedCase{"executable_comment", "SELECT 1 /*!99999 ; DELETE FROM mt_payment */"},
        RefusedCase{"named_lock", "SELECT GET_LOCK('caixa', 0) AS l"},
        RefusedCase{"syntax_error", "SELEC * FROM mt_payment"},
        RefusedCase{"unknown_table", "SELECT * FROM mt_nothing_here"}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

TEST_F(Protocol, ServerFilesCannotBeRead) {
    // The shop's account has no FILE right: LOAD_FILE gives NULL.
    EXPECT_EQ(sql("SELECT LOAD_FILE('/etc/passwd') AS f").body, "[{\"f\":null}]");
}

TEST_F(Protocol, KeyIsRequiredAndChecked) {
    const std::string base = TestServerBase();
    EXPECT_EQ(postSql(base + "/sql", "SELECT 1").status, 403);
    EXPECT_EQ(postSql(base + "/sql?key=", "SELECT 1").status, 403);
    EXPECT_EQ(postSql(base + "/sql?key=0123456789abcdef", "SELECT 1").status, 403);
    std::string key = s_shop.url.substr(s_shop.url.find("key=") + 4);
    key.back() = key.back() == 'a' ? 'b' : 'a';
    const HttpReply wrong = postSql(base + "/sql?key=" + key, "SELECT 1");
    EXPECT_EQ(wrong.status, 403);
    EXPECT_NE(wrong.body.find("error"), std::string::npos);
    expectStillServing();
}

TEST_F(Protocol, OtherMethodsAreNotAllowed) {
    for (const char* method : {"GET", "PUT", "DELETE", "PATCH", "OPTIONS"}) {
        const HttpReply r = request(method, s_shop.url);
        EXPECT_EQ(r.status, 405) << method;
        EXPECT_NE(r.body.find("error"), std::string::npos) << method;
    }
    expectStillServing();
}

struct BadBodyCase {
    const char* name;
    std::string body;
    std::string contentType;
};

class BadBodies : public Protocol, public testing::WithParamInterface<BadBodyCase> {};

TEST_P(BadBodies, AnswerBadRequestAndKeepServing) {
    const HttpReply r = postBody(s_shop.url, GetParam().body, GetParam().contentType);
    EXPECT_EQ(r.status, 400) << r.body;
    EXPECT_NE(r.body.find("\"error\""), std::string::npos) << r.body;
    expectStillServing();
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, BadBodies,
    testing::Values(
        BadBodyCase{"raw_sql", "SELECT 1", "text/plain"},
        BadBodyCase{"json", "{\"sql\":\"SELECT 1\"}", "application/json"},
        BadBodyCase{"missing_sql_field", "query=SELECT+1", "application/x-www-form-urlencoded"},
        BadBodyCase{"empty_body", "", "application/x-www-form-urlencoded"},
        BadBodyCase{"bad_escape", "sql=SELECT+%G1", "application/x-www-form-urlencoded"},
        BadBodyCase{"invalid_utf8", "sql=SELECT+%27%E3%27", "application/x-www-form-urlencoded"},
        BadBodyCase{"overlong_utf8_quote", "sql=SELECT+%C0%A7", "application/x-www-form-urlencoded"},
        BadBodyCase{"sql_twice", "sql=SELECT+1&sql=SELECT+2", "application/x-www-form-urlencoded"}),
    [](const testing::TestParamInfo<BadBodyCase>& info) { return std::string(info.param.name); });

TEST_F(Protocol, BodyOverOneMebibyteIsRefused) {
    const std::string big = "sql=SELECT+%27" + std::string(2 * 1024 * 1024, 'a') + "%27";
    const HttpReply r = postBody(s_shop.url, big);
    EXPECT_EQ(r.status, 413);
    expectStillServing();
    // Just under the limit still works.
    const std::string fits = "SELECT LENGTH('" + std::string(1000 * 1000, 'b') + "') AS n";
    const HttpReply ok = sql(fits);
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(ok.body, "[{\"n\":\"1000000\"}]");
}

// libcurl asks before sending a large body ("Expect: 100-continue"): it is told to go on at once.
TEST_F(Protocol, ClientThatAsksBeforeTheBodyIsToldToGoOn) {
    const std::string body = "sql=" + deskFormEncode("SELECT 5 AS x");
    const std::string target = s_shop.url.substr(s_shop.url.find("/sql"));
    const std::string head = "POST " + target +
                             " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                             "Connection: close\r\nExpect: 100-continue\r\nContent-Length: " +
                             std::to_string(body.size()) + "\r\n\r\n";
    const int fd = connectTo(TestServerBase());
    ASSERT_GE(fd, 0);
    ASSERT_EQ(send(fd, head.data(), head.size(), MSG_NOSIGNAL), static_cast<ssize_t>(head.size()));
    pollfd p{fd, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 2000), 1);
    char interim[64] = {};
    ASSERT_GT(recv(fd, interim, sizeof interim - 1, 0), 0);
    EXPECT_EQ(std::string(interim).rfind("HTTP/1.1 100", 0), 0u) << interim;
    send(fd, body.data(), body.size(), MSG_NOSIGNAL);
    std::string answer;
    char buf[512];
    for (ssize_t n; (n = recv(fd, buf, sizeof buf, 0)) > 0;) {
        answer.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer;
    EXPECT_NE(answer.find("[{\"x\":\"5\"}]"), std::string::npos) << answer;
}

// The desk decodes the body with the character set the reply names (ISO 8859-1 when none).
TEST_F(Protocol, RepliesNameUtf8) {
    for (const std::string sql :
         {"SELECT 'ã' AS a", "SELECT 1 FROM mt_payment WHERE 1 = 0", "DROP TABLE x"}) {
        const HttpReply res = postSql(s_shop.url, sql);
        ASSERT_NE(res.status, 0);
        EXPECT_NE(res.contentType.find("charset=utf-8"), std::string::npos) << sql;
    }
    const HttpReply refused = request("GET", s_shop.url);
    ASSERT_NE(refused.status, 0);
    EXPECT_NE(refused.contentType.find("charset=utf-8"), std::string::npos);
}

TEST_F(Protocol, OnlyTheSqlPathAnswers) {
    const std::string key = s_shop.url.substr(s_shop.url.find("?"));
    EXPECT_EQ(postSql(TestServerBase() + "/other" + key, "SELECT 1").status, 404);
}

// Exactly what the desk sends: HTTP/1.0, a new connection, its User-Agent and content type.
TEST_F(Protocol, DeskRequestOverHttp10) {
    const std::string target = s_shop.url.substr(s_shop.url.find("/sql"));
    const std::string body = "sql=" + deskFormEncode("SELECT 'ação' AS t, 'a&b=c' AS u");
    const std::string host = TestServerBase().substr(7);
    const std::string req =
        "POST " + target + " HTTP/1.0\r\n" + "Host: " + host + "\r\n" +
        "Content-Type: application/x-www-form-urlencoded\r\n" +
        "Content-Length: " + std::to_string(body.size()) + "\r\n" +
        "User-Agent: Mozilla/5.0 (Windows NT 6.1; WOW64; rv:12.0) Gecko/20100101 Firefox/12.0\r\n" + "\r\n" +
        body;
    const HttpReply r = sendRaw(TestServerBase(), req);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "[{\"t\":\"ação\",\"u\":\"a&b=c\"}]");
}

TEST_F(Protocol, ParallelRequestsEachGetTheirOwnAnswer) {
    constexpr int kThreads = 6;
    constexpr int kEach = 15;
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                const std::string name = "par-" + std::to_string(t) + "-" + std::to_string(i);
                const HttpReply ins = sql("INSERT INTO mt_district (id, name, merchant_id) VALUES (NULL, " +
                                          quoted(name) + ", " + std::to_string(s_shop.code) + ")");
                if (ins.status != 200) {
                    ++failures;
                    continue;
                }
                const std::string id = value(parseRows(ins.body)[0], "insert_id").value();
                const HttpReply back = sql("SELECT name FROM mt_district WHERE id = " + id);
                if (back.body != "[{\"name\":\"" + name + "\"}]") {
                    ++failures;
                }
            }
        });
    }
    for (auto& th : threads) {
        th.join();
    }
    EXPECT_EQ(failures.load(), 0);
}

} // namespace
