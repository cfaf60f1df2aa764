// The data server under load that one shop, or anyone who reaches the port, could use to stop it
// for the others: huge results, slow statements, slow or silent connections, wrong keys. Against
// the fixture's server, which runs with a 5 s statement limit and a 3 s request deadline.

#include "EmbeddedMariaDb.h"
#include "MariaDb.h"
#include "ServerClient.h"
#include "ShopGateway.h"
#include "TestServer.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <random>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace brivento::test;
using Clock = std::chrono::steady_clock;

namespace {

// Peak resident memory of a process in MiB (VmHWM).
long peakMemoryMib(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stol(line.substr(6)) / 1024;
        }
    }
    return -1;
}

// True when the server has closed (or reset) the connection; waits up to timeoutMs for it.
bool closedByServer(int fd, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) {
        return false;
    }
    char c = 0;
    return recv(fd, &c, 1, MSG_DONTWAIT) <= 0;
}

std::string requestHead(const std::string& url, size_t contentLength) {
    const size_t path = url.find('/', url.find("://") + 3);
    return "POST " + url.substr(path) +
           " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
           "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
           std::to_string(contentLength) + "\r\n\r\n";
}

class HostileLoad : public testing::Test {
protected:
    static void SetUpTestSuite() {
        s_shop = CreateTestShop("Carga A");
        s_other = CreateTestShop("Carga B");
    }
    static TestShop s_shop;
    static TestShop s_other;
};

TestShop HostileLoad::s_shop;
TestShop HostileLoad::s_other;

// 600 MB of rows: refused once the reply passes its cap, and the server's memory stays near the
// cap instead of holding the whole result (which took the process down).
TEST_F(HostileLoad, ResultOverTheCapIsRefusedAndMemoryStaysBounded) {
    const HttpReply big = postSql(s_shop.url, "SELECT REPEAT('x', 1000000) AS v FROM seq_1_to_600");
    EXPECT_EQ(big.status, 400);
    EXPECT_NE(big.body.find("larger than the reply limit of 32 MiB"), std::string::npos) << big.body;
    EXPECT_LT(peakMemoryMib(TestServerPid()), 400);
    // Just under the cap still answers, and the server goes on serving both shops.
    const HttpReply fits = postSql(s_shop.url, "SELECT REPEAT('y', 1000000) AS v FROM seq_1_to_20");
    ASSERT_EQ(fits.status, 200);
    EXPECT_EQ(parseRows(fits.body).size(), 20u);
    EXPECT_EQ(postSql(s_other.url, "SELECT 1 AS x").body, "[{\"x\":\"1\"}]");
}

TEST_F(HostileLoad, StatementOverTheTimeLimitIsStoppedWithItsOwnError) {
    const HttpReply slow = postSql(s_shop.url, "SELECT SLEEP(60) AS s");
    EXPECT_EQ(slow.status, 504);
    EXPECT_NE(slow.body.find("time limit of 5 s"), std::string::npos) << slow.body;
    EXPECT_EQ(postSql(s_shop.url, "SELECT 2 AS x").body, "[{\"x\":\"2\"}]");
}

