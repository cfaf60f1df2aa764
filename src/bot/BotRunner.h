#pragma once
// Runs the bot on a thread of its own: messages posted from any thread (the WhatsApp connection's
// unread-messages report) are handled one at a time, in arrival order, so the desk's windows never
// wait on the data server or on the greeting's pause.

#include "bot/uBot.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

class BotRunner {
public:
    // The engine must outlive the runner. The thread starts at once.
    explicit BotRunner(TBotEngine& engine);
    ~BotRunner(); // stops after the message in hand; messages still queued are dropped

    BotRunner(const BotRunner&) = delete;
    BotRunner& operator=(const BotRunner&) = delete;

    // Queues messages for the intake (TBotEngine::RecebeMensagem). Any thread.
    void Post(const IncomingMessage& message);
    void Post(const std::vector<IncomingMessage>& messages);

    // Blocks until every message posted so far has been handled.
    void WaitIdle();

private:
    void Run();

    TBotEngine& m_engine;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<IncomingMessage> m_queue;
    bool m_busy = false;
    bool m_stop = false;
    std::thread m_thread;
};
