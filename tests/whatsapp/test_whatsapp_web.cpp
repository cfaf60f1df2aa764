// The WhatsApp Web connection in the real Qt WebEngine, against a local page that offers the same
// script calls as the WhatsApp Web library (fake/fake_wpp.js), and the real embedded library
// loaded into a blank page.

#include "GuiTestSupport.h"
#include "PageScript.h"
#include "PaginaFalsa.h"
#include "whatsapp/WhatsappWeb.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

QString Fake(const QString& name) {
    return ArquivoDaPaginaFalsa(name);
}

// Runs a script in the page and waits for its value.
QVariant Js(QWebEnginePage* page, const QString& code) {
    bool answered = false;
    QVariant value = RunPageScript(page, code, &answered);
    EXPECT_TRUE(answered) << code.toStdString();
    return value;
}

QJsonArray JsArray(QWebEnginePage* page, const QString& expr) {
    return QJsonDocument::fromJson(
               Js(page, QStringLiteral("JSON.stringify(%1)").arg(expr)).toString().toUtf8())
        .array();
}

// A bot stand-in on a thread of its own: every message it gets is marked read and answered with
// the given replies, through the messenger, from that thread.
class ThreadedReplier {
public:
    ThreadedReplier(Messenger& messenger, QStringList replies)
        : m_messenger(messenger), m_replies(std::move(replies)), m_thread([this] { Run(); }) {}
    ~ThreadedReplier() {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    void Post(const std::vector<IncomingMessage>& messages) {
        {
            std::lock_guard lock(m_mutex);
            for (const auto& m : messages)
                m_queue.push_back(m);
        }
        m_wake.notify_all();
    }
    std::vector<IncomingMessage> received() {
        std::lock_guard lock(m_mutex);
        return m_received;
    }

private:
    void Run() {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
            if (m_stop)
                return;
            IncomingMessage m = m_queue.front();
            m_queue.erase(m_queue.begin());
            m_received.push_back(m);
            lock.unlock();
            m_messenger.ReadMessages(m.chatId);
            for (const QString& r : m_replies)
                m_messenger.Send(m.chatId, r.arg(m.body));
            lock.lock();
        }
    }

    Messenger& m_messenger;
    QStringList m_replies;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<IncomingMessage> m_queue;
    std::vector<IncomingMessage> m_received;
    bool m_stop = false;
    std::thread m_thread;
};

constexpr int kPauseMs = 120;

class WhatsappWebTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Only local test pages are opened: the engine's sandbox may stay off, so that the tests
        // also run in containers that do not allow it.
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        PreparaMotorNavegador();
        App();
    }

    void SetUp() override {
        ASSERT_TRUE(m_profile.isValid());
        WhatsappWebMessenger::Options o = OpcoesDaPaginaFalsa(m_profile.path() + QStringLiteral("/perfil/whatsapp"));
        o.pollIntervalMs = 100;
        o.reconnectAfterPolls = 3;
        o.pauseMs = [] { return kPauseMs; };
        m_messenger = std::make_unique<WhatsappWebMessenger>(std::move(o));
        QObject::connect(m_messenger.get(), &WhatsappWebMessenger::statusAlterado,
                         [this](const QString& s) { m_statuses << s; });
        QObject::connect(m_messenger.get(), &WhatsappWebMessenger::conexaoAlterada,
                         [this](bool c, const QString&) { m_connected << c; });
        QObject::connect(m_messenger.get(), &WhatsappWebMessenger::log,
                         [this](const QString& l) { m_log << l; });
        m_messenger->Inicia();
        ASSERT_TRUE(WaitFor([this] { return m_messenger->conectado(); })) << m_log.join('\n').toStdString();
    }

    void TearDown() override { m_messenger.reset(); }

    QWebEnginePage* page() { return m_messenger->page(); }

    QTemporaryDir m_profile;
    std::unique_ptr<WhatsappWebMessenger> m_messenger;
    QStringList m_statuses;
    QList<bool> m_connected;
    QStringList m_log;
};

