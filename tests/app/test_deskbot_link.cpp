// The settings screen's link to the desk's bot: the rows a save read back replace only their own
// part of the bot's snapshot, a new snapshot each time, and the texts shown come from it.

#include "app/DeskBotLink.h"
#include "bot/QtPrint.h"

#include <gtest/gtest.h>

namespace {

TEST(DeskBotLink, ASaveReplacesOnlyItsOwnPart) {
    auto old = std::make_shared<BotSnapshot>();
    old->merchantId = 8;
    old->settings.botPower = false;
    old->merchant.name = "Antiga";
    old->templates.FMsgApresentacao = "Oi";
    old->templates.FMsgMenuInicial = "Menu";
    StoredShopRows rows;
    rows.texts = SqlReply::Rows(QStringLiteral(R"([{"msg_apresentacao":"Olá!","msg_menu_inicial":"Menu"}])"));
    const BotSnapshotPtr s = SnapshotAtualizado(old, rows);
    EXPECT_EQ(s->templates.FMsgApresentacao, "Olá!");
    EXPECT_EQ(s->templates.FMsgMenuInicial, "Menu");
    EXPECT_EQ(s->merchant.name, "Antiga");
    EXPECT_FALSE(s->settings.botPower);
    EXPECT_EQ(s->merchantId, 8);
    EXPECT_EQ(old->templates.FMsgApresentacao, "Oi") << "the snapshot a reader holds never changes";
}

TEST(DeskBotLink, RowsGivenTogetherAreSwappedInTogetherAndAnUnreadableRowKeepsItsPart) {
    BotSnapshotHolder holder(std::make_shared<const BotSnapshot>());
    DeskBotLink link(holder);
    const BotSnapshotPtr before = holder.get();
    link.stored(
        {.settings = SqlReply::Rows(QStringLiteral(R"([{"bot_power":"s","bot_out_of_hours":"s"}])")),
         .merchant = SqlReply::Rows(QStringLiteral(R"([{"id":8,"name":"Nova"}])")),
         .texts = SqlReply::Rows(QStringLiteral(
             R"([{"msg_apresentacao":"Oi","msg_pagamento_pix":"Pix","msg_fora_horario":"Fechado"}])"))});
    const BotSnapshotPtr after = holder.get();
    EXPECT_NE(after, before);
    EXPECT_TRUE(after->settings.botPower);
    EXPECT_TRUE(after->settings.answersOutOfHours);
    EXPECT_EQ(after->merchant.name, "Nova");
    const BotTexts t = link.texts();
    EXPECT_EQ(t.greeting, "Oi");
    EXPECT_EQ(t.afterPix, "Pix");
    EXPECT_EQ(t.outOfHours, "Fechado");

    // No row, an error, and a merchant id that is not a number: the bot keeps what it had.
    link.stored({.settings = SqlReply::None(),
                 .merchant = SqlReply::Rows(QStringLiteral(R"([{"id":"x","name":"Errada"}])")),
                 .texts = SqlReply::Error(QStringLiteral("falhou"))});
    EXPECT_TRUE(holder.get()->settings.botPower);
    EXPECT_EQ(holder.get()->merchant.name, "Nova");
    EXPECT_EQ(link.texts().greeting, "Oi");
}

} // namespace
