#include "HttpTransport.h"

#include "Replies.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/uio.h>

namespace brivento::server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

HttpReply refusal(HttpRefusal why, std::string_view detail) {
    HttpReply r;
    std::string_view message;
    switch (why) {
    case HttpRefusal::MalformedRequest:
        r.status = 400;
        message = "bad request";
        r.close = true;
        break;
    case HttpRefusal::UnsupportedEncoding:
        r.status = 400;
        message = "send the form as application/x-www-form-urlencoded";
        break;
    case HttpRefusal::NotFound:
        r.status = 404;
        message = "not found: the data server answers POST /sql";
        break;
    case HttpRefusal::MethodNotAllowed:
        r.status = 405;
        message = "method not allowed: send the SQL text with POST";
        break;
    case HttpRefusal::BodyTooLarge:
        r.status = 413;
        message = "request body too large (over 1 MiB)";
        r.close = true;
        break;
    case HttpRefusal::HeadTooLarge:
        r.status = 431;
        message = "request head too large";
        r.close = true;
        break;
    case HttpRefusal::Busy:
        r.status = 503;
        message = "too many requests waiting for this shop; try again shortly";
        r.close = true;
        break;
    }
    r.body =
        detail.empty() ? errorJson(message) : errorJson(std::string(message) + ": " + std::string(detail));
    return r;
}

namespace {

// The system's limit for a listen backlog (net.core.somaxconn).
int systemBacklog() {
    std::ifstream in("/proc/sys/net/core/somaxconn");
    int n = 0;
    if (in >> n && n > 0) {
        return n;
    }
    return SOMAXCONN;
}

// Every idle connection holds a descriptor: use all the process may have.
void raiseDescriptorLimit() {
    rlimit r{};
    if (getrlimit(RLIMIT_NOFILE, &r) == 0 && r.rlim_cur < r.rlim_max) {
        r.rlim_cur = r.rlim_max;
        setrlimit(RLIMIT_NOFILE, &r);
    }
}

void appendNumber(std::string& out, long long n) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    out.append(digits, end);
}

// An answer on its way: what the answering thread could not write at once is left for the event
// loop.
struct Answer {
    int status = 0;
    size_t bodyBytes = 0;
    std::string head;
    std::string body;
    size_t sent = 0; // bytes of head and body written
    bool keepAlive = false;
    bool shutDown = false;  // this side's end of the connection was sent after the answer
    bool abandoned = false; // not sent: the client had gone, or the handler gave no answer
    int shop = 0;
    std::string sql;
    std::chrono::milliseconds took{};

    Answer() = default;
    // The status line and head (version: the request's, 10 or 11).
    Answer(HttpReply&& reply, unsigned version, bool keepAliveAfter)
        : status(reply.status), bodyBytes(reply.body.size()), body(std::move(reply.body)),
          keepAlive(keepAliveAfter), shop(reply.shop), sql(std::move(reply.sql)) {
        const auto reason = http::obsolete_reason(static_cast<http::status>(status));
        head.reserve(160);
        head += version == 10 ? "HTTP/1.0 " : "HTTP/1.1 ";
        appendNumber(head, status);
        head += ' ';
        head.append(reason.data(), reason.size());
        head += "\r\nContent-Type: ";
        head += reply.contentType;
        if (status == 405) {
            head += "\r\nAllow: POST";
        }
        if (version == 10 && keepAlive) {
            head += "\r\nConnection: keep-alive";
        } else if (version != 10 && !keepAlive) {
            head += "\r\nConnection: close";
        }
        head += "\r\nContent-Length: ";
        appendNumber(head, static_cast<long long>(body.size()));
        head += "\r\n\r\n";
    }

    std::array<asio::const_buffer, 2> rest() const {
        const size_t fromHead = std::min(sent, head.size());
        const size_t fromBody = sent - fromHead;
        return {asio::buffer(head.data() + fromHead, head.size() - fromHead),
                asio::buffer(body.data() + fromBody, body.size() - fromBody)};
    }
    bool done() const { return sent == head.size() + body.size(); }

