/*
 * Both public functions share one list of switch columns: each passes Settings a small reader that
 * answers whether a named column holds exactly "s". A switch added to that list is therefore read
 * from either source. The Pix receiver has its own readers and is filled in afterwards.
 */
#include "orders/ShopSettings.h"

#include "data/MemTable.h"

namespace {

template <class Read> ShopSettings Settings(Read flag) {
    ShopSettings s;
    s.previewPrints = flag("pre_visualizar_impressao");
    s.botPower = flag("bot_power");
    s.listById = flag("bot_list_command");
    s.blockNegativeStock = flag("block_negative_stock");
    s.countStock = flag("count_stock");
    s.answersOutOfHours = flag("bot_out_of_hours");
    return s;
}

} // namespace

ShopSettings ShopSettingsFromRow(const JsonRow& row) {
    ShopSettings s =
        Settings([&](const char* column) { return JsonText(row, column) == QLatin1String("s"); });
    s.pix = PixReceiverFromRow(row);
    return s;
}

ShopSettings ShopSettingsFromTable(const MemTable& table, int row) {
    ShopSettings s = Settings([&](const char* column) {
        const QString field = QString::fromLatin1(column);
        // The column is looked up first, so one the layout lacks gives false before asString is
        // asked for it.
        return table.fieldIndex(field) >= 0 && table.asString(row, field) == QLatin1String("s");
    });
    s.pix = PixReceiverFromTable(table, row);
    return s;
}
