/*
 * Fills a BotSnapshot from the shop's settings row, merchant row and texts, either by querying
 * through a gateway or from replies already fetched. Both ways use the same readers for the
 * settings and merchant rows. They differ on failure: CarregaDadosBot returns false, while
 * BotSnapshotFromRows throws.
 */
#include "bot/BotSnapshot.h"

#include "bot/BotSql.h"
#include "data/SqlGateway.h"

BotMerchant BotMerchantFromRow(const JsonRow& row) {
    BotMerchant m;
    m.id = JsonInt(row, "id");
    m.name = JsonText(row, "name");
    m.street = JsonText(row, "street");
    m.district = JsonText(row, "district");
    m.phone1 = JsonText(row, "phone1");
    m.phone2 = JsonText(row, "phone2");
    m.msg_cupom = JsonText(row, "msg_cupom");
    m.opening_hours = JsonText(row, "opening_hours");
    m.hours = ShopHoursFrom(JsonText(row, "opening_schedule"), JsonText(row, "time_zone"));
    return m;
}

bool CarregaDadosBot(const SqlGateway& gateway, int merchantId, BotSnapshot& out) {
    try {
        const JsonRows settingsRows = LinhasDaLoja(gateway, BotSql::Settings(merchantId));
        if (settingsRows.count() == 0)
            return false;
        const JsonRows merchantRows = LinhasDaLoja(gateway, BotSql::Merchant(merchantId));
        if (merchantRows.count() == 0)
            return false;
        // Reached only when both rows exist, but a failing template load still leaves these fields
        // set, so out counts only when the result is true.
        out.settings = ShopSettingsFromRow(settingsRows[0]);
        out.merchant = BotMerchantFromRow(merchantRows[0]);
        out.merchantId = merchantId;
        return CarregaTemplates(gateway, merchantId, out.templates);
    } catch (const std::exception&) {
        return false;
    }
}

BotSnapshot BotSnapshotFromRows(int merchantId, const SqlReply& settings, const SqlReply& merchant,
                                const SqlReply& texts) {
    // Hands on just the first row and throws on an empty reply, so the replies after it are not
    // read and no half-filled snapshot is returned.
    const auto firstRow = [](const SqlReply& reply, auto&& read) {
        const JsonRows rows = reply.rows();
        if (rows.count() == 0)
            throw DataError("Linha da loja não encontrada");
        read(rows[0]);
    };
    BotSnapshot s;
    s.merchantId = merchantId;
    firstRow(settings, [&](const JsonRow& row) { s.settings = ShopSettingsFromRow(row); });
    firstRow(merchant, [&](const JsonRow& row) { s.merchant = BotMerchantFromRow(row); });
    firstRow(texts, [&](const JsonRow& row) { TemplatesDaLinha(row, s.templates); });
    return s;
}
