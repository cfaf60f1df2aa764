// Amounts in cents and quantities in thousandths: line totals, reading typed texts, and the texts
// written for the screen and for SQL.

#include "orders/Money.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// value() throws when the text is refused, so a mistyped amount in a table fails its own test
// instead of being computed as some default.
Money money(const char* text) {
    return ParseMoney(QString::fromUtf8(text)).value();
}

// A refused text throws here as well, but an empty one does not: ParseQuantity is expected to read
// it as one unit, so a case with its quantity left blank would be computed with 1.
Quantity quantity(const char* text) {
    return ParseQuantity(QString::fromUtf8(text)).value();
}

// Both inputs are texts as typed, with a point between thousands and a comma before the decimals,
// so "1.250,000" is 1250 units. The name becomes the end of the test's name, so it has to be
// unique and made of letters, digits and underscores.
struct LineCase {
    const char* name;
    const char* quantity;
    const char* price;
    const char* total;
};

class LineTotalTest : public testing::TestWithParam<LineCase> {};

TEST_P(LineTotalTest, RoundsToTheCentOnce) {
    // The product is rounded once, after the multiplication: "1,235" times "12,99" is 1235 x 1299
    // = 1604265 thousandths of a cent, or 1604.265 cents, written "16,04".
    EXPECT_EQ(LineTotal(quantity(GetParam().quantity), money(GetParam().price)).text().toStdString(),
              GetParam().total);
}

// Two cases tell rounding from cutting off: half_cent_up is 1500 x 1 / 1000 = 1.5 cents and must
// give 2, just_under_half is 333 x 300 / 1000 = 99.9 cents and must give 100.
INSTANTIATE_TEST_SUITE_P(Cases, LineTotalTest,
                         testing::Values(LineCase{"weighed", "1,235", "12,99", "16,04"},       // 16,04265
                                         LineCase{"half_cent_up", "1,500", "0,01", "0,02"},    // 0,015
                                         LineCase{"just_under_half", "0,333", "3,00", "1,00"}, // 0,999
                                         LineCase{"units", "3", "12,50", "37,50"},
                                         LineCase{"thousands_quantity", "1.250,000", "10,00", "12.500,00"},
                                         LineCase{"free_item", "2", "0,00", "0,00"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ParseCase {
    const char* name;
    const char* text;
    std::optional<int64_t> scaled; // cents or thousandths; nullopt: refused
};

class ParseMoneyTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseMoneyTest, ReadsBrazilianAmountsExactly) {
    const auto m = ParseMoney(QString::fromUtf8(GetParam().text));
    // ASSERT ends the test here when one side has a value and the other has not, so the two
    // dereferences below can't touch an empty optional.
    ASSERT_EQ(m.has_value(), GetParam().scaled.has_value());
    if (m) {
        EXPECT_EQ(m->cents(), *GetParam().scaled);
    }
}

// A third decimal is refused rather than rounded, and a single decimal means tenths: "12,5" is
// 1250 cents.
INSTANTIATE_TEST_SUITE_P(Cases, ParseMoneyTest,
                         testing::Values(ParseCase{"grouped", "1.234,56", 123456},
                                         ParseCase{"one_decimal", "12,5", 1250}, ParseCase{"whole", "7", 700},
                                         ParseCase{"negative", "-3,00", -300}, ParseCase{"cents", "0,05", 5},
                                         ParseCase{"point_ten", "0,10", 10},
                                         ParseCase{"empty", "", std::nullopt},
                                         ParseCase{"letters", "abc", std::nullopt},
                                         ParseCase{"third_decimal", "1,234", std::nullopt},
                                         ParseCase{"comma_alone", "12,", std::nullopt},
                                         ParseCase{"two_commas", "1,2,3", std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

class ParseQuantityTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseQuantityTest, ReadsTheQuantityWindowsText) {
    const auto q = ParseQuantity(QString::fromUtf8(GetParam().text));
    ASSERT_EQ(q.has_value(), GetParam().scaled.has_value());
    if (q) {
        EXPECT_EQ(q->thousandths(), *GetParam().scaled);
    }
}

// Zero and negative texts are read, not refused, so a caller that needs a positive quantity has to
// check that itself.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseQuantityTest,
    testing::Values(ParseCase{"weighed_with_thousands", "1.250,000", 1250000},
                    ParseCase{"empty_is_one", "", 1000}, ParseCase{"blanks_removed", " 2 ", 2000},
                    ParseCase{"zero_read", "0", 0}, ParseCase{"negative_read", "-1", -1000},
                    ParseCase{"weighed", "1,5", 1500}, ParseCase{"letters", "abc", std::nullopt},
                    ParseCase{"fourth_decimal", "1,2345", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MoneyTexts, ScreenAndSqlForms) {
    // The SQL form has no thousands separator and drops trailing zeros only after the point: 1250
    // cents is "12.5" and 300 is "3", while 100000000 keeps its zeros as "1000000".
    const struct {
        int64_t cents;
        const char* shown;
        const char* sql;
    } cases[] = {{123456, "1.234,56", "1234.56"},
                 {1250, "12,50", "12.5"},
                 {300, "3,00", "3"},
                 {1604, "16,04", "16.04"},
                 {5, "0,05", "0.05"},
                 {-150, "-1,50", "-1.5"},
                 {0, "0,00", "0"},
                 {100000000, "1.000.000,00", "1000000"}};
    for (const auto& c : cases) {
        EXPECT_EQ(Money::fromCents(c.cents).text().toStdString(), c.shown);
        EXPECT_EQ(Money::fromCents(c.cents).sqlText().toStdString(), c.sql);
    }
    EXPECT_EQ(Quantity::fromThousandths(1250000).text().toStdString(), "1.250,000");
    EXPECT_EQ(Quantity::fromThousandths(1235).sqlText().toStdString(), "1.235");
    EXPECT_EQ(Quantity::fromThousandths(1000).sqlText().toStdString(), "1");
    // Values loaded as floating point land on the nearest cent or thousandth.
    EXPECT_EQ(Money::fromDouble(0.1 + 0.2).cents(), 30);
    // 16.04 and 1.235 have no exact binary form, so a conversion that cut off rather than rounded
    // could come out one unit low.
    EXPECT_EQ(Money::fromDouble(16.04).cents(), 1604);
    EXPECT_EQ(Quantity::fromDouble(1.235).thousandths(), 1235);
}

} // namespace
