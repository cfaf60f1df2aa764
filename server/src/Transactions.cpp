/*
 * Keeps database transactions open across separate HTTP requests, in a table keyed by the hash of
 * a random token. handle() reads the form fields and either opens a transaction with begin() or
 * claims an existing one, which marks it busy, and passes it to claimed() for a statement, commit
 * or rollback. The mutex guards the table and the busy marks, not the database work: a request
 * uses the connection of its claimed transaction without the lock. A request that finds its entry
 * gone when it gives the claim back must roll back itself. A reaper thread ends idle transactions.
 */
#include "Transactions.h"

#include "FormDecoding.h"
#include "Replies.h"
#include "Secrets.h"
#include "StatementPolicy.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <initializer_list>
#include <set>
#include <utility>
#include <vector>

namespace brivento::server {

// A table entry, shared by m_open and the request working on it, so it outlives its removal from
// the table. Once it is in the table, busy and lastUsed are read and changed under m_mutex. While
// busy is set, connection belongs to the request that set it; the reaper and the close methods
// leave it alone.
struct Transactions::Open {
    ShopAccess shop;
    std::unique_ptr<DbConnection> connection; // null while it is being opened
    std::chrono::steady_clock::time_point lastUsed = std::chrono::steady_clock::now();
    bool busy = true; // a request is using it (or it is being opened)
};

namespace {

// The transaction's state in a reply.
constexpr std::string_view kRolledBack = "rolled_back";
constexpr std::string_view kCommitted = "committed";

// The writer escapes names and values, so an error text holding quotes or line breaks still gives
// valid JSON. Members keep the order given: tx with "committed" becomes {"tx":"committed"}.
std::string objectJson(std::initializer_list<std::pair<std::string_view, std::string_view>> members) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
    w.StartObject();
    for (const auto& [name, value] : members) {
        // The lengths are passed because a string_view need not end in a zero byte.
        w.Key(name.data(), static_cast<rapidjson::SizeType>(name.size()));
        w.String(value.data(), static_cast<rapidjson::SizeType>(value.size()));
    }
    w.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

GatewayReply answer(int status, std::string body, int shop, std::string sql = {}) {
    return GatewayReply{status, std::move(body), shop, std::move(sql)};
}

// With an empty txState the reply has no tx member; otherwise tx tells the client what became of
// its transaction.
GatewayReply failed(int status, std::string_view message, int shop, std::string_view txState = {}) {
    if (txState.empty()) {
        return answer(status, errorJson(message), shop);
    }
    return answer(status, objectJson({{"error", message}, {"tx", txState}}), shop);
}

// The cast drops fractions and the result is at least 1: 30000 ms gives 30 s, 500 ms gives 1 s
// instead of 0. One text serves an unknown, an expired and another key's token, so the reply does
// not tell them apart.
std::string noTransactionMessage(std::chrono::milliseconds idle) {
    const auto seconds =
        std::max<long long>(1, std::chrono::duration_cast<std::chrono::seconds>(idle).count());
    return "no open transaction for this tx_token: it was committed or rolled back, was rolled back after " +
           std::to_string(seconds) + " s without a request, or was opened with another access key";
}

} // namespace

Transactions::Transactions(TransactionOptions options, Acquire acquire, Release release, Run run)
    : m_options(options), m_acquire(std::move(acquire)), m_release(std::move(release)),
      m_run(std::move(run)) {
    // Started in the body, when every member reap() uses has been constructed.
    m_reaper = std::thread([this] { reap(); });
}

// The reaper is joined before closeAll(), so it no longer calls m_release when the members go. No
// request may still be inside handle() by then, as it uses the same members.
Transactions::~Transactions() {
    {
        std::lock_guard lock(m_mutex);
        // Set under the lock: the reaper checks the flag and starts to wait without letting the
        // lock go in between, so it cannot miss the notification.
        m_stopping = true;
    }
    m_wake.notify_all();
    m_reaper.join();
    closeAll();
}

// Tests present, not ok: a request with a malformed tx or tx_token still goes to handle() and gets
// an error, instead of its sql running as a single statement outside the transaction.
bool Transactions::carriesTransaction(std::string_view body) {
    return formField(body, kTxField).present || formField(body, kTxTokenField).present;
}

// Counts table entries, including those whose connection is still being opened.
size_t Transactions::openCount() {
    std::lock_guard lock(m_mutex);
    return m_open.size();
}

size_t Transactions::openCount(int shopCode) {
    std::lock_guard lock(m_mutex);
    return static_cast<size_t>(std::count_if(
        m_open.begin(), m_open.end(), [shopCode](const auto& e) { return e.second->shop.code == shopCode; }));
}

// Replies given before claim() succeeds leave the table as it is, except when the transaction is
// found busy. A tx=begin sent with a usable token goes on to claimed(), which ends that token's
// transaction.
GatewayReply Transactions::handle(const ShopAccess& shop, std::string_view key, std::string_view body,
                                  StatementCancel* cancel) {
    const FormField action = formField(body, kTxField);
    const FormField token = formField(body, kTxTokenField);
    const FormField sql = formField(body, "sql");

    if (action.ok && action.value == "begin" && !token.present && !sql.present) {
        return begin(shop, key, cancel);
    }
    if (!token.ok) {
        if (action.ok && action.value == "begin") {
            return failed(400, "tx=begin opens a transaction on its own: send it without sql and tx_token",
                          shop.code);
        }
        return failed(400,
                      token.present ? token.error
                                    : "the request has no tx_token: open a transaction with tx=begin first",
                      shop.code);
    }

    const std::string tokenHash = sha256Hex(token.value);
    bool busyElsewhere = false;
    const OpenPtr tx = claim(shop, tokenHash, busyElsewhere);
    if (busyElsewhere) {
        return failed(409, "the transaction was already running another request; both are rolled back",
                      shop.code, kRolledBack);
    }
    if (!tx) {
        return failed(409, noTransactionMessage(m_options.idleTimeout), shop.code);
    }

    // From here on every reply but 200 ends the transaction, and so does a failure of the server itself.
    try {
        return claimed(tokenHash, tx, key, action, sql, cancel);
    } catch (...) {
        // Both calls do nothing when the failing path had already got that far: forget() accepts a
        // missing entry, and rollBackAndRelease() returns when the connection has been taken.
        forget(tokenHash, tx);
        rollBackAndRelease(*tx);
        throw;
    }
}

// tx is looked at before sql, and a request that mixes the two ends the transaction: tx=commit
// sent with sql commits nothing and is answered 400.
GatewayReply Transactions::claimed(const std::string& tokenHash, const OpenPtr& tx, std::string_view key,
                                   const FormField& action, const FormField& sql, StatementCancel* cancel) {
    if (action.present) {
        if (!action.ok) {
            return abandon(tokenHash, tx, 400, "the transaction was rolled back", action.error);
        }
        if (sql.present || (action.value != "commit" && action.value != "rollback")) {
            return abandon(
                tokenHash, tx, 400,
                action.value == "begin" ? "tx=begin opens a new transaction: send it without sql and "
                                          "tx_token; the transaction of this tx_token was rolled back"
                : sql.present ? "send tx=commit or tx=rollback without sql; the transaction was rolled back"
                              : "tx must be begin, commit or rollback; the transaction was rolled back",
                {});
        }
        if (action.value == "commit") {
            return commit(tokenHash, tx);
        }
        forget(tokenHash, tx);
        rollBackAndRelease(*tx);
        return answer(200, objectJson({{"tx", kRolledBack}}), tx->shop.code);
    }
    if (!sql.ok) {
        return abandon(tokenHash, tx, 400,
                       sql.present ? sql.error : "send sql, tx=commit or tx=rollback with the tx_token", {});
    }
    return statement(tokenHash, tx, key, sql.value, cancel);
}

// The place in the table is taken first, then the connection is opened without the lock, and
// unclaim() finally makes the entry usable. Each failure return after the place is taken has to
// free it, or it would go on counting against the shop's limit.
GatewayReply Transactions::begin(const ShopAccess& shop, std::string_view key, StatementCancel* cancel) {
    if (cancel != nullptr && cancel->cancelled()) {
        return failed(504, "the client has gone; no transaction was opened", shop.code);
    }
    // The token itself leaves only in the reply; the table knows its hash.
    const std::string token = newAccessKey();
    const std::string tokenHash = sha256Hex(token);
    auto tx = std::make_shared<Open>();
    tx->shop = shop;
    {
        // Counting and inserting happen under one lock, so two requests cannot both take the last
        // place: with perShop 8 and 7 open, the first gets in and the second counts 8 and is
        // refused.
        std::lock_guard lock(m_mutex);
        const auto open =
            static_cast<size_t>(std::count_if(m_open.begin(), m_open.end(), [&shop](const auto& e) {
                return e.second->shop.code == shop.code;
            }));
        if (open >= m_options.perShop) {
            return failed(
                429,
                "this shop already has " + std::to_string(open) +
                    " open transactions, the most allowed: commit or roll back one, or try again shortly",
                shop.code);
        }
        // The entry is busy from the start, which keeps the reaper away from its null connection.
        m_open.emplace(tokenHash, tx); // holds the place while the connection is opened
    }

    GatewayReply failure;
    std::unique_ptr<DbConnection> connection;
    try {
        connection = m_acquire(shop, key, failure);
    } catch (...) {
        forget(tokenHash, tx);
        throw;
    }
    if (!connection) {
        forget(tokenHash, tx);
        return failure;
    }
    try {
        // Set before the transaction starts, for this session only. With a lockWait of 10 s, a
        // statement waiting for a row lock fails after 10 s, and statement() then ends its
        // transaction.
        connection->exec("SET SESSION innodb_lock_wait_timeout = " +
                         std::to_string(m_options.lockWait.count()));
        connection->exec("START TRANSACTION");
    } catch (const DbError& e) {
        // The connection is still the local one here, so returning closes it and a session in a
        // doubtful state does not go back to the pool.
        forget(tokenHash, tx);
        return failed(503, std::string("cannot open a transaction: ") + e.what(), shop.code);
    }
    tx->connection = std::move(connection);
    if (cancel != nullptr && cancel->cancelled()) {
        // The client left while it was opened: nobody will ever hold the token.
        forget(tokenHash, tx);
        rollBackAndRelease(*tx);
        return failed(504, "the client has gone; no transaction was opened", shop.code);
    }
    // Also restarts lastUsed, so the time spent opening the connection is not counted as idle.
    if (!unclaim(tokenHash, tx)) { // the server is stopping
        rollBackAndRelease(*tx);
        return failed(503, "the data server is stopping", shop.code);
    }
    return answer(200, objectJson({{std::string_view(kTxTokenField), token}}), shop.code);
}

// The claim is held while m_run works. Only a 200 result followed by a successful unclaim() keeps
// the transaction open.
GatewayReply Transactions::statement(const std::string& tokenHash, const OpenPtr& tx, std::string_view key,
                                     std::string_view sql, StatementCancel* cancel) {
    if (!isValidUtf8(sql)) {
        return abandon(tokenHash, tx, 400, "the SQL text is not valid UTF-8; the transaction was rolled back",
                       {});
    }
    const PolicyDecision decision = checkStatement(sql);
    if (!decision.allowed) {
        GatewayReply refused =
            abandon(tokenHash, tx, 400, decision.error + "; the transaction was rolled back", {});
        // abandon() leaves sql empty, so the statement is added to the reply here, as in the
        // replies below.
        refused.sql = std::string(sql);
        return refused;
    }
    // The same limits as a single statement: a write refused while storage is short, the reply
    // size cap, the time limit, and a client that leaves stopping it - each ends the transaction.
    StatementReply result = m_run(tx->shop, key, *tx->connection, decision, cancel);
    if (result.status != 200) {
        if (result.connectionLost) {
            // With the connection gone, rollBackAndRelease() below returns at once instead of
            // sending ROLLBACK to a dead session.
            tx->connection.reset(); // the server rolls back what the closed session held
        }
        forget(tokenHash, tx);
        rollBackAndRelease(*tx);
        // The statement's error object, with the transaction's end added.
        std::string body = std::move(result.body);
        // The closing brace is replaced by the new member: {"error":"x"} becomes
        // {"error":"x","tx":"rolled_back"}. A body that does not end in a brace is sent unchanged.
        if (!body.empty() && body.back() == '}') {
            body.pop_back();
            body += ",\"tx\":\"" + std::string(kRolledBack) + "\"}";
        }
        return answer(result.status, std::move(body), tx->shop.code, std::string(sql));
    }
    // The entry can vanish while the statement runs, through claim() for a second request or
    // through closeAll(). The statement's result is then dropped although it succeeded, because
    // its changes are rolled back.
    if (!unclaim(tokenHash, tx)) {
        rollBackAndRelease(*tx);
        return answer(
            409,
            objectJson({{"error", "the transaction was ended while this statement ran (another request "
                                  "used it, or the server is stopping); it is rolled back"},
                        {"tx", kRolledBack}}),
            tx->shop.code, std::string(sql));
    }
    return answer(200, std::move(result.body), tx->shop.code, std::string(sql));
}

GatewayReply Transactions::commit(const std::string& tokenHash, const OpenPtr& tx) {
    // Removed before COMMIT, so a request arriving while it runs finds no transaction, rather than
    // a busy one it would report as rolled back.
    forget(tokenHash, tx);
    try {
        tx->connection->exec("COMMIT");
    } catch (const DbError& e) {
        // Only a lost session leaves the outcome open, hence 503 and "unknown". After any other
        // DbError the session still answers, so the transaction is rolled back and reported as
        // such.
        if (e.unavailable()) {
            // The session ended during COMMIT: whether it was stored cannot be known here.
            tx->connection.reset();
            return failed(503, std::string("the database went away during commit: ") + e.what(),
                          tx->shop.code, "unknown");
        }
        rollBackAndRelease(*tx);
        return failed(400, std::string("commit failed: ") + e.what(), tx->shop.code, kRolledBack);
    }
    rollBackAndRelease(*tx); // nothing left to roll back: restores the session and hands it back
    return answer(200, objectJson({{"tx", kCommitted}}), tx->shop.code);
}

// The rollback is done before the reply is built, so the client does not hear of it early. A
// detail comes first: "bad field" and "the transaction was rolled back" give "bad field; the
// transaction was rolled back".
GatewayReply Transactions::abandon(const std::string& tokenHash, const OpenPtr& tx, int status,
                                   std::string_view message, std::string_view detail) {
    forget(tokenHash, tx);
    rollBackAndRelease(*tx);
    const std::string text =
        detail.empty() ? std::string(message) : std::string(detail) + "; " + std::string(message);
    return failed(status, text, tx->shop.code, kRolledBack);
}

// Null with busyElsewhere unchanged means no such transaction for this shop and key; the caller
// must pass it in as false.
Transactions::OpenPtr Transactions::claim(const ShopAccess& shop, const std::string& tokenHash,
                                          bool& busyElsewhere) {
    std::unique_lock lock(m_mutex);
    const auto it = m_open.find(tokenHash);
    // A token is useless with another shop's key, and with the shop's former key.
    if (it == m_open.end() || it->second->shop.code != shop.code ||
        !sameSecret(it->second->shop.keyHash, shop.keyHash)) {
        return nullptr;
    }
    // Copied before the erase below, which destroys the table's own pointer.
    OpenPtr tx = it->second;
    if (tx->busy) {
        // Two requests at once on one transaction: their order is unknown, so neither may go on.
        m_open.erase(it);
        busyElsewhere = true;
        return nullptr;
    }
    tx->busy = true;
    return tx;
}

// lastUsed is set when the request ends, not when it starts: with a 30 s timeout, a statement that
// ran 40 s still leaves the client a full 30 s for the next one.
bool Transactions::unclaim(const std::string& tokenHash, const OpenPtr& tx) {
    std::lock_guard lock(m_mutex);
    const auto it = m_open.find(tokenHash);
    if (it == m_open.end() || it->second != tx) {
        return false;
    }
    tx->busy = false;
    tx->lastUsed = std::chrono::steady_clock::now();
    return true;
}

// Does nothing when the entry is gone, so paths that overlap may each call it.
void Transactions::forget(const std::string& tokenHash, const OpenPtr& tx) {
    std::lock_guard lock(m_mutex);
    const auto it = m_open.find(tokenHash);
    if (it != m_open.end() && it->second == tx) {
        m_open.erase(it);
    }
}

// Call it without m_mutex: ROLLBACK waits for the database, and holding the lock would stall the
// other transactions. A null connection means it was never opened, was lost, or was already taken.
void Transactions::rollBackAndRelease(Open& tx) {
    if (!tx.connection) {
        return;
    }
    // Taken out of tx first, so a second call finds null and cannot release the same connection
    // twice.
    std::unique_ptr<DbConnection> connection = std::move(tx.connection);
    try {
        connection->exec("ROLLBACK");
    } catch (const DbError&) {
        return; // closing the connection ends the session, and with it the transaction
    }
    // The pool clears the session (the lock wait setting, user variables) before its next use.
    m_release(tx.shop, std::move(connection));
}

void Transactions::reap() {
    // A quarter of the timeout, kept between 50 ms and 1 s: 30 s gives 1 s, 2 s gives 500 ms, 100
    // ms gives 50 ms. An idle transaction thus outlives its timeout by about one tick.
    const auto tick = std::clamp<std::chrono::milliseconds>(
        m_options.idleTimeout / 4, std::chrono::milliseconds(50), std::chrono::milliseconds(1000));
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        // An early wake-up does no harm, as it only brings the next sweep forward.
        m_wake.wait_for(lock, tick);
        const auto oldest = std::chrono::steady_clock::now() - m_options.idleTimeout;
        std::vector<OpenPtr> expired;
        for (auto it = m_open.begin(); it != m_open.end();) {
            // Busy entries are skipped however long they take, since a request is using their
            // connection. Taking an expired one out under the lock means no request can claim it
            // before its rollback.
            if (!it->second->busy && it->second->lastUsed < oldest) {
                expired.push_back(std::move(it->second));
                it = m_open.erase(it);
            } else {
                ++it;
            }
        }
        lock.unlock();
        for (const auto& tx : expired) {
            rollBackAndRelease(*tx);
        }
        lock.lock();
    }
}

