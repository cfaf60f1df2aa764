#include "bot/BotRunner.h"

BotRunner::BotRunner(TBotEngine& engine) : m_engine(engine), m_thread([this] { Run(); }) {}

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

void BotRunner::Run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
        if (m_stop)
            break;
        IncomingMessage message = std::move(m_queue.front());
        m_queue.pop_front();
        m_busy = true;
        lock.unlock();
        m_engine.RecebeMensagem(message);
        lock.lock();
        m_busy = false;
        if (m_queue.empty())
            m_idle.notify_all();
    }
    m_idle.notify_all();
}
