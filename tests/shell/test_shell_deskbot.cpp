// The bot inside the desk: after the login it answers the messages of the messenger the desk was
// given, reading the session's snapshot (swapped whole by a save); when the desk closes it stops.

#include "ShellTestSupport.h"
#include "bot/QtPrint.h"
#include "shell/DeskBot.h"
#include "whatsapp/SimulatedMessenger.h"

#include <gtest/gtest.h>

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
    const BotSnapshotPtr snap = desk.frmPrincipal->botSnapshots().get();
    ASSERT_TRUE(snap);
    EXPECT_EQ(snap->merchantId, shop.code);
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
    desk.frmPrincipal->botSnapshots().set(novo);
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
