#include "HttpFrontend.h"

#include "FormDecoding.h"
#include "Replies.h"
#include "Transactions.h"
#include "WorkQueue.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <thread>
#include <unordered_map>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/uio.h>

namespace brivento::server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* kJson = "application/json; charset=utf-8";
constexpr const char* kText = "text/plain; charset=utf-8";
constexpr unsigned kMaxRequestsPerConnection = 100;
constexpr size_t kMaxHeaderBytes = 16 * 1024;

// Failed keys from one address: after kFreeFailures within kFailureWindow, each further wrong
// key from that address is answered a little later (up to kMaxPenalty).
constexpr unsigned kFreeFailures = 20;
constexpr auto kFailureWindow = std::chrono::seconds(60);
constexpr auto kPenaltyStep = std::chrono::milliseconds(50);
constexpr auto kMaxPenalty = std::chrono::milliseconds(2000);
constexpr size_t kMaxTrackedAddresses = 100000;

const char* reasonOf(int status) {
    switch (status) {
    case 400:
        return "bad request";
    case 403:
        return "forbidden";
    case 404:
        return "not found: the data server answers POST /sql";
    case 405:
        return "method not allowed: send the SQL text with POST";
    case 413:
        return "request body too large (over 1 MiB)";
    case 431:
        return "request head too large";
    case 503:
        return "too many requests waiting for this shop; try again shortly";
    default:
        return "request failed";
    }
}

// The status line and head of an answer (its body follows as it is). version: the request's (10
// or 11).
std::string answerHead(int status, size_t bodyBytes, const char* contentType, unsigned version, bool keepAlive) {
    const auto reason = http::obsolete_reason(static_cast<http::status>(status));
    std::string out;
    out.reserve(160);
    out += version == 10 ? "HTTP/1.0 " : "HTTP/1.1 ";
    out += std::to_string(status);
    out += ' ';
    out.append(reason.data(), reason.size());
    out += "\r\nContent-Type: ";
    out += contentType;
    if (status == 405) {
        out += "\r\nAllow: POST";
    }
    if (version == 10 && keepAlive) {
        out += "\r\nConnection: keep-alive";
    } else if (version != 10 && !keepAlive) {
        out += "\r\nConnection: close";
    }
    out += "\r\nContent-Length: ";
    out += std::to_string(bodyBytes);
    out += "\r\n\r\n";
    return out;
}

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

} // namespace

struct HttpFrontend::Impl {
    Impl(ShopGateway& g, HttpOptions o, Log l)
        : gateway(g), options(o), log(std::move(l)), acceptor(io),
          queue(o.threads == 0 ? 1 : o.threads,
                o.shopWorkers != 0 ? o.shopWorkers : std::max<size_t>(1, (o.threads == 0 ? 1 : o.threads) / 2),
                o.maxQueuedPerShop) {
        queue.limitGroup(std::string(), 1); // requests without a known key
    }

    void accept();
    // Stops statements of requests whose clients went away (opens a database session, so never
    // on the event loop).
    void cancelLater(std::shared_ptr<StatementCancel> cancel);
    void cancelLoop();

    std::chrono::milliseconds penalty(const std::string& address) {
        const auto it = failures.find(address);
        if (it == failures.end()) {
            return {};
        }
        if (Clock::now() - it->second.last > kFailureWindow) {
            failures.erase(it);
            return {};
        }
        if (it->second.count <= kFreeFailures) {
            return {};
        }
        return std::min<std::chrono::milliseconds>(kMaxPenalty, kPenaltyStep * (it->second.count - kFreeFailures));
    }
    void noteFailure(const std::string& address) {
        if (failures.size() > kMaxTrackedAddresses) {
            failures.clear();
        }
        auto& f = failures[address];
        if (Clock::now() - f.last > kFailureWindow) {
            f.count = 0;
        }
        ++f.count;
        f.last = Clock::now();
    }

    ShopGateway& gateway;
    HttpOptions options;
    Log log;
    asio::io_context io{1};
    tcp::acceptor acceptor;
    FairWorkQueue queue;

    struct Failures {
        unsigned count = 0;
        Clock::time_point last{};
    };
    std::unordered_map<std::string, Failures> failures; // by client address; event loop only