// Eight slow statements of one shop (as many as there are workers) leave room for another shop:
// its request is answered while the first shop's are still running.
TEST_F(HostileLoad, OneShopsSlowStatementsDoNotHoldBackAnotherShop) {
    std::vector<std::future<Clock::time_point>> slow;
    for (int i = 0; i < 8; ++i) {
        slow.push_back(std::async(std::launch::async, [] {
            EXPECT_EQ(postSql(s_shop.url, "SELECT SLEEP(3) AS s").status, 200);
            return Clock::now();
        }));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const HttpReply quick = postSql(s_other.url, "SELECT 7 AS x");
    const auto answered = Clock::now();
    EXPECT_EQ(quick.body, "[{\"x\":\"7\"}]");
    for (auto& f : slow) {
        EXPECT_LT(answered, f.get());
    }
}

// The same with statements that keep a processor busy instead of waiting: eight of one shop, each
// about a second of work alone, still leave room for another shop's request, answered before any
// of them ends.
TEST_F(HostileLoad, OneShopsBusyStatementsDoNotHoldBackAnotherShop) {
    // How much work takes about a second here (measured on a session already open).
    constexpr long long kTrial = 1000000;
    ASSERT_EQ(postSql(s_shop.url, "SELECT 1 AS x").status, 200);
    const auto started = Clock::now();
    ASSERT_EQ(
        postSql(s_shop.url, "SELECT BENCHMARK(" + std::to_string(kTrial) + ", MD5('brivento')) AS b").status,
        200);
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started);
    const long long rounds =
        std::max<long long>(kTrial, kTrial * 1000000 / std::max<long long>(1, took.count()));
    const std::string busy = "SELECT BENCHMARK(" + std::to_string(rounds) + ", MD5('brivento')) AS b";
    std::vector<std::future<Clock::time_point>> slow;
    for (int i = 0; i < 8; ++i) {
        slow.push_back(std::async(std::launch::async, [&busy] {
            postSql(s_shop.url, busy); // ends by its time limit on a very loaded machine: still late
            return Clock::now();
        }));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const HttpReply quick = postSql(s_other.url, "SELECT 8 AS x");
    const auto answered = Clock::now();
    EXPECT_EQ(quick.body, "[{\"x\":\"8\"}]");
    for (auto& f : slow) {
        EXPECT_LT(answered, f.get());
    }
}

// A client that closes its connection while its statement runs: the statement is stopped at
// once rather than running on to its end.
TEST_F(HostileLoad, StatementOfAClientThatLeftIsStopped) {
    // The key known first: a new shop's first request shares the one worker of unknown keys, and
    // the polling below would wait behind the statement there.
    ASSERT_EQ(postSql(s_shop.url, "SELECT 1 AS x").status, 200);
    const std::string body = "sql=" + deskFormEncode("SELECT SLEEP(4.9) AS abandonado");
    const int fd = connectTo(TestServerBase());
    ASSERT_GE(fd, 0);
    const std::string request = requestHead(s_shop.url, body.size()) + body;
    ASSERT_EQ(send(fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
    const std::string running =
        "SELECT COUNT(*) AS n FROM information_schema.PROCESSLIST WHERE INFO LIKE '%AS abandonado%' "
        "AND INFO NOT LIKE '%PROCESSLIST%'";
    std::string seen;
    const auto sent = Clock::now();
    while (seen != "1" && Clock::now() - sent < std::chrono::seconds(3)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        seen = value(parseRows(postSql(s_shop.url, running).body).at(0), "n").value_or("");
    }
    ASSERT_EQ(seen, "1");
    close(fd);
    const auto left = Clock::now();
    while (seen != "0" && Clock::now() - left < std::chrono::seconds(4)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        seen = value(parseRows(postSql(s_shop.url, running).body).at(0), "n").value_or("");
    }
    EXPECT_EQ(seen, "0");
    // Before SLEEP(4.9) would have ended by itself.
    EXPECT_LT(Clock::now() - sent, std::chrono::milliseconds(4900));
}

// A session lost while its statement runs (closed here from the database's side, as when a cluster
// node dies): a write may have been stored, so its 503 says that its outcome is unknown; a read's
// 503 does not.
TEST_F(HostileLoad, WriteWhoseSessionIsLostSaysItsOutcomeIsUnknown) {
    auto root = fixtureDatabase();
    const std::string m = std::to_string(s_other.code);
    const std::string id = addDistrict(s_other.url, "Perdida", s_other.code);
    ASSERT_FALSE(id.empty());
    for (const auto& [sql, write] : std::vector<std::pair<std::string, bool>>{
             {"UPDATE mt_district SET tax = 5 WHERE id = " + id + " AND SLEEP(3) = 0", true},
             {"SELECT SLEEP(3) AS perdido", false}}) {
        auto answer = std::async(std::launch::async, [&, sql = sql] { return postSql(s_other.url, sql); });
        std::vector<std::vector<std::optional<std::string>>> session;
        for (const auto start = Clock::now();
             session.empty() && Clock::now() - start < std::chrono::seconds(3);) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            session = root->rows("SELECT ID FROM information_schema.PROCESSLIST WHERE USER = 'brv_" + m +
                                 "' AND INFO LIKE '%SLEEP(3)%'");
        }
        ASSERT_EQ(session.size(), 1u) << sql;
        root->exec("KILL CONNECTION " + session.at(0).at(0).value());
        const HttpReply r = answer.get();
        EXPECT_EQ(r.status, 503) << sql;
        if (write) {
            EXPECT_NE(r.body.find("\"error\":\"the outcome of this write is unknown: "), std::string::npos)
                << r.body;
            EXPECT_NE(r.body.find("\"outcome\":\"unknown\""), std::string::npos) << r.body;
        } else {
            EXPECT_EQ(r.body.find("outcome"), std::string::npos) << r.body;
        }
    }
}

// 500 connections that send nothing, or only half a head: a normal request is answered while
// they are all still open (before the request deadline drops them).
TEST_F(HostileLoad, SilentAndHalfSentConnectionsDoNotDelayOthers) {
    std::vector<int> idle;
    const std::string half = "POST /sql?key=x HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Le";
    for (int i = 0; i < 500; ++i) {
        const int fd = connectTo(TestServerBase());
        ASSERT_GE(fd, 0) << "connection " << i;
        if (i % 2 == 1) {
            send(fd, half.data(), half.size(), MSG_NOSIGNAL);
        }
        idle.push_back(fd);
    }
    const HttpReply r = postSql(s_other.url, "SELECT 3 AS x");
    EXPECT_EQ(r.body, "[{\"x\":\"3\"}]");
    size_t stillOpen = 0;
    for (const int fd : idle) {
        stillOpen += closedByServer(fd, 0) ? 0 : 1;
    }
    EXPECT_EQ(stillOpen, idle.size());
    // And they are dropped at the deadline.
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    size_t dropped = 0;
    for (const int fd : idle) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        dropped += closedByServer(fd, static_cast<int>(std::max<long>(0, left.count()))) ? 1 : 0;
        close(fd);
    }
    EXPECT_EQ(dropped, idle.size());
}

// A head sent one byte at a time never completes: the connection is dropped at the deadline for
// the whole head, though every byte came well within any per-read time-out.
TEST_F(HostileLoad, DribbledHeadIsDroppedAtTheDeadline) {
    const int fd = connectTo(TestServerBase());
    ASSERT_GE(fd, 0);
    const std::string head = "POST /sql?key=x HTTP/1.1\r\n";
    send(fd, head.data(), head.size(), MSG_NOSIGNAL);
    const auto started = Clock::now();
    bool closed = false;
    while (!closed && Clock::now() - started < std::chrono::seconds(8)) {
        send(fd, "X", 1, MSG_NOSIGNAL);
        closed = closedByServer(fd, 200);
    }
    close(fd);
    EXPECT_TRUE(closed);
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(6));
}

