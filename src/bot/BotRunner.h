#pragma once
// Runs the bot on a thread of its own: messages posted from any thread (the WhatsApp connection's
// unread-messages report) are handled one at a time, in arrival order, so the desk's windows never
// wait on the data server or on the greeting's pause.

#include "bot/uBot.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// When a runner holds its answers back: while mayAnswer() says no (another desk's bot answers the
// shop), messages are kept instead of answered, each for keep at most; once it says yes the kept
// ones are answered first, in arrival order (the engine skips those the other desk answered).
struct BotRunnerGate {
    std::function<bool()> mayAnswer;
    std::chrono::milliseconds keep{std::chrono::minutes(3)};
    std::size_t maxKept = 10000;
};

class BotRunner {
public:
    using Gate = BotRunnerGate;

    // The engine must outlive the runner. The thread starts at once. Without a gate every message
    // is answered.
    explicit BotRunner(TBotEngine& engine, Gate gate = {});
    ~BotRunner(); // stops after the message in hand; messages still queued or kept are dropped

    BotRunner(const BotRunner&) = delete;
    BotRunner& operator=(const BotRunner&) = delete;

    // Queues messages for the intake (TBotEngine::RecebeMensagem). Any thread.
    void Post(const IncomingMessage& message);
    void Post(const std::vector<IncomingMessage>& messages);

    // Blocks until every message posted so far has been handled or kept.
    void WaitIdle();

    // The gate may have opened: answer the kept messages now. Any thread.
    void Resume();
    // Messages kept while the gate was closed.
    std::size_t kept() const;

private:
    struct Kept {
        IncomingMessage message;
        std::chrono::steady_clock::time_point at;
    };
    void Run();
    bool Open() const { return !m_gate.mayAnswer || m_gate.mayAnswer(); }
    void Keep(IncomingMessage message); // with m_mutex held
    void Unkeep();                      // with m_mutex held: the kept messages go first in the queue

    TBotEngine& m_engine;
    Gate m_gate;
    std::deque<Kept> m_kept;
    bool m_resume = false;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<IncomingMessage> m_queue;
    bool m_busy = false;
    bool m_stop = false;
    std::thread m_thread;
};
