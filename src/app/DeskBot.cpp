/*
 * Runs the bot in the desk from the first login whose rows can be read until stop(). The login
 * signal fills the snapshot, then start() builds engine, optional lease, runner and lease keeper,
 * each on the ones before it, and opens the intake of messages. Lease rounds return to the
 * user-interface thread through leaseRound, and stop() takes the parts down so that none outlives
 * what it points to.
 */
#include "app/DeskBot.h"

#include "data/uTabelas.h"
#include "shell/uPrincipal.h"

#include <QMetaObject>
#include <QtDebug>
#include <QSettings>
#include <QSysInfo>

DeskBot::DeskBot(TfrmPrincipal& principal, Messenger& messenger, Intake intake, std::function<void()> started)
    : QObject(nullptr),
      m_principal(principal),
      m_messenger(messenger),
      m_intake(std::move(intake)),
      m_started(std::move(started)) {
    // Later logins only replace the snapshot: the runner already exists, so start() is not called
    // again.
    connect(&principal, &TfrmPrincipal::loginConcluido, this, [this] {
        if (!m_principal.logado())
            return;
        const ResultadoLogin& lido = m_principal.leituraLogin();
        try {
            m_snapshots.set(std::make_shared<const BotSnapshot>(
                BotSnapshotFromRows(lido.FMerchantID, lido.settings, lido.merchant, lido.textos)));
        } catch (const std::exception& e) {
            // The login read and loaded the same rows, so this is not expected; the bot then does
            // not answer.
            qWarning().noquote() << "brivento: the bot cannot read the shop's rows:" << e.what();
            return;
        }
        if (!m_runner)
            start();
    });
}

DeskBot::~DeskBot() {
    stop();
}

QString DeskBot::NomeDoComputador(const QSettings& settings) {
    const QString configurado = settings.value(QStringLiteral("robo/nomeComputador")).toString().trimmed();
    return configurado.isEmpty() ? QSysInfo::machineHostName() : configurado;
}

void DeskBot::usaLease(const QString& deskName, BotLeaseTimes times) {
    m_deskName = deskName;
    m_leaseTimes = times;
}

// exchange returns the previous value, so the keeper is woken only by a real change. Before
// start() there is no keeper, and the stored value is read once its rounds begin.
void DeskBot::setWhatsappConectado(bool conectado) {
    if (m_conectado.exchange(conectado) != conectado && m_keeper)
        m_keeper->Wake();
}

void DeskBot::start() {
    m_engine = std::make_unique<TBotEngine>(m_principal.tabelas().gateway(), m_messenger, m_snapshots);
    BotRunner::Gate gate;
    // Without a desk name the gate stays empty and no keeper is made.
    if (m_deskName) {
        m_lease = std::make_unique<BotLease>(m_principal.tabelas().gateway(),
                                             m_principal.sessao().FMerchantID, *m_deskName, m_leaseTimes);
        gate.mayAnswer = [lease = m_lease.get()] { return lease->Holds(); };
    }
    m_runner = std::make_unique<BotRunner>(*m_engine, gate);
    if (m_lease) {
        m_keeper = std::make_unique<BotLeaseKeeper>(
            *m_lease, [this] { return m_conectado.load(); },
            [this, runner = m_runner.get()](const BotLeaseState& state) {
                // The runner is resumed directly from the round, while the status goes through the
                // event queue because it touches user-interface state.
                if (state.held)
                    runner->Resume();
                QMetaObject::invokeMethod(
                    this, [this, state] { leaseRound(state); }, Qt::QueuedConnection);
            });
    }
    if (m_intake)
        m_intake([runner = m_runner.get()](const std::vector<IncomingMessage>& m) { runner->Post(m); });
    if (m_started)
        m_started();
}

void DeskBot::leaseRound(const BotLeaseState& state) {
    m_leaseState = state;
    const BotSnapshotPtr snap = m_snapshots.get();
    const QString texto = LeaseStatusText(state, snap && snap->settings.botPower);
    if (texto != m_statusRobo) {
        m_statusRobo = texto;
        emit statusRoboAlterado(texto);
    }
}

void DeskBot::waitIdle() {
    if (m_runner)
        m_runner->WaitIdle();
}

void DeskBot::stop(bool liberaLease) {
    // A bot that never started, or was already stopped, has nothing to undo, so the destructor may
    // follow an explicit stop().
    if (!m_runner)
        return;
    // The handler given to the connection holds a plain pointer to the runner, so it is withdrawn
    // before the runner goes.
    if (m_intake)
        m_intake(nullptr);
    // The rounds end first (they wake the runner); the message in hand is finished; only then
    // does the lease go to another desk.
    if (m_keeper)
        m_keeper->Stop(false);
    m_keeper.reset();
    m_runner.reset();
    if (m_lease && liberaLease)
        m_lease->Release();
    m_lease.reset();
    m_engine.reset();
    if (!m_statusRobo.isEmpty()) {
        m_statusRobo.clear();
        emit statusRoboAlterado(m_statusRobo);
    }
}
