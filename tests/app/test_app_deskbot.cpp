// The bot inside the desk: after the login it answers the messages of the messenger the desk was
// given, reading its snapshot of the shop's rows the login read (swapped whole by a save); when the
// desk closes it stops.

#include "shell/ShellTestSupport.h"
#include "bot/QtPrint.h"
#include "app/DeskBot.h"
#include "whatsapp/SimulatedMessenger.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QSettings>
#include <QSysInfo>
#include <QTemporaryDir>

#include <functional>

namespace {

TEST(DeskBot, RunsAfterLoginWithTheSessionsSnapshotAndTheDesksMessengerAndStops) {
    const TestShop shop = CreateTestShop("Lanchonete da Mesa");
    ASSERT_FALSE(RunSql(shop, "UPDATE mt_settings SET bot_power = 's' WHERE merchant_id = " +
                                  QString::number(shop.code))
                     .isError());
    Desk desk(shop.url);
    SimulatedMessenger zap;
    DeskBot::MessageHandler intake;
    int started = 0;
    DeskBot bot(*desk.frmPrincipal, zap, [&](DeskBot::MessageHandler h) { intake = std::move(h); },
                [&] { ++started; });
    EXPECT_FALSE(bot.running());
    EXPECT_FALSE(intake);

    desk.frmPrincipal->show();
    ModalWatcher watcher;
    // A refused login starts nothing.
    ASSERT_TRUE(desk.Login(QString::number(shop.code), QString::fromStdString(shop.adminUser),
                           QStringLiteral("senha errada"), watcher)
                    .isNone());
    EXPECT_FALSE(bot.running());
    ASSERT_TRUE(desk.Login(QString::number(shop.code), QString::fromStdString(shop.adminUser),
                           QString::fromStdString(shop.adminPassword), watcher)
                    .hasRows());
    ASSERT_TRUE(bot.running());
    EXPECT_EQ(started, 1);
    EXPECT_EQ(bot.messenger(), &zap);
    ASSERT_TRUE(intake);

    // The greeting names the shop of the session's snapshot.
    const BotSnapshotPtr snap = bot.snapshots().get();
    ASSERT_TRUE(snap);
    EXPECT_EQ(snap->merchantId, shop.code);
    EXPECT_EQ(snap->merchant.id, shop.code);
    EXPECT_TRUE(snap->settings.botPower);
    EXPECT_FALSE(snap->templates.FMsgMenuInicial.isEmpty());
    intake({IncomingMessage{QStringLiteral("5511933330001@c.us"), QStringLiteral("oi"), 1700000100, false, false}});
    bot.waitIdle();
    QString greeting = snap->templates.FMsgApresentacao;
    greeting.replace(QStringLiteral("[nome_cliente]"), QStringLiteral(", tudo bem?"));
    greeting.replace(QStringLiteral("[nome_estabelecimento]"), snap->merchant.name);
    greeting.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    ASSERT_FALSE(zap.sent().empty());
    EXPECT_EQ(zap.sent().front().text, greeting);
    EXPECT_EQ(zap.readChats(), std::vector<QString>{QStringLiteral("5511933330001@c.us")});

    // A swapped snapshot is read by the next message.
    auto novo = std::make_shared<BotSnapshot>(*snap);
    novo->templates.FMsgApresentacao = QStringLiteral("Novo texto de boas vindas");
    bot.snapshots().set(novo);
    zap.clear();
    intake({IncomingMessage{QStringLiteral("5511933330002@c.us"), QStringLiteral("oi"), 1700000101, false, false}});
    bot.waitIdle();
    ASSERT_FALSE(zap.sent().empty());
    EXPECT_EQ(zap.sent().front().text, QStringLiteral("Novo texto de boas vindas"));

    // Closing the desk stops it: the connection's messages go nowhere.
    bot.stop();
    EXPECT_FALSE(bot.running());
    EXPECT_FALSE(intake);
    EXPECT_EQ(bot.messenger(), nullptr);
}

} // namespace