// Works in three steps: copy the shops and keys under the lock, ask keyCurrent without it, then
// take out the matching entries under the lock again. The table may change in between, so the last
// step matches by shop code and key hash; a transaction opened meanwhile with the new key has
// another hash and stays.
void Transactions::closeWhereKeyReplaced(const std::function<bool(const ShopAccess&)>& keyCurrent) {
    // Each shop and key once.
    std::map<std::pair<int, std::string>, ShopAccess> shops;
    {
        std::lock_guard lock(m_mutex);
        for (const auto& [hash, tx] : m_open) {
            shops.emplace(std::make_pair(tx->shop.code, tx->shop.keyHash), tx->shop);
        }
    }
    std::set<std::pair<int, std::string>> replaced;
    for (const auto& [id, shop] : shops) {
        if (!keyCurrent(shop)) {
            replaced.insert(id);
        }
    }
    if (replaced.empty()) {
        return;
    }
    std::vector<OpenPtr> taken;
    {
        std::lock_guard lock(m_mutex);
        for (auto it = m_open.begin(); it != m_open.end();) {
            if (!it->second->busy && replaced.count({it->second->shop.code, it->second->shop.keyHash}) != 0) {
                taken.push_back(std::move(it->second));
                it = m_open.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (const auto& tx : taken) {
        // Closed, not released, so a session opened with the old key does not return to the pool.
        tx->connection.reset();
    }
}

void Transactions::closeAll() {
    std::vector<OpenPtr> idle;
    {
        std::lock_guard lock(m_mutex);
        for (auto& [hash, tx] : m_open) {
            if (!tx->busy) { // a busy one is rolled back by the request running on it
                idle.push_back(std::move(tx));
            }
        }
        // Busy entries are dropped too: their requests then fail in unclaim(), which is what makes
        // them roll back.
        m_open.clear();
    }
    for (const auto& tx : idle) {
        rollBackAndRelease(*tx);
    }
}

} // namespace brivento::server