// A head that claims 10 GB of body is answered 413 at once, without waiting for the body.
TEST_F(HostileLoad, ClaimedHugeBodyIsRefusedAtOnce) {
    const std::string head = requestHead(s_shop.url, 0);
    const std::string huge =
        head.substr(0, head.find("Content-Length: ")) + "Content-Length: 10000000000\r\n\r\n";
    const int fd = connectTo(TestServerBase());
    ASSERT_GE(fd, 0);
    ASSERT_EQ(send(fd, huge.data(), huge.size(), MSG_NOSIGNAL), static_cast<ssize_t>(huge.size()));
    pollfd p{fd, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 2000), 1) << "no answer before the body would have come";
    char answer[64] = {};
    const ssize_t n = recv(fd, answer, sizeof answer - 1, 0);
    close(fd);
    ASSERT_GT(n, 12);
    EXPECT_EQ(std::string(answer + 9, 3), "413");
}

// Nothing a statement leaves in its session (a user variable here) is seen by a later request,
// whichever pooled connection serves it.
TEST_F(HostileLoad, SessionsAreResetBeforeTheNextRequest) {
    ASSERT_EQ(postSql(s_shop.url, "SELECT @carrinho := 42 AS v").status, 200);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(postSql(s_shop.url, "SELECT @carrinho AS v").body, "[{\"v\":null}]");
    }
}

