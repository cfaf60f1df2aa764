#pragma once
// The bot inside the desk: after a login it answers the desk's WhatsApp connection on a thread of
// its own (BotRunner), reading the session's snapshot of the main window (swapped whole by the
// settings screen); it stops when the desk closes.

#include "bot/BotRunner.h"
#include "bot/uBot.h"
#include "whatsapp/Messenger.h"

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

class TfrmPrincipal;

class DeskBot : public QObject {
    Q_OBJECT
public:
    using MessageHandler = std::function<void(const std::vector<IncomingMessage>&)>;
    // Gives the connection the handler its unread messages go to (nullptr: none any more).
    using Intake = std::function<void(MessageHandler)>;

    // Starts after principal's first successful login; started runs then (the connection opens).
    DeskBot(TfrmPrincipal& principal, Messenger& messenger, Intake intake, std::function<void()> started = {});
    ~DeskBot() override; // stop()

    bool running() const { return bool(m_runner); }
    Messenger* messenger() const { return running() ? &m_messenger : nullptr; }
    // Blocks until the messages handed over so far were answered (tests, benchmarks).
    void waitIdle();

    // Stops: the connection's messages go nowhere, the message in hand is finished, the queued
    // ones dropped.
    void stop();

private:
    void start();

    TfrmPrincipal& m_principal;
    Messenger& m_messenger;
    Intake m_intake;
    std::function<void()> m_started;
    std::unique_ptr<TBotEngine> m_engine;
    std::unique_ptr<BotRunner> m_runner;
};
