/*
 * Decides whether a text may go to a chat and gives the form to send.
 */
#include "whatsapp/Messenger.h"

std::optional<QString> PreparaTextoEnvio(const QString& chatId, const QString& text) {
    if (!chatId.contains(QLatin1Char('@')))
        return std::nullopt;
    QString prepared = text;
    prepared.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    // Tested after the replacement, so a text of nothing but backslash-n pairs is refused too.
    if (prepared.trimmed().isEmpty())
        return std::nullopt;
    return prepared;
}
