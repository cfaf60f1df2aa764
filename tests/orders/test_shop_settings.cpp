// The shop's settings as one typed value: each switch is yes only for the letter "s", the row of the
// data server and the row of the in-memory table read alike, and a column the row lacks reads no.

#include "data/MemTable.h"
#include "orders/ShopSettings.h"

#include <gtest/gtest.h>

namespace {

// Runs parallel to kFlags: index c names a column here and the member it fills there, so
// bot_list_command goes with listById. A new switch needs an entry at the same place in both.
const char* const kColumns[] = {"pre_visualizar_impressao", "bot_power",   "bot_list_command",
                                "block_negative_stock",     "count_stock", "bot_out_of_hours"};

bool ShopSettings::*const kFlags[] = {&ShopSettings::previewPrints, &ShopSettings::botPower,
                                      &ShopSettings::listById,      &ShopSettings::blockNegativeStock,
                                      &ShopSettings::countStock,    &ShopSettings::answersOutOfHours};

// Six switches by five values make 30 rows. One switch gets the value, the others "n", and the six
// flags are checked for each row, so a column read into the wrong member shows up.
TEST(ShopSettings, OnlyTheLetterSIsYesForEachSwitchAlone) {
    for (size_t on = 0; on < std::size(kColumns); ++on) {
        for (const char* value : {"s", "n", "S", "", "sim"}) {
            QString json = QStringLiteral("[{");
            for (size_t c = 0; c < std::size(kColumns); ++c)
                json +=
                    QStringLiteral("\"%1\":\"%2\",")
                        .arg(QLatin1String(kColumns[c]), c == on ? QLatin1String(value) : QLatin1String("n"));
            // The loop leaves a comma after each pair; these two fields end the object without
            // one.
            json += QStringLiteral("\"pix_key_type\":\"cpf\",\"pix_key\":\"52998224725\"}]");
            const ShopSettings s = ShopSettingsFromRow(ParseRows(json)[0]);
            // True just where the column is the one being set and its value is "s"; "S" and "sim"
            // must read no.
            for (size_t c = 0; c < std::size(kFlags); ++c)
                EXPECT_EQ(s.*kFlags[c], c == on && QLatin1String(value) == QLatin1String("s"))
                    << kColumns[on] << "=" << value << " read " << kColumns[c];
            EXPECT_EQ(s.pix.kind, PixKeyKind::Cpf);
            EXPECT_EQ(s.pix.key, "52998224725");
        }
    }
}

// The layout has two of the six switches; the other four must read no without an error.
TEST(ShopSettings, MissingColumnsReadNoInTheRowAndInATableWhoseLayoutLacksThem) {
    EXPECT_FALSE(ShopSettingsFromRow(ParseRows(QStringLiteral("[{}]"))[0]).countStock);
    std::vector<FieldDef> layout;
    for (const char* name :
         {"count_stock", "pre_visualizar_impressao", "pix_key_type", "pix_key", "pix_name", "pix_city"}) {
        FieldDef f;
        f.name = QString::fromLatin1(name);
        f.size = 255;
        layout.push_back(f);
    }
    MemTable t(QStringLiteral("mt_settings"), layout);
    const int r = t.appendRow();
    t.setValue(r, QStringLiteral("count_stock"), QStringLiteral("s"));
    t.setValue(r, QStringLiteral("pre_visualizar_impressao"), QStringLiteral("n"));
    const ShopSettings s = ShopSettingsFromTable(t, r);
    EXPECT_TRUE(s.countStock);
    EXPECT_FALSE(s.previewPrints);
    EXPECT_FALSE(s.answersOutOfHours); // no such column in this layout
    // pix_key_type is in the layout but was not filled in, and an unset kind reads as None.
    EXPECT_EQ(s.pix.kind, PixKeyKind::None);
}

} // namespace