    // Writes what the socket takes now, without waiting; when all of it went and the connection
    // ends here, this side's end goes with it, so the client's ports are not left waiting
    // (TIME_WAIT) and its next connection opens at once. The answer's last bytes are held back
    // (MSG_MORE) until the end is sent, so both leave in one packet and the client reads the answer
    // and the end of the connection at one wake-up; whatever stops the write short is sent on by
    // the event loop, which lets the held bytes go.
    void sendNow(int fd) {
        const int flags = MSG_NOSIGNAL | MSG_DONTWAIT | (keepAlive ? 0 : MSG_MORE);
        while (!done()) {
            const auto parts = rest();
            iovec io[2] = {{const_cast<void*>(parts[0].data()), parts[0].size()},
                           {const_cast<void*>(parts[1].data()), parts[1].size()}};
            msghdr msg{};
            msg.msg_iov = io;
            msg.msg_iovlen = 2;
            const ssize_t n = ::sendmsg(fd, &msg, flags);
            if (n <= 0) {
                return; // the rest (or the failure) is for the event loop
            }
            sent += static_cast<size_t>(n);
        }
        if (!keepAlive) {
            ::shutdown(fd, SHUT_WR);
            shutDown = true;
        }
    }
};

asio::ip::address peerOf(const sockaddr_storage& a) {
    if (a.ss_family == AF_INET) {
        const auto& in = reinterpret_cast<const sockaddr_in&>(a);
        return asio::ip::address_v4(ntohl(in.sin_addr.s_addr));
    }
    if (a.ss_family == AF_INET6) {
        const auto& in6 = reinterpret_cast<const sockaddr_in6&>(a);
        asio::ip::address_v6::bytes_type bytes;
        std::memcpy(bytes.data(), in6.sin6_addr.s6_addr, bytes.size());
        return asio::ip::address_v6(bytes, in6.sin6_scope_id);
    }
    return {};
}

// What the handler gets of a parsed request; the body is moved out of the parser's message.
HttpRequest ToHttpRequest(http::request<http::string_body>& req, const asio::ip::address& peer,
                          Clock::time_point arrived) {
    HttpRequest request;
    request.method = req.method();
    request.target.assign(req.target().data(), req.target().size());
    const auto contentType = req[http::field::content_type];
    request.contentType.assign(contentType.data(), contentType.size());
    request.body = std::move(req.body());
    request.peer = peer;
    request.arrived = arrived;
    return request;
}

class Connection;
class RawExchange;

} // namespace

struct HttpTransport::Impl {
    Impl(HttpHandler& h, HttpTransportOptions o, Log l)
        : handler(h), options(o), log(std::move(l)), acceptor(io), sweepTimer(io), logTimer(io) {}

    // New connections are taken one at a time, as the listening socket has them.
    void accept();
    // The fast path: a connection whose whole request is there at once (as the desk sends them) is
    // read, parsed and handed to the handler at once, and the answering thread writes the answer
    // and closes it; the event loop takes over any other connection (adopt), and a fast one whose
    // request is still handled at a sweep (to watch for a hang-up), kept open, or answered later.
    void takeConnection(int fd, const asio::ip::address& peer);
    std::shared_ptr<Connection> adopt(int fd, const asio::ip::address& peer, std::string_view bytes,
                                      unsigned requests, Clock::time_point started);
    // Connections with a deadline (reading a request, writing a slow answer, closing) are listed;
    // a sweep every kSweepInterval closes those past it, and has the fast path's requests still
    // handled watched for a hang-up. One timer for all, armed only while there is such work.
    void link(Connection& c);
    void unlink(Connection& c);
    void armSweep();
    void sweep();
    // Request lines are gathered and written a few at a time; any thread.
    void logLine(int status, size_t bytes, std::chrono::milliseconds took, int shop, const std::string& sql);
    void flushLog();

    static constexpr auto kSweepInterval = std::chrono::milliseconds(100);
    static constexpr auto kWatchAfter = std::chrono::milliseconds(50);
    static constexpr auto kLogInterval = std::chrono::milliseconds(200);
    static constexpr size_t kLogBufferBytes = 16 * 1024;

