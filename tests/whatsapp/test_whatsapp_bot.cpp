// The bot behind the WhatsApp Web connection: the fake WhatsApp Web page in the real Qt WebEngine,
// the real bot on its thread and the real data server with a demo shop. A customer's "oi" is
// greeted and gets the first menu; the greeting's pause never holds up another customer; with the
// bot switched off the message stays unread.

#include "GuiTestSupport.h"
#include "PageScript.h"
#include "PaginaFalsa.h"
#include "TestServer.h"
#include "bot/BotRunner.h"
#include "bot/uBot.h"
#include "data/SqlGateway.h"
#include "whatsapp/WhatsappWeb.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineScript>

namespace {

QVariant Js(QWebEnginePage* page, const QString& code) {
    bool answered = false;
    QVariant value = RunPageScript(page, code, &answered);
    EXPECT_TRUE(answered) << code.toStdString();
    return value;
}

QJsonArray Sent(QWebEnginePage* page) {
    return QJsonDocument::fromJson(Js(page, QStringLiteral("JSON.stringify(fake.sent)")).toString().toUtf8())
        .array();
}

constexpr int kGreetingPauseMs = 1500;

class WhatsappBotTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Only local test pages are opened: the engine's sandbox may stay off, so that the tests
        // also run in containers that do not allow it.
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        PreparaMotorNavegador();
        App();
    }

    void Start(const char* botPower) {
        m_shop = CreateTestShop("Lanchonete do Zap", true);
        m_gateway = std::make_unique<SqlGateway>(QString::fromStdString(m_shop.url));
        ASSERT_FALSE(
            m_gateway
                ->InjectSQL(QStringLiteral("UPDATE mt_settings SET bot_power = '%1' WHERE merchant_id = %2")
                                .arg(QLatin1String(botPower))
                                .arg(m_shop.code))
                .isError());
        auto snapshot = std::make_shared<BotSnapshot>();
        ASSERT_TRUE(CarregaDadosBot(*m_gateway, m_shop.code, *snapshot));
        m_snapshot = snapshot;
        m_snapshots.set(snapshot);

        WhatsappWebMessenger::Options o = OpcoesDaPaginaFalsa(m_profile.path() + QStringLiteral("/whatsapp"));
        o.pollIntervalMs = 200;
        o.pauseMs = [] { return 20; };
        m_messenger = std::make_unique<WhatsappWebMessenger>(std::move(o));
        m_engine = std::make_unique<TBotEngine>(*m_gateway, *m_messenger, m_snapshots);
        m_engine->setGreetingPause(std::chrono::milliseconds(kGreetingPauseMs));
        m_runner = std::make_unique<BotRunner>(*m_engine);
        m_messenger->setMessageHandler([this](const std::vector<IncomingMessage>& m) {
            m_posted += static_cast<int>(m.size());
            m_runner->Post(m);
        });
        m_messenger->Inicia();
        ASSERT_TRUE(WaitFor([this] { return m_messenger->conectado(); }));
    }

    void TearDown() override {
        m_runner.reset(); // the bot stops before the messenger it sends through
        m_engine.reset();
        m_messenger.reset();
    }

    QString Greeting(const QString& name) const {
        QString text = m_snapshot->templates.FMsgApresentacao;
        text.replace(QStringLiteral("[nome_cliente]"),
                     name.isEmpty() ? QStringLiteral(", tudo bem?") : name + QStringLiteral(", tudo bem?"));
        text.replace(QStringLiteral("[nome_estabelecimento]"), m_snapshot->merchant.name);
        return PreparaTextoEnvio(QStringLiteral("x@c.us"), text).value_or(QString());
    }
    QString Menu() const {
        return PreparaTextoEnvio(QStringLiteral("x@c.us"), m_snapshot->templates.FMsgMenuInicial)
            .value_or(QString());
    }

    QTemporaryDir m_profile;
    TestShop m_shop;
    std::unique_ptr<SqlGateway> m_gateway;
    BotSnapshotHolder m_snapshots;
    std::shared_ptr<const BotSnapshot> m_snapshot;
    std::unique_ptr<WhatsappWebMessenger> m_messenger;
    std::unique_ptr<TBotEngine> m_engine;
    std::unique_ptr<BotRunner> m_runner;
    int m_posted = 0; // messages handed to the bot
};

TEST_F(WhatsappBotTest, OiIsGreetedAndTheGreetingPauseHoldsUpNoOtherCustomer) {
    Start("s");
    ASSERT_FALSE(Menu().isEmpty());
    const QString first = QStringLiteral("5511900000001@c.us"), second = QStringLiteral("5511900000002@c.us");
    Js(m_messenger->page(), QStringLiteral("fake.add('%1', 'oi', {t: 1700000001});"
                                           "fake.add('%2', 'oi', {t: 1700000002});")
                                .arg(first, second));
    ASSERT_TRUE(WaitFor([&] { return Sent(m_messenger->page()).size() >= 4; }, 30000));
    const QJsonArray sent = Sent(m_messenger->page());
    ASSERT_EQ(sent.size(), 4);
    auto at = [&](int i) { return sent[i].toObject(); };
    // Both greetings leave before either first menu: the pause holds only its own chat.
    EXPECT_EQ(at(0)["chat"].toString(), first);
    EXPECT_EQ(at(0)["text"].toString(), Greeting(QString()));
    EXPECT_EQ(at(1)["chat"].toString(), second);
    EXPECT_EQ(at(1)["text"].toString(), Greeting(QString()));
    EXPECT_EQ(at(2)["chat"].toString(), first);
    EXPECT_EQ(at(2)["text"].toString(), Menu());
    EXPECT_EQ(at(3)["chat"].toString(), second);
    EXPECT_EQ(at(3)["text"].toString(), Menu());
    EXPECT_GE(at(2)["at"].toDouble() - at(0)["at"].toDouble(), kGreetingPauseMs - 50);
    EXPECT_LT(at(1)["at"].toDouble() - at(0)["at"].toDouble(), kGreetingPauseMs);

    EXPECT_EQ(Js(m_messenger->page(), QStringLiteral("fake.unreadCount('%1')").arg(first)).toInt(), 0);
    EXPECT_EQ(Js(m_messenger->page(), QStringLiteral("fake.unreadCount('%1')").arg(second)).toInt(), 0);
    // The conversation moved on to the first menu on the data server.
    EXPECT_TRUE(m_gateway
                    ->InjectSQL(QStringLiteral("SELECT stage FROM mt_bot_interaction WHERE number_whatsapp = "
                                               "'%1' AND stage = 'menu_inicial'")
                                    .arg(first))
                    .hasRows());
}

TEST_F(WhatsappBotTest, BotSwitchedOffLeavesTheMessageUnread) {
    Start("n");
    const QString customer = QStringLiteral("5511900000003@c.us");
    Js(m_messenger->page(), QStringLiteral("fake.add('%1', 'oi', {t: 1700000003});").arg(customer));
    ASSERT_TRUE(WaitFor([&] { return m_posted == 1; })); // the bot got it
    m_runner->WaitIdle();
    WaitFor([] { return false; }, 300);
    EXPECT_EQ(Sent(m_messenger->page()).size(), 0);
    EXPECT_EQ(Js(m_messenger->page(), QStringLiteral("fake.unreadCount('%1')").arg(customer)).toInt(), 1);
    EXPECT_EQ(Js(m_messenger->page(), QStringLiteral("fake.read.length")).toInt(), 0);
}

} // namespace
