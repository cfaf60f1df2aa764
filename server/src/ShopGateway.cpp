#include "ShopGateway.h"

#include "FormDecoding.h"
#include "Replies.h"
#include "Secrets.h"
#include "ShopAdmin.h"
#include "StatementPolicy.h"
#include "Transactions.h"

#include <mysqld_error.h>

namespace brivento::server {

ShopDirectory::ShopDirectory(AdminFactory openAdmin, std::chrono::milliseconds maxAge)
    : m_openAdmin(std::move(openAdmin)), m_maxAge(maxAge) {}

void ShopDirectory::reloadLocked() {
    if (m_admin && !m_admin->idleAndAlive()) {
        m_admin.reset();
    }
    if (!m_admin) {
        m_admin = m_openAdmin();
    }
    std::vector<ShopAccess> shops;
    try {
        for (const auto& r : m_admin->rows("SELECT code, schema_name, db_user, key_hash FROM `" +
                                           std::string(kControlSchema) + "`.shops WHERE state = 'ready'")) {
            ShopAccess s;
            s.code = std::stoi(r.at(0).value_or("0"));
            s.schemaName = r.at(1).value_or("");
            s.dbUser = r.at(2).value_or("");
            s.keyHash = r.at(3).value_or("");
            shops.push_back(std::move(s));
        }
    } catch (const DbError&) {
        m_admin.reset();
        throw;
    }
    m_shops = std::move(shops);
    m_loadedAt = std::chrono::steady_clock::now();
    m_loaded = true;
}

std::optional<ShopAccess> ShopDirectory::matchLocked(const std::string& keyHash) const {
    // Every shop is compared, in constant time, so the time taken says nothing about the key.
    std::optional<ShopAccess> found;
    for (const auto& s : m_shops) {
        if (sameSecret(s.keyHash, keyHash)) {
            found = s;
        }
    }
    return found;
}

std::optional<ShopAccess> ShopDirectory::find(std::string_view accessKey) {
    const std::string hash = sha256Hex(accessKey);
    std::lock_guard lock(m_mutex);
    if (!m_loaded || std::chrono::steady_clock::now() - m_loadedAt > m_maxAge) {
        reloadLocked();
        return matchLocked(hash);
    }
    if (auto s = matchLocked(hash)) {
        return s;
    }
    reloadLocked();
    return matchLocked(hash);
}

void ShopDirectory::invalidate() {
    std::lock_guard lock(m_mutex);
    m_loaded = false;
}

ShopGateway::ShopGateway(DbEndpoint endpoint, ShopDirectory& directory, std::function<bool()> databaseUp,
                         size_t idlePerShop, size_t idleTotal, std::chrono::milliseconds idleTimeout)
    : m_endpoint(std::move(endpoint)), m_directory(directory), m_databaseUp(std::move(databaseUp)),
      m_idlePerShop(idlePerShop), m_idleTotal(idleTotal), m_idleTimeout(idleTimeout) {
    setTransactionOptions(TransactionOptions{});
}

ShopGateway::~ShopGateway() {
    m_transactions.reset();
    closeAll();
}

void ShopGateway::setTransactionOptions(const TransactionOptions& options) {
    m_transactions.reset();
    m_transactions = std::make_unique<Transactions>(
        options,
        [this](const ShopAccess& shop, std::string_view key, GatewayReply& failure) {
            return connect(shop, key, failure);
        },
        [this](const ShopAccess& shop, std::unique_ptr<DbConnection> connection) {
            release(shop, std::move(connection));
        });
}

void ShopGateway::closeAll() {
    if (m_transactions) {
        m_transactions->closeAll();
    }
    std::map<int, Pool> pools;
    {
        std::lock_guard lock(m_mutex);
        pools.swap(m_pools);
    }
}

std::unique_ptr<DbConnection> ShopGateway::acquire(const ShopAccess& shop, std::string_view key) {
    {
        std::lock_guard lock(m_mutex);
        Pool& pool = m_pools[shop.code];
        if (pool.keyHash != shop.keyHash) {
            pool.idle.clear(); // opened with an earlier key
            pool.keyHash = shop.keyHash;
        }
        while (!pool.idle.empty()) {
            auto c = std::move(pool.idle.back().first);
            pool.idle.pop_back();
            if (c->idleAndAlive()) {
                return c;
            }
        }
    }
    return DbConnection::open(m_endpoint, DbAccount{shop.dbUser, shopDbPassword(key)}, shop.schemaName);
}

void ShopGateway::release(const ShopAccess& shop, std::unique_ptr<DbConnection> connection) {
    std::lock_guard lock(m_mutex);
    const size_t open = sweepLocked();
    Pool& pool = m_pools[shop.code];
    if (pool.keyHash == shop.keyHash && pool.idle.size() < m_idlePerShop && open < m_idleTotal) {
        pool.idle.emplace_back(std::move(connection), std::chrono::steady_clock::now());
    }
}

size_t ShopGateway::sweepLocked() {
    const auto oldest = std::chrono::steady_clock::now() - m_idleTimeout;
    size_t open = 0;
    for (auto it = m_pools.begin(); it != m_pools.end();) { // the (small) entries stay, with their key hash
        auto& idle = it->second.idle;
        // Most recently used last: the stale ones are at the front.
        size_t stale = 0;
        while (stale < idle.size() && idle[stale].second < oldest) {
            ++stale;
        }
        idle.erase(idle.begin(), idle.begin() + static_cast<std::ptrdiff_t>(stale));
        open += idle.size();
        ++it;
    }
    return open;
}

namespace {

GatewayReply reply(int status, std::string body, int shop = 0) {
    return GatewayReply{status, std::move(body), shop, {}};
}

GatewayReply unavailable(int shop = 0) {
    return reply(503, errorJson("database unavailable, try again shortly"), shop);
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
            failure = reply(503, errorJson(std::string("cannot open the shop's database: ") + e.what()), shop.code);
        }
        return nullptr;
    }
}

GatewayReply ShopGateway::handle(std::string_view key, std::string_view body) {
    if (key.empty()) {
        return reply(403, errorJson("access key missing: use the connection line of your shop"));
    }
    if (!m_databaseUp()) {
        return unavailable();
    }
    std::optional<ShopAccess> shop;
    try {
        shop = m_directory.find(key);
    } catch (const DbError&) {
        return unavailable();
    }
    if (!shop) {
        return reply(403, errorJson("unknown access key"));
    }

    if (Transactions::carriesTransaction(body)) {
        return m_transactions->handle(*shop, key, body);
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

    GatewayReply failure;
    std::unique_ptr<DbConnection> connection = connect(*shop, key, failure);
    if (!connection) {
        return failure;
    }

    StatementReply result = runStatement(*connection, decision.statement);
    if (!result.connectionLost) {
        release(*shop, std::move(connection));
    }
    GatewayReply answer = reply(result.status, std::move(result.body), shop->code);
    answer.sql = field.value;
    return answer;
}

} // namespace brivento::server
