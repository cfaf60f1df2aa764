#pragma once
// The one channel to the data server: one SQL text per HTTP POST, answered with JSON rows,
// "nothing" for no rows, or a failure status; and the data server's transactions, which store
// several statements whole or not at all (SqlTransaction below).

#include "data/SqlReply.h"

#include <QString>
#include <QStringList>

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
    SqlReply reply;   // the rows, none, or the write reply (never an error: that throws)
    int insertId = 0; // the id this very statement's INSERT made; 0 for other statements
};

class SqlGateway {
public:
    explicit SqlGateway(QString url = QString());
    virtual ~SqlGateway() = default;

    // The data server's URL (FURLServidor). Set once before the first call; read by every call.
    void setUrl(const QString& url);
    QString url() const;

    // Sends one SQL text and returns its typed reply; never throws for a failed call:
    //   200 with a body holding "nothing"          -> none
    //   200 otherwise                              -> rows (the body)
    //   any other status, or no reply at all       -> error, with the data server's {"error":...}
    //                                                 text when it gave one, else what failed
    // Callable from any thread at once: every call has its own request and connection.
    virtual SqlReply InjectSQL(const QString& sql) const;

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

// The id the data server gave the row of an INSERT, read from its write reply
// ([{"affected_rows":"1","insert_id":"42"}]); throws GatewayError for an error reply and DataError
// when the reply holds no id.
int InsertIdOf(const SqlReply& writeReply);

// The first line of dir/connection.dat, verbatim (only the line break, LF or CRLF, ends it; a
// trailing blank stays). Throws std::runtime_error when the file is missing or unreadable.
QString ReadConnectionUrl(const QString& dir);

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
