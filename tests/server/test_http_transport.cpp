// The HTTP transport on its own, with small handlers of the test's: answers given from other
// threads, later, or never; connections kept or ended; the limits it keeps by itself; the client
// that hangs up; one log line per request.

#include "HttpTransport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace brivento::server;
using Clock = std::chrono::steady_clock;

namespace {

// A handler made of a function, run on the event loop.
class FunctionHandler : public HttpHandler {
public:
    explicit FunctionHandler(std::function<void(HttpRequest, std::shared_ptr<HttpExchange>)> f)
        : m_f(std::move(f)) {}
    void handle(HttpRequest request, std::shared_ptr<HttpExchange> exchange) override {
        m_f(std::move(request), std::move(exchange));
    }

private:
    std::function<void(HttpRequest, std::shared_ptr<HttpExchange>)> m_f;
};

// The transport serving on a port of its own, on a thread of its own, with its log kept.
class Served {
public:
    Served(HttpHandler& handler, std::chrono::milliseconds requestTimeout = std::chrono::seconds(10))
        : m_transport(handler, HttpTransportOptions{requestTimeout}, [this](const std::string& lines) {
              std::lock_guard lock(m_mutex);
              m_log += lines + "\n";
          }) {
        m_port = m_transport.bind("127.0.0.1", 0);
        m_thread = std::thread([this] { m_transport.run(); });
    }
    ~Served() { stop(); }
    void stop() {
        if (m_thread.joinable()) {
            m_transport.stop();
            m_thread.join();
        }
    }
    int port() const { return m_port; }
    // The log once the transport has stopped (its lines are written a few at a time).
    std::string logAfterStop() {
        stop();
        std::lock_guard lock(m_mutex);
        return m_log;
    }

private:
    std::mutex m_mutex;
    std::string m_log;
    HttpTransport m_transport;
    int m_port = 0;
    std::thread m_thread;
};

int connectTo(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

void sendAll(int fd, const std::string& bytes) {
    for (size_t sent = 0; sent < bytes.size();) {
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        ASSERT_GT(n, 0);
        sent += static_cast<size_t>(n);
    }
}

// Everything the server sends until it ends the connection (or timeoutMs passes without a byte).
std::string readToEnd(int fd, int timeoutMs = 5000, size_t chunk = 65536) {
    std::string out;
    std::vector<char> buffer(chunk);
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0) {
            return out;
        }
        const ssize_t n = recv(fd, buffer.data(), buffer.size(), 0);
        if (n <= 0) {
            return out;
        }
        out.append(buffer.data(), static_cast<size_t>(n));
    }
}

