#include "bot/BotSnapshot.h"

#include "bot/BotSql.h"
#include "data/SqlGateway.h"

BotSettings BotSettingsFromRow(const JsonRow& row) {
    BotSettings s;
    s.bot_power = JsonText(row, "bot_power");
    s.bot_list_command = JsonText(row, "bot_list_command");
    s.block_negative_stock = JsonText(row, "block_negative_stock");
    s.count_stock = JsonText(row, "count_stock");
    s.bot_out_of_hours = JsonText(row, "bot_out_of_hours");
    s.pix = PixReceiverFromRow(row);
    return s;
}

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
        out.settings = BotSettingsFromRow(settingsRows[0]);
        out.merchant = BotMerchantFromRow(merchantRows[0]);
        out.merchantId = merchantId;
        return CarregaTemplates(gateway, merchantId, out.templates);
    } catch (const std::exception&) {
        return false;
    }
}
