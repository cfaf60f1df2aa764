/*
 * Feeds one worker thread from a queue: callers add messages under m_mutex and signal m_wake, and
 * Run takes them out one at a time. While the gate is closed Keep stores the message; once it
 * opens, Unkeep puts the stored ones back in front and the engine gets them. WaitIdle is released
 * through m_idle.
 */
#include "bot/BotRunner.h"

// m_thread is declared last, so the mutex, queue and flags exist before Run uses them.
BotRunner::BotRunner(TBotEngine& engine, Gate gate)
    : m_engine(engine), m_gate(std::move(gate)), m_thread([this] { Run(); }) {}

BotRunner::~BotRunner() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void BotRunner::Post(const IncomingMessage& message) {
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(message);
    }
    m_wake.notify_one();
}

void BotRunner::Post(const std::vector<IncomingMessage>& messages) {
    {
        std::lock_guard lock(m_mutex);
        m_queue.insert(m_queue.end(), messages.begin(), messages.end());
    }
    m_wake.notify_one();
}

void BotRunner::WaitIdle() {
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_stop || (m_queue.empty() && !m_busy); });
}

void BotRunner::Resume() {
    {
        std::lock_guard lock(m_mutex);
        m_resume = true;
    }
    m_wake.notify_one();
}

std::size_t BotRunner::kept() const {
    std::lock_guard lock(m_mutex);
    return m_kept.size();
}

void BotRunner::Keep(IncomingMessage message) {
    const auto now = std::chrono::steady_clock::now();
    m_kept.push_back({std::move(message), now});
    while (!m_kept.empty() && (m_kept.size() > m_gate.maxKept || now - m_kept.front().at > m_gate.keep))
        m_kept.pop_front();
}

void BotRunner::Unkeep() {
    const auto now = std::chrono::steady_clock::now();
    // Goes from newest to oldest because push_front reverses: kept A, B with C queued becomes B, C
    // and then A, B, C.
    while (!m_kept.empty()) {
        Kept k = std::move(m_kept.back());
        m_kept.pop_back();
        if (now - k.at <= m_gate.keep)
            m_queue.push_front(std::move(k.message));
    }
}

void BotRunner::Run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || !m_queue.empty() || m_resume; });
        if (m_stop)
            break;
        m_resume = false;
        // mayAnswer runs with m_mutex held, so it must not call back into Post, Resume, WaitIdle
        // or kept.
        const bool open = Open();
        if (open && !m_kept.empty())
            Unkeep();
        if (m_queue.empty()) {
            m_idle.notify_all();
            continue;
        }
        IncomingMessage message = std::move(m_queue.front());
        m_queue.pop_front();
        if (!open) {
            Keep(std::move(message));
            if (m_queue.empty())
                m_idle.notify_all();
            continue;
        }
        m_busy = true;
        // Unlocked so that Post can go on during a slow answer; m_busy keeps WaitIdle waiting
        // meanwhile.
        lock.unlock();
        m_engine.RecebeMensagem(message);
        lock.lock();
        m_busy = false;
        if (m_queue.empty())
            m_idle.notify_all();
    }
    m_idle.notify_all();
}
