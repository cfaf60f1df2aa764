#include "SqlService.h"

#include "FormDecoding.h"
#include "Replies.h"
#include "Secrets.h"
#include "ShopGateway.h"
#include "Transactions.h"

#include <boost/beast/core/string.hpp>

#include <algorithm>

namespace brivento::server {

std::chrono::milliseconds WrongKeyPenalty::failed(const std::string& address, Clock::time_point now) {
    std::lock_guard lock(m_mutex);
    if (m_failures.size() > kMaxTrackedAddresses) {
        m_failures.clear();
    }
    Failures& f = m_failures[address];
    if (now - f.last > kWindow) {
        f.count = 0;
    }
    ++f.count;
    f.last = now;
    if (f.count <= kFreeFailures) {
        return {};
    }
    return std::min<std::chrono::milliseconds>(kMax, kStep * (f.count - kFreeFailures));
}

// One request from its arrival to its answer.
struct SqlService::Job {
    std::shared_ptr<HttpExchange> exchange;
    std::string key;     // the access key of the URL (empty when none)
    std::string keyHash; // its SHA-256, worked out once (empty when no key)
    std::string body;
    boost::asio::ip::address peer;
    std::chrono::steady_clock::time_point arrived;
    StatementCancel cancel;
};

SqlService::SqlService(ShopGateway& gateway, SqlServiceOptions options)
    : m_gateway(gateway), m_options(options),
      m_queue(std::max<size_t>(1, options.threads),
              options.shopWorkers != 0 ? options.shopWorkers : std::max<size_t>(1, options.threads / 2),
              options.maxQueuedPerShop) {
    m_queue.limitGroup(std::string(), 1); // requests without a known key
}

SqlService::~SqlService() {
    stop();
}

void SqlService::stop() {
    m_queue.stop();
    {
        std::lock_guard lock(m_cancelMutex);
        m_stopping = true;
    }
    m_cancelWake.notify_all();
    if (m_canceller.joinable()) {
        m_canceller.join();
    }
}

void SqlService::handle(HttpRequest request, std::shared_ptr<HttpExchange> exchange) {
    if (request.method != boost::beast::http::verb::post) {
        return exchange->reply(refusal(HttpRefusal::MethodNotAllowed));
    }
    const std::string_view target = request.target;
    const size_t question = target.find('?');
    if (target.substr(0, question) != "/sql") {
        return exchange->reply(refusal(HttpRefusal::NotFound));
    }
    const boost::beast::string_view contentType(request.contentType.data(), request.contentType.size());
    if (contentType.size() >= 19 && boost::beast::iequals(contentType.substr(0, 19), "multipart/form-data")) {
        return exchange->reply(refusal(HttpRefusal::UnsupportedEncoding));
    }
    auto job = std::make_shared<Job>();
    if (question != std::string_view::npos) {
        FormField key = formField(target.substr(question + 1), "key");
        if (key.ok) {
            job->key = std::move(key.value);
        }
    }
    job->body = std::move(request.body);
    job->peer = request.peer;
    job->arrived = request.arrived;
    job->exchange = exchange;
    exchange->onHangUp([this, weak = std::weak_ptr<Job>(job)] {
        if (auto j = weak.lock()) {
            cancelLater(std::shared_ptr<StatementCancel>(j, &j->cancel));
        }
    });
    // Requests of known shops queue by shop; all the others share one worker.
    if (!job->key.empty()) {
        job->keyHash = sha256Hex(job->key);
    }
    const std::string group = m_gateway.knowsKeyHash(job->keyHash) ? job->key : std::string();
    if (!submit(group, std::move(job))) {
        exchange->reply(refusal(HttpRefusal::Busy));
    }
}

bool SqlService::submit(const std::string& group, std::shared_ptr<Job> job) {
    return m_queue.submit(group, [this, group, job = std::move(job)] { run(group, job); });
}

void SqlService::run(const std::string& group, const std::shared_ptr<Job>& job) {
    HttpExchange& exchange = *job->exchange;
    // A transaction's request still goes in when its client has gone, so its transaction ends now
    // (rolled back) instead of idling until its time-out.
    if (exchange.hungUp() && !Transactions::carriesTransaction(job->body)) {
        return exchange.drop();
    }
    if (group.empty() && m_gateway.findsKey(job->keyHash, job->arrived)) {
        // A shop created meanwhile: its statement runs in the shop's own turn, not on the one
        // worker of the unknown keys.
        if (!submit(job->key, job)) {
            exchange.reply(refusal(HttpRefusal::Busy));
        }
        return;
    }
    GatewayReply answer = m_gateway.handle(job->key, job->body, &job->cancel, job->arrived, job->keyHash);
    HttpReply reply;
    reply.status = answer.status;
    reply.contentType =
        answer.status == 200 && answer.body == kNoRowsBody ? kTextContentType : kJsonContentType;
    reply.body = std::move(answer.body);
    reply.shop = answer.shopCode;
    if (m_options.debugLog) {
        reply.sql = std::move(answer.sql);
    }
    if (answer.status == 403) {
        // Guessing keys is slow; requests with a right key from the same address are not slowed.
        reply.delay = m_penalty.failed(job->peer.to_string());
    }
    exchange.reply(std::move(reply));
}

void SqlService::cancelLater(std::shared_ptr<StatementCancel> cancel) {
    {
        std::lock_guard lock(m_cancelMutex);
        if (m_stopping) {
            return;
        }
        if (!m_canceller.joinable()) {
            m_canceller = std::thread([this] { cancelLoop(); });
        }
        m_cancels.push_back(std::move(cancel));
    }
    m_cancelWake.notify_one();
}

void SqlService::cancelLoop() {
    std::unique_lock lock(m_cancelMutex);
    for (;;) {
        m_cancelWake.wait(lock, [this] { return m_stopping || !m_cancels.empty(); });
        if (m_cancels.empty()) {
            return;
        }
        auto cancel = std::move(m_cancels.front());
        m_cancels.pop_front();
        lock.unlock();
        cancel->cancel();
        cancel.reset();
        lock.lock();
    }
}

} // namespace brivento::server