    HttpHandler& handler;
    HttpTransportOptions options;
    Log log;
    Connection* withDeadline = nullptr;                // the list's first; outlives the event loop's handlers
    std::vector<std::shared_ptr<RawExchange>> handled; // the fast path's requests in hand
    std::vector<char> firstRead = std::vector<char>(16 * 1024);
    std::mutex logMutex;
    std::string logBuffer; // under logMutex
    bool logArmed = false; // under logMutex
    bool sweepArmed = false;
    asio::io_context io{1};
    tcp::acceptor acceptor;
    tcp protocol = tcp::v4(); // of the listening socket
    asio::steady_timer sweepTimer;
    asio::steady_timer logTimer;
};

namespace {

// What the two kinds of exchange share: the first answer wins, and the client's hang-up.
class ExchangeBase : public HttpExchange {
public:
    bool answered() const { return m_answered.load(std::memory_order_acquire); }

    // The client closed its connection before the answer (event loop).
    void hangUp() {
        m_hungUp.store(true, std::memory_order_release);
        if (m_onHangUp) {
            auto action = std::move(m_onHangUp);
            m_onHangUp = nullptr;
            action();
        }
    }

protected:
    // True for the first answer (reply or drop) only.
    bool claim() { return !m_answered.exchange(true, std::memory_order_acq_rel); }

private:
    std::atomic<bool> m_answered{false};
};

// One client connection owned by the event loop; everything here runs on it, except what
// Exchange says.
class Connection : public std::enable_shared_from_this<Connection> {
public:
    // bytes: already read from the socket; requests: already taken on it; started: when the one
    // being handled (if any) came.
    Connection(tcp::socket socket, const asio::ip::address& peer, HttpTransport::Impl& impl,
               std::string_view bytes, unsigned requests, Clock::time_point started)
        : m_socket(std::move(socket)), m_peer(peer), m_impl(impl), m_started(started), m_requests(requests) {
        if (!bytes.empty()) {
            m_buffer.commit(
                asio::buffer_copy(m_buffer.prepare(bytes.size()), asio::buffer(bytes.data(), bytes.size())));
        }
    }
    ~Connection() { clearDeadline(); }

    void start() { readRequest(); }
    tcp::socket::executor_type executor() { return m_socket.get_executor(); }
    // The request taken on the fast path is still being handled: watched for a hang-up from now.
    void watchHandled(const std::shared_ptr<ExchangeBase>& exchange) {
        m_handling = true;
        m_inFlight = exchange;
        watchForHangUp(exchange);
    }

    // The exchange's answer, written by the answering thread as far as the socket took it.
    void answered(std::unique_ptr<Answer> answer);
    // A penalised answer: written after delay.
    void answerLater(std::unique_ptr<Answer> answer, std::chrono::milliseconds delay);

    // The deadline list (Impl::link).
    Clock::time_point deadline{};
    Connection* prev = nullptr;
    Connection* next = nullptr;
    bool listed = false;
    // Past the deadline: closed; or, while its request is handled, watched from now on.
    void expire();

private:
    void setDeadline(Clock::duration in) {
        deadline = Clock::now() + in;
        m_impl.link(*this);
    }
    void clearDeadline() { m_impl.unlink(*this); }

    void readRequest();
    void onHead(beast::error_code ec);
    void readBody();
    void onRead(beast::error_code ec);
    void watchForHangUp(const std::shared_ptr<ExchangeBase>& exchange);
    void refuse(HttpRefusal why, std::string_view detail = {});
    void finish(std::unique_ptr<Answer> answer);
    void afterAnswer(const Answer& answer);
    void closeNow();
    void lingerClose();
    void drain();

    tcp::socket m_socket;
    asio::ip::address m_peer;
    HttpTransport::Impl& m_impl;
    beast::flat_buffer m_buffer;
    std::optional<http::request_parser<http::string_body>> m_parser;
    std::optional<asio::steady_timer> m_timer;
    Clock::time_point m_started{};
    unsigned m_requests = 0;
    size_t m_drained = 0;
    bool m_shutDown = false;
    // The request being handled (between handle() and the answer's return to the event loop).
    bool m_handling = false;
    bool m_watching = false; // the hang-up watch is armed
    std::weak_ptr<ExchangeBase> m_inFlight;
};

// The exchange of a request read by a Connection.
class Exchange final : public ExchangeBase {
public:
    Exchange(std::shared_ptr<Connection> connection, int fd, unsigned version, bool keepAlive,
             Clock::time_point arrived)
        : m_connection(std::move(connection)), m_fd(fd), m_version(version), m_keepAlive(keepAlive),
          m_arrived(arrived) {}

