/*
 * Turns the way a query's work ends into one WorkOutcome. RunWork calls the work in a try block,
 * and each handler picks the factory that pairs a kind with an SqlReply carrying the message.
 */
#include "shell/WorkOutcome.h"

#include "orders/OrderStorage.h"

#include <exception>

WorkOutcome WorkOutcome::Value(const SqlReply& reply) {
    // A work may also fail by returning an error reply, so the kind follows the reply.
    return WorkOutcome(reply.isError() ? Kind::Error : Kind::Value, reply);
}

WorkOutcome WorkOutcome::Refused(const QString& message) {
    return WorkOutcome(Kind::Refused, SqlReply::Error(message));
}

WorkOutcome WorkOutcome::Error(const QString& message) {
    return WorkOutcome(Kind::Error, SqlReply::Error(message));
}

WorkOutcome WorkOutcome::Unknown(const QString& message) {
    return WorkOutcome(Kind::Unknown, SqlReply::Error(message));
}

WorkOutcome RunWork(const std::function<SqlReply()>& work) {
    try {
        return WorkOutcome::Value(work());
    } catch (const OrderRefused& e) {
        return WorkOutcome::Refused(QString::fromUtf8(e.what()));
    } catch (const OutcomeUnknown& e) {
        return WorkOutcome::Unknown(QString::fromUtf8(e.what()));
    } catch (const std::exception& e) {
        return WorkOutcome::Error(QString::fromUtf8(e.what()));
    } catch (...) {
        return WorkOutcome::Error(QStringLiteral("Erro desconhecido"));
    }
}