namespace {

using namespace std::chrono_literals;

// The desk's bot with another desk on the shop: quiet while the other holds the lease, its status
// text naming it; it takes over when the other releases and answers what it kept; a desk whose
// WhatsApp goes down gives the lease up.
TEST(DeskBot, WithAnotherDeskOnTheShopStaysQuietAndTakesOverWhenItLeaves) {
    const TestShop shop = CreateTestShop("Lanchonete de Duas Mesas");
    const QString M = QString::number(shop.code);
    ASSERT_FALSE(RunSql(shop, "UPDATE mt_settings SET bot_power = 's' WHERE merchant_id = " + M).isError());
    const BotLeaseTimes tempos{.renew = 200ms, .expiry = 1500ms, .margin = 500ms, .retry = 100ms};
    SqlGateway outraGw(QString::fromStdString(shop.url));
    BotLease outra(outraGw, shop.code, QStringLiteral("Cozinha"), tempos);
    ASSERT_TRUE(outra.Tick(true).held);

    Desk desk(shop.url);
    SimulatedMessenger zap;
    DeskBot::MessageHandler intake;
    DeskBot bot(*desk.frmPrincipal, zap, [&](DeskBot::MessageHandler h) { intake = std::move(h); });
    bot.usaLease(QStringLiteral("Balcão"), tempos);
    QStringList status;
    QObject::connect(&bot, &DeskBot::statusRoboAlterado, desk.frmPrincipal.get(), [&](const QString& t) {
        status << t;
        desk.frmPrincipal->SetStatusRobo(t);
    });
    desk.frmPrincipal->show();
    ModalWatcher watcher;
    ASSERT_TRUE(desk.Login(M, QString::fromStdString(shop.adminUser),
                           QString::fromStdString(shop.adminPassword), watcher)
                    .hasRows());
    ASSERT_TRUE(WaitFor([&] { return desk.frmPrincipal->lbStatusRobo->text() == "Robô ativo em: Cozinha"; }));

    // The other desk answers: this one keeps the message and leaves the chat unread.
    const QString chat = QStringLiteral("5511933330009@c.us");
    IncomingMessage oi{chat, QStringLiteral("oi"), 1700000200};
    oi.id = QStringLiteral("wamid.1");
    intake({oi});
    bot.waitIdle();
    EXPECT_TRUE(zap.sent().empty());
    EXPECT_TRUE(zap.readChats().empty());

    // The other desk closes without having answered it: this desk takes over and answers it.
    ASSERT_TRUE(outra.Tick(true).held);
    outra.Release();
    ASSERT_TRUE(
        WaitFor([&] { return desk.frmPrincipal->lbStatusRobo->text() == "Robô ativo neste computador"; }));
    ASSERT_TRUE(WaitFor([&] { return zap.sent().size() >= 2; }));
    // The chat is marked read once its answer is out, which may come a moment after the texts.
    EXPECT_TRUE(WaitFor([&] { return zap.readChats() == std::vector<QString>{chat}; }));
    EXPECT_TRUE(bot.lease().held);

    // Its WhatsApp goes down: it gives the lease up at once, and the other desk can take it.
    bot.setWhatsappConectado(false);
    ASSERT_TRUE(WaitFor([&] { return !bot.lease().held; }));
    EXPECT_TRUE(outra.Tick(true).held);
    ASSERT_TRUE(WaitFor([&] { return desk.frmPrincipal->lbStatusRobo->text() == "Robô ativo em: Cozinha"; }));

    bot.stop();
    EXPECT_EQ(desk.frmPrincipal->lbStatusRobo->text(), "");
    EXPECT_EQ(status.front(), "Robô ativo em: Cozinha");
}

TEST(DeskBot, TheDesksNameComesFromItsSettingsFileOrTheHostName) {
    QTemporaryDir dir;
    QSettings settings(dir.filePath("Brivento.conf"), QSettings::IniFormat);
    EXPECT_EQ(DeskBot::NomeDoComputador(settings), QSysInfo::machineHostName());
    settings.setValue(QStringLiteral("robo/nomeComputador"), QStringLiteral("  Cozinha  "));
    EXPECT_EQ(DeskBot::NomeDoComputador(settings), "Cozinha");
    settings.setValue(QStringLiteral("robo/nomeComputador"), QStringLiteral(" "));
    EXPECT_EQ(DeskBot::NomeDoComputador(settings), QSysInfo::machineHostName());
}

} // namespace