    void reply(HttpReply reply) override {
        if (!claim()) {
            return;
        }
        const bool keepAlive = m_keepAlive && !reply.close;
        const auto delay = reply.delay;
        auto answer = std::make_unique<Answer>(std::move(reply), m_version, keepAlive);
        if (delay.count() > 0) {
            asio::post(m_connection->executor(), [c = m_connection, a = std::move(answer), delay]() mutable {
                c->answerLater(std::move(a), delay);
            });
            return;
        }
        // Written from here, without waiting for the event loop. The socket stays open until the
        // event loop has the answer back (it closes nothing while a request is handled).
        if (hungUp()) {
            answer->abandoned = true;
        } else {
            answer->sendNow(m_fd);
        }
        complete(std::move(answer));
    }

    void drop() override {
        if (!claim()) {
            return;
        }
        auto answer = std::make_unique<Answer>();
        answer->abandoned = true;
        complete(std::move(answer));
    }

private:
    void complete(std::unique_ptr<Answer> answer) {
        answer->took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_arrived);
        asio::post(m_connection->executor(),
                   [c = m_connection, a = std::move(answer)]() mutable { c->answered(std::move(a)); });
    }

    std::shared_ptr<Connection> m_connection;
    int m_fd;
    unsigned m_version;
    bool m_keepAlive;
    Clock::time_point m_arrived;
};

// The exchange of a request taken on the fast path. The answering thread owns the connection and
// closes it after the answer, unless the event loop took it over first (to watch it while the
// request is handled); one atomic state says which.
class RawExchange final : public ExchangeBase, public std::enable_shared_from_this<RawExchange> {
public:
    RawExchange(HttpTransport::Impl& impl, int fd, const asio::ip::address& peer, unsigned version,
                bool keepAlive, Clock::time_point arrived)
        : m_impl(impl), m_fd(fd), m_peer(peer), m_version(version), m_keepAlive(keepAlive),
          m_arrived(arrived) {}
    ~RawExchange() override {
        if (m_state.load(std::memory_order_acquire) == kRunning) {
            ::close(m_fd); // never answered
        }
    }

    void reply(HttpReply reply) override {
        if (!claim()) {
            return;
        }
        const bool keepAlive = m_keepAlive && !reply.close;
        const auto delay = reply.delay;
        auto answer = std::make_unique<Answer>(std::move(reply), m_version, keepAlive);
        finish(std::move(answer), delay);
    }

    void drop() override {
        if (!claim()) {
            return;
        }
        auto answer = std::make_unique<Answer>();
        answer->abandoned = true;
        finish(std::move(answer), {});
    }

    Clock::time_point arrived() const { return m_arrived; }

    // Event loop: takes the connection over, to watch it while the request is handled; false when
    // the answering thread has it already.
    bool takeOverForWatching() {
        int expected = kRunning;
        if (!m_state.compare_exchange_strong(expected, kWatched, std::memory_order_acq_rel)) {
            return false;
        }
        m_watcher = m_impl.adopt(m_fd, m_peer, {}, 1, m_arrived);
        m_watcher->watchHandled(shared_from_this());
        return true;
    }

private:
    enum : int { kRunning, kWatched, kDone };

