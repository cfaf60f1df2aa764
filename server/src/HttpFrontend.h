#pragma once
// The HTTP side: POST /sql?key=... with the form field `sql`; one log line per request.

#include "ShopGateway.h"

#include <functional>
#include <memory>
#include <string>

namespace httplib {
class Server;
}

namespace brivento::server {

inline constexpr size_t kMaxBodyBytes = 1024 * 1024;

struct HttpOptions {
    size_t threads = 8;
    bool debugLog = false; // also log each request's SQL text
};

class HttpFrontend {
public:
    using Log = std::function<void(const std::string&)>;
    HttpFrontend(ShopGateway& gateway, HttpOptions options, Log log);
    ~HttpFrontend();

    // Binds the listening socket (port 0: any free port) and returns the port. Throws on failure.
    int bind(const std::string& address, int port);
    // Serves until stop() is called.
    void run();
    void stop();

private:
    std::unique_ptr<httplib::Server> m_server;
};

} // namespace brivento::server