TEST_F(WhatsappWebTest, ConnectsAndKeepsTheProfileInAPrivateFolder) {
    EXPECT_EQ(m_statuses.last(), QStringLiteral("Conectado"));
    EXPECT_EQ(m_connected, QList<bool>{true});
    const QFileInfo folder(m_profile.path() + QStringLiteral("/perfil/whatsapp"));
    ASSERT_TRUE(folder.isDir());
    EXPECT_EQ(folder.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                      QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
              QFile::Permissions{});
    EXPECT_EQ(Js(page(), QStringLiteral("navigator.userAgent")).toString(), kChromeUserAgent);
}

TEST_F(WhatsappWebTest, UnreadMessagesReachTheBotAndRepliesComeBackInOrderWithPauses) {
    ThreadedReplier bot(*m_messenger, {QStringLiteral("1: %1"), QStringLiteral("2: linha\\nquebrada"),
                                       QStringLiteral("   "), QStringLiteral("3: %1")});
    m_messenger->setMessageHandler([&](const std::vector<IncomingMessage>& m) { bot.Post(m); });
    // Two customers; the second wrote first. A group, the shop's own message, a picture without
    // a caption and a broadcast are not for the bot.
    Js(page(),
       QStringLiteral(
           "fake.add('5511911111111@c.us', 'oi', {t: 1700000010});"
           "fake.add('5511911111111@c.us', 'quero pedir', {t: 1700000011});"
           "fake.add('5511922222222@c.us', 'boa noite', {t: 1700000005});"
           "fake.add('120363000000000000@g.us', 'no grupo', {t: 1700000001});"
           "fake.add('5511933333333@c.us', 'eu mesmo', {t: 1700000002, fromMe: true});"
           "fake.add('5511944444444@c.us', '/9j/4AAQ', {t: 1700000003, type: 'image'});"
           "fake.add('5511955555555@c.us', 'foto', {t: 1700000004, type: 'image', caption: 'cardápio?'});"
           "fake.add('status@broadcast', 'status', {t: 1700000006});"));

    ASSERT_TRUE(WaitFor([&] { return Js(page(), QStringLiteral("fake.sent.length")).toInt() >= 12; }))
        << m_log.join('\n').toStdString();
    const auto got = bot.received();
    ASSERT_EQ(got.size(), 4u);
    const std::vector<std::pair<QString, QString>> expected = {
        {QStringLiteral("5511955555555@c.us"), QStringLiteral("cardápio?")},
        {QStringLiteral("5511922222222@c.us"), QStringLiteral("boa noite")},
        {QStringLiteral("5511911111111@c.us"), QStringLiteral("oi")},
        {QStringLiteral("5511911111111@c.us"), QStringLiteral("quero pedir")}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(got[i].chatId, expected[i].first) << i;
        EXPECT_EQ(got[i].body, expected[i].second) << i;
    }
    EXPECT_EQ(got[0].timestamp, 1700000004);

    const QJsonArray sent = JsArray(page(), QStringLiteral("fake.sent"));
    ASSERT_EQ(sent.size(), 12); // the blank text is never sent
    double previous = -1e9;
    for (int i = 0; i < sent.size(); ++i) {
        const QJsonObject s = sent[i].toObject();
        const auto& [chat, body] = expected[static_cast<std::size_t>(i / 3)];
        EXPECT_EQ(s["chat"].toString(), chat) << i;
        const QString want = i % 3 == 0   ? QStringLiteral("1: ") + body
                             : i % 3 == 1 ? QStringLiteral("2: linha\nquebrada")
                                          : QStringLiteral("3: ") + body;
        EXPECT_EQ(s["text"].toString(), want) << i;
        // The page sees each text a little early or late; half the pause is a pause all the same.
        EXPECT_GE(s["at"].toDouble() - previous, kPauseMs / 2) << "no pause before text " << i;
        previous = s["at"].toDouble();
    }
    EXPECT_GE(sent[11].toObject()["at"].toDouble() - sent[0].toObject()["at"].toDouble(), 11 * kPauseMs - 30);

    // Each customer's chat was marked read; the group, own and broadcast chats were not.
    const QJsonArray read = JsArray(page(), QStringLiteral("fake.read"));
    QStringList readIds;
    for (const auto& r : read)
        readIds << r.toString();
    EXPECT_TRUE(readIds.contains(QStringLiteral("5511911111111@c.us")));
    EXPECT_TRUE(readIds.contains(QStringLiteral("5511922222222@c.us")));
    EXPECT_FALSE(readIds.contains(QStringLiteral("120363000000000000@g.us")));
    EXPECT_FALSE(readIds.contains(QStringLiteral("status@broadcast")));
    EXPECT_EQ(Js(page(), QStringLiteral("fake.unreadCount('5511911111111@c.us')")).toInt(), 0);
    EXPECT_EQ(Js(page(), QStringLiteral("fake.unreadCount('120363000000000000@g.us')")).toInt(), 1);

    // Nothing is answered twice while polls go on, and every call had the library's argument form.
    WaitFor([] { return false; }, 500);
    EXPECT_EQ(bot.received().size(), 4u);
    EXPECT_EQ(Js(page(), QStringLiteral("fake.sent.length")).toInt(), 12);
    EXPECT_EQ(JsArray(page(), QStringLiteral("fake.misuse")).size(), 0);
}