    void finish(std::unique_ptr<Answer> answer, std::chrono::milliseconds delay) {
        answer->took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_arrived);
        int expected = kRunning;
        if (m_state.compare_exchange_strong(expected, kDone, std::memory_order_acq_rel)) {
            // The connection is this thread's: the answer, the end and the log line go from here.
            if (delay.count() == 0 && !answer->abandoned) {
                answer->sendNow(m_fd);
            }
            if (delay.count() == 0 && (answer->abandoned || (answer->done() && !answer->keepAlive))) {
                ::close(m_fd);
                m_impl.logLine(answer->abandoned ? 499 : answer->status,
                               answer->abandoned ? 0 : answer->bodyBytes, answer->took, answer->shop,
                               answer->sql);
                return;
            }
            // The event loop goes on with it: a kept connection, the rest of a long answer, or an
            // answer that waits.
            asio::post(m_impl.io, [impl = &m_impl, fd = m_fd, peer = m_peer, arrived = m_arrived,
                                   a = std::move(answer), delay]() mutable {
                const auto connection = impl->adopt(fd, peer, {}, 1, arrived);
                if (delay.count() > 0) {
                    connection->answerLater(std::move(a), delay);
                } else {
                    connection->answered(std::move(a));
                }
            });
            return;
        }
        // The event loop watches the connection: the answer is written from here, and goes back
        // through it.
        if (delay.count() == 0) {
            if (hungUp()) {
                answer->abandoned = true;
            } else {
                answer->sendNow(m_fd);
            }
        }
        asio::post(m_impl.io, [self = shared_from_this(), a = std::move(answer), delay]() mutable {
            if (delay.count() > 0) {
                self->m_watcher->answerLater(std::move(a), delay);
            } else {
                self->m_watcher->answered(std::move(a));
            }
        });
    }

    HttpTransport::Impl& m_impl;
    int m_fd;
    asio::ip::address m_peer;
    unsigned m_version;
    bool m_keepAlive;
    Clock::time_point m_arrived;
    std::atomic<int> m_state{kRunning};
    std::shared_ptr<Connection> m_watcher; // event loop only, once kWatched
};

} // namespace

namespace {

void Connection::readRequest() {
    m_parser.emplace();
    m_parser->body_limit(kMaxBodyBytes);
    m_parser->header_limit(kMaxHeaderBytes);
    // One deadline for the whole head and body: a connection that dribbles is dropped.
    setDeadline(m_impl.options.requestTimeout);
    http::async_read_header(m_socket, m_buffer, *m_parser,
                            [self = shared_from_this()](beast::error_code ec, size_t) { self->onHead(ec); });
}

// A client that asks first ("Expect: 100-continue", as libcurl does for large bodies) is told to go
// on, unless the body it announces is already too large.
void Connection::onHead(beast::error_code ec) {
    if (ec) {
        return onRead(ec);
    }
    const auto& req = m_parser->get();
    const auto length = m_parser->content_length();
    if (length && *length > kMaxBodyBytes) {
        return onRead(http::error::body_limit);
    }
    if (length) {
        // Room for the whole body, so it is read in one go rather than in small steps.
        const size_t need = m_buffer.size() + static_cast<size_t>(*length);
        if (m_buffer.capacity() < need) {
            m_buffer.reserve(need);
        }
    }
    if (beast::iequals(req[http::field::expect], "100-continue")) {
        static const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
        asio::async_write(m_socket, asio::buffer(kContinue),
                          [self = shared_from_this()](beast::error_code e, size_t) {
                              if (e) {
                                  return self->closeNow();
                              }
                              self->readBody();
                          });
        return;
    }
    readBody();
}

void Connection::readBody() {
    http::async_read(m_socket, m_buffer, *m_parser,
                     [self = shared_from_this()](beast::error_code ec, size_t) { self->onRead(ec); });
}

void Connection::onRead(beast::error_code ec) {
    m_started = Clock::now();
    if (ec == http::error::body_limit) {
        return refuse(HttpRefusal::BodyTooLarge);
    }
    if (ec == http::error::header_limit) {
        return refuse(HttpRefusal::HeadTooLarge);
    }
    if (ec == http::error::end_of_stream ||
        (ec && ec.category() != http::make_error_code(http::error::bad_target).category())) {
        return closeNow(); // closed, reset, or over the deadline
    }
    if (ec) {
        return refuse(HttpRefusal::MalformedRequest, ec.message());
    }
    clearDeadline();

    auto& req = m_parser->get();
    HttpRequest request = ToHttpRequest(req, m_peer, m_started);
    const bool keepAlive = req.keep_alive() && ++m_requests < kMaxRequestsPerConnection;
    auto exchange = std::make_shared<Exchange>(shared_from_this(), m_socket.native_handle(), req.version(),
                                               keepAlive, m_started);
    m_impl.handler.handle(std::move(request), exchange);
    if (!exchange->answered()) {
        // Most requests are answered within a few milliseconds: the hang-up watch is armed only
        // for those still waiting at the next sweep (kSweepInterval).
        m_handling = true;
        m_inFlight = exchange;
        deadline = m_started;
        m_impl.link(*this);
    }
}

void Connection::expire() {
    if (!m_handling) {
        beast::error_code ignored;
        m_socket.close(ignored); // what waits on the socket ends with an error, and the connection with it
        return;
    }
    if (const auto exchange = m_inFlight.lock(); exchange && !exchange->answered()) {
        watchForHangUp(exchange);
    }
}

// While the request is handled, a client that closes its connection is told to the handler.
void Connection::watchForHangUp(const std::shared_ptr<ExchangeBase>& exchange) {
    m_watching = true;
    m_socket.async_wait(tcp::socket::wait_read, [self = shared_from_this(), exchange](beast::error_code ec) {
        if (ec || exchange->answered()) {
            return;
        }
        char c = 0;
        const ssize_t n = ::recv(self->m_socket.native_handle(), &c, 1, MSG_PEEK | MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            exchange->hangUp();
        }
        // Bytes of a next request stay in the socket for the next read.
    });
}

void Connection::answered(std::unique_ptr<Answer> answer) {
    m_handling = false;
    m_inFlight.reset();
    clearDeadline();
    if (m_watching) {
        m_watching = false;
        beast::error_code ignored;
        m_socket.cancel(ignored);
    }
    finish(std::move(answer));
}

void Connection::answerLater(std::unique_ptr<Answer> answer, std::chrono::milliseconds delay) {
    m_timer.emplace(m_socket.get_executor());
    m_timer->expires_after(delay);
    m_timer->async_wait([self = shared_from_this(), a = std::move(answer)](beast::error_code) mutable {
        a->sendNow(self->m_socket.native_handle());
        self->answered(std::move(a));
    });
}

// A request the transport refuses by itself; the rest of its bytes are not read.
void Connection::refuse(HttpRefusal why, std::string_view detail) {
    clearDeadline();
    const unsigned version = m_parser && m_parser->is_header_done() ? m_parser->get().version() : 11;
    auto answer = std::make_unique<Answer>(refusal(why, detail), version, false);
    answer->sendNow(m_socket.native_handle());
    answer->took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_started);
    finish(std::move(answer));
}

