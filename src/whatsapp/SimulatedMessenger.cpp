/*
 * Keeps in memory what would have been sent, behind one mutex that each method holds for its whole
 * run. Hold adds up the pauses of a chat, and that chat's next Deliver takes the sum and clears
 * it.
 */
#include "whatsapp/SimulatedMessenger.h"

void SimulatedMessenger::setOnDeliver(std::function<void(const Sent&)> onDeliver) {
    std::lock_guard lock(m_mutex);
    m_onDeliver = std::move(onDeliver);
}

std::vector<SimulatedMessenger::Sent> SimulatedMessenger::sent() const {
    std::lock_guard lock(m_mutex);
    return m_sent;
}

// Swapping under a single lock means that no text can arrive between the copy and the clearing and
// get lost.
std::vector<SimulatedMessenger::Sent> SimulatedMessenger::takeSent() {
    std::lock_guard lock(m_mutex);
    std::vector<Sent> out;
    out.swap(m_sent);
    return out;
}

std::vector<QString> SimulatedMessenger::readChats() const {
    std::lock_guard lock(m_mutex);
    return m_read;
}

// The function set with setOnDeliver stays in place.
void SimulatedMessenger::clear() {
    std::lock_guard lock(m_mutex);
    m_sent.clear();
    m_read.clear();
    m_pauses.clear();
}

void SimulatedMessenger::ReadMessages(const QString& chatId) {
    std::lock_guard lock(m_mutex);
    m_read.push_back(chatId);
}

void SimulatedMessenger::Hold(const QString& chatId, std::chrono::milliseconds pause) {
    std::lock_guard lock(m_mutex);
    // A chat's first pause starts from zero and later ones add up: 1000 ms and then 500 ms give
    // the next text a pauseBefore of 1500 ms.
    m_pauses[chatId] += pause;
}

void SimulatedMessenger::Deliver(const QString& chatId, const QString& text) {
    std::lock_guard lock(m_mutex);
    std::chrono::milliseconds pause{0};
    if (auto it = m_pauses.find(chatId); it != m_pauses.end()) {
        pause = it->second;
        m_pauses.erase(it);
    }
    m_sent.push_back({chatId, text, pause});
    // Runs with m_mutex held, which keeps the calls in order. The function must not call back into
    // this object: the mutex is not recursive.
    if (m_onDeliver)
        m_onDeliver(m_sent.back());
}
