#pragma once
// The data server's HTTP side: POST /sql?key=... with the form field `sql`; one log line per
// request. The transport (HttpTransport) owns the sockets and the limits of HTTP; the service
// (SqlService) answers each request on its pool of workers through the shop gateway.

#include "ShopGateway.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace brivento::server {

struct HttpOptions {
    size_t threads = 8;     // workers running statements
    size_t shopWorkers = 0; // statements of one shop at once; 0: half of threads (at least 1)
    std::chrono::milliseconds requestTimeout = std::chrono::seconds(10); // head and body together
    size_t maxQueuedPerShop = 256;
    bool debugLog = false; // also log each request's SQL text
};

class HttpFrontend {
public:
    using Log = std::function<void(const std::string&)>;
    HttpFrontend(ShopGateway& gateway, HttpOptions options, Log log);
    ~HttpFrontend();

    // Binds the listening socket (port 0: any free port; backlog: the system's maximum) and
    // returns the port. Throws on failure.
    int bind(const std::string& address, int port);
    // Serves until stop() is called; returns when the requests taken are answered.
    void run();
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace brivento::server
