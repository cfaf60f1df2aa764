/*
 * Turns the page script's JSON into a report, picks from its unread messages the ones the bot
 * gets, and works out connection state from the same reports. The filter and the tracker keep
 * state between polls: the filter remembers message keys, the tracker remembers the last status,
 * whether a sign-in happened and how many polls failed in a row. The tracker touches no browser;
 * it returns a Change whose reload flag asks the caller to reopen the page. A separate helper
 * merges the engine's start-up flags.
 */
#include "WhatsappWebIntake.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <numeric>

// Only text that is not a JSON object gives nullopt. A missing field, or one of another type,
// falls back to false, an empty string or an empty list, so a partial report still counts as an
// answer.
std::optional<WebPollReport> LeRelatorioWhatsapp(const QString& json) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    WebPollReport r;
    r.library = o.value(QLatin1String("library")).toBool();
    r.ready = o.value(QLatin1String("ready")).toBool();
    r.authenticated = o.value(QLatin1String("authenticated")).toBool();
    r.online = o.value(QLatin1String("online")).toBool();
    r.mainReady = o.value(QLatin1String("mainReady")).toBool();
    for (const QJsonValue& v : o.value(QLatin1String("events")).toArray())
        r.events << v.toString();
    for (const QJsonValue& v : o.value(QLatin1String("errors")).toArray())
        r.errors << v.toString();
    for (const QJsonValue& v : o.value(QLatin1String("messages")).toArray()) {
        const QJsonObject m = v.toObject();
        WebMessage w;
        w.id = m.value(QLatin1String("id")).toString();
        w.chat = m.value(QLatin1String("chat")).toString();
        w.phone = m.value(QLatin1String("phone")).toString();
        w.group = m.value(QLatin1String("group")).toBool();
        w.broadcast = m.value(QLatin1String("broadcast")).toBool();
        w.fromMe = m.value(QLatin1String("fromMe")).toBool();
        w.type = m.value(QLatin1String("type")).toString();
        w.body = m.value(QLatin1String("body")).toString();
        // JSON numbers arrive as doubles, which hold whole seconds exactly. A missing time becomes
        // 0 and sorts first.
        w.t = static_cast<qint64>(m.value(QLatin1String("t")).toDouble());
        r.messages.push_back(std::move(w));
    }
    return r;
}

// ---------------------------------------------------------------------------------------------

WhatsappIntakeFilter::WhatsappIntakeFilter(std::size_t remembered)
    : m_remembered(std::max<std::size_t>(remembered, 1)) {}

// Tests and records in one step: the first call for an id returns false, later ones true until it
// is evicted. m_seen answers the lookup and m_order keeps insertion order; both must hold the same
// ids. With room for 2, adding a, b, c evicts a, which would then count as new.
bool WhatsappIntakeFilter::JaVisto(const QString& id) {
    if (m_seen.count(id))
        return true;
    m_seen.insert(id);
    m_order.push_back(id);
    if (m_order.size() > m_remembered) {
        m_seen.erase(m_order.front());
        m_order.pop_front();
    }
    return false;
}

// The suffix alone has 5 characters, so an id with nothing before it is refused.
static bool IdTelefone(const QString& id) {
    return id.endsWith(QLatin1String("@c.us")) && id.size() > 5;
}

std::vector<IncomingMessage> WhatsappIntakeFilter::Filtra(const std::vector<WebMessage>& messages,
                                                          QStringList& log) {
    // Sorts indexes because the input is const. Times 20, 10, 10 give the order 1, 2, 0: the
    // stable sort keeps report order for equal times.
    std::vector<std::size_t> order(messages.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return messages[a].t < messages[b].t; });

    std::vector<IncomingMessage> out;
    for (std::size_t i : order) {
        const WebMessage& m = messages[i];
        // Without an id, the chat, time and body stand in for it, so equal texts in one chat
        // within the same second count as one message.
        const QString key = m.id.isEmpty()
                                ? m.chat + QLatin1Char('/') + QString::number(m.t) + QLatin1Char('/') + m.body
                                : m.id;
        // The key is recorded before the checks below, so a skipped message that is still unread
        // on the next poll is not logged again.
        if (JaVisto(key))
            continue;
        // The id suffixes catch groups and broadcasts even when the report left their flags out.
        // These skips write no log line.
        if (m.group || m.broadcast || m.chat.endsWith(QLatin1String("@g.us")) ||
            m.chat.endsWith(QLatin1String("@broadcast")) || m.chat.endsWith(QLatin1String("@newsletter")) ||
            m.fromMe)
            continue;
        // A picture with a caption passes; one whose caption is only spaces does not.
        if (m.type != QLatin1String("chat") && m.body.trimmed().isEmpty()) {
            log << QStringLiteral("WhatsApp: mensagem do tipo %1 de %2 ignorada (sem texto)")
                       .arg(m.type, m.chat);
            continue;
        }
        QString chatId;
        if (IdTelefone(m.chat))
            chatId = m.chat;
        else if (IdTelefone(m.phone))
            chatId = m.phone;
        else {
            log << QStringLiteral("WhatsApp: mensagem de %1 ignorada: o número de telefone desse contato não "
                                  "é conhecido")
                       .arg(m.chat);
            continue;
        }
        IncomingMessage in;
        in.chatId = chatId;
        in.body = m.body;
        in.timestamp = m.t;
        in.id = m.id;
        out.push_back(std::move(in));
    }
    return out;
}

// ---------------------------------------------------------------------------------------------