// A held chat (the greeting's pause before the first menu) lets other customers' texts pass.
TEST_F(WhatsappWebTest, AHeldChatWaitsWithoutHoldingUpTheOthers) {
    constexpr int kHoldMs = 700;
    std::thread bot([&] {
        m_messenger->Send(QStringLiteral("5511911111111@c.us"), QStringLiteral("saudação"));
        m_messenger->Pausa(QStringLiteral("5511911111111@c.us"), std::chrono::milliseconds(kHoldMs));
        m_messenger->Send(QStringLiteral("5511911111111@c.us"), QStringLiteral("menu"));
        m_messenger->Send(QStringLiteral("5511922222222@c.us"), QStringLiteral("outro cliente"));
    });
    bot.join();
    ASSERT_TRUE(WaitFor([&] { return Js(page(), QStringLiteral("fake.sent.length")).toInt() == 3; }));
    const QJsonArray sent = JsArray(page(), QStringLiteral("fake.sent"));
    EXPECT_EQ(sent[0].toObject()["text"].toString(), QStringLiteral("saudação"));
    EXPECT_EQ(sent[1].toObject()["text"].toString(), QStringLiteral("outro cliente"));
    EXPECT_EQ(sent[2].toObject()["text"].toString(), QStringLiteral("menu"));
    EXPECT_GE(sent[2].toObject()["at"].toDouble() - sent[0].toObject()["at"].toDouble(), kHoldMs - 30);
}

TEST_F(WhatsappWebTest, LidChatsGoUnderTheirPhoneOrAreSkippedWithALogLine) {
    std::vector<IncomingMessage> got;
    m_messenger->setMessageHandler([&](const std::vector<IncomingMessage>& m) {
        got.insert(got.end(), m.begin(), m.end());
        for (const auto& x : m)
            m_messenger->ReadMessages(x.chatId);
    });
    Js(page(), QStringLiteral("fake.lid['11111@lid'] = '5521987654321@c.us';"
                              "fake.add('11111@lid', 'oi pelo lid', {t: 1700000100});"
                              "fake.add('22222@lid', 'sem telefone', {t: 1700000101});"));
    ASSERT_TRUE(
        WaitFor([&] { return !got.empty() && m_log.join('\n').contains(QStringLiteral("22222@lid")); }));
    WaitFor([] { return false; }, 300);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].chatId, QStringLiteral("5521987654321@c.us"));
    EXPECT_EQ(got[0].body, QStringLiteral("oi pelo lid"));
}

