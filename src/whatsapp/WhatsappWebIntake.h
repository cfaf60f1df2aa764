#pragma once
// What the desk reads from WhatsApp Web, without the browser: the report the page script hands over
// on every poll, the filter that turns its unread messages into messages for the bot, the state of
// the connection with its status texts, and the browser engine's start-up settings.

#include "Messenger.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <optional>
#include <unordered_set>
#include <vector>

// One unread message as the page script reports it.
struct WebMessage {
    QString id;    // WhatsApp's own message id (unique per message)
    QString chat;  // the chat id as WhatsApp Web names it ("...@c.us", "...@lid", "...@g.us")
    QString phone; // the chat's phone id ("...@c.us") when the page could resolve it, else empty
    bool group = false;
    bool broadcast = false;
    bool fromMe = false;
    QString type; // "chat" for a text message
    QString body; // the text, or a picture's caption
    qint64 t = 0; // seconds since 1970-01-01
};

// One poll of the page script.
struct WebPollReport {
    bool library = false;       // the WhatsApp Web script library is present on the page
    bool ready = false;         // the library found WhatsApp Web's modules
    bool authenticated = false; // the number is signed in
    bool online = false;        // WhatsApp Web is online
    bool mainReady = false;     // signed in, loaded and synced: messages can be read and sent
    QStringList events;         // connection events since the last poll, in order
    std::vector<WebMessage> messages;
    QStringList errors; // failures of the page script since the last poll
};

// Reads the page script's JSON report; nothing when it is not one.
std::optional<WebPollReport> LeRelatorioWhatsapp(const QString& json);

// Chooses which unread messages go to the bot: each message once (also across page reloads),
// never a group's, a broadcast's or the shop's own, and only text messages or captions; chats
// known only by another id form (such as "@lid") go under their phone id, or are skipped when the
// page could not resolve it. The result is in arrival order (by timestamp, then report order).
class WhatsappIntakeFilter {
public:
    explicit WhatsappIntakeFilter(std::size_t remembered = 20000);

    // The messages for the bot; every skipped message adds a line to log.
    std::vector<IncomingMessage> Filtra(const std::vector<WebMessage>& messages, QStringList& log);

private:
    bool JaVisto(const QString& id);

    std::size_t m_remembered;
    std::deque<QString> m_order;
    std::unordered_set<QString> m_seen;
};

// The state of the WhatsApp connection as the desk shows it.
class WhatsappConnectionTracker {
public:
    struct Change {
        bool connectedChanged = false;
        bool connected = false;
        QString status;      // new text of the status bar, empty when unchanged
        bool reload = false; // reopen the page to reconnect
        QString log;         // a line for the log, empty when none
    };

    // reconnectAfterPolls: how many polls offline or unanswered before the page is reopened.
    explicit WhatsappConnectionTracker(int reconnectAfterPolls);

    Change Relatorio(const WebPollReport& report);
    // The page gave no report (still loading, hung, or the report was unreadable).
    Change SemResposta();
    // The page's renderer ended or its load failed.
    Change PaginaPerdida();

    bool connected() const { return m_connected; }

private:
    Change Define(bool connected, const QString& status);
    Change ContaFalha(const QString& why);

    int m_reconnectAfter;
    bool m_connected = false;
    bool m_wasSignedIn = false; // signed in at some point since the last sign-out
    bool m_reconnecting = false;
    int m_failedPolls = 0;
    QString m_status;
};

// Texts of the status bar.
inline const QString kWhatsappConectado = QStringLiteral("Conectado");
inline const QString kWhatsappDesconectado = QStringLiteral("Desconectado");
inline const QString kWhatsappReconectando = QStringLiteral("Reconectando...");

// The browser engine's command-line flags: those already set (QTWEBENGINE_CHROMIUM_FLAGS) plus the
// ones that keep a hidden or minimised WhatsApp page working, and --no-sandbox only for root.
QString ChromiumFlags(const QString& existing, bool runningAsRoot);

// The user agent the WhatsApp page sees: a current desktop Chrome, as WhatsApp Web expects.
inline const QString kChromeUserAgent =
    QStringLiteral("Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) "
                   "Chrome/142.0.0.0 Safari/537.36");
