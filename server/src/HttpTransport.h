#pragma once
// The HTTP transport: one event loop owns the listening socket and every connection. It reads each
// request within its limits and gives it, whole, to a handler; the handler answers later, from any
// thread, through the request's exchange. The handler never sees a socket, and the transport never
// looks at what a request asks for.
//
// What the transport keeps bounded: the head (16 KiB) and the body (1 MiB, refused at once when
// announced larger), one deadline for head and body together (a connection that dribbles is
// dropped), the time an answer may take to be taken by a slow reader, requests per connection
// (100), and the listen backlog (the system's maximum). Silent connections cost a socket and a
// little memory, never a thread.
//
//     class Echo : public HttpHandler {
//         void handle(HttpRequest request, std::shared_ptr<HttpExchange> exchange) override {
//             pool.run([request = std::move(request), exchange] {   // any thread
//                 exchange->reply(HttpReply{200, request.body});
//             });
//         }
//     };
//     Echo echo;
//     HttpTransport transport(echo, {}, log);
//     transport.bind("127.0.0.1", 0);
//     transport.run(); // until stop()
//
// Order of events for one request: the head and body are read; handle() is called on the event
// loop; the answer given to reply() is written at once by the calling thread as far as the socket
// takes it, the rest by the event loop; one log line is written; then the next request on the
// connection is read, or it is closed. A request still unanswered after 50 to 150 ms has its
// connection watched, and the exchange's hang-up action is called (on the event loop) when the
// client closes before the answer.
//
// Most connections carry one request that arrives whole right after the connection (the desk sends
// each on a new connection): such a one is read and handed to the handler as soon as it is
// accepted, and the thread that answers it also closes it, so the event loop never registers it.
// Every other connection (a request in pieces, a kept connection, a slow reader, an answer that
// waits, a request watched for a hang-up) is taken over by the event loop.

#include <boost/asio/ip/address.hpp>
#include <boost/beast/http/verb.hpp>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace brivento::server {

inline constexpr size_t kMaxBodyBytes = 1024 * 1024;
inline constexpr size_t kMaxHeaderBytes = 16 * 1024;
inline constexpr unsigned kMaxRequestsPerConnection = 100;

inline constexpr std::string_view kJsonContentType = "application/json; charset=utf-8";
inline constexpr std::string_view kTextContentType = "text/plain; charset=utf-8";

struct HttpRequest {
    boost::beast::http::verb method = boost::beast::http::verb::unknown;
    std::string target; // path and query, as sent
    std::string contentType;
    std::string body;
    boost::asio::ip::address peer;                 // the client's address
    std::chrono::steady_clock::time_point arrived; // when head and body were in
};

struct HttpReply {
    int status = 200;
    std::string body;
    std::string_view contentType = kJsonContentType;
    // Sent no sooner than this after reply() (a penalty); the event loop waits, not the caller.
    std::chrono::milliseconds delay{};
    bool close = false; // end the connection after this answer
    // For the log line: the shop's code (0: none identified) and, with the debug log, the SQL text.
    int shop = 0;
    std::string sql;
};

// Why the HTTP layer refuses a request. Each maps to its status and message in refusal(), the one
// place where they are chosen.
enum class HttpRefusal {
    MalformedRequest,    // 400: the head or body breaks HTTP
    UnsupportedEncoding, // 400: a form that is not application/x-www-form-urlencoded
    NotFound,            // 404: any path but the service's
    MethodNotAllowed,    // 405: any method but POST
    BodyTooLarge,        // 413
    HeadTooLarge,        // 431
    Busy,                // 503: too many requests of the shop waiting
};
// The answer to a refusal; detail (optional) follows the message. Refusals that leave the rest of
// the connection's bytes unknown (400 malformed, 413, 431) and Busy close the connection.
HttpReply refusal(HttpRefusal why, std::string_view detail = {});

// One request between handle() and its answer, shared by the transport and the handler.
class HttpExchange {
public:
    virtual ~HttpExchange() = default;
    // Gives the answer; the first call counts, later ones are ignored. Any thread.
    virtual void reply(HttpReply reply) = 0;
    // No answer at all (the client has gone): the connection is closed. Any thread.
    virtual void drop() = 0;
    // An action for the event loop when the client closes its connection before the answer (at
    // most once). Set it inside handle(); it must not wait (hand slow work to a thread) and must
    // not hold the exchange itself.
    void onHangUp(std::function<void()> action) { m_onHangUp = std::move(action); }
    // True once the client has been seen closing its connection before the answer.
    bool hungUp() const { return m_hungUp.load(std::memory_order_acquire); }

protected:
    std::function<void()> m_onHangUp;
    std::atomic<bool> m_hungUp{false};
};

class HttpHandler {
public:
    virtual ~HttpHandler() = default;
    // Called on the event loop for every complete request; returns without waiting. Every
    // exchange is answered (reply or drop) exactly once, on any thread, now or later.
    virtual void handle(HttpRequest request, std::shared_ptr<HttpExchange> exchange) = 0;
};

struct HttpTransportOptions {
    std::chrono::milliseconds requestTimeout = std::chrono::seconds(10); // head and body together
};

class HttpTransport {
public:
    using Log = std::function<void(const std::string&)>;
    // log receives one line per request ("200 11B 3ms shop=1"), a few at a time.
    HttpTransport(HttpHandler& handler, HttpTransportOptions options, Log log);
    ~HttpTransport();
    HttpTransport(const HttpTransport&) = delete;
    HttpTransport& operator=(const HttpTransport&) = delete;

    // Binds the listening socket (port 0: any free port; backlog: the system's maximum) and
    // returns the port. Throws std::runtime_error on failure.
    int bind(const std::string& address, int port);
    // Serves until stop() is called (from any thread).
    void run();
    void stop();

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace brivento::server
