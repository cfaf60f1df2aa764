#pragma once
// The one channel to the data server: one SQL text per HTTP POST, answered with JSON rows,
// "nothing" for no rows, or a failure status; and the data server's transactions, which store
// several statements whole or not at all (SqlTransaction below).

#include "uJson.h"

#include <QString>
#include <QStringList>

#include <stdexcept>

// Status words returned in place of a reply body.
inline const QString kSqlErro = QStringLiteral("sql_erro");
inline const QString kSqlVazio = QStringLiteral("sql_vazio");

// Raised when no reply could be had (connection, time-out, broken transfer) or the reply's
// status is 300 or more (other than a redirect naming a new location).
class GatewayError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The data server ended a transaction without storing it: a statement failed or was refused, the
// transaction was rolled back after idling or is unknown, the shop has too many open, or the
// database went away. Nothing of the transaction is stored, except when outcomeUnknown() (the
// database went away during the commit: read the rows back to know).
class TransactionError : public GatewayError {
public:
    TransactionError(const std::string& message, int status, bool outcomeUnknown = false);
    int status() const { return m_status; }
    bool outcomeUnknown() const { return m_outcomeUnknown; }

private:
    int m_status;
    bool m_outcomeUnknown;
};

// The answer to one statement inside a transaction.
struct TransactionReply {
    QString body;     // the rows, "sql_vazio" when none, or the write reply
    int insertId = 0; // the id this very statement's INSERT made; 0 for other statements
};

class SqlGateway {
public:
    explicit SqlGateway(QString url = QString());
    virtual ~SqlGateway() = default;

    // The data server's URL (FURLServidor). Set once before the first call; read by every call.
    void setUrl(const QString& url);
    QString url() const;

    // Sends one SQL text; returns the reply body, "sql_erro" or "sql_vazio"; throws GatewayError.
    // Callable from any thread at once: every call has its own request and connection.
    virtual QString InjectSQL(const QString& sql) const;

    // The transaction requests (tx=begin, tx_token with sql, tx=commit, tx=rollback); any thread.
    // Each throws TransactionError when the server answers other than 200 (the transaction is
    // then over, rolled back), GatewayError when no answer came (the transaction may still be open
    // on the server until rolled back or expired). Use them through SqlTransaction.
    virtual QString BeginTransaction() const; // the new transaction's token
    virtual TransactionReply InjectSQLInTransaction(const QString& token, const QString& sql) const;
    virtual void CommitTransaction(const QString& token) const;
    virtual void RollbackTransaction(const QString& token) const;

    // Connect and read (stall) time-outs of every call, in milliseconds. Defaults: 10 s to
    // connect, 60 s without a byte of the reply. Set before the first call (tests shorten them).
    static constexpr int kConnectTimeoutMs = 10000;
    static constexpr int kReadTimeoutMs = 60000;
    void setTimeouts(int connectMs, int readMs);

    // https: the server's certificate is always verified, by default against the system's
    // certificate authorities; this file of PEM certificates replaces them (tests, or a shop with
    // its own authority). Empty: the system's.
    void setCaFile(const QString& pemFile);

private:
    // One POST of these form fields; the reply's body and status (and redirect target).
    QString send(const QStringList& fields, long& status, QString* location = nullptr) const;
    // A transaction request's body when answered 200; throws TransactionError otherwise.
    QString sendInTransaction(const QStringList& fields) const;

    QString m_url;
    QString m_caFile;
    int m_connectMs = kConnectTimeoutMs;
    int m_readMs = kReadTimeoutMs;
};

// True when the reply is one of the two status words.
inline bool IsStatusWord(const QString& reply) {
    return reply == kSqlErro || reply == kSqlVazio;
}

// The id the data server gave the row of an INSERT, read from its write reply
// ([{"affected_rows":"1","insert_id":"42"}]); throws DataError when the reply holds none.
int InsertIdOf(const QString& writeReply);

// One transaction on the data server, rolled back unless committed: the guard that every write of
// several rows goes through. Usable on any thread (one object per thread).
//
//     SqlTransaction tx(gateway);
//     const int id = tx.exec(insertOrder).insertId;
//     tx.exec(insertLine(id));
//     tx.commit();              // leaving the scope without this rolls everything back
class SqlTransaction {
public:
    // Opens the transaction; throws TransactionError (refused, e.g. too many open) or GatewayError.
    explicit SqlTransaction(const SqlGateway& gateway);
    // Rolls back when still open; never throws (a server out of reach rolls it back by itself
    // once it has been idle long enough).
    ~SqlTransaction();
    SqlTransaction(const SqlTransaction&) = delete;
    SqlTransaction& operator=(const SqlTransaction&) = delete;

    // Runs one statement inside. TransactionError: it failed and the whole transaction is rolled
    // back (isOpen() false). GatewayError: no answer (still counted open, so it is rolled back).
    TransactionReply exec(const QString& sql);
    // Stores everything. TransactionError: nothing stored (or outcomeUnknown()); GatewayError: no
    // answer, the outcome is unknown (the guard still tries a rollback, which cannot undo a commit).
    void commit();
    // Undoes everything now.
    void rollback();
    bool isOpen() const { return m_open; }

private:
    void requireOpen() const; // throws std::logic_error after the transaction has ended

    const SqlGateway& m_gateway;
    QString m_token;
    bool m_open = false;
};
