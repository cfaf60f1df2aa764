#pragma once
// The bot inside the desk: after a login it answers the desk's WhatsApp connection on a thread of
// its own (BotRunner), reading its snapshot of the shop's rows the login read (swapped whole by the
// settings screen through DeskBotLink); it stops when the desk closes.
//
// With several desks linked to the shop's number, only the desk holding the shop's bot lease
// (BotLease) answers; the others keep the messages they read, and answer those nobody answered
// when they take the lease over. The lease's rounds run on a thread of their own too.

#include "bot/BotLease.h"
#include "bot/BotRunner.h"
#include "bot/BotSnapshot.h"
#include "bot/uBot.h"
#include "whatsapp/Messenger.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QSettings;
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

    // Takes part in the shop's bot lease under deskName from the start on (call before the login):
    // the bot answers only while this desk holds the lease. Without it the bot always answers.
    void usaLease(const QString& deskName, BotLeaseTimes times = {});
    // Whether this desk's WhatsApp is connected: a desk takes the lease only then, and gives it up
    // when its connection goes. True until told otherwise. User-interface thread.
    void setWhatsappConectado(bool conectado);
    // The desk's name for the lease: "robo/nomeComputador" of the desk's settings file, else the
    // machine's host name.
    static QString NomeDoComputador(const QSettings& settings);

    // What the bot reads: the shop's settings, merchant record and texts, set at each successful
    // login and swapped whole by the settings screen.
    BotSnapshotHolder& snapshots() { return m_snapshots; }

    bool running() const { return bool(m_runner); }
    Messenger* messenger() const { return running() ? &m_messenger : nullptr; }
    // The lease as this desk last knew it (user-interface thread).
    const BotLeaseState& lease() const { return m_leaseState; }
    // Blocks until the messages handed over so far were answered or kept (tests, benchmarks).
    void waitIdle();

    // Stops: the connection's messages go nowhere, the message in hand is finished, the queued
    // ones dropped, and the lease released for another desk (liberaLease false leaves it to expire,
    // as when a desk disappears: tests).
    void stop(bool liberaLease = true);

signals:
    // The status bar's text about the bot ("Robô ativo em: NOME"), when it changes.
    void statusRoboAlterado(const QString& texto);

private:
    void start();
    void leaseRound(const BotLeaseState& state); // user-interface thread

    TfrmPrincipal& m_principal;
    BotSnapshotHolder m_snapshots;
    Messenger& m_messenger;
    Intake m_intake;
    std::function<void()> m_started;
    std::optional<QString> m_deskName; // set: the desk takes part in the lease
    BotLeaseTimes m_leaseTimes;
    std::atomic<bool> m_conectado{true};
    BotLeaseState m_leaseState;
    QString m_statusRobo;
    std::unique_ptr<TBotEngine> m_engine;
    std::unique_ptr<BotLease> m_lease;
    std::unique_ptr<BotRunner> m_runner;
    std::unique_ptr<BotLeaseKeeper> m_keeper;
};
