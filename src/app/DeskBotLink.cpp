/*
 * Carries what the settings screen saved into the bot's snapshot, and reads the bot's texts back
 * for that screen. stored() takes the current snapshot, builds a changed copy with
 * SnapshotAtualizado and sets it in the holder, so readers of the old one are not disturbed.
 */
#include "app/DeskBotLink.h"

#include "bot/BotTemplates.h"

#include <QtDebug>

#include <functional>

namespace {

// Reads the first row of reply into the snapshot; false (the part untouched) when it cannot.
bool LeLinha(const std::optional<SqlReply>& reply, const std::function<void(const JsonRow&)>& read) {
    if (!reply)
        return false;
    try {
        const JsonRows rows = reply->rows();
        if (rows.count() == 0)
            return false;
        // Conversion runs inside the try as well, so a row with unreadable values is logged and
        // reported as false, like a missing one.
        read(rows[0]);
        return true;
    } catch (const std::exception& e) {
        qWarning().noquote() << "brivento: the bot keeps its part of the shop's rows:" << e.what();
        return false;
    }
}

} // namespace

BotSnapshotPtr SnapshotAtualizado(const BotSnapshotPtr& old, const StoredShopRows& rows) {
    auto s = old ? std::make_shared<BotSnapshot>(*old) : std::make_shared<BotSnapshot>();
    // Each part is read into a local first and copied only on success; a read that fails halfway
    // leaves no mixed part in the snapshot.
    ShopSettings settings;
    if (LeLinha(rows.settings, [&](const JsonRow& r) { settings = ShopSettingsFromRow(r); }))
        s->settings = settings;
    BotMerchant merchant;
    if (LeLinha(rows.merchant, [&](const JsonRow& r) { merchant = BotMerchantFromRow(r); }))
        s->merchant = merchant;
    BotTemplates templates;
    if (LeLinha(rows.texts, [&](const JsonRow& r) { TemplatesDaLinha(r, templates); }))
        s->templates = templates;
    return s;
}

BotTexts DeskBotLink::texts() const {
    const BotSnapshotPtr s = m_snapshots.get();
    if (!s)
        return {};
    return {s->templates.FMsgApresentacao, s->templates.FMsgPagamentoPix, s->templates.FMsgForaHorario};
}

void DeskBotLink::stored(const StoredShopRows& rows) {
    m_snapshots.set(SnapshotAtualizado(m_snapshots.get(), rows));
}
