#pragma once
// The one channel to the data server: one SQL text per HTTP POST, answered with JSON rows,
// "nothing" for no rows, or a failure status.

#include "data/SqlReply.h"

#include <QString>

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

// The id the data server gave the row of an INSERT, read from its write reply
// ([{"affected_rows":"1","insert_id":"42"}]); throws GatewayError for an error reply and DataError
// when the reply holds no id.
int InsertIdOf(const SqlReply& writeReply);

// The first line of dir/connection.dat, verbatim (only the line break, LF or CRLF, ends it; a
// trailing blank stays). Throws std::runtime_error when the file is missing or unreadable.
QString ReadConnectionUrl(const QString& dir);