WhatsappConnectionTracker::WhatsappConnectionTracker(int reconnectAfterPolls)
    : m_reconnectAfter(std::max(reconnectAfterPolls, 1)) {}

// The only writer of m_connected and m_status. It compares before storing, so passing the current
// status again leaves Change::status empty.
WhatsappConnectionTracker::Change WhatsappConnectionTracker::Define(bool connected, const QString& status) {
    Change c;
    c.connectedChanged = connected != m_connected;
    c.connected = connected;
    m_connected = connected;
    if (status != m_status) {
        c.status = status;
        m_status = status;
    }
    return c;
}

// Before a sign-in nothing is counted and no reload is requested, so a page waiting for its QR
// code is left alone.
WhatsappConnectionTracker::Change WhatsappConnectionTracker::ContaFalha(const QString& why) {
    if (!m_wasSignedIn)
        return Define(false, m_status.isEmpty() ? kWhatsappDesconectado : m_status);
    ++m_failedPolls;
    Change c = Define(false, m_reconnecting ? kWhatsappReconectando : kWhatsappDesconectado);
    if (c.connectedChanged)
        c.log = QStringLiteral("WhatsApp: conexão perdida (%1)").arg(why);
    // With a limit of 60, the 60th failure in a row asks for a reload and restarts the count, so
    // the next request comes 60 failures later.
    if (m_failedPolls >= m_reconnectAfter) {
        m_failedPolls = 0;
        m_reconnecting = true;
        // Only the status is taken from this second call. With a limit of 1, the first call
        // already reported the lost connection, and using this Change whole would hide it.
        const Change again = Define(false, kWhatsappReconectando);
        if (!again.status.isEmpty())
            c.status = again.status;
        c.reload = true;
        c.log = QStringLiteral("WhatsApp: reconectando (%1)").arg(why);
    }
    return c;
}

WhatsappConnectionTracker::Change WhatsappConnectionTracker::Relatorio(const WebPollReport& report) {
    // Checked first, so a logout event wins over a report that still looks connected. Missing
    // authentication counts as a sign-out only once ready is true; until then the page may still
    // be loading.
    if (report.events.contains(QLatin1String("conn.logout")) ||
        (report.ready && !report.authenticated && m_wasSignedIn)) {
        // Signed out (on the phone or by WhatsApp): the page shows the QR code again; a reload
        // would not bring the session back.
        m_wasSignedIn = false;
        m_reconnecting = false;
        m_failedPolls = 0;
        Change c = Define(false, kWhatsappDesconectado);
        c.log = QStringLiteral("WhatsApp: a sessão foi encerrada; leia o código QR em \"Conectar\"");
        return c;
    }
    if (report.mainReady && report.online) {
        // Read before the flag is cleared, since it chooses between the two log texts below.
        const bool back = m_reconnecting;
        m_wasSignedIn = true;
        m_reconnecting = false;
        m_failedPolls = 0;
        Change c = Define(true, kWhatsappConectado);
        if (c.connectedChanged)
            c.log = back ? QStringLiteral("WhatsApp: reconectado") : QStringLiteral("WhatsApp: conectado");
        return c;
    }
    if (!report.library)
        return ContaFalha(QStringLiteral("a página do WhatsApp Web não carregou"));
    if (report.authenticated && !report.online)
        return ContaFalha(QStringLiteral("sem conexão com o WhatsApp"));
    if (report.authenticated) {
        // Signed in and online, still syncing: waiting is all there is to do.
        m_failedPolls = 0;
        // Keeps the current text, so "Reconectando..." stays up until the sync ends.
        return Define(false, m_status.isEmpty() ? kWhatsappDesconectado : m_status);
    }
    // A signed-out page has already returned above, so here the library is present but has not yet
    // found WhatsApp Web's modules.
    if (m_wasSignedIn)
        return ContaFalha(QStringLiteral("o WhatsApp Web ainda não carregou"));
    return Define(false, m_status.isEmpty() ? kWhatsappDesconectado : m_status);
}

// Shares its counter with the offline reports: 30 of each in a row reach a limit of 60.
WhatsappConnectionTracker::Change WhatsappConnectionTracker::SemResposta() {
    return ContaFalha(QStringLiteral("a página não responde"));
}

WhatsappConnectionTracker::Change WhatsappConnectionTracker::PaginaPerdida() {
    // A lost page is always reopened; after a sign-in the desk says it is reconnecting.
    m_failedPolls = 0;
    // Makes the next good report log a reconnection rather than a first connection.
    m_reconnecting = m_wasSignedIn;
    Change c = Define(false, m_wasSignedIn ? kWhatsappReconectando : kWhatsappDesconectado);
    c.reload = true;
    c.log = QStringLiteral("WhatsApp: a página foi encerrada; reabrindo");
    return c;
}

// ---------------------------------------------------------------------------------------------

QString ChromiumFlags(const QString& existing, bool runningAsRoot) {
    QStringList flags = existing.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QStringList wanted = {QStringLiteral("--disable-background-timer-throttling"),
                          QStringLiteral("--disable-renderer-backgrounding"),
                          QStringLiteral("--disable-backgrounding-occluded-windows")};
    // Chromium refuses to start as root with its sandbox on.
    if (runningAsRoot)
        wanted << QStringLiteral("--no-sandbox");
    // Compares whole flags, so one already set is not repeated and existing flags keep their
    // order.
    for (const QString& f : wanted)
        if (!flags.contains(f))
            flags << f;
    return flags.join(QLatin1Char(' '));
}
