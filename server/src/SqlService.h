#pragma once
// What the data server does with a request: POST /sql?key=... with the form field `sql` (or the
// fields of a transaction), answered by the shop gateway on a bounded pool of workers shared fairly
// between shops (FairWorkQueue). Requests whose key no shop has share one worker, so wrong keys
// never take the workers from the shops, and wrong keys from one address are answered later the
// more of them came (WrongKeyPenalty). A client that hangs up while its statement waits or runs
// has it stopped. The socket, the limits of HTTP and the log are the transport's (HttpTransport).

#include "HttpTransport.h"
#include "WorkQueue.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

namespace brivento::server {

class ShopGateway;
class StatementCancel;

struct SqlServiceOptions {
    size_t threads = 8;     // workers running statements
    size_t shopWorkers = 0; // statements of one shop at once; 0: half of threads (at least 1)
    size_t maxQueuedPerShop = 256;
    bool debugLog = false; // the log line of each request also shows its SQL text
};

// Wrong keys by client address. After kFreeFailures within kWindow, each further wrong key from
// that address waits kStep longer, up to kMax. Any thread.
class WrongKeyPenalty {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr unsigned kFreeFailures = 20;
    static constexpr auto kWindow = std::chrono::seconds(60);
    static constexpr auto kStep = std::chrono::milliseconds(50);
    static constexpr auto kMax = std::chrono::milliseconds(2000);
    static constexpr size_t kMaxTrackedAddresses = 100000; // then all are forgotten

    // Counts a wrong key from address; returns how long its answer waits.
    std::chrono::milliseconds failed(const std::string& address, Clock::time_point now = Clock::now());

private:
    struct Failures {
        unsigned count = 0;
        Clock::time_point last{};
    };
    std::mutex m_mutex;
    std::unordered_map<std::string, Failures> m_failures;
};

class SqlService : public HttpHandler {
public:
    SqlService(ShopGateway& gateway, SqlServiceOptions options);
    ~SqlService() override; // stop()
    SqlService(const SqlService&) = delete;
    SqlService& operator=(const SqlService&) = delete;

    void handle(HttpRequest request, std::shared_ptr<HttpExchange> exchange) override;
    // Answers what is queued, then stops the workers and the canceller. Later requests are
    // answered 503.
    void stop();

private:
    struct Job;
    // Queues the request in group's turn; false when the group's queue is full.
    bool submit(const std::string& group, std::shared_ptr<Job> job);
    void run(const std::string& group, const std::shared_ptr<Job>& job);
    // Stops statements of requests whose clients went away (opens a database session, so never on
    // the event loop).
    void cancelLater(std::shared_ptr<StatementCancel> cancel);
    void cancelLoop();

    ShopGateway& m_gateway;
    SqlServiceOptions m_options;
    WrongKeyPenalty m_penalty;
    FairWorkQueue m_queue;

    std::mutex m_cancelMutex;
    std::condition_variable m_cancelWake;
    std::deque<std::shared_ptr<StatementCancel>> m_cancels;
    bool m_stopping = false;
    std::thread m_canceller;
};

} // namespace brivento::server