    std::mutex cancelMutex;
    std::condition_variable cancelWake;
    std::deque<std::shared_ptr<StatementCancel>> cancels;
    bool stopping = false;
    std::thread canceller;
};

namespace {

// One request between its dispatch and its answer, shared by the session, the worker running its
// statement and the hang-up watch.
struct InFlight {
    StatementCancel cancel;
    std::atomic<bool> answered{false}; // the worker has written the answer
};

// An answer on its way: what the worker could not write at once is left for the event loop.
struct Answer {
    int status = 0;
    int shop = 0; // the shop's code for the log; 0: none identified
    std::string head;
    std::string body;
    size_t sent = 0; // bytes of head and body written
    std::chrono::milliseconds took{};

    std::array<asio::const_buffer, 2> rest() const {
        const size_t fromHead = std::min(sent, head.size());
        const size_t fromBody = sent - fromHead;
        return {asio::buffer(head.data() + fromHead, head.size() - fromHead),
                asio::buffer(body.data() + fromBody, body.size() - fromBody)};
    }
    bool done() const { return sent == head.size() + body.size(); }
    // Writes what the socket takes now, without waiting.
    void sendSome(int fd) {
        while (!done()) {
            const auto parts = rest();
            iovec io[2] = {{const_cast<void*>(parts[0].data()), parts[0].size()},
                           {const_cast<void*>(parts[1].data()), parts[1].size()}};
            msghdr msg{};
            msg.msg_iov = io;
            msg.msg_iovlen = 2;
            const ssize_t n = ::sendmsg(fd, &msg, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n <= 0) {
                return; // the rest (or the failure) is for the event loop
            }
            sent += static_cast<size_t>(n);
        }
    }
};

class Session : public std::enable_shared_from_this<Session> {
public:
    Session(tcp::socket socket, HttpFrontend::Impl& impl) : m_stream(std::move(socket)), m_impl(impl) {
        beast::error_code ec;
        const auto endpoint = m_stream.socket().remote_endpoint(ec);
        m_address = ec ? std::string("?") : endpoint.address().to_string();
    }

    void start() { readRequest(); }

private:
    void readRequest() {
        m_parser.emplace();
        m_parser->body_limit(kMaxBodyBytes);
        m_parser->header_limit(kMaxHeaderBytes);
        // One deadline for the whole head and body: a connection that dribbles is dropped.
        m_stream.expires_after(m_impl.options.requestTimeout);
        http::async_read_header(m_stream, m_buffer, *m_parser,
                                [self = shared_from_this()](beast::error_code ec, size_t) { self->onHead(ec); });
    }

    // A client that asks first ("Expect: 100-continue", as libcurl does for large bodies) is told
    // to go on, unless the body it announces is already too large.
    void onHead(beast::error_code ec) {
        if (ec) {
            return onRead(ec);
        }
        const auto& req = m_parser->get();
        const auto length = m_parser->content_length();
        if (length && *length > kMaxBodyBytes) {
            return onRead(http::error::body_limit);
        }
        if (beast::iequals(req[http::field::expect], "100-continue")) {
            static const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
            asio::async_write(m_stream, asio::buffer(kContinue), [self = shared_from_this()](beast::error_code e, size_t) {
                if (e) {
                    return self->close();
                }
                self->readBody();
            });
            return;
        }
        readBody();
    }

    void readBody() {
        http::async_read(m_stream, m_buffer, *m_parser,
                         [self = shared_from_this()](beast::error_code ec, size_t) { self->onRead(ec); });
    }

