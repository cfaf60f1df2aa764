/*
 * Decides whether this desk may answer by competing for one database row, with the affected-row
 * count of a conditional write as the verdict. The keeper's thread calls Tick in a loop; Tick
 * renews, reads or takes the lease through LeaseSql statements and records the outcome in m_state
 * for that thread, and in two atomics that Holds reads from other threads. The database clock
 * rules the expiry, while this desk's steady clock rules how long it answers, so the desks' wall
 * clocks need not agree.
 */
#include "bot/BotLease.h"

#include "data/SqlGateway.h"
#include "data/uFunctions.h"
#include "data/uJson.h"

#include <QUuid>

#include <exception>

using Clock = std::chrono::steady_clock;

namespace LeaseSql {

namespace {
// The expiry as an SQL expression on the database's clock (UTC: no summer time moves it).
QString ExpiresIn(std::chrono::milliseconds expiry) {
    const qint64 micros = std::chrono::duration_cast<std::chrono::microseconds>(expiry).count();
    return QStringLiteral("UTC_TIMESTAMP(3) + INTERVAL ") + QString::number(micros) +
           QStringLiteral(" MICROSECOND");
}
} // namespace

// The WHERE clause settles the race: once one desk's update has moved the expiry forward, a
// rival's no longer matches and affects no row. Incrementing renewals makes a matching update a
// real change, so it counts as affected even if the other values came out equal.
QString Take(int merchantId, const QString& holder, const QString& token, std::chrono::milliseconds expiry) {
    return "UPDATE mt_bot_lease SET holder = " + Quoted(holder) + ", holder_token = " + Quoted(token) +
           ", expires_at = " + ExpiresIn(expiry) +
           ", renewals = renewals + 1 WHERE merchant_id = " + QString::number(merchantId) +
           " AND (holder_token = " + Quoted(token) +
           " OR expires_at IS NULL OR expires_at <= UTC_TIMESTAMP(3))";
}

// The self-assignment on a duplicate key turns "the row already exists" into zero affected rows
// instead of an error, which HeldAfter reads as not won.
QString Create(int merchantId, const QString& holder, const QString& token,
               std::chrono::milliseconds expiry) {
    return "INSERT INTO mt_bot_lease (merchant_id, holder, holder_token, expires_at) VALUES (" +
           QString::number(merchantId) + ", " + Quoted(holder) + ", " + Quoted(token) + ", " +
           ExpiresIn(expiry) + ") ON DUPLICATE KEY UPDATE merchant_id = merchant_id";
}

// The comparison runs in the database, so the desk's clock plays no part; a NULL expiry, as left
// by Release, gives 'n'.
QString Read(int merchantId) {
    return "SELECT holder, holder_token, IF(expires_at > UTC_TIMESTAMP(3), 's', 'n') AS ativo FROM "
           "mt_bot_lease "
           "WHERE merchant_id = " +
           QString::number(merchantId);
}

// Matching the token keeps a late release from clearing a lease that another desk has taken since.
QString Release(int merchantId, const QString& token) {
    return "UPDATE mt_bot_lease SET holder = '', holder_token = '', expires_at = NULL WHERE merchant_id = " +
           QString::number(merchantId) + " AND holder_token = " + Quoted(token);
}

} // namespace LeaseSql

namespace {

// The rows a write changed, from its reply ([{"affected_rows":"1",...}]); throws for an error.
int Affected(const SqlReply& reply) {
    reply.orThrow();
    const JsonRows rows = reply.rows();
    // Thrown rather than returned as 0, because 0 would tell the caller that the lease is lost.
    if (rows.count() == 0)
        throw GatewayError("Resposta de gravação sem linhas");
    return JsonInt(rows[0], "affected_rows", 0);
}

} // namespace

QString LeaseStatusText(const BotLeaseState& state, bool botOn) {
    if (!botOn || !state.known)
        return QString();
    if (state.held)
        return QStringLiteral("Robô ativo neste computador");
    if (!state.holder.isEmpty())
        return QStringLiteral("Robô ativo em: ") + state.holder;
    return QStringLiteral("Robô parado: nenhum computador com o WhatsApp conectado");
}

BotLease::BotLease(const SqlGateway& gateway, int merchantId, const QString& deskName, BotLeaseTimes times)
    : m_gateway(gateway), m_merchantId(merchantId), m_name(deskName.trimmed().left(100)),
      m_token(QUuid::createUuid().toString(QUuid::WithoutBraces)), m_times(times) {}

// The deadline is checked at every call, so answering stops on time even while the lease thread is
// stuck in a slow request. With the default times, a renewal sent at second 0 allows answers until
// second 15, and the lease expires at second 20 or later.
bool BotLease::Holds() const {
    return m_held.load() && Clock::now().time_since_epoch().count() < m_answerUntil.load();
}

void BotLease::Held(Clock::time_point sentAt) {
    // The database set the expiry after the request left: answering stops a margin before it.
    m_answerUntil = (sentAt + m_times.expiry - m_times.margin).time_since_epoch().count();
    // Set after the deadline, so a thread that sees the flag does not pair it with the zero left
    // by Lost.
    m_held = true;
    m_state.known = true;
    m_state.held = true;
    m_state.holder = m_name;
}

void BotLease::Lost() {
    m_held = false;
    m_answerUntil = 0;
    m_state.held = false;
}

