#pragma once
// The one typed reply of the data layer: what an SQL text sent to the data server came back as.
//   rows   the reply's JSON rows (a SELECT's rows, or a write's [{"affected_rows":..}])
//   none   the data server found no rows ("nothing")
//   error  no usable reply, with a message that says why (the data server's own error text when
//          it gave one, else the transport's or the status's)

#include "data/uJson.h"

#include <QString>

#include <ostream>
#include <stdexcept>

// Raised by code that cannot go on after an error reply (SqlReply::orThrow), and by the gateway's
// transport underneath; carries the reply's message.
class GatewayError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SqlReply {
public:
    enum class Kind { Rows, None, Error };

    SqlReply() : m_kind(Kind::Error), m_text(QStringLiteral("Nenhuma resposta")) {}
    static SqlReply Rows(QString json) { return SqlReply(Kind::Rows, std::move(json), 0); }
    static SqlReply None() { return SqlReply(Kind::None, QString(), 0); }
    // httpStatus: the reply's status when one came (0 when none did).
    static SqlReply Error(QString message, int httpStatus = 0) {
        return SqlReply(Kind::Error, std::move(message), httpStatus);
    }

    Kind kind() const { return m_kind; }
    bool hasRows() const { return m_kind == Kind::Rows; }
    bool isNone() const { return m_kind == Kind::None; }
    bool isError() const { return m_kind == Kind::Error; }

    // The JSON text of the rows (empty unless hasRows()).
    QString json() const { return hasRows() ? m_text : QString(); }
    // The rows parsed (count() 0 unless hasRows()). Throws DataError as ParseRows.
    JsonRows rows() const;
    // Why the reply is an error (empty unless isError()).
    QString message() const { return isError() ? m_text : QString(); }
    // The status of the reply that was an error (0 when no reply came, or for rows and none).
    int httpStatus() const { return m_status; }

    // This reply, or GatewayError with its message when it is an error.
    const SqlReply& orThrow() const;

    bool operator==(const SqlReply& o) const = default;

private:
    SqlReply(Kind kind, QString text, int status) : m_kind(kind), m_text(std::move(text)), m_status(status) {}
    Kind m_kind;
    QString m_text;
    int m_status = 0;
};

// For test messages and logs: "rows: [..]", "none", "error: message".
QString Describe(const SqlReply& reply);
// How test frameworks print a reply.
inline void PrintTo(const SqlReply& reply, std::ostream* os) {
    *os << Describe(reply).toStdString();
}
