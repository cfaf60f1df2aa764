#include "HttpFrontend.h"

#include "Replies.h"

#include <httplib.h>

#include <chrono>

#include <stdexcept>
#include <sys/socket.h>

namespace brivento::server {

namespace {

constexpr const char* kJson = "application/json; charset=utf-8";

// Per worker thread: what the log line of the request being served needs.
thread_local std::chrono::steady_clock::time_point t_started{};
thread_local int t_shop = 0;
thread_local std::string t_sql;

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
    case 414:
        return "request URI too long";
    default:
        return "request failed";
    }
}

} // namespace

HttpFrontend::HttpFrontend(ShopGateway& gateway, HttpOptions options, Log log)
    : m_server(std::make_unique<httplib::Server>()) {
    auto& s = *m_server;
    const size_t threads = options.threads == 0 ? 1 : options.threads;
    s.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    s.set_payload_max_length(kMaxBodyBytes);
    // SO_REUSEADDR only: the library's default SO_REUSEPORT would let a second server bind the same
    // port and silently share its requests.
    s.set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    s.set_keep_alive_max_count(100);
    s.set_keep_alive_timeout(2);
    s.set_read_timeout(10);
    s.set_write_timeout(10);

    s.set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
        t_started = std::chrono::steady_clock::now();
        t_shop = 0;
        t_sql.clear();
        return httplib::Server::HandlerResponse::Unhandled;
    });

    // The body is read here rather than by the HTTP library, which would refuse form bodies over 8 KiB.
    s.Post("/sql", [&gateway, debug = options.debugLog](const httplib::Request& req, httplib::Response& res,
                                                        const httplib::ContentReader& reader) {
        if (req.is_multipart_form_data()) {
            res.status = 400;
            res.set_content(errorJson("send the form as application/x-www-form-urlencoded"), kJson);
            return;
        }
        std::string body;
        const bool complete = reader([&body](const char* data, size_t length) {
            body.append(data, length);
            return body.size() <= kMaxBodyBytes;
        });
        if (!complete || body.size() > kMaxBodyBytes) {
            res.status = body.size() > kMaxBodyBytes || res.status == 413 ? 413 : 400;
            res.set_content(errorJson(reasonOf(res.status)), kJson);
            return;
        }
        const std::string key = req.has_param("key") ? req.get_param_value("key") : std::string();
        GatewayReply reply = gateway.handle(key, body);
        t_shop = reply.shopCode;
        if (debug) {
            t_sql = std::move(reply.sql);
        }
        res.status = reply.status;
        const bool json = !(reply.status == 200 && reply.body == kNoRowsBody);
        res.set_content(std::move(reply.body), json ? kJson : "text/plain; charset=utf-8");
    });

    const auto notAllowed = [](const httplib::Request&, httplib::Response& res) {
        res.status = 405;
        res.set_header("Allow", "POST");
        res.set_content(errorJson(reasonOf(405)), kJson);
    };
    s.Get(".*", notAllowed);
    s.Put(".*", notAllowed);
    s.Delete(".*", notAllowed);
    s.Patch(".*", notAllowed);
    s.Options(".*", notAllowed);

    s.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (res.body.empty()) {
            res.set_content(errorJson(reasonOf(res.status)), kJson);
        }
    });
    s.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
        std::string what = "internal error";
        try {
            std::rethrow_exception(ep);
        } catch (const std::exception& e) {
            what = std::string("internal error: ") + e.what();
        } catch (...) {
        }
        res.status = 500;
        res.set_content(errorJson(what), kJson);
    });

    s.set_logger([log = std::move(log)](const httplib::Request&, const httplib::Response& res) {
        long long ms = 0;
        if (t_started != std::chrono::steady_clock::time_point{}) {
            ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                       t_started)
                     .count();
        }
        std::string line = std::to_string(res.status) + " " + std::to_string(res.body.size()) + "B " +
                           std::to_string(ms) + "ms shop=" + (t_shop > 0 ? std::to_string(t_shop) : "-");
        if (!t_sql.empty()) {
            line += " sql=" + t_sql;
        }
        log(line);
        t_started = {};
        t_shop = 0;
        t_sql.clear();
    });
}

HttpFrontend::~HttpFrontend() = default;

int HttpFrontend::bind(const std::string& address, int port) {
    const int bound =
        port == 0 ? m_server->bind_to_any_port(address) : (m_server->bind_to_port(address, port) ? port : -1);
    if (bound <= 0) {
        throw std::runtime_error("cannot listen on " + address + ":" + std::to_string(port) +
                                 " (address in use or not available)");
    }
    return bound;
}

void HttpFrontend::run() {
    m_server->listen_after_bind();
}

void HttpFrontend::stop() {
    m_server->stop();
}

} // namespace brivento::server