void Connection::finish(std::unique_ptr<Answer> answer) {
    m_shutDown = m_shutDown || answer->shutDown;
    if (answer->abandoned) {
        m_impl.logLine(499, 0, answer->took, answer->shop, answer->sql);
        return closeNow();
    }
    if (answer->done()) {
        m_impl.logLine(answer->status, answer->bodyBytes, answer->took, answer->shop, answer->sql);
        return afterAnswer(*answer);
    }
    // A slow reader: the rest within the request deadline.
    setDeadline(m_impl.options.requestTimeout);
    const auto rest = answer->rest();
    asio::async_write(
        m_socket, rest, [self = shared_from_this(), a = std::move(answer)](beast::error_code ec, size_t) {
            self->clearDeadline();
            const auto took =
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - self->m_started);
            self->m_impl.logLine(a->status, a->bodyBytes, took, a->shop, a->sql);
            if (ec) {
                return self->closeNow();
            }
            self->afterAnswer(*a);
        });
}

// The answer is out: the next request on the connection, or its end.
void Connection::afterAnswer(const Answer& answer) {
    if (!answer.keepAlive) {
        return m_parser && !m_parser->is_done() ? lingerClose() : closeNow();
    }
    readRequest();
}

void Connection::closeNow() {
    clearDeadline();
    beast::error_code ignored;
    if (!m_shutDown) {
        m_socket.shutdown(tcp::socket::shutdown_send, ignored);
        m_shutDown = true;
    }
    m_socket.close(ignored);
}

// After an answer to a request whose body was not read (413, 400): the client may still be
// sending, and closing now would reset the connection before it reads the answer. What it sends is
// read and dropped, for a short while and up to a few MiB.
void Connection::lingerClose() {
    beast::error_code ignored;
    if (!m_shutDown) {
        m_socket.shutdown(tcp::socket::shutdown_send, ignored);
        m_shutDown = true;
    }
    setDeadline(std::chrono::seconds(2));
    drain();
}

