/*
 * Runs WhatsApp Web in an embedded browser page and talks to it through injected scripts. A timer
 * polls the page; each report goes to the connection tracker, and its messages pass a filter on
 * their way to the handler. Texts, pauses and read marks may come from other threads, so they
 * enter a queue under m_mutex, and Bombeia works it off on the object's own thread while the
 * tracker says connected. Nothing is polled or sent before Inicia has created the page; what is
 * queued earlier waits.
 */
#include "WhatsappWeb.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
// Debian's Qt WebEngine (Chromium) frees some of its own objects through a base class of another
// size, which AddressSanitizer reports as a new/delete type mismatch inside libQt6WebEngineCore when
// a page is released. Every program that links the WhatsApp connection runs that engine, so the one
// check is switched off for them in the sanitized builds; every other check stays, and ASAN_OPTIONS
// from the environment still apply on top.
extern "C" const char* __asan_default_options() {
    return "new_delete_type_mismatch=0";
}
#endif

// Must run before the application object is created: Qt takes the context-sharing attribute only
// until then, and the engine reads its flags from the environment when it starts.
void PreparaMotorNavegador() {
    const bool root = ::geteuid() == 0;
    // Flags already in the environment go into ChromiumFlags, and its result replaces the
    // variable.
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
            ChromiumFlags(QString::fromLocal8Bit(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS")), root).toLocal8Bit());
    // Chromium does not start with its sandbox as root.
    if (root)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

namespace {

// Returns an empty string when the resource cannot be opened. Inicia checks the library's script
// for that and logs it.
QString LeRecurso(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

// A folder only its owner may enter (the session of the shop's WhatsApp number lives there).
void CriaPastaPrivada(const QString& path) {
    const QFileInfo parent(QFileInfo(path).absolutePath());
    // Must be read before mkpath, which creates the missing parents too. Only a parent folder that
    // was missing gets the owner-only rights; one that was already there keeps its own.
    const bool parentExisted = parent.exists();
    QDir().mkpath(path);
    const auto ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    QFile::setPermissions(path, ownerOnly);
    if (!parentExisted)
        QFile::setPermissions(parent.absoluteFilePath(), ownerOnly);
}

// Scripts run in the page's own world, the same one runJavaScript is given below. In another world
// the calls would not find window.__brivento.
QWebEngineScript Script(const QString& name, const QString& source) {
    QWebEngineScript s;
    s.setName(name);
    s.setSourceCode(source);
    s.setInjectionPoint(QWebEngineScript::DocumentReady);
    s.setWorldId(QWebEngineScript::MainWorld);
    s.setRunsOnSubFrames(false);
    return s;
}

// The page, with its console written to the desk's log.
class PaginaWhatsapp : public QWebEnginePage {
public:
    PaginaWhatsapp(QWebEngineProfile* profile, QObject* parent, std::function<void(const QString&)> log)
        : QWebEnginePage(profile, parent), m_log(std::move(log)) {}

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                  const QString& source) override {
        // Info messages are dropped; only warnings and errors reach the log.
        if (level == InfoMessageLevel)
            return;
        m_log(QStringLiteral("WhatsApp Web console %1: %2 (%3:%4)")
                  .arg(level == ErrorMessageLevel ? QStringLiteral("error") : QStringLiteral("warning"),
                       message, source)
                  .arg(line));
    }

private:
    std::function<void(const QString&)> m_log;
};

// Builds the argument list for a script's apply(null, ...) call as a JSON array, so quotes,
// backslashes and line breaks in a text arrive escaped. Two strings a and b give ["a","b"]; a null
// b is left out, while an empty b that is not null stays as "".
QString JsArgs(const QString& a, const QString& b = QString()) {
    QJsonArray args{a};
    if (!b.isNull())
        args.append(b);
    return QString::fromUtf8(QJsonDocument(args).toJson(QJsonDocument::Compact));
}

} // namespace

// Fills in the options left empty. m_tracker is built from m_options, not from the moved
// parameter, so m_options must be declared before it in the class.
WhatsappWebMessenger::WhatsappWebMessenger(Options options, QObject* parent)
    : QObject(parent), m_options(std::move(options)), m_tracker(m_options.reconnectAfterPolls) {
    if (m_options.profilePath.isEmpty())
        m_options.profilePath = PastaPerfilPadrao();
    if (m_options.libraryScript.isEmpty())
        m_options.libraryScript = LeRecurso(QStringLiteral(":/whatsapp/wppconnect-wa.js"));
    if (!m_options.pauseMs) {
        // bounded(max) gives 0 to max - 1, so a maxPauseMs of 3000 means 0 to 2999 ms. The lower
        // limit of 1 turns zero or a negative setting into no pause.
        const int max = std::max(m_options.maxPauseMs, 1);
        m_options.pauseMs = [max] { return static_cast<int>(QRandomGenerator::global()->bounded(max)); };
    }
    m_clock.start();
    m_holdTimer.setSingleShot(true);
    connect(&m_holdTimer, &QTimer::timeout, this, &WhatsappWebMessenger::Bombeia);
    m_poll.setInterval(m_options.pollIntervalMs);
    connect(&m_poll, &QTimer::timeout, this, &WhatsappWebMessenger::Consulta);
}

WhatsappWebMessenger::~WhatsappWebMessenger() {
    m_poll.stop();
    delete m_view;
    delete m_page; // before its profile
    delete m_profile;
}

// Qt builds this location from the organization and application names, so both must be set before
// a messenger with an empty profilePath is created; other names would lead to another folder and
// so to another session.
QString WhatsappWebMessenger::PastaPerfilPadrao() {
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
           QStringLiteral("/whatsapp");
}

// Creates the profile and page once; later calls return at the first test, so Conectar can call it
// freely.
void WhatsappWebMessenger::Inicia() {
    if (m_page)
        return;
    CriaPastaPrivada(m_options.profilePath);
    // A profile with a name is kept on disk; one without would live in memory, and the login would
    // be lost at exit.
    m_profile = new QWebEngineProfile(QStringLiteral("whatsapp"));
    m_profile->setPersistentStoragePath(m_options.profilePath);
    m_profile->setCachePath(m_options.profilePath + QStringLiteral("/cache"));
    // Writes session cookies to disk as well, not only those with an expiry date.
    m_profile->setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
    m_profile->setHttpUserAgent(kChromeUserAgent);

    // The page has no parent, so that the destructor can release it before its profile.
    m_page = new PaginaWhatsapp(m_profile, nullptr, [this](const QString& line) { Registra(line); });
    if (m_options.libraryScript.isEmpty())
        Registra(QStringLiteral("WhatsApp: a biblioteca do WhatsApp Web não está embutida no programa"));
    // The library's settings, read when it starts: the linked device shows as "Brivento" on the
    // shop's phone, and the library's usage statistics (Google Analytics) stay off.
    m_page->scripts().insert(Script(QStringLiteral("brivento-wpp-config"),
                                    QStringLiteral("window.WPPConfig = {deviceName: 'Brivento', "
                                                   "disableGoogleAnalytics: true};")));
    m_page->scripts().insert(Script(QStringLiteral("brivento-wpp"), m_options.libraryScript));
    m_page->scripts().insert(
        Script(QStringLiteral("brivento-bridge"), LeRecurso(QStringLiteral(":/whatsapp/bridge.js"))));
    // A renderer that ends takes the same path as a poll result: the tracker judges it, and Aplica
    // reloads the page if asked to.
    connect(
        m_page, &QWebEnginePage::renderProcessTerminated, this,
        [this](QWebEnginePage::RenderProcessTerminationStatus, int) { Aplica(m_tracker.PaginaPerdida()); });
    // Comes after the scripts are inserted, so that the first load already runs them.
    m_page->load(m_options.url);
    m_poll.start();
}

// Shows the page in a window, made on the first call and brought to the front by later ones. The
// page itself works without it, so polling and sending do not depend on this call.
void WhatsappWebMessenger::Conectar(QWidget* parent) {
    Inicia();
    if (!m_view) {
        m_view = new QWebEngineView(parent);
        // Makes the view a window of its own even when it has a parent.
        m_view->setWindowFlag(Qt::Window);
        m_view->setPage(m_page);
        m_view->setAccessibleName(QStringLiteral("Whatsapp Web"));
    }
    m_view->setWindowTitle(QStringLiteral("Whatsapp Web"));
    m_view->showMaximized();
    m_view->raise();
    m_view->activateWindow();
}

void WhatsappWebMessenger::setMessageHandler(
    std::function<void(const std::vector<IncomingMessage>&)> handler) {
    // Not covered by m_mutex: set the handler from the object's own thread, where the poll's
    // answer reads it.
    m_handler = std::move(handler);
}

void WhatsappWebMessenger::Registra(const QString& line) {
    emit log(line);
}

// ---------------------------------------------------------------------------------------------
// Polling

void WhatsappWebMessenger::Consulta() {
    if (m_pollsWaiting > 0) {
        // The last poll has not answered yet.
        Aplica(m_tracker.SemResposta());
        if (m_pollsWaiting < 3)
            return;
    }
    ++m_pollsWaiting;
    // Gives an empty string while the bridge script is not in the page, instead of a script error.
    // The answer comes later, in the function passed here.
    m_page->runJavaScript(QStringLiteral("window.__brivento ? window.__brivento.poll() : ''"),
                          QWebEngineScript::MainWorld, [this](const QVariant& result) {
                              m_pollsWaiting = 0;
                              const auto report = LeRelatorioWhatsapp(result.toString());
                              // An answer that cannot be read counts as no answer.
                              if (!report) {
                                  Aplica(m_tracker.SemResposta());
                                  return;
                              }
                              for (const QString& e : report->errors)
                                  Registra(QStringLiteral("WhatsApp Web: ") + e);
                              // Comes before the handler, so replies sent from there meet a
                              // tracker that already knows this report.
                              Aplica(m_tracker.Relatorio(*report));
                              QStringList skipped;
                              const auto messages = m_filter.Filtra(report->messages, skipped);
                              for (const QString& line : skipped)
                                  Registra(line);
                              if (!messages.empty() && m_handler)
                                  m_handler(messages);
                          });
}

// Carries out what the tracker decided, in a fixed order: log, signals, reload and then the queue.
// Listeners therefore hear of a new connection before the texts that waited for it go out.
void WhatsappWebMessenger::Aplica(const WhatsappConnectionTracker::Change& change) {
    if (!change.log.isEmpty())
        Registra(change.log);
    if (change.connectedChanged)
        emit conexaoAlterada(change.connected, change.status.isEmpty() ? QString() : change.status);
    if (!change.status.isEmpty())
        emit statusAlterado(change.status);
    if (change.reload)
        Reabre();
    // Looks at the state, not at connectedChanged, so a change that merely confirms the connection
    // also sets a waiting queue moving.
    if (change.connected)
        Bombeia();
}

void WhatsappWebMessenger::Reabre() {
    // A poll sent to the old page may stay unanswered; clearing the count lets the next tick ask
    // the new one.
    m_pollsWaiting = 0;
    m_page->load(m_options.url);
}

// ---------------------------------------------------------------------------------------------
// The send queue

void WhatsappWebMessenger::Deliver(const QString& chatId, const QString& text) {
    Enfileira({Item::Send, chatId, text, 0});
}

void WhatsappWebMessenger::Hold(const QString& chatId, std::chrono::milliseconds pause) {
    // The pause is queued like a text, so it keeps its place between the chat's earlier and later
    // texts.
    Enfileira({Item::Hold, chatId, {}, static_cast<qint64>(pause.count())});
}

void WhatsappWebMessenger::ReadMessages(const QString& chatId) {
    if (chatId.contains(QLatin1Char('@')))
        Enfileira({Item::Read, chatId, {}, 0});
}

// May run on any thread: the item is stored under the lock, and the rest is passed to the object's
// own thread, where the page, the signals and the hold times are used.
void WhatsappWebMessenger::Enfileira(Item item) {
    bool dropped = false;
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(item));
        // Beyond the limit the oldest item goes, whatever its kind. With a limit of 100, adding to
        // a full queue drops the first; a limit of 0 counts as 1.
        if (m_queue.size() > std::max<std::size_t>(m_options.maxQueued, 1)) {
            m_queue.pop_front();
            dropped = true;
        }
    }
    QMetaObject::invokeMethod(
        this,
        [this, dropped] {
            if (dropped)
                Registra(
                    QStringLiteral("WhatsApp: fila de envio cheia; a mensagem mais antiga foi descartada"));
            Bombeia();
        },
        Qt::QueuedConnection);
}

// Must run on the object's own thread. Read marks and pauses are handled within the loop; a text
// ends it, and the timer's function starts it again after the pause. While m_pumping is set, other
// calls return at once, so only one text is under way at a time.
void WhatsappWebMessenger::Bombeia() {
    // Held while WhatsApp is not connected; sent in order once it is.
    while (!m_pumping && m_page && m_tracker.connected()) {
        const qint64 now = m_clock.elapsed();
        qint64 wake = -1;
        std::optional<Item> next;
        {
            std::lock_guard lock(m_mutex);
            // The first item whose chat is not held; a held chat's items keep their order.
            for (auto it = m_queue.begin(); it != m_queue.end(); ++it) {
                // Example: now is 2000, chat A is held until 5000 and B is free. A's items are
                // passed over with wake set to 5000, and B's first item is taken.
                if (auto h = m_heldUntil.find(it->chatId); h != m_heldUntil.end()) {
                    if (h->second > now) {
                        // Keeps the earliest end among the held chats; -1 means none was met.
                        wake = wake < 0 ? h->second : std::min(wake, h->second);
                        continue;
                    }
                    m_heldUntil.erase(h);
                }
                next = std::move(*it);
                // Erasing invalidates the iterator, so the loop must end here.
                m_queue.erase(it);
                break;
            }
        }
        if (!next) {
            // Every item left belongs to a held chat, so the timer wakes the loop when the first
            // hold ends: 5000 - 2000 = 3000 ms. With an empty queue no timer is needed, as the
            // next item added calls Bombeia.
            if (wake >= 0)
                m_holdTimer.start(static_cast<int>(wake - now));
            return;
        }
        switch (next->kind) {
        case Item::Hold:
            // Counts from the moment the item is reached, after the chat's earlier texts went to
            // the page: 1500 ms reached at 10000 holds until 11500. A second pause for the chat is
            // itself held until then, so pauses in a row add up.
            m_heldUntil[next->chatId] = now + next->holdMs;
            break;
        case Item::Read:
            m_page->runJavaScript(
                QStringLiteral("window.__brivento && window.__brivento.read.apply(null, %1)")
                    .arg(JsArgs(next->chatId)),
                QWebEngineScript::MainWorld);
            break;
        case Item::Send:
            m_pumping = true;
            // The item moves into the function because next ends with this pass of the loop. With
            // this as context, the timer does not fire once the messenger is gone.
            QTimer::singleShot(std::max(m_options.pauseMs(), 0), this, [this, item = std::move(*next)] {
                m_pumping = false;
                // The connection may have dropped during the pause. At the front, the text stays
                // ahead of those queued after it.
                if (!m_tracker.connected()) {
                    std::lock_guard lock(m_mutex);
                    m_queue.push_front(item); // goes first once connected again
                    return;
                }
                m_page->runJavaScript(
                    QStringLiteral("window.__brivento && window.__brivento.send.apply(null, %1)")
                        .arg(JsArgs(item.chatId, item.text)),
                    QWebEngineScript::MainWorld);
                // Goes on with the rest of the queue; m_pumping is already false, so the loop can
                // run.
                Bombeia();
            });
            return;
        }
    }
}

// Null until Conectar has created the window.
QWebEngineView* WhatsappWebMessenger::view() const {
    return m_view;
}