    void onRead(beast::error_code ec) {
        m_started = Clock::now();
        m_shop = 0;
        m_sql.clear();
        if (ec == http::error::body_limit) {
            return answer(413, errorJson(reasonOf(413)), kJson, false);
        }
        if (ec == http::error::header_limit) {
            return answer(431, errorJson(reasonOf(431)), kJson, false);
        }
        if (ec == http::error::end_of_stream || (ec && ec.category() != http::make_error_code(http::error::bad_target).category())) {
            return close(); // closed, reset, or over the deadline
        }
        if (ec) {
            return answer(400, errorJson("bad request: " + ec.message()), kJson, false);
        }
        m_stream.expires_never();

        const auto& req = m_parser->get();
        m_keepAlive = req.keep_alive() && ++m_requests < kMaxRequestsPerConnection;
        const std::string_view target(req.target().data(), req.target().size());
        const size_t question = target.find('?');
        const std::string_view path = target.substr(0, question);
        if (req.method() != http::verb::post) {
            return answer(405, errorJson(reasonOf(405)), kJson, m_keepAlive);
        }
        if (path != "/sql") {
            return answer(404, errorJson(reasonOf(404)), kJson, m_keepAlive);
        }
        const beast::string_view contentType = req[http::field::content_type];
        if (contentType.size() >= 19 && beast::iequals(contentType.substr(0, 19), "multipart/form-data")) {
            return answer(400, errorJson("send the form as application/x-www-form-urlencoded"), kJson,
                          m_keepAlive);
        }
        if (question != std::string_view::npos) {
            const FormField key = formField(target.substr(question + 1), "key");
            if (key.ok) {
                m_key = key.value;
            }
        }
        dispatch();
    }

    void dispatch() {
        auto inFlight = std::make_shared<InFlight>();
        m_inFlight = inFlight;
        auto body = std::make_shared<std::string>(std::move(m_parser->get().body()));
        // Requests of known shops queue by shop; all the others share one worker, so wrong keys
        // never take the workers from the shops.
        const bool known = m_impl.gateway.knowsKey(m_key);
        if (!submit(known ? m_key : std::string(), inFlight, body)) {
            m_inFlight.reset();
            return answer(503, errorJson(reasonOf(503)), kJson, false);
        }
        watchForHangUp();
    }

    bool submit(const std::string& group, std::shared_ptr<InFlight> inFlight, std::shared_ptr<std::string> body) {
        return m_impl.queue.submit(group, [self = shared_from_this(), group, inFlight, body, key = m_key,
                                           arrived = m_started, version = m_parser->get().version(),
                                           keepAlive = m_keepAlive,
                                           fd = m_stream.socket().native_handle()]() {
            StatementCancel* const cancel = &inFlight->cancel;
            GatewayReply reply;
            // A transaction's request still goes in when its client has gone, so its transaction
            // ends now (rolled back) instead of idling until its time-out.
            if (cancel->cancelled() && !Transactions::carriesTransaction(*body)) {
                reply.status = 0; // the client has gone; nothing to answer
            } else if (group.empty() && self->m_impl.gateway.findsKey(key, arrived)) {
                // A shop created meanwhile: its statement runs in the shop's own turn, not on the
                // one worker of the unknown keys.
                if (self->submit(key, inFlight, body)) {
                    return;
                }
                reply.status = 503;
                reply.body = errorJson(reasonOf(503));
            } else {
                reply = self->m_impl.gateway.handle(key, *body, cancel, arrived);
            }
            if (reply.status != 0 && reply.status != 403 && !self->m_gone) {
                // The answer goes out from here, without waiting for the event loop (a wrong key's
                // answer may have to wait: the event loop sends it).
                auto out = std::make_shared<Answer>();
                out->status = reply.status;
                out->shop = reply.shopCode;
                const bool json = !(reply.status == 200 && reply.body == kNoRowsBody);
                out->head = answerHead(reply.status, reply.body.size(), json ? kJson : kText, version, keepAlive);
                out->body = std::move(reply.body);
                inFlight->answered = true; // the client may close as soon as it has the answer
                out->sendSome(fd);
                if (out->done() && !keepAlive) {
                    // The end of the connection goes with the answer, as when the event loop sends
                    // it: this side closes first, so the client's ports are not left waiting
                    // (TIME_WAIT) and its next connection opens at once.
                    ::shutdown(fd, SHUT_WR);
                }
                out->took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - arrived);
                asio::post(self->m_stream.get_executor(), [self, out, sql = std::move(reply.sql)]() mutable {
                    self->onWritten(std::move(out), std::move(sql));
                });
                return;
            }
            asio::post(self->m_stream.get_executor(),
                       [self, reply = std::move(reply)]() mutable { self->onReply(std::move(reply)); });
        });
    }

