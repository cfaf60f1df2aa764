#pragma once
// Answers one request: finds the shop by its access key, takes one of the shop's pooled
// connections (opened under the shop's own account) and runs the statement.

#include "MariaDb.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brivento::server {

class Transactions;
struct TransactionOptions;

struct ShopAccess {
    int code = 0;
    std::string schemaName;
    std::string dbUser;
    std::string keyHash;
};

// The shops that may be served, by key hash. Read from the control table, again after a few
// seconds or when a key is not known yet (a shop created meanwhile).
class ShopDirectory {
public:
    using AdminFactory = std::function<std::unique_ptr<DbConnection>()>;
    explicit ShopDirectory(AdminFactory openAdmin,
                           std::chrono::milliseconds maxAge = std::chrono::seconds(5));

    // The shop of an access key, or nullopt. Throws DbError when the control table cannot be read.
    std::optional<ShopAccess> find(std::string_view accessKey);
    // Forget what is known (the next find reads the control table again).
    void invalidate();

private:
    void reloadLocked();
    std::optional<ShopAccess> matchLocked(const std::string& keyHash) const;

    AdminFactory m_openAdmin;
    std::chrono::milliseconds m_maxAge;
    std::mutex m_mutex;
    std::unique_ptr<DbConnection> m_admin;
    std::vector<ShopAccess> m_shops;
    std::chrono::steady_clock::time_point m_loadedAt{};
    bool m_loaded = false;
};

struct GatewayReply {
    int status = 200;
    std::string body;
    int shopCode = 0; // 0 when no shop was identified
    std::string sql;  // the decoded statement, for the debug log
};

class ShopGateway {
public:
    // databaseUp: false while the embedded database is down or restarting (answers 503).
    // Each shop keeps up to idlePerShop open connections between requests, all shops together at
    // most idleTotal; a connection unused for idleTimeout is closed.
    ShopGateway(DbEndpoint endpoint, ShopDirectory& directory, std::function<bool()> databaseUp,
                size_t idlePerShop = 4, size_t idleTotal = 64,
                std::chrono::milliseconds idleTimeout = std::chrono::seconds(60));
    ~ShopGateway();

    // key: the access key of the request's URL; body: the form-encoded request body.
    GatewayReply handle(std::string_view key, std::string_view body);

    // Limits of the protocol's transactions (Transactions.h); set before serving.
    void setTransactionOptions(const TransactionOptions& options);

    // Rolls back every open transaction and closes every pooled connection.
    void closeAll();

private:
    struct Pool {
        std::string keyHash; // the key the idle connections were opened with
        std::vector<std::pair<std::unique_ptr<DbConnection>, std::chrono::steady_clock::time_point>> idle;
    };
    std::unique_ptr<DbConnection> acquire(const ShopAccess& shop, std::string_view key);
    // acquire() with its failures turned into the reply to send (null connection then).
    std::unique_ptr<DbConnection> connect(const ShopAccess& shop, std::string_view key, GatewayReply& failure);
    void release(const ShopAccess& shop, std::unique_ptr<DbConnection> connection);

    DbEndpoint m_endpoint;
    ShopDirectory& m_directory;
    std::function<bool()> m_databaseUp;
    // Closes connections idle for too long; returns how many stay open. Call with m_mutex held.
    size_t sweepLocked();

    size_t m_idlePerShop;
    size_t m_idleTotal;
    std::chrono::milliseconds m_idleTimeout;
    std::mutex m_mutex;
    std::map<int, Pool> m_pools;
    std::unique_ptr<Transactions> m_transactions; // uses the pools: declared after them
};

} // namespace brivento::server
