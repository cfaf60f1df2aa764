/*
 * Ties the bot's life to the login: the first successful one builds engine and runner and connects
 * the message intake, and stop() undoes this in reverse.
 */
#include "shell/DeskBot.h"

#include "data/uTabelas.h"
#include "shell/uPrincipal.h"

DeskBot::DeskBot(TfrmPrincipal& principal, Messenger& messenger, Intake intake, std::function<void()> started)
    : QObject(nullptr),
      m_principal(principal),
      m_messenger(messenger),
      m_intake(std::move(intake)),
      m_started(std::move(started)) {
    // While a runner exists, a further login starts nothing.
    connect(&principal, &TfrmPrincipal::loginConcluido, this, [this] {
        if (m_principal.logado() && !m_runner)
            start();
    });
}

DeskBot::~DeskBot() {
    stop();
}

void DeskBot::start() {
    m_engine = std::make_unique<TBotEngine>(m_principal.tabelas().gateway(), m_messenger, m_principal.botSnapshots());
    m_runner = std::make_unique<BotRunner>(*m_engine);
    if (m_intake)
        m_intake([runner = m_runner.get()](const std::vector<IncomingMessage>& m) { runner->Post(m); });
    if (m_started)
        m_started();
}

void DeskBot::waitIdle() {
    if (m_runner)
        m_runner->WaitIdle();
}

void DeskBot::stop() {
    if (!m_runner)
        return;
    // The intake's handler holds a bare pointer to the runner, and the runner refers to the
    // engine, so they go in this order.
    if (m_intake)
        m_intake(nullptr);
    m_runner.reset();
    m_engine.reset();
}
