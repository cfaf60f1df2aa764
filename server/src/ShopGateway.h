#pragma once
// Answers one request: finds the shop by its access key, takes one of the shop's pooled
// connections (opened under the shop's own account) and runs the statement.

#include "MariaDb.h"
#include "StorageGuard.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

namespace brivento::server {

class Transactions;
struct TransactionOptions;
struct PolicyDecision;

struct ShopAccess {
    int code = 0;
    std::string schemaName;
    std::string dbUser;
    std::string keyHash;
};

// The shops that may be served, by key hash. Read from the control table, again after a few
// seconds or when a key is not known yet (a shop created meanwhile, perhaps by another server on
// the same database) - for unknown keys at most once per missReloadInterval, so a flood of wrong
// keys never reaches the database more often than that.
class ShopDirectory {
public:
    using AdminFactory = std::function<std::unique_ptr<DbConnection>()>;
    explicit ShopDirectory(AdminFactory openAdmin, std::chrono::milliseconds maxAge = std::chrono::seconds(5),
                           std::chrono::milliseconds missReloadInterval = std::chrono::seconds(1));

    // The shop of an access key, or nullopt. A key not known is looked up in a reading of the
    // control table made after arrivedAt (the request's arrival), waiting for the next allowed
    // reading when needed. Throws DbError when the control table cannot be read.
    std::optional<ShopAccess>
    find(std::string_view accessKey,
         std::chrono::steady_clock::time_point arrivedAt = std::chrono::steady_clock::now());
    // The same by the key's SHA-256 (sha256Hex), for a caller that has it already.
    std::optional<ShopAccess> findHash(const std::string& keyHash,
                                       std::chrono::steady_clock::time_point arrivedAt);
    // True when the key is known now (no reading of the table).
    bool knows(std::string_view accessKey);
    // The same by the key's SHA-256 (sha256Hex).
    bool knowsHash(const std::string& keyHash);
    // Every shop's key hash by code, reading the table again when the last reading is older than
    // maxAge. Throws DbError when the control table cannot be read.
    std::map<int, std::string> keyHashes(std::chrono::milliseconds maxAge);
    // Forget what is known (the next find reads the control table again).
    void invalidate();
    // How many times the control table was read (for tests and the log).
    unsigned long reloads() const { return m_reloads; }

private:
    void reloadLocked();

    AdminFactory m_openAdmin;
    std::chrono::milliseconds m_maxAge;
    std::chrono::milliseconds m_missReloadInterval;
    std::mutex m_mutex;
    std::unique_ptr<DbConnection> m_admin;
    // By the SHA-256 of the key: a lookup by hash tells nothing about the key itself.
    std::unordered_map<std::string, ShopAccess> m_shops;
    // A copy for knows(), which the HTTP event loop calls: it must never wait for a reading of
    // the table (m_mutex is held meanwhile).
    std::mutex m_knownMutex;
    std::shared_ptr<const std::unordered_map<std::string, ShopAccess>> m_known;
    std::chrono::steady_clock::time_point m_loadedAt{};
    bool m_loaded = false;
    std::atomic<unsigned long> m_reloads{0};
};

struct GatewayReply {
    int status = 200;
    std::string body;
    int shopCode = 0; // 0 when no shop was identified
    std::string sql;  // the decoded statement, for the debug log
};

struct GatewayOptions {
    // Idle connections kept between requests: per shop and all shops together; when the total is
    // reached the least recently used one goes. A connection unused for idleTimeout is closed.
    size_t idlePerShop = 4;
    size_t idleTotal = 400;
    std::chrono::milliseconds idleTimeout = std::chrono::seconds(60);
    unsigned statementTimeoutSeconds = 10; // 0: no limit
    size_t maxReplyBytes = 32u * 1024 * 1024;
    std::shared_ptr<StorageGuard> storage; // free disk and shop sizes before writes (optional)
};

// Lets the HTTP side stop the statement of a request whose client has gone.
class StatementCancel {
public:
    // Stops the statement now running for the request (if any) and any that would start later.
    void cancel();
    bool cancelled() const { return m_cancelled; }

private:
    friend class ShopGateway;
    std::atomic<bool> m_cancelled{false};
    std::mutex m_mutex;
    std::function<void()> m_kill; // set while a statement runs
};

class ShopGateway {
public:
    // databaseUp: false while the embedded database is down or restarting (answers 503).
    ShopGateway(DbEndpoint endpoint, ShopDirectory& directory, std::function<bool()> databaseUp,
                GatewayOptions options = {});
    ~ShopGateway();

