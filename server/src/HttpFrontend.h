#pragma once
// The HTTP side: POST /sql?key=... with the form field `sql`; one log line per request.
//
// One event loop reads requests, so slow or silent connections cost a socket and a little memory,
// never a thread; each request's head and body must arrive within a total deadline. Statements run
// on the bounded pool of workers (FairWorkQueue), shared fairly between shops; the worker that ran
// a statement writes its answer at once (and ends the connection when the client asked for that),
// and the event loop finishes what the socket did not take. A request whose client goes away while
// it waits or runs is dropped and its statement stopped.

#include "ShopGateway.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace brivento::server {

inline constexpr size_t kMaxBodyBytes = 1024 * 1024;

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

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace brivento::server