TEST_F(WhatsappWebTest, ADropIsReportedAndThePageReopensByItself) {
    Js(page(), QStringLiteral("window.beforeDrop = true; fake.setOnline(false);"));
    ASSERT_TRUE(WaitFor([&] { return !m_messenger->conectado(); }));
    EXPECT_TRUE(m_statuses.contains(QStringLiteral("Desconectado")));
    // Texts sent while disconnected wait in the queue.
    m_messenger->Send(QStringLiteral("5511977777777@c.us"), QStringLiteral("aguardando"));

    ASSERT_TRUE(WaitFor([&] { return m_statuses.contains(QStringLiteral("Reconectando...")); }));
    ASSERT_TRUE(WaitFor([&] { return m_messenger->conectado(); })) << m_log.join('\n').toStdString();
    EXPECT_EQ(m_statuses.last(), QStringLiteral("Conectado"));
    EXPECT_EQ(m_connected, (QList<bool>{true, false, true}));
    EXPECT_TRUE(m_log.contains(QStringLiteral("WhatsApp: reconectado")));
    EXPECT_FALSE(Js(page(), QStringLiteral("window.beforeDrop === true")).toBool())
        << "the page was not reopened";

    ASSERT_TRUE(WaitFor([&] { return Js(page(), QStringLiteral("fake.sent.length")).toInt() == 1; }));
    EXPECT_EQ(Js(page(), QStringLiteral("fake.sent[0].text")).toString(), QStringLiteral("aguardando"));

    // Messages keep arriving after the reconnect.
    std::vector<IncomingMessage> got;
    m_messenger->setMessageHandler([&](const std::vector<IncomingMessage>& m) { got = m; });
    Js(page(), QStringLiteral("fake.add('5511966666666@c.us', 'voltei', {t: 1700000200});"));
    ASSERT_TRUE(WaitFor([&] { return !got.empty(); }));
    EXPECT_EQ(got[0].body, QStringLiteral("voltei"));
}

TEST_F(WhatsappWebTest, ASignOutDisconnectsWithoutReopeningThePage) {
    Js(page(), QStringLiteral("window.beforeLogout = true; fake.logout();"));
    ASSERT_TRUE(WaitFor([&] { return !m_messenger->conectado(); }));
    WaitFor([] { return false; }, 800); // more than the polls that would reopen a dropped page
    EXPECT_EQ(m_statuses.last(), QStringLiteral("Desconectado"));
    EXPECT_FALSE(m_statuses.contains(QStringLiteral("Reconectando...")));
    EXPECT_TRUE(Js(page(), QStringLiteral("window.beforeLogout === true")).toBool());
}

// The pinned WhatsApp Web library, as embedded in the program, runs in this engine: loaded into a
// blank local page it defines WPP with its version and raises no script error.
TEST(WhatsappWebLibrary, TheEmbeddedBundleLoadsWithoutAScriptError) {
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1"); // only a local page is opened
    PreparaMotorNavegador();
    App();
    QTemporaryDir profile;
    WhatsappWebMessenger::Options o;
    o.url = QUrl::fromLocalFile(Fake(QStringLiteral("blank.html")));
    o.profilePath = profile.path() + QStringLiteral("/whatsapp");
    o.pollIntervalMs = 100;
    WhatsappWebMessenger messenger(std::move(o));
    QStringList log;
    QObject::connect(&messenger, &WhatsappWebMessenger::log, [&](const QString& l) { log << l; });
    messenger.Inicia();
    ASSERT_TRUE(WaitFor([&] {
        return Js(messenger.page(), QStringLiteral("typeof window.__brivento === 'object'")).toBool();
    }));
    EXPECT_EQ(Js(messenger.page(), QStringLiteral("typeof WPP === 'object' ? WPP.version : ''")).toString(),
              QStringLiteral(WAJS_VERSION));
    // The desk's settings reached the library: no usage statistics, the desk's device name.
    EXPECT_TRUE(Js(messenger.page(), QStringLiteral("WPP.config.disableGoogleAnalytics === true")).toBool());
    EXPECT_EQ(Js(messenger.page(), QStringLiteral("WPP.config.deviceName")).toString(),
              QStringLiteral("Brivento"));
    WaitFor([] { return false; }, 1000); // the library's own start-up runs meanwhile
    for (const QString& line : log)
        EXPECT_FALSE(line.contains(QStringLiteral("console error"))) << line.toStdString();
    EXPECT_FALSE(messenger.conectado());
    // The console does reach the log: a script error would have been seen.
    Js(messenger.page(), QStringLiteral("console.error('sonda de erro')"));
    EXPECT_TRUE(
        WaitFor([&] { return log.filter(QStringLiteral("console error: sonda de erro")).size() == 1; }));
}

} // namespace