    // While the statement waits or runs, a client that closes its connection stops it.
    void watchForHangUp() {
        m_stream.socket().async_wait(tcp::socket::wait_read, [self = shared_from_this()](beast::error_code ec) {
            if (ec || !self->m_inFlight || self->m_inFlight->answered) {
                return;
            }
            char c = 0;
            const ssize_t n =
                ::recv(self->m_stream.socket().native_handle(), &c, 1, MSG_PEEK | MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                self->m_gone = true;
                const auto& inFlight = self->m_inFlight;
                self->m_impl.cancelLater(std::shared_ptr<StatementCancel>(inFlight, &inFlight->cancel));
            }
            // Bytes of a next request stay in the socket for the next read.
        });
    }

    // The worker wrote the answer, or what the socket took of it.
    void onWritten(std::shared_ptr<Answer> out, std::string sql) {
        m_inFlight.reset();
        beast::error_code ignored;
        m_stream.socket().cancel(ignored); // the hang-up watch
        m_shop = out->shop;
        if (m_impl.options.debugLog) {
            m_sql = std::move(sql);
        }
        if (out->done()) {
            logLine(out->status, out->body.size(), out->took);
            return afterAnswer();
        }
        writeRest(std::move(out));
    }

    void writeRest(std::shared_ptr<Answer> out) {
        m_stream.expires_after(m_impl.options.requestTimeout);
        const auto rest = out->rest();
        asio::async_write(m_stream, rest, [self = shared_from_this(), out](beast::error_code ec, size_t) {
            self->logLine(out->status, out->body.size());
            if (ec) {
                return self->close();
            }
            self->afterAnswer();
        });
    }

    void onReply(GatewayReply reply) {
        m_inFlight.reset();
        beast::error_code ignored;
        m_stream.socket().cancel(ignored); // the hang-up watch
        m_shop = reply.shopCode;
        if (m_impl.options.debugLog) {
            m_sql = std::move(reply.sql);
        }
        if (m_gone || reply.status == 0) {
            logLine(499, 0);
            return close();
        }
        const bool json = !(reply.status == 200 && reply.body == kNoRowsBody);
        if (reply.status == 403) {
            // A wrong key: its answer waits longer the more wrong keys came from this address, so
            // guessing keys is slow; requests with a right key from the same address are not slowed.
            m_impl.noteFailure(m_address);
            const auto wait = m_impl.penalty(m_address);
            if (wait.count() > 0) {
                m_timer.emplace(m_stream.get_executor());
                m_timer->expires_after(wait);
                m_timer->async_wait([self = shared_from_this(), body = std::move(reply.body)](beast::error_code) mutable {
                    self->answer(403, std::move(body), kJson, self->m_keepAlive);
                });
                return;
            }
        }
        answer(reply.status, std::move(reply.body), json ? kJson : kText, m_keepAlive);
    }

    void answer(int status, std::string body, const char* contentType, bool keepAlive) {
        m_keepAlive = keepAlive;
        const unsigned version = m_parser && m_parser->is_header_done() ? m_parser->get().version() : 11;
        auto out = std::make_shared<Answer>();
        out->status = status;
        out->head = answerHead(status, body.size(), contentType, version, keepAlive);
        out->body = std::move(body);
        writeRest(std::move(out));
    }

    // The answer is out: the next request on the connection, or its end.
    void afterAnswer() {
        if (!m_keepAlive) {
            return m_parser && !m_parser->is_done() ? lingerClose() : close();
        }
        m_key.clear();
        readRequest();
    }