void Connection::drain() {
    m_buffer.consume(m_buffer.size());
    m_socket.async_read_some(m_buffer.prepare(16 * 1024),
                             [self = shared_from_this()](beast::error_code ec, size_t n) {
                                 self->m_drained += n;
                                 if (ec || self->m_drained > 8 * 1024 * 1024) {
                                     return self->closeNow();
                                 }
                                 self->drain();
                             });
}

} // namespace

void HttpTransport::Impl::accept() {
    acceptor.async_wait(tcp::acceptor::wait_read, [this](beast::error_code ec) {
        if (!acceptor.is_open()) {
            return;
        }
        if (!ec) {
            sockaddr_storage address{};
            socklen_t length = sizeof address;
            const int fd = ::accept4(acceptor.native_handle(), reinterpret_cast<sockaddr*>(&address), &length,
                                     SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd >= 0) {
                // TCP_NODELAY comes from the listening socket.
                takeConnection(fd, peerOf(address));
            } else if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // Out of descriptors: pause briefly instead of spinning.
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        accept();
    });
}

void HttpTransport::Impl::takeConnection(int fd, const asio::ip::address& peer) {
    const ssize_t n = ::recv(fd, firstRead.data(), firstRead.size(), 0);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
        ::close(fd); // gone already
        return;
    }
    const auto started = Clock::now();
    const std::string_view bytes(firstRead.data(), n > 0 ? static_cast<size_t>(n) : 0);
    if (!bytes.empty()) {
        http::request_parser<http::string_body> parser;
        parser.header_limit(kMaxHeaderBytes);
        parser.body_limit(kMaxBodyBytes);
        parser.eager(true);
        beast::error_code ec;
        size_t used = 0;
        while (!ec && !parser.is_done() && used < bytes.size()) {
            const size_t taken = parser.put(asio::buffer(bytes.data() + used, bytes.size() - used), ec);
            if (taken == 0) {
                break;
            }
            used += taken;
        }
        if (!ec && parser.is_done() && used == bytes.size()) {
            auto& req = parser.get();
            HttpRequest request = ToHttpRequest(req, peer, started);
            const bool keepAlive = req.keep_alive() && 1 < kMaxRequestsPerConnection;
            auto exchange = std::make_shared<RawExchange>(*this, fd, peer, req.version(), keepAlive, started);
            handler.handle(std::move(request), exchange);
            if (!exchange->answered()) {
                handled.push_back(std::move(exchange));
                armSweep();
            }
            return;
        }
    }
    // Not all there yet, more than one request, or a request to refuse: the event loop reads it
    // (again) from the start.
    adopt(fd, peer, bytes, 0, started)->start();
}

std::shared_ptr<Connection> HttpTransport::Impl::adopt(int fd, const asio::ip::address& peer,
                                                       std::string_view bytes, unsigned requests,
                                                       Clock::time_point started) {
    tcp::socket socket(io);
    beast::error_code ec;
    socket.assign(protocol, fd, ec);
    if (ec) {
        ::close(fd); // the connection's first read fails and it ends
    }
    return std::make_shared<Connection>(std::move(socket), peer, *this, bytes, requests, started);
}

void HttpTransport::Impl::link(Connection& c) {
    if (!c.listed) {
        c.listed = true;
        c.prev = nullptr;
        c.next = withDeadline;
        if (withDeadline != nullptr) {
            withDeadline->prev = &c;
        }
        withDeadline = &c;
    }
    armSweep();
}

void HttpTransport::Impl::unlink(Connection& c) {
    if (!c.listed) {
        return;
    }
    c.listed = false;
    if (c.prev != nullptr) {
        c.prev->next = c.next;
    } else {
        withDeadline = c.next;
    }
    if (c.next != nullptr) {
        c.next->prev = c.prev;
    }
    c.prev = c.next = nullptr;
}

void HttpTransport::Impl::armSweep() {
    if (sweepArmed || (withDeadline == nullptr && handled.empty())) {
        return;
    }
    sweepArmed = true;
    sweepTimer.expires_after(kSweepInterval);
    sweepTimer.async_wait([this](beast::error_code ec) {
        sweepArmed = false;
        if (ec) {
            return;
        }
        sweep();
        armSweep();
    });
}