    // key: the access key of the request's URL; body: the form-encoded request body.
    // cancel (optional): lets the caller stop the statement while it runs. arrivedAt: when the
    // request came (default: now). keyHash: sha256Hex(key) when the caller has it (else computed).
    GatewayReply handle(std::string_view key, std::string_view body, StatementCancel* cancel = nullptr,
                        std::chrono::steady_clock::time_point arrivedAt = {},
                        const std::string& keyHash = {});
    // True when the key (by its hash) belongs to a shop, reading the shop table again as find()
    // does (false for a missing key, or when the table cannot be read: handle() then answers).
    bool findsKey(const std::string& keyHash, std::chrono::steady_clock::time_point arrivedAt);
    // True when the key belongs to a shop known now (cheap; no database access).
    bool knowsKey(std::string_view key) { return !key.empty() && m_directory.knows(key); }
    bool knowsKeyHash(const std::string& keyHash) { return m_directory.knowsHash(keyHash); }

    // Limits of the protocol's transactions (Transactions.h); set before serving.
    void setTransactionOptions(const TransactionOptions& options);

    // Rolls back every open transaction and closes every pooled connection.
    void closeAll();

private:
    struct Idle {
        std::unique_ptr<DbConnection> connection;
        std::chrono::steady_clock::time_point since;
    };
    struct Pool {
        std::string keyHash;             // the key the idle connections were opened with
        std::vector<Idle> idle;          // most recently used last
        std::list<int>::iterator recent; // the shop's place in m_recent
        bool listed = false;
    };
    std::unique_ptr<DbConnection> acquire(const ShopAccess& shop, std::string_view key);
    // acquire() with its failures turned into the reply to send (null connection then).
    std::unique_ptr<DbConnection> connect(const ShopAccess& shop, std::string_view key,
                                          GatewayReply& failure);
    // resetSession: clear the session first (see DbConnection::reset) because the statement may
    // have left something in it.
    void release(const ShopAccess& shop, std::unique_ptr<DbConnection> connection, bool resetSession);
    // Once a second: closeReplacedKeys().
    void maintain();
    // Closes the idle pooled sessions and ends the open transactions whose key is no longer their
    // shop's (replaced through any server on the database, or the shop gone).
    void closeReplacedKeys();
    // Stops a statement running on the session threadId, through another session of the shop.
    void killQuery(const ShopAccess& shop, const std::string& key, unsigned long threadId);
    // Runs a checked statement on a connection of the shop within this server's limits: a write is
    // refused (507) while storage is short, the reply is capped, the time limit holds, and cancel
    // (optional) stops it. Single statements and those inside transactions both run through here.
    // The reason to refuse a write of the shop now (disk or shop size), or empty.
    std::string storageRefusal(const ShopAccess& shop, const PolicyDecision& decision);
    StatementReply execute(const ShopAccess& shop, std::string_view key, DbConnection& connection,
                           const PolicyDecision& decision, StatementCancel* cancel);

    DbEndpoint m_endpoint;
    ShopDirectory& m_directory;
    std::function<bool()> m_databaseUp;
    // Closes connections idle for too long (looked for at most once a second: every shop's pool is
    // gone through) and, while over the total, those of the least recently used shops. Call with
    // m_mutex held.
    void sweepLocked(size_t room);
    void touchLocked(int code, Pool& pool);

    GatewayOptions m_options;
    std::mutex m_mutex;
    std::map<int, Pool> m_pools;
    std::list<int> m_recent; // shop codes, most recently used first
    size_t m_idleCount = 0;
    std::chrono::steady_clock::time_point m_staleSwept{};
    std::unique_ptr<Transactions> m_transactions; // uses the pools: declared after them
    std::mutex m_maintenanceMutex; // held while the maintenance runs, and to replace m_transactions
    std::condition_variable m_maintenanceWake;
    bool m_stopping = false;
    std::thread m_maintenance;
};

} // namespace brivento::server
