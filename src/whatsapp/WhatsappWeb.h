#pragma once
// The WhatsApp connection of the desk: WhatsApp Web in Qt WebEngine, driven by the WhatsApp Web
// script library (WPP) and the desk's page script (web/bridge.js), both embedded in the program.
//
// Everything that touches the browser runs on the user-interface thread: a timer polls the page
// for the connection's state and for unread messages; one first-in-first-out queue sends texts
// (each after a random pause below the maximum) and marks chats read; a chat held by Pausa lets
// the other chats' items pass while its own wait, in their order. Send and ReadMessages may
// be called from any thread (the bot's); they only add to that queue.

#include "Messenger.h"
#include "WhatsappWebIntake.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;
class QWidget;

// Sets the browser engine's flags and attributes. Call once in main, before the QApplication.
void PreparaMotorNavegador();

class WhatsappWebMessenger : public QObject, public Messenger {
    Q_OBJECT
public:
    struct Options {
        QUrl url = QUrl(QStringLiteral("https://web.whatsapp.com/"));
        // Folder of the persistent browser profile (session, cookies, cache); created with mode 0700.
        QString profilePath;
        // The script library injected into the page; empty: the embedded WhatsApp Web library.
        QString libraryScript;
        int pollIntervalMs = 1000;
        int maxPauseMs = 1000;        // the random pause before each text is below this
        int reconnectAfterPolls = 60; // polls offline or unanswered before the page is reopened
        std::size_t maxQueued = 5000; // texts and read marks waiting; the oldest are dropped beyond
        // The pause before one text (tests replace it); default: random below maxPauseMs.
        std::function<int()> pauseMs;
    };

    explicit WhatsappWebMessenger(Options options, QObject* parent = nullptr);
    ~WhatsappWebMessenger() override;

    // The folder of the desk's WhatsApp profile inside the user's private data folder.
    static QString PastaPerfilPadrao();

    // Opens WhatsApp Web in the background and starts polling. Idempotent.
    void Inicia();
    // The connect action: shows the window with the WhatsApp Web page (its QR code when not signed in).
    void Conectar(QWidget* parent = nullptr);

    // Receives the unread messages of each poll, in arrival order, on the user-interface thread.
    void setMessageHandler(std::function<void(const std::vector<IncomingMessage>&)> handler);

    bool conectado() const { return m_tracker.connected(); }
    QWebEnginePage* page() const { return m_page; }
    QWebEngineView* view() const;

    void ReadMessages(const QString& chatId) override;

signals:
    // The connection came up or went down; status is the status bar's new text (may be unchanged).
    void conexaoAlterada(bool connected, const QString& status);
    void statusAlterado(const QString& status);
    void log(const QString& line);

protected:
    void Deliver(const QString& chatId, const QString& text) override;
    void Hold(const QString& chatId, std::chrono::milliseconds pause) override;

private:
    struct Item {
        enum Kind { Send, Read, Hold } kind = Send;
        QString chatId;
        QString text;
        qint64 holdMs = 0;
    };

    void Enfileira(Item item);
    void Bombeia();
    void Consulta();
    void Aplica(const WhatsappConnectionTracker::Change& change);
    void Reabre();
    void Registra(const QString& line);

    Options m_options;
    WhatsappConnectionTracker m_tracker;
    WhatsappIntakeFilter m_filter;
    std::function<void(const std::vector<IncomingMessage>&)> m_handler;

    QWebEngineProfile* m_profile = nullptr;
    QWebEnginePage* m_page = nullptr;
    QPointer<QWebEngineView> m_view;
    QTimer m_poll;
    int m_pollsWaiting = 0; // polls sent without an answer yet

    std::mutex m_mutex; // guards m_queue (filled from any thread)
    std::deque<Item> m_queue;
    // User-interface thread only:
    bool m_pumping = false;                // a text's pause is running
    std::map<QString, qint64> m_heldUntil; // chat -> m_clock time before which its items wait
    QElapsedTimer m_clock;
    QTimer m_holdTimer; // wakes the queue when the first hold ends
};