void HttpTransport::Impl::sweep() {
    const auto now = Clock::now();
    for (Connection* c = withDeadline; c != nullptr;) {
        Connection* const next = c->next;
        if (c->deadline <= now) {
            unlink(*c);
            c->expire();
        }
        c = next;
    }
    // The fast path's requests still handled after kWatchAfter are watched for a hang-up from now.
    size_t kept = 0;
    for (auto& exchange : handled) {
        if (exchange->answered()) {
            continue;
        }
        if (now - exchange->arrived() < kWatchAfter) {
            handled[kept++] = std::move(exchange);
            continue;
        }
        exchange->takeOverForWatching(); // false: the answer came meanwhile
    }
    handled.resize(kept);
}

void HttpTransport::Impl::logLine(int status, size_t bytes, std::chrono::milliseconds took, int shop,
                                  const std::string& sql) {
    std::string full;
    bool arm = false;
    {
        std::lock_guard lock(logMutex);
        std::string& out = logBuffer;
        if (!out.empty()) {
            out += '\n';
        }
        appendNumber(out, status);
        out += ' ';
        appendNumber(out, static_cast<long long>(bytes));
        out += "B ";
        appendNumber(out, took.count());
        out += "ms shop=";
        if (shop > 0) {
            appendNumber(out, shop);
        } else {
            out += '-';
        }
        if (!sql.empty()) {
            out += " sql=";
            out += sql;
        }
        if (out.size() >= kLogBufferBytes) {
            full.swap(out);
        } else if (!logArmed) {
            logArmed = true;
            arm = true;
        }
    }
    if (!full.empty()) {
        log(full);
    } else if (arm) {
        // The timer is the event loop's.
        asio::post(io, [this] {
            logTimer.expires_after(kLogInterval);
            logTimer.async_wait([this](beast::error_code) {
                {
                    std::lock_guard lock(logMutex);
                    logArmed = false;
                }
                flushLog();
            });
        });
    }
}

void HttpTransport::Impl::flushLog() {
    std::string lines;
    {
        std::lock_guard lock(logMutex);
        lines.swap(logBuffer);
    }
    if (!lines.empty()) {
        log(lines);
    }
}

HttpTransport::HttpTransport(HttpHandler& handler, HttpTransportOptions options, Log log)
    : m_impl(std::make_unique<Impl>(handler, options, std::move(log))) {
    raiseDescriptorLimit();
}

HttpTransport::~HttpTransport() {
    m_impl->flushLog(); // lines of answers given after the event loop stopped
}

int HttpTransport::bind(const std::string& address, int port) {
    auto& acceptor = m_impl->acceptor;
    try {
        const tcp::endpoint endpoint(asio::ip::make_address(address), static_cast<unsigned short>(port));
        acceptor.open(endpoint.protocol());
        // SO_REUSEADDR only: SO_REUSEPORT would let a second server bind the same port and silently
        // share its requests.
        acceptor.set_option(asio::socket_base::reuse_address(true));
        // Answers go out whole in one write each: no reason to hold back a small one. Accepted
        // connections take this over from the listening socket.
        acceptor.set_option(tcp::no_delay(true));
        acceptor.bind(endpoint);
        acceptor.listen(systemBacklog());
        acceptor.non_blocking(true);
        m_impl->protocol = endpoint.protocol();
        return acceptor.local_endpoint().port();
    } catch (const std::exception&) {
        throw std::runtime_error("cannot listen on " + address + ":" + std::to_string(port) +
                                 " (address in use or not available)");
    }
}

void HttpTransport::run() {
    auto& impl = *m_impl;
    auto guard = asio::make_work_guard(impl.io);
    impl.accept();
    for (;;) {
        try {
            impl.io.run();
            break;
        } catch (const std::exception& e) {
            // One connection's failure (out of memory, say) must not end the others.
            impl.log(std::string("internal error: ") + e.what());
        }
    }
    impl.flushLog();
}

void HttpTransport::stop() {
    asio::post(m_impl->io, [impl = m_impl.get()] {
        beast::error_code ignored;
        impl->acceptor.close(ignored);
        impl->io.stop();
    });
}

} // namespace brivento::server
