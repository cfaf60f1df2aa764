#pragma once
// How a background query's work ended, as one typed value handed back to the user-interface
// thread: its value (the deciding reply), a refusal with the message for the operator, an error, or
// an outcome that stayed unknown (a commit went unanswered; doing the same again is safe).
//
// RunWork runs a work and makes its outcome: it is the one place where what a work throws is
// caught and told apart, so the screens read the outcome instead of catching exceptions themselves.

#include "data/SqlReply.h"

#include <QString>

#include <functional>

class WorkOutcome {
public:
    enum class Kind { Value, Refused, Error, Unknown };

    // The work's deciding reply; a reply that is an error makes an Error outcome with its message.
    static WorkOutcome Value(const SqlReply& reply);
    // Nothing was done because the shop's own data refuses it; message says what to change.
    static WorkOutcome Refused(const QString& message);
    // The work failed (connection, data server, unexpected data); nothing was committed.
    static WorkOutcome Error(const QString& message);
    // A commit went unanswered: it may have been stored; message says so, and that trying again is
    // safe.
    static WorkOutcome Unknown(const QString& message);

    Kind kind() const { return m_kind; }
    bool isValue() const { return m_kind == Kind::Value; }
    bool isRefused() const { return m_kind == Kind::Refused; }
    bool isError() const { return m_kind == Kind::Error; }
    bool isUnknown() const { return m_kind == Kind::Unknown; }

    // The deciding reply: the work's own for a value or a returned error reply, otherwise an error
    // reply with the message.
    const SqlReply& reply() const { return m_reply; }
    // What went wrong, for the operator or the log; empty for a value.
    QString message() const { return isValue() ? QString() : m_reply.message(); }

private:
    WorkOutcome(Kind kind, SqlReply reply) : m_kind(kind), m_reply(std::move(reply)) {}

    Kind m_kind;
    SqlReply m_reply;
};

// Runs work and says how it ended: its reply (Value, or Error for an error reply); OrderRefused ->
// Refused; OutcomeUnknown -> Unknown; any other exception -> Error with its text. Never throws.
WorkOutcome RunWork(const std::function<SqlReply()>& work);
