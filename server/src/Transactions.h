#pragma once
// Interactive transactions of the SQL-over-HTTP protocol. `tx=begin` opens one on a connection of
// the shop's pool and answers a random token; requests that carry it (`tx_token`) run their
// statement on that one connection, in order, until `tx=commit` or `tx=rollback` ends it.
// Any request that carries a live token and is not answered 200 ends the transaction, rolled back;
// so does a statement that fails, a transaction left idle too long, the shop's key being replaced,
// and the server stopping.
//
// The token is kept only as its SHA-256 and works only with the access key that opened it.

#include "ShopGateway.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace brivento::server {

struct FormField;
struct PolicyDecision;

struct TransactionOptions {
    // A transaction without a request for this long is rolled back.
    std::chrono::milliseconds idleTimeout = std::chrono::seconds(30);
    // Open transactions per shop; tx=begin beyond it is refused (429).
    size_t perShop = 8;
    // How long a statement inside a transaction waits for a row another one holds.
    std::chrono::seconds lockWait = std::chrono::seconds(10);
};

// The form fields of the protocol.
inline constexpr std::string_view kTxField = "tx";
inline constexpr std::string_view kTxTokenField = "tx_token";

class Transactions {
public:
    // Takes a connection of the shop's pool; on failure returns null and fills the reply to send.
    using Acquire = std::function<std::unique_ptr<DbConnection>(const ShopAccess&, std::string_view key,
                                                                GatewayReply& failure)>;
    // Hands a connection back to the shop's pool, its session cleared (ending what it held).
    using Release = std::function<void(const ShopAccess&, std::unique_ptr<DbConnection>)>;
    // Runs a checked statement within the server's limits (ShopGateway::execute): storage for
    // writes, reply size, time limit, and the request's cancel.
    using Run = std::function<StatementReply(const ShopAccess&, std::string_view key, DbConnection&,
                                             const PolicyDecision&, StatementCancel*)>;

    Transactions(TransactionOptions options, Acquire acquire, Release release, Run run);
    ~Transactions(); // rolls back whatever is still open
    Transactions(const Transactions&) = delete;
    Transactions& operator=(const Transactions&) = delete;

    // True when the request body names a transaction field (tx or tx_token): such a request is
    // answered by handle(), every other one is a single statement.
    static bool carriesTransaction(std::string_view body);

    // Answers a transaction request of an identified shop. cancel (optional): set when the client
    // has gone; a statement it stops ends the transaction, rolled back, like any failing one.
    GatewayReply handle(const ShopAccess& shop, std::string_view key, std::string_view body,
                        StatementCancel* cancel = nullptr);

    // Rolls back every open transaction (a statement running now ends in a rollback too).
    void closeAll();

    size_t openCount(int shopCode);
    size_t openCount();

    // Ends the transactions opened with a key that is no longer the shop's (keyCurrent false for
    // their shop and key): their sessions are closed, so the database rolls back what they held.
    // One running a statement now is left to a later call. keyCurrent is called without the lock.
    void closeWhereKeyReplaced(const std::function<bool(const ShopAccess&)>& keyCurrent);

private:
    struct Open;
    using OpenPtr = std::shared_ptr<Open>;

    GatewayReply begin(const ShopAccess& shop, std::string_view key, StatementCancel* cancel);
    // The request once its transaction is claimed: a statement, commit or rollback.
    GatewayReply claimed(const std::string& tokenHash, const OpenPtr& tx, std::string_view key,
                         const FormField& action, const FormField& sql, StatementCancel* cancel);
    GatewayReply statement(const std::string& tokenHash, const OpenPtr& tx, std::string_view key,
                           std::string_view sql, StatementCancel* cancel);
    GatewayReply commit(const std::string& tokenHash, const OpenPtr& tx);
    // Ends tx rolled back and answers status with message (after detail, when given).
    GatewayReply abandon(const std::string& tokenHash, const OpenPtr& tx, int status,
                         std::string_view message, std::string_view detail);
    // Takes the transaction for one request (marks it busy); null when there is none for this shop
    // and key. busyElsewhere: it exists but another request is using it (it is then ended).
    OpenPtr claim(const ShopAccess& shop, const std::string& tokenHash, bool& busyElsewhere);
    // Returns a claimed transaction to the table; false when it was ended meanwhile.
    bool unclaim(const std::string& tokenHash, const OpenPtr& tx);
    // Removes the transaction from the table (if it is still there).
    void forget(const std::string& tokenHash, const OpenPtr& tx);
    // Rolls back and hands the connection back (or closes it when it is no longer usable).
    void rollBackAndRelease(Open& tx);
    void reap();

    TransactionOptions m_options;
    Acquire m_acquire;
    Release m_release;
    Run m_run;
    std::mutex m_mutex;
    std::map<std::string, OpenPtr> m_open; // by SHA-256 of the token
    bool m_stopping = false;
    std::condition_variable m_wake;
    std::thread m_reaper;
};

} // namespace brivento::server