bool BotLease::HeldAfter(const QString& sql) {
    // Taken before the request: if the reply needs 8 seconds, counting from its arrival would
    // allow answers until second 23, past an expiry that may fall at second 20. When the request
    // throws, Held is not reached and the earlier deadline stands.
    const Clock::time_point sent = Clock::now();
    if (Affected(m_gateway.InjectSQL(sql)) != 1)
        return false;
    Held(sent);
    return true;
}

bool BotLease::TakeNow() {
    return HeldAfter(LeaseSql::Take(m_merchantId, m_name, m_token, m_times.expiry));
}

bool BotLease::CreateNow() {
    return HeldAfter(LeaseSql::Create(m_merchantId, m_name, m_token, m_times.expiry));
}

// A holder normally finishes with one renewal; otherwise the round reads the row and takes it only
// if it is free or already carries this run's token. Exceptions leave through the catch with
// m_state as far as it got, so a holder whose renewal failed is still marked held and tries to
// renew again next round.
BotLeaseState BotLease::Tick(bool mayTake) {
    m_failed = false;
    try {
        // Release clears m_state.held, so the renewal below is skipped and the round goes on to
        // read who holds the lease.
        if (m_state.held && !mayTake)
            Release();
        if (m_state.held) {
            if (TakeNow())
                return m_state;
            Lost(); // another desk took it while this one could not renew in time
        }
        // Look (twice at most: a lease found free may be won by another desk at the same moment).
        for (int attempt = 0; attempt < 2; ++attempt) {
            const SqlReply reply = m_gateway.InjectSQL(LeaseSql::Read(m_merchantId));
            reply.orThrow();
            if (reply.isNone()) {
                m_state.known = true;
                m_state.holder.clear();
                // Losing the insert means another desk created the row in between; the second pass
                // reads it and reports that desk.
                if (!mayTake || CreateNow())
                    return m_state;
                continue;
            }
            const JsonRows rows = reply.rows();
            if (rows.count() == 0)
                throw GatewayError("Resposta sem linhas");
            const bool active = JsonText(rows[0], "ativo") == QLatin1String("s");
            m_state.known = true;
            m_state.holder = active ? JsonText(rows[0], "holder") : QString();
            // The lease is this run's when its renewal was stored but its reply was lost.
            const bool ours = active && JsonText(rows[0], "holder_token") == m_token;
            // Stops when another desk is active or this one may not take. A free lease and one
            // with this run's token both go on to TakeNow, whose condition accepts either.
            if ((active && !ours) || !mayTake)
                return m_state;
            if (TakeNow())
                return m_state;
        }
        // Reached when both attempts lost the race; the winner's name shows up at the next round's
        // read.
        return m_state;
    } catch (const std::exception&) {
        // Makes nextRound return the retry time, by default 2 seconds instead of 10, which leaves
        // a holder several tries before its 15 seconds of answering run out.
        m_failed = true;
        return m_state;
    }
}

void BotLease::Release() {
    if (!m_state.held)
        return;
    // Comes before the request, so this desk has stopped answering by the time another can take
    // the freed row.
    Lost();
    m_state.holder.clear();
    try {
        m_gateway.InjectSQL(LeaseSql::Release(m_merchantId, m_token)).orThrow();
    } catch (const std::exception&) {
        // Unreachable data server: the lease frees itself at its expiry.
    }
}

// ---------------------------------------------------------------------------------------------

BotLeaseKeeper::BotLeaseKeeper(BotLease& lease, std::function<bool()> mayTake, Round round)
    : m_lease(lease), m_mayTake(std::move(mayTake)), m_round(std::move(round)), m_thread([this] { Run(); }) {}

BotLeaseKeeper::~BotLeaseKeeper() {
    Stop(true);
}

void BotLeaseKeeper::Wake() {
    {
        std::lock_guard lock(m_mutex);
        // The flag, set under the mutex, keeps a wake that arrives while the thread is busy with a
        // round; the notification alone would be missed.
        m_woken = true;
    }
    m_wake.notify_all();
}

void BotLeaseKeeper::Stop(bool release) {
    {
        std::lock_guard lock(m_mutex);
        // After a completed stop the call returns here, so the destructor's Stop(true) does not
        // override an earlier Stop(false).
        if (m_stop && !m_thread.joinable())
            return;
        m_stop = true;
        m_release = release;
    }
    m_wake.notify_all();
    // Waits for the round in progress and the final release, so the lease object must outlive this
    // call.
    if (m_thread.joinable())
        m_thread.join();
}

void BotLeaseKeeper::Run() {
    std::unique_lock lock(m_mutex);
    while (!m_stop) {
        // Cleared before mayTake is asked: a Wake during the round sets it again and the wait
        // below ends at once, so a change is not missed.
        m_woken = false;
        // The round runs unlocked, since its requests may be slow and Wake or Stop would otherwise
        // block on them.
        lock.unlock();
        const bool mayTake = !m_mayTake || m_mayTake();
        const BotLeaseState state = m_lease.Tick(mayTake);
        if (m_round)
            m_round(state);
        lock.lock();
        m_wake.wait_for(lock, m_lease.nextRound(), [this] { return m_stop || m_woken; });
    }
    const bool release = m_release;
    lock.unlock();
    // Done on this thread after the last round, so it cannot overlap a Tick.
    if (release)
        m_lease.Release();
}
