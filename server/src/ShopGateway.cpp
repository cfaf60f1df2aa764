#include "ShopGateway.h"

#include "FormDecoding.h"
#include "Replies.h"
#include "Secrets.h"
#include "ShopAdmin.h"
#include "StatementPolicy.h"
#include "Transactions.h"

#include <mysqld_error.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <thread>

namespace brivento::server {

ShopDirectory::ShopDirectory(AdminFactory openAdmin, std::chrono::milliseconds maxAge,
                             std::chrono::milliseconds missReloadInterval)
    : m_openAdmin(std::move(openAdmin)), m_maxAge(maxAge), m_missReloadInterval(missReloadInterval) {}

void ShopDirectory::reloadLocked() {
    if (m_admin && !m_admin->idleAndAlive()) {
        m_admin.reset();
    }
    if (!m_admin) {
        m_admin = m_openAdmin();
    }
    std::unordered_map<std::string, ShopAccess> shops;
    try {
        for (const auto& r : m_admin->rows("SELECT code, schema_name, db_user, key_hash FROM `" +
                                           std::string(kControlSchema) + "`.shops WHERE state = 'ready'")) {
            ShopAccess s;
            s.code = std::stoi(r.at(0).value_or("0"));
            s.schemaName = r.at(1).value_or("");
            s.dbUser = r.at(2).value_or("");
            s.keyHash = r.at(3).value_or("");
            std::string hash = s.keyHash;
            shops.emplace(std::move(hash), std::move(s));
        }
    } catch (const DbError&) {
        m_admin.reset();
        throw;
    }
    m_shops = std::move(shops);
    auto known = std::make_shared<const std::unordered_map<std::string, ShopAccess>>(m_shops);
    {
        std::lock_guard knownLock(m_knownMutex);
        m_known = std::move(known);
    }
    m_loadedAt = std::chrono::steady_clock::now();
    m_loaded = true;
    ++m_reloads;
}

std::optional<ShopAccess> ShopDirectory::find(std::string_view accessKey,
                                              std::chrono::steady_clock::time_point arrivedAt) {
    return findHash(sha256Hex(accessKey), arrivedAt);
}

std::optional<ShopAccess> ShopDirectory::findHash(const std::string& hash,
                                                  std::chrono::steady_clock::time_point arrivedAt) {
    std::unique_lock lock(m_mutex);
    if (!m_loaded || std::chrono::steady_clock::now() - m_loadedAt > m_maxAge) {
        reloadLocked();
    }
    // A key not found in a table read before the request came may belong to a shop created
    // since: read again, but not sooner than missReloadInterval after the last reading. Every
    // unknown key waiting meanwhile is answered by that one reading.
    while (m_shops.find(hash) == m_shops.end() && m_loadedAt < arrivedAt) {
        const auto due = m_loadedAt + m_missReloadInterval;
        if (std::chrono::steady_clock::now() < due) {
            lock.unlock();
            std::this_thread::sleep_until(due);
            lock.lock();
            continue;
        }
        reloadLocked();
    }
    const auto it = m_shops.find(hash);
    if (it == m_shops.end()) {
        return std::nullopt;
    }
    return it->second;
}

bool ShopDirectory::knows(std::string_view accessKey) {
    return knowsHash(sha256Hex(accessKey));
}

bool ShopDirectory::knowsHash(const std::string& hash) {
    std::shared_ptr<const std::unordered_map<std::string, ShopAccess>> known;
    {
        std::lock_guard lock(m_knownMutex);
        known = m_known;
    }
    return known && known->find(hash) != known->end();
}

std::map<int, std::string> ShopDirectory::keyHashes(std::chrono::milliseconds maxAge) {
    std::lock_guard lock(m_mutex);
    if (!m_loaded || std::chrono::steady_clock::now() - m_loadedAt > maxAge) {
        reloadLocked();
    }
    std::map<int, std::string> out;
    for (const auto& [hash, shop] : m_shops) {
        out.emplace(shop.code, hash);
    }
    return out;
}

void ShopDirectory::invalidate() {
    std::lock_guard lock(m_mutex);
    m_loaded = false;
}

bool ShopGateway::findsKey(const std::string& keyHash, std::chrono::steady_clock::time_point arrivedAt) {
    if (keyHash.empty()) {
        return false;
    }
    try {
        return m_directory.findHash(keyHash, arrivedAt).has_value();
    } catch (const DbError&) {
        return false; // handle() answers 503 without the shop's turn
    }
}

void StatementCancel::cancel() {
    // Under the lock: the session cannot go back to the pool (and serve another request) before
    // its statement is stopped.
    std::lock_guard lock(m_mutex);
    m_cancelled = true;
    if (m_kill) {
        m_kill();
        m_kill = nullptr;
    }
}

ShopGateway::ShopGateway(DbEndpoint endpoint, ShopDirectory& directory, std::function<bool()> databaseUp,
                         GatewayOptions options)
    : m_endpoint(std::move(endpoint)), m_directory(directory), m_databaseUp(std::move(databaseUp)),
      m_options(options) {
    setTransactionOptions(TransactionOptions{});
    m_maintenance = std::thread([this] { maintain(); });
}

ShopGateway::~ShopGateway() {
    {
        std::lock_guard lock(m_maintenanceMutex);
        m_stopping = true;
    }
    m_maintenanceWake.notify_all();
    m_maintenance.join();
    m_transactions.reset();
    closeAll();
}

void ShopGateway::setTransactionOptions(const TransactionOptions& options) {
    std::lock_guard maintenance(m_maintenanceMutex); // the maintenance uses the transactions
    m_transactions.reset();
    m_transactions = std::make_unique<Transactions>(
        options,
        [this](const ShopAccess& shop, std::string_view key, GatewayReply& failure) {
            return connect(shop, key, failure);
        },
        [this](const ShopAccess& shop, std::unique_ptr<DbConnection> connection) {
            // A transaction's statements and its lock wait setting stay out of the next request.
            release(shop, std::move(connection), true);
        },
        [this](const ShopAccess& shop, std::string_view key, DbConnection& connection,
               const PolicyDecision& decision,
               StatementCancel* cancel) { return execute(shop, key, connection, decision, cancel); });
}

void ShopGateway::maintain() {
    std::unique_lock lock(m_maintenanceMutex);
    while (!m_stopping) {
        m_maintenanceWake.wait_for(lock, std::chrono::seconds(1), [this] { return m_stopping; });
        if (m_stopping) {
            break;
        }
        closeReplacedKeys();
    }
}

void ShopGateway::closeReplacedKeys() {
    bool idle = false;
    {
        std::lock_guard lock(m_mutex);
        idle = m_idleCount > 0;
    }
    if (!idle && (!m_transactions || m_transactions->openCount() == 0)) {
        return;
    }
    // A key replaced through any server on the database (perhaps on another cluster node, whose
    // rotation closed only the sessions it could see) closes this server's sessions under the old
    // key within 5 s: the table is read again every 2 s while there are any.
    std::map<int, std::string> current;
    try {
        current = m_directory.keyHashes(std::chrono::seconds(2));
    } catch (const DbError&) {
        return; // cannot tell now
    }
    const auto keyCurrent = [&current](int code, const std::string& keyHash) {
        const auto it = current.find(code);
        return it != current.end() && sameSecret(it->second, keyHash);
    };
    std::vector<std::unique_ptr<DbConnection>> closing; // closed outside the lock
    {
        std::lock_guard lock(m_mutex);
        for (auto& [code, pool] : m_pools) {
            if (pool.idle.empty() || keyCurrent(code, pool.keyHash)) {
                continue;
            }
            for (auto& i : pool.idle) {
                closing.push_back(std::move(i.connection));
            }
            m_idleCount -= pool.idle.size();
            pool.idle.clear();
            // What the old key's requests still hand back is not kept either.
            const auto it = current.find(code);
            pool.keyHash = it == current.end() ? std::string() : it->second;
        }
    }
    if (m_transactions) {
        m_transactions->closeWhereKeyReplaced(
            [&keyCurrent](const ShopAccess& shop) { return keyCurrent(shop.code, shop.keyHash); });
    }
}

void ShopGateway::closeAll() {
    if (m_transactions) {
        m_transactions->closeAll();
    }
    std::map<int, Pool> pools;
    {
        std::lock_guard lock(m_mutex);
        pools.swap(m_pools);
        m_recent.clear();
        m_idleCount = 0;
    }
}

void ShopGateway::touchLocked(int code, Pool& pool) {
    if (pool.listed) {
        m_recent.splice(m_recent.begin(), m_recent, pool.recent);
    } else {
        m_recent.push_front(code);
        pool.recent = m_recent.begin();
        pool.listed = true;
    }
}

std::unique_ptr<DbConnection> ShopGateway::acquire(const ShopAccess& shop, std::string_view key) {
    std::vector<std::unique_ptr<DbConnection>> closing; // closed outside the lock
    {
        std::lock_guard lock(m_mutex);
        Pool& pool = m_pools[shop.code];
        touchLocked(shop.code, pool);
        if (pool.keyHash != shop.keyHash) {
            for (auto& i : pool.idle) { // opened with an earlier key
                closing.push_back(std::move(i.connection));
            }
            m_idleCount -= pool.idle.size();
            pool.idle.clear();
            pool.keyHash = shop.keyHash;
        }
        while (!pool.idle.empty()) {
            auto c = std::move(pool.idle.back().connection);
            pool.idle.pop_back();
            --m_idleCount;
            if (c->idleAndAlive()) {
                return c;
            }
            closing.push_back(std::move(c));
        }
    }
    return DbConnection::open(m_endpoint, DbAccount{shop.dbUser, shopDbPassword(key)}, shop.schemaName,
                              m_options.statementTimeoutSeconds);
}

void ShopGateway::release(const ShopAccess& shop, std::unique_ptr<DbConnection> connection,
                          bool resetSession) {
    // Nothing a statement left in the session reaches the next request.
    if (resetSession) {
        try {
            connection->reset();
        } catch (const DbError&) {
            return;
        }
    }
    std::lock_guard lock(m_mutex);
    Pool& pool = m_pools[shop.code];
    if (pool.keyHash != shop.keyHash || pool.idle.size() >= m_options.idlePerShop ||
        m_options.idleTotal == 0) {
        return;
    }
    sweepLocked(1);
    touchLocked(shop.code, pool);
    pool.idle.push_back(Idle{std::move(connection), std::chrono::steady_clock::now()});
    ++m_idleCount;
}

void ShopGateway::sweepLocked(size_t room) {
    const auto now = std::chrono::steady_clock::now();
    const auto oldest = now - m_options.idleTimeout;
    if (now - m_staleSwept >= std::chrono::seconds(1)) {
        m_staleSwept = now;
        for (auto& [code, pool] : m_pools) { // the (small) entries stay, with their key hash
            auto& idle = pool.idle;
            // Most recently used last: the stale ones are at the front.
            size_t stale = 0;
            while (stale < idle.size() && idle[stale].since < oldest) {
                ++stale;
            }
            idle.erase(idle.begin(), idle.begin() + static_cast<std::ptrdiff_t>(stale));
            m_idleCount -= stale;
        }
    }
    // Over the total: the least recently used shops give up their connections first.
    for (auto it = m_recent.rbegin(); it != m_recent.rend() && m_idleCount + room > m_options.idleTotal;
         ++it) {
        auto& idle = m_pools[*it].idle;
        while (!idle.empty() && m_idleCount + room > m_options.idleTotal) {
            idle.erase(idle.begin());
            --m_idleCount;
        }
    }
}

void ShopGateway::killQuery(const ShopAccess& shop, const std::string& key, unsigned long threadId) {
    try {
        // A session may stop the statements of its own account; a fresh one is used so no pooled
        // session is held by a request that is going away.
        auto killer =
            DbConnection::open(m_endpoint, DbAccount{shop.dbUser, shopDbPassword(key)}, shop.schemaName);
        killer->exec("KILL QUERY " + std::to_string(threadId));
    } catch (const DbError&) {
        // Gone already, or the database is down: the statement's own time limit still holds.
    }
}

namespace {

GatewayReply reply(int status, std::string body, int shop = 0) {
    return GatewayReply{status, std::move(body), shop, {}};
}

GatewayReply unavailable(int shop = 0) {
    return reply(503, errorJson("database unavailable, try again shortly"), shop);
}

// A write whose session was lost while it ran may have been stored, or not (the session may have
// ended during its commit): the reply says so in its own words, beside the database's error.
std::string unknownOutcome(const std::string& failureBody) {
    std::string detail = "the connection to the database was lost";
    rapidjson::Document failure;
    failure.Parse(failureBody.c_str(), failureBody.size());
    if (!failure.HasParseError() && failure.IsObject() && failure.HasMember("error") &&
        failure["error"].IsString()) {
        detail.assign(failure["error"].GetString(), failure["error"].GetStringLength());
    }
    const std::string error =
        "the outcome of this write is unknown: " + detail + "; read the rows back before sending it again";
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
    w.StartObject();
    w.Key("error");
    w.String(error.c_str(), static_cast<rapidjson::SizeType>(error.size()));
    w.Key("outcome");
    w.String("unknown");
    w.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

} // namespace

std::unique_ptr<DbConnection> ShopGateway::connect(const ShopAccess& shop, std::string_view key,
                                                   GatewayReply& failure) {
    try {
        return acquire(shop, key);
    } catch (const DbError& e) {
        if (e.code() == ER_ACCESS_DENIED_ERROR) {
            // The key was replaced meanwhile.
            m_directory.invalidate();
            failure = reply(403, errorJson("unknown access key"), shop.code);
        } else if (e.unavailable()) {
            failure = unavailable(shop.code);
        } else {
            failure =
                reply(503, errorJson(std::string("cannot open the shop's database: ") + e.what()), shop.code);
        }
        return nullptr;
    }
}

GatewayReply ShopGateway::handle(std::string_view key, std::string_view body, StatementCancel* cancel,
                                 std::chrono::steady_clock::time_point arrivedAt,
                                 const std::string& keyHash) {
    if (key.empty()) {
        return reply(403, errorJson("access key missing: use the connection line of your shop"));
    }
    if (!m_databaseUp()) {
        return unavailable();
    }
    std::optional<ShopAccess> shop;
    try {
        shop = m_directory.findHash(keyHash.empty() ? sha256Hex(key) : keyHash,
                                    arrivedAt == std::chrono::steady_clock::time_point{}
                                        ? std::chrono::steady_clock::now()
                                        : arrivedAt);
    } catch (const DbError&) {
        return unavailable();
    }
    if (!shop) {
        return reply(403, errorJson("unknown access key"));
    }

    if (Transactions::carriesTransaction(body)) {
        return m_transactions->handle(*shop, key, body, cancel);
    }

    const FormField field = formField(body, "sql");
    if (!field.ok) {
        return reply(400, errorJson(field.error), shop->code);
    }
    if (!isValidUtf8(field.value)) {
        return reply(400, errorJson("the SQL text is not valid UTF-8"), shop->code);
    }
    const PolicyDecision decision = checkStatement(field.value);
    if (!decision.allowed) {
        GatewayReply refused = reply(400, errorJson(decision.error), shop->code);
        refused.sql = field.value;
        return refused;
    }
    if (std::string full = storageRefusal(*shop, decision); !full.empty()) {
        GatewayReply refused = reply(507, errorJson(full), shop->code);
        refused.sql = field.value;
        return refused;
    }

    GatewayReply failure;
    std::unique_ptr<DbConnection> connection = connect(*shop, key, failure);
    if (!connection) {
        return failure;
    }
    StatementReply result = execute(*shop, key, *connection, decision, cancel);
    if (!result.connectionLost) {
        release(*shop, std::move(connection), decision.touchesSession);
    } else if (result.status == 503 && decision.kind != StatementKind::Select) {
        result.body = unknownOutcome(result.body);
    }
    GatewayReply answer = reply(result.status, std::move(result.body), shop->code);
    answer.sql = field.value;
    return answer;
}

std::string ShopGateway::storageRefusal(const ShopAccess& shop, const PolicyDecision& decision) {
    if (decision.kind == StatementKind::Select || !m_options.storage) {
        return {};
    }
    return m_options.storage->refuseWrite(shop.schemaName, decision.kind == StatementKind::Delete);
}

StatementReply ShopGateway::execute(const ShopAccess& shop, std::string_view key, DbConnection& connection,
                                    const PolicyDecision& decision, StatementCancel* cancel) {
    if (std::string full = storageRefusal(shop, decision); !full.empty()) {
        return StatementReply{507, errorJson(full), false};
    }
    if (cancel != nullptr) {
        std::lock_guard lock(cancel->m_mutex);
        if (cancel->m_cancelled) {
            return StatementReply{504, errorJson("the statement was stopped"), false};
        }
        cancel->m_kill = [this, s = shop, k = std::string(key), id = connection.threadId()] {
            killQuery(s, k, id);
        };
    }
    // A write is stopped if the disk runs short while it runs.
    std::unique_ptr<StorageGuard::RunningWrite> watched;
    if (decision.kind != StatementKind::Select && m_options.storage) {
        watched = m_options.storage->watch(
            decision.kind == StatementKind::Delete,
            [this, s = shop, k = std::string(key), id = connection.threadId()] { killQuery(s, k, id); });
    }
    const ReplyLimits limits{m_options.maxReplyBytes, m_options.statementTimeoutSeconds};
    StatementReply result = runStatement(connection, decision.statement, limits);
    if (cancel != nullptr) {
        std::lock_guard lock(cancel->m_mutex);
        cancel->m_kill = nullptr;
    }
    if (watched && watched->finish() && result.status != 200) {
        result.status = 507;
        result.body = errorJson(StorageGuard::stoppedMessage());
    }
    return result;
}

} // namespace brivento::server
