#pragma once
// Which desk's bot answers when several desks are linked to the shop's WhatsApp number: the one
// that holds the shop's bot lease, the row of mt_bot_lease with the holder's name, a token of its
// run and an expiry on the database's clock.
//
// Every round (BotLeaseTimes::renew) a desk sends one statement: the holder renews with a
// conditional UPDATE whose affected rows say whether it still holds the lease; a waiting desk reads
// who holds it, and only when nobody does (released, or not renewed before its expiry) tries the
// same conditional UPDATE, which the database lets one desk win. The holder stops answering a
// margin before its lease could expire unrenewed, so two desks never answer at once; a holder that
// stops releases the lease, one that disappears loses it at expiry, and a waiting desk takes over
// at its next round: within expiry + renew of the holder's last renewal.
//
// No widgets. BotLease is driven by one thread at a time (BotLeaseKeeper's); Holds() is for any.

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class SqlGateway;

struct BotLeaseTimes {
    std::chrono::milliseconds renew{10000};  // a round: the holder renews, a waiting desk looks
    std::chrono::milliseconds expiry{20000}; // a lease not renewed for this long is free
    std::chrono::milliseconds margin{5000};  // the holder stops answering this long before expiry
    std::chrono::milliseconds retry{2000};   // the next round after a failed one
};

namespace LeaseSql {
// Takes a free lease or renews this run's own; affects one row when this run holds it afterwards.
QString Take(int merchantId, const QString& holder, const QString& token, std::chrono::milliseconds expiry);
// The shop's lease row, held by this run, when the shop has none yet; affects no row when it has.
QString Create(int merchantId, const QString& holder, const QString& token, std::chrono::milliseconds expiry);
// holder, holder_token, and ativo "s" while the lease is held.
QString Read(int merchantId);
// Frees the lease when this run holds it.
QString Release(int merchantId, const QString& token);
} // namespace LeaseSql

// The lease as a desk knows it.
struct BotLeaseState {
    bool known = false; // the lease was read or taken at least once
    bool held = false;  // this desk answers
    QString holder;     // the name of the desk that answers (this desk's when held); empty: none
    bool operator==(const BotLeaseState&) const = default;
};

// The status bar's text about the bot: "Robô ativo em: NOME" when another desk answers, empty
// while unknown or while the shop's bot is switched off.
QString LeaseStatusText(const BotLeaseState& state, bool botOn);

class BotLease {
public:
    // deskName: what the other desks show (at most 100 characters are kept).
    BotLease(const SqlGateway& gateway, int merchantId, const QString& deskName, BotLeaseTimes times = {});

    // One round: 1 statement (2 when taking a free lease or finding this desk's lease lost).
    // mayTake false: a held lease is released and none is taken (this desk cannot answer: its
    // WhatsApp is not connected). Never throws: a failed request keeps the state, and a holder
    // that cannot renew stops answering when its margin is reached.
    BotLeaseState Tick(bool mayTake);
    // Frees the lease now when this desk holds it (the desk closes). Never throws.
    void Release();
    // This desk holds the lease and renewed it recently enough to answer. Any thread.
    bool Holds() const;
    // When the next round is due: renew, or retry after a failed request.
    std::chrono::milliseconds nextRound() const { return m_failed ? m_times.retry : m_times.renew; }

    const QString& deskName() const { return m_name; }
    const BotLeaseTimes& times() const { return m_times; }

private:
    bool HeldAfter(const QString& sql); // runs a take or create; true: this desk holds the lease
    bool TakeNow();
    bool CreateNow();
    void Held(std::chrono::steady_clock::time_point sentAt);
    void Lost();

    const SqlGateway& m_gateway;
    int m_merchantId;
    QString m_name;
    QString m_token;
    BotLeaseTimes m_times;
    BotLeaseState m_state;
    bool m_failed = false;
    std::atomic<bool> m_held{false};
    std::atomic<std::chrono::steady_clock::rep> m_answerUntil{0}; // steady clock ticks
};

// Runs a lease's rounds on a thread of its own, so that neither the windows nor the bot wait on
// them. round runs on that thread after every round, with the state it left.
class BotLeaseKeeper {
public:
    using Round = std::function<void(const BotLeaseState&)>;
    // mayTake: asked before each round (nullptr: always). The thread starts at once.
    BotLeaseKeeper(BotLease& lease, std::function<bool()> mayTake, Round round);
    ~BotLeaseKeeper(); // Stop(true)
    BotLeaseKeeper(const BotLeaseKeeper&) = delete;
    BotLeaseKeeper& operator=(const BotLeaseKeeper&) = delete;

    // Runs a round now (mayTake changed). Any thread.
    void Wake();
    // Ends the rounds; release: free the lease (a desk closing) or leave it to expire (as when a
    // desk disappears). Idempotent.
    void Stop(bool release = true);

private:
    void Run();

    BotLease& m_lease;
    std::function<bool()> m_mayTake;
    Round m_round;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    bool m_woken = false;
    bool m_release = true;
    std::thread m_thread;
};
