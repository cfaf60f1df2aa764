#pragma once
// What the bot reads besides the data server: the settings row, the merchant record and the
// templates, loaded at login. The bot takes one immutable snapshot per message; a reload builds
// a new snapshot and swaps it in whole, so the bot never sees a half-loaded table.

#include "bot/BotTemplates.h"
#include "data/uJson.h"
#include "orders/OpeningHours.h"
#include "orders/PixCode.h"
#include "orders/ShopSettings.h"

#include <QString>

#include <memory>
#include <mutex>

class SqlGateway;
class SqlReply;

// The merchant record of mt_merchant.
struct BotMerchant {
    int id = 0;
    QString name;
    QString street;
    QString district;
    QString phone1;
    QString phone2;
    QString msg_cupom;
    QString opening_hours;
    // The weekly schedule (opening_schedule) in the shop's zone (time_zone), read once here.
    ShopHours hours;
};

struct BotSnapshot {
    int merchantId = 0; // FMerchantID: M in every query
    ShopSettings settings;
    BotMerchant merchant;
    BotTemplates templates;
    // Put before the notes of every order the bot confirms (the test chat's orders are marked so);
    // empty for the shop's real conversations.
    QString orderNoteMark;
};

using BotSnapshotPtr = std::shared_ptr<const BotSnapshot>;

// From one row of "SELECT * FROM mt_merchant ...".
BotMerchant BotMerchantFromRow(const JsonRow& row);

// Loads what the login loads for the bot: "SELECT * FROM mt_settings WHERE merchant_id = M",
// "SELECT * FROM mt_merchant WHERE id = M" and the templates. True when all three were read.
// Never throws. (The desk builds its snapshot from the tables its login loaded instead.)
bool CarregaDadosBot(const SqlGateway& gateway, int merchantId, BotSnapshot& out);
// The snapshot of the shop's rows of mt_settings, mt_merchant and mt_bot_message_default (each
// reply one row). Throws what the JSON reader throws, or DataError for a reply without rows.
BotSnapshot BotSnapshotFromRows(int merchantId, const SqlReply& settings, const SqlReply& merchant,
                                const SqlReply& texts);

// Holds the current snapshot. get() and set() may be called from any thread; a reader keeps the
// snapshot it got for as long as it holds the pointer.
class BotSnapshotHolder {
public:
    BotSnapshotHolder() = default;
    explicit BotSnapshotHolder(BotSnapshotPtr snapshot) : m_snapshot(std::move(snapshot)) {}

    BotSnapshotPtr get() const {
        std::lock_guard lock(m_mutex);
        return m_snapshot;
    }
    void set(BotSnapshotPtr snapshot) {
        std::lock_guard lock(m_mutex);
        m_snapshot = std::move(snapshot);
    }

private:
    mutable std::mutex m_mutex;
    BotSnapshotPtr m_snapshot;
};