std::string post(const std::string& body, const char* version = "HTTP/1.0", const std::string& extra = {}) {
    return std::string("POST /x ") + version + "\r\nHost: t\r\nContent-Type: text/plain\r\n" + extra +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string statusOf(const std::string& answer) {
    return answer.size() >= 12 ? answer.substr(9, 3) : std::string();
}

std::string bodyOf(const std::string& answer) {
    const size_t at = answer.find("\r\n\r\n");
    return at == std::string::npos ? std::string() : answer.substr(at + 4);
}

TEST(HttpTransport, AnswersFromAnotherThreadAndKeepsAConnectionThatAsksForIt) {
    std::vector<std::thread> workers;
    std::mutex mutex;
    FunctionHandler echo([&](HttpRequest request, std::shared_ptr<HttpExchange> exchange) {
        EXPECT_EQ(request.method, boost::beast::http::verb::post);
        EXPECT_EQ(request.target, "/x");
        EXPECT_EQ(request.contentType, "text/plain");
        EXPECT_TRUE(request.peer.is_loopback());
        std::lock_guard lock(mutex);
        workers.emplace_back([request = std::move(request), exchange] {
            HttpReply reply;
            reply.body = "eco:" + request.body;
            reply.shop = 7;
            exchange->reply(std::move(reply));
        });
    });
    Served served(echo);
    const int fd = connectTo(served.port());
    ASSERT_GE(fd, 0);
    // Two requests on one HTTP/1.1 connection, then one that ends it.
    for (const char* text : {"um", "dois"}) {
        sendAll(fd, post(text, "HTTP/1.1"));
        std::string answer;
        while (answer.find("eco:") == std::string::npos || bodyOf(answer).size() < 4 + std::strlen(text)) {
            pollfd p{fd, POLLIN, 0};
            ASSERT_EQ(poll(&p, 1, 5000), 1);
            char buffer[4096];
            const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            ASSERT_GT(n, 0);
            answer.append(buffer, static_cast<size_t>(n));
        }
        EXPECT_EQ(statusOf(answer), "200");
        EXPECT_EQ(bodyOf(answer), std::string("eco:") + text);
        EXPECT_EQ(answer.find("Connection: close"), std::string::npos);
    }
    sendAll(fd, post("tres", "HTTP/1.1", "Connection: close\r\n"));
    const std::string last = readToEnd(fd);
    close(fd);
    EXPECT_EQ(bodyOf(last), "eco:tres");
    EXPECT_NE(last.find("Connection: close"), std::string::npos);
    std::vector<std::thread> answering;
    {
        std::lock_guard lock(mutex);
        answering.swap(workers);
    }
    for (auto& w : answering) {
        w.join();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // the last answer back on the event loop
    const std::string log = served.logAfterStop();
    // One line per request: status, bytes, time, shop.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 3) << log;
    EXPECT_NE(log.find("200 6B "), std::string::npos) << log;
    EXPECT_NE(log.find("200 8B "), std::string::npos) << log;
    EXPECT_NE(log.find("ms shop=7"), std::string::npos) << log;
}

// The transport's own refusals, each with its status, without the handler.
struct RefusalCase {
    const char* name;
    std::string request;
    const char* status;
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

class TransportRefusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(TransportRefusal, IsAnsweredWithoutTheHandler) {
    std::atomic<int> handled{0};
    FunctionHandler handler([&](HttpRequest, std::shared_ptr<HttpExchange> exchange) {
        ++handled;
        exchange->reply(HttpReply{});
    });
    Served served(handler);
    const int fd = connectTo(served.port());
    ASSERT_GE(fd, 0);
    sendAll(fd, GetParam().request);
    const std::string answer = readToEnd(fd);
    close(fd);
    EXPECT_EQ(statusOf(answer), GetParam().status) << answer;
    EXPECT_NE(bodyOf(answer).find("\"error\""), std::string::npos) << answer;
    EXPECT_EQ(handled, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Limits, TransportRefusal,
    testing::Values(
        RefusalCase{"head_over_16_KiB",
                    "POST /x HTTP/1.1\r\nHost: t\r\nX-Long: " + std::string(17 * 1024, 'a') + "\r\n\r\n",
                    "431"},
        RefusalCase{"announced_body_over_1_MiB",
                    "POST /x HTTP/1.1\r\nHost: t\r\nContent-Length: 2000000\r\n\r\n", "413"},
        RefusalCase{"sent_body_over_1_MiB",
                    "POST /x HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: chunked\r\n\r\n100001\r\n" +
                        std::string(0x100001, 'b') + "\r\n0\r\n\r\n",
                    "413"},
        RefusalCase{"malformed_head", "POST /x HTTP/1.1\r\nHost t\r\n\r\n", "400"}),
    [](const auto& info) { return std::string(info.param.name); });

// A head that is never finished is dropped at the request deadline.
TEST(HttpTransport, UnfinishedHeadIsDroppedAtTheDeadline) {
    FunctionHandler handler([](HttpRequest, std::shared_ptr<HttpExchange> exchange) { exchange->reply({}); });
    Served served(handler, std::chrono::milliseconds(500));
    const int fd = connectTo(served.port());
    ASSERT_GE(fd, 0);
    sendAll(fd, "POST /x HTTP/1.1\r\n");
    const auto started = Clock::now();
    const std::string answer = readToEnd(fd, 5000);
    close(fd);
    EXPECT_EQ(answer, "");
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(3)) << "closed by the deadline, not by the test";
}

// A client that hangs up while its request is handled: the handler's hang-up action runs, and the
// answer given afterwards goes nowhere (logged 499).
TEST(HttpTransport, ClientThatHangsUpIsToldToTheHandler) {
    std::promise<void> hungUp;
    std::shared_ptr<HttpExchange> held;
    FunctionHandler handler([&](HttpRequest, std::shared_ptr<HttpExchange> exchange) {
        exchange->onHangUp([&] { hungUp.set_value(); });
        held = exchange; // answered later, by the test
    });
    Served served(handler);
    const int fd = connectTo(served.port());
    ASSERT_GE(fd, 0);
    sendAll(fd, post("espera"));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    close(fd);
    ASSERT_EQ(hungUp.get_future().wait_for(std::chrono::seconds(3)), std::future_status::ready);
    EXPECT_TRUE(held->hungUp());
    held->reply(HttpReply{});
    held.reset();
    const std::string log = served.logAfterStop();
    EXPECT_NE(log.find("499 0B"), std::string::npos) << log;
}

// A delayed answer (a penalty) keeps only its own client waiting.
TEST(HttpTransport, DelayedAnswerHoldsBackOnlyItsOwnClient) {
    FunctionHandler handler([](HttpRequest request, std::shared_ptr<HttpExchange> exchange) {
        HttpReply reply;
        reply.body = request.body;
        if (request.body == "lento") {
            reply.delay = std::chrono::milliseconds(800);
        }
        exchange->reply(std::move(reply));
    });
    Served served(handler);
    const int slow = connectTo(served.port());
    ASSERT_GE(slow, 0);
    const auto started = Clock::now();
    sendAll(slow, post("lento"));
    const int quick = connectTo(served.port());
    ASSERT_GE(quick, 0);
    sendAll(quick, post("rapido"));
    EXPECT_EQ(bodyOf(readToEnd(quick)), "rapido");
    const auto quickAnswered = Clock::now();
    close(quick);
    EXPECT_EQ(bodyOf(readToEnd(slow)), "lento");
    const auto slowAnswered = Clock::now();
    close(slow);
    EXPECT_LT(quickAnswered, started + std::chrono::milliseconds(700));
    EXPECT_GE(slowAnswered, started + std::chrono::milliseconds(800));
}

// An answer larger than the socket takes at once, to a client that reads slowly, arrives whole;
// as does one that ends its connection together with the answer.
TEST(HttpTransport, LargeAnswerToASlowReaderArrivesWhole) {
    const std::string big(8 * 1024 * 1024, 'z');
    FunctionHandler handler([&](HttpRequest, std::shared_ptr<HttpExchange> exchange) {
        std::thread([exchange, &big] {
            HttpReply reply;
            reply.body = big;
            exchange->reply(std::move(reply));
        }).detach();
    });
    Served served(handler);
    const int fd = connectTo(served.port());
    ASSERT_GE(fd, 0);
    sendAll(fd, post("grande"));
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // the answer fills the socket meanwhile
    const std::string answer = readToEnd(fd, 5000, 4096);
    close(fd);
    EXPECT_EQ(statusOf(answer), "200");
    EXPECT_EQ(bodyOf(answer).size(), big.size());
    EXPECT_EQ(bodyOf(answer), big);
}

// A request that comes in pieces, and two requests sent at once on a kept connection, are read
// whole and answered in order.
TEST(HttpTransport, RequestsInPiecesOrSentTogetherAreReadWhole) {
    FunctionHandler echo([](HttpRequest request, std::shared_ptr<HttpExchange> exchange) {
        HttpReply reply;
        reply.body = request.body;
        exchange->reply(std::move(reply));
    });
    Served served(echo);
    int fd = connectTo(served.port());
    ASSERT_GE(fd, 0);
    const std::string pieces = post("em partes");
    sendAll(fd, pieces.substr(0, 20));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    sendAll(fd, pieces.substr(20, pieces.size() - 23));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    sendAll(fd, pieces.substr(pieces.size() - 3));
    EXPECT_EQ(bodyOf(readToEnd(fd)), "em partes");
    close(fd);

    fd = connectTo(served.port());
    ASSERT_GE(fd, 0);
    sendAll(fd, post("primeiro", "HTTP/1.1") + post("segundo", "HTTP/1.1", "Connection: close\r\n"));
    const std::string both = readToEnd(fd);
    close(fd);
    const size_t first = both.find("primeiro");
    const size_t second = both.find("segundo");
    EXPECT_NE(first, std::string::npos) << both;
    EXPECT_NE(second, std::string::npos) << both;
    EXPECT_LT(first, second);
}

TEST(HttpTransport, AHandlerMayDropARequest) {
    FunctionHandler handler([](HttpRequest, std::shared_ptr<HttpExchange> exchange) { exchange->drop(); });
    Served served(handler);
    const int fd = connectTo(served.port());
    ASSERT_GE(fd, 0);
    sendAll(fd, post("nada"));
    EXPECT_EQ(readToEnd(fd), "");
    close(fd);
    EXPECT_NE(served.logAfterStop().find("499 0B"), std::string::npos);
}

} // namespace