TEST_F(HostileLoad, BinaryValuesAnswerValidUtf8Json) {
    const HttpReply r = postSql(s_shop.url, "SELECT X'00ff' AS b, X'41e3' AS latin1, 'pão' AS t");
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "[{\"b\":\"\\u0000ÿ\",\"latin1\":\"Aã\",\"t\":\"pão\"}]");
    rapidjson::Document doc;
    doc.Parse<rapidjson::kParseValidateEncodingFlag>(r.body.c_str(), r.body.size());
    EXPECT_FALSE(doc.HasParseError());
}

// Repeated wrong keys from one address slow that address's wrong keys; a request from another
// address, and a right key from the same address, are answered first.
TEST_F(HostileLoad, WrongKeysSlowOnlyTheirOwnAddress) {
    const std::string wrong = TestServerBase() + "/sql?key=" + std::string(64, '0');
    const std::string body = "sql=" + deskFormEncode("SELECT 1 AS x");
    const std::string request = requestHead(wrong, body.size()) + body;
    ASSERT_EQ(postSql(s_other.url, "SELECT 1 AS x").status, 200); // the server knows the shop
    std::vector<std::future<int>> flood; // at once: one reading of the shop table answers them all
    for (int i = 0; i < 40; ++i) {
        flood.push_back(std::async(std::launch::async,
                                   [&] { return sendRaw(TestServerBase(), request, "127.0.0.2").status; }));
    }
    for (auto& f : flood) {
        EXPECT_EQ(f.get(), 403);
    }
    auto penalised = std::async(std::launch::async, [&] {
        const HttpReply r = sendRaw(TestServerBase(), request, "127.0.0.2");
        return std::make_pair(r.status, Clock::now());
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::string good = requestHead(s_other.url, body.size()) + body;
    const HttpReply other = sendRaw(TestServerBase(), good, "127.0.0.3");
    const auto otherAnswered = Clock::now();
    EXPECT_EQ(other.status, 200);
    const HttpReply sameAddress = sendRaw(TestServerBase(), good, "127.0.0.2");
    const auto sameAddressAnswered = Clock::now();
    EXPECT_EQ(sameAddress.status, 200);
    const auto [status, penalisedAnswered] = penalised.get();
    EXPECT_EQ(status, 403);
    EXPECT_LT(otherAnswered, penalisedAnswered);
    EXPECT_LT(sameAddressAnswered, penalisedAnswered);
}

// The shop directory on the fixture's database: a flood of unknown keys reads the shop table at
// most once a second, and a shop created meanwhile is still found.
TEST(ShopDirectoryReads, UnknownKeysReachTheDatabaseAtMostOncePerSecond) {
    using namespace brivento::server;
    EmbeddedMariaDb probe(EmbeddedOptions{TestServerDataDir(), false}, [](const std::string&) {});
    ShopDirectory directory([&] { return DbConnection::open(probe.endpoint(), probe.adminAccount()); });
    ASSERT_FALSE(directory.find("chave-que-nao-existe", Clock::time_point{}));
    const unsigned long first = directory.reloads();
    const auto started = Clock::now();
    std::vector<std::thread> flood;
    for (int t = 0; t < 8; ++t) {
        flood.emplace_back([&, t] {
            std::mt19937 random(static_cast<unsigned>(t));
            while (Clock::now() - started < std::chrono::milliseconds(2500)) {
                EXPECT_FALSE(directory.find("errada-" + std::to_string(random())));
            }
        });
    }
    for (auto& t : flood) {
        t.join();
    }
    const auto seconds = std::chrono::duration<double>(Clock::now() - started).count();
    EXPECT_LE(static_cast<double>(directory.reloads() - first), seconds + 1);

    const TestShop created = CreateTestShop("Nova durante a enxurrada");
    const std::string key = created.url.substr(created.url.find("key=") + 4);
    const auto found = directory.find(key);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->code, created.code);
}

} // namespace
