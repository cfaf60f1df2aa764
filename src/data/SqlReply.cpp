/*
 * Turns a reply's stored text into parsed rows, an exception or a log line, by its kind.
 */
#include "data/SqlReply.h"

// Parses the text anew on every call, so keep the result when looping over rows.
JsonRows SqlReply::rows() const {
    return hasRows() ? ParseRows(m_text) : JsonRows();
}

const SqlReply& SqlReply::orThrow() const {
    if (isError())
        throw GatewayError(m_text.toStdString());
    return *this;
}

QString Describe(const SqlReply& reply) {
    switch (reply.kind()) {
    case SqlReply::Kind::Rows:
        return QStringLiteral("rows: ") + reply.json();
    case SqlReply::Kind::None:
        return QStringLiteral("none");
    case SqlReply::Kind::Error:
        break;
    }
    return QStringLiteral("error: ") + reply.message();
}
