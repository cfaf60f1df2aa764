#pragma once
// The one way the program talks to WhatsApp: send a text to a chat, mark a chat read.
// The WhatsApp Web connection and the simulator (SimulatedMessenger.h) implement it.

#include <QString>
#include <QtGlobal>

#include <chrono>
#include <optional>

// One message of an unread chat, as the WhatsApp connection reports it.
struct IncomingMessage {
    QString chatId;       // "55" + number + "@c.us"
    QString body;         // the text as the customer typed it
    qint64 timestamp = 0; // seconds since 1970-01-01, as WhatsApp reports it
    bool isGroup = false; // the chat is a group
    bool fromMe = false;  // sent by the shop's own account
    QString id{};         // WhatsApp's own id of the message; empty when unknown
};

// The message timestamp as the bot stores it (message_id): the decimal number.
inline QString MessageTimestampText(qint64 timestamp) {
    return QString::number(timestamp);
}

// What is delivered for a text sent to a chat, or nothing when it must not be sent:
// the two characters backslash and n become a line break; a text that is empty after trimming
// is not sent, nor a text to a chat id without "@".
std::optional<QString> PreparaTextoEnvio(const QString& chatId, const QString& text);

class Messenger {
public:
    virtual ~Messenger() = default;

    // Sends text to the chat. Returns at once; the delivery itself is the implementation's.
    // Applies PreparaTextoEnvio, so every implementation gets the same rules.
    // May be called from any thread.
    void Send(const QString& chatId, const QString& text) {
        if (auto prepared = PreparaTextoEnvio(chatId, text))
            Deliver(chatId, *prepared);
    }

    // The texts sent to the chat after this call leave no sooner than pause after the texts sent
    // to it before (the greeting's pause before the first menu). Returns at once: other chats'
    // texts are not held up. May be called from any thread.
    void Pausa(const QString& chatId, std::chrono::milliseconds pause) {
        if (pause.count() > 0 && chatId.contains(QLatin1Char('@')))
            Hold(chatId, pause);
    }

    // Marks the chat's messages as read. May be called from any thread.
    virtual void ReadMessages(const QString& chatId) = 0;

protected:
    // Holds the chat's next texts back by pause (see Pausa).
    virtual void Hold(const QString& chatId, std::chrono::milliseconds pause) = 0;
    // Hands one prepared text (line breaks already real) to the chat.
    virtual void Deliver(const QString& chatId, const QString& text) = 0;
};
