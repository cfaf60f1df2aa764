#pragma once
// What the settings screen reaches of the shop's bot without knowing it: the bot's texts it shows
// besides the session's status notices, and the shop's rows a save read back, which the bot then
// reads whole from its next message on. The desk gives the running bot's (app/DeskBotLink.h).

#include "data/SqlReply.h"

#include <QString>

#include <optional>

// The bot's texts the settings screen shows, as stored (line breaks as backslash and n).
struct BotTexts {
    QString greeting;   // msg_apresentacao
    QString afterPix;   // msg_pagamento_pix
    QString outOfHours; // msg_fora_horario
};

// The shop's rows a save read back, each reply one row; a row not given stays as the bot had it.
struct StoredShopRows {
    std::optional<SqlReply> settings; // mt_settings
    std::optional<SqlReply> merchant; // mt_merchant
    std::optional<SqlReply> texts;    // mt_bot_message_default
};

class BotLink {
public:
    virtual ~BotLink() = default;
    // The texts the bot reads now (user-interface thread).
    virtual BotTexts texts() const = 0;
    // The rows as the data server stored them, swapped in together (user-interface thread).
    virtual void stored(const StoredShopRows& rows) = 0;
};