    void logLine(unsigned status, size_t bytes, std::optional<std::chrono::milliseconds> took = std::nullopt) {
        const auto ms = (took ? *took
                              : std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_started))
                            .count();
        std::string line = std::to_string(status) + " " + std::to_string(bytes) + "B " + std::to_string(ms) +
                           "ms shop=" + (m_shop > 0 ? std::to_string(m_shop) : "-");
        if (!m_sql.empty()) {
            line += " sql=" + m_sql;
        }
        m_impl.log(line);
    }

    void close() {
        beast::error_code ignored;
        m_stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
        m_stream.close();
    }

    // After an answer to a request whose body was not read (413, 400): the client may still be
    // sending, and closing now would reset the connection before it reads the answer. What it
    // sends is read and dropped, for a short while and up to a few MiB.
    void lingerClose() {
        beast::error_code ignored;
        m_stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
        m_stream.expires_after(std::chrono::seconds(2));
        drain();
    }

    void drain() {
        m_buffer.consume(m_buffer.size());
        m_stream.async_read_some(m_buffer.prepare(16 * 1024), [self = shared_from_this()](beast::error_code ec,
                                                                                         size_t n) {
            self->m_drained += n;
            if (ec || self->m_drained > 8 * 1024 * 1024) {
                return self->m_stream.close();
            }
            self->drain();
        });
    }

    beast::tcp_stream m_stream;
    HttpFrontend::Impl& m_impl;
    beast::flat_buffer m_buffer;
    std::optional<http::request_parser<http::string_body>> m_parser;
    std::optional<asio::steady_timer> m_timer;
    std::shared_ptr<InFlight> m_inFlight;
    std::string m_address;
    std::string m_key;
    std::string m_sql;
    Clock::time_point m_started{};
    unsigned m_requests = 0;
    size_t m_drained = 0;
    int m_shop = 0;
    bool m_keepAlive = false;
    std::atomic<bool> m_gone{false}; // the client left while its statement waited or ran
};

} // namespace

void HttpFrontend::Impl::accept() {
    acceptor.async_accept(io, [this](beast::error_code ec, tcp::socket socket) {
        if (!acceptor.is_open()) {
            return;
        }
        if (!ec) {
            socket.set_option(tcp::no_delay(true), ec);
            std::make_shared<Session>(std::move(socket), *this)->start();
        } else if (ec == asio::error::no_descriptors) {
            // Out of descriptors: pause briefly instead of spinning.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        accept();
    });
}

void HttpFrontend::Impl::cancelLater(std::shared_ptr<StatementCancel> cancel) {
    {
        std::lock_guard lock(cancelMutex);
        if (!canceller.joinable()) {
            canceller = std::thread([this] { cancelLoop(); });
        }
        cancels.push_back(std::move(cancel));
    }
    cancelWake.notify_one();
}

void HttpFrontend::Impl::cancelLoop() {
    std::unique_lock lock(cancelMutex);
    for (;;) {
        cancelWake.wait(lock, [this] { return stopping || !cancels.empty(); });
        if (cancels.empty()) {
            return;
        }
        auto cancel = std::move(cancels.front());
        cancels.pop_front();
        lock.unlock();
        cancel->cancel();
        lock.lock();
    }
}

HttpFrontend::HttpFrontend(ShopGateway& gateway, HttpOptions options, Log log)
    : m_impl(std::make_unique<Impl>(gateway, options, std::move(log))) {
    raiseDescriptorLimit();
}

HttpFrontend::~HttpFrontend() {
    m_impl->queue.stop();
    {
        std::lock_guard lock(m_impl->cancelMutex);
        m_impl->stopping = true;
    }
    m_impl->cancelWake.notify_all();
    if (m_impl->canceller.joinable()) {
        m_impl->canceller.join();
    }
}

int HttpFrontend::bind(const std::string& address, int port) {
    auto& acceptor = m_impl->acceptor;
    try {
        const tcp::endpoint endpoint(asio::ip::make_address(address), static_cast<unsigned short>(port));
        acceptor.open(endpoint.protocol());
        // SO_REUSEADDR only: SO_REUSEPORT would let a second server bind the same port and silently
        // share its requests.
        acceptor.set_option(asio::socket_base::reuse_address(true));
        acceptor.bind(endpoint);
        acceptor.listen(systemBacklog());
        return acceptor.local_endpoint().port();
    } catch (const std::exception&) {
        throw std::runtime_error("cannot listen on " + address + ":" + std::to_string(port) +
                                 " (address in use or not available)");
    }
}

void HttpFrontend::run() {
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
    impl.queue.stop();
}

void HttpFrontend::stop() {
    asio::post(m_impl->io, [impl = m_impl.get()] {
        beast::error_code ignored;
        impl->acceptor.close(ignored);
        impl->io.stop();
    });
}

} // namespace brivento::server
