#pragma once
// A messenger without WhatsApp: records every text delivered and every chat marked read, in order.
// Pauses are recorded on the next text of their chat, not waited for.
// Used by brivento-botsim and the tests. Thread-safe.

#include "whatsapp/Messenger.h"

#include <functional>
#include <map>
#include <mutex>
#include <vector>

class SimulatedMessenger : public Messenger {
public:
    struct Sent {
        QString chatId;
        QString text; // as delivered: real line breaks
        // The pause asked for (Pausa) before this text, counted from the chat's previous text.
        std::chrono::milliseconds pauseBefore{0};
    };

    // Called for every delivered text, on the sending thread, in order (botsim prints from it).
    void setOnDeliver(std::function<void(const Sent&)> onDeliver);

    std::vector<Sent> sent() const;
    // The texts delivered since the last call, in order; clears them.
    std::vector<Sent> takeSent();
    // The chat ids marked read, in order.
    std::vector<QString> readChats() const;
    void clear();

    void ReadMessages(const QString& chatId) override;

protected:
    void Deliver(const QString& chatId, const QString& text) override;
    void Hold(const QString& chatId, std::chrono::milliseconds pause) override;

private:
    mutable std::mutex m_mutex;
    std::vector<Sent> m_sent;
    std::vector<QString> m_read;
    std::map<QString, std::chrono::milliseconds> m_pauses; // asked for, not yet given to a text
    std::function<void(const Sent&)> m_onDeliver;
};
