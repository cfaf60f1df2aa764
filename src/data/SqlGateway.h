#pragma once
// The one channel to the data server: one SQL text per HTTP POST, answered with JSON rows,
// "nothing" for no rows, or a failure status.

#include "uJson.h"

#include <QString>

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
