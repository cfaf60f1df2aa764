// The shop's weekly hours: open or closed at an instant and the next opening as the bot says it,
// in the shop's zone as the system's zone database gives it; the stored text and the schedule as
// the customer reads it.

#include "orders/OpeningHours.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Tuesday to Thursday 18-23, Friday past midnight, Saturday two intervals (the second past
// midnight), Sunday lunch only, Monday closed.
const char* const kSemana = "seg=;ter=18:00-23:00;qua=18:00-23:00;qui=18:00-23:00;sex=18:00-02:00;"
                            "sab=11:00-15:00,18:00-02:00;dom=11:00-15:00";

// One schedule, one zone and one instant, with both answers expected. The instant carries its own
// offset, which need not be the shop's: 18:30 at -03:00 is 17:30 on a clock in Manaus, so a shop
// there that opens at 18:00 is still closed.
struct HoursCase {
    const char* name;
    const char* schedule;
    const char* zone;
    const char* instant; // ISO 8601 with its offset
    bool open;
    // Expected for an open shop too: it is the opening after the interval the shop is in, not the
    // one that has begun. At the very minute of opening on Tuesday the answer is already
    // tomorrow's 18:00.
    const char* next; // NextOpeningText
};

// GoogleTest finds this through argument-dependent lookup, which is why it sits in the struct's
// own namespace; without it a failing case would be shown as raw bytes.
void PrintTo(const HoursCase& c, std::ostream* os) {
    *os << c.name;
}

// The check is EXPECT because the fatal ASSERT form works only in functions that return void. A
// bad text is therefore reported with the text itself, and the invalid instant still goes on to
// the caller.
QDateTime Instant(const char* iso) {
    const QDateTime at = QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
    EXPECT_TRUE(at.isValid()) << iso;
    return at;
}

class OpeningHoursTest : public testing::TestWithParam<HoursCase> {};

TEST_P(OpeningHoursTest, OpenAndNextOpening) {
    const HoursCase& c = GetParam();
    const std::optional<WeeklySchedule> schedule = WeeklyScheduleFromText(QString::fromLatin1(c.schedule));
    ASSERT_TRUE(schedule);
    const QTimeZone zone = ShopTimeZone(QString::fromLatin1(c.zone));
    // ShopTimeZone falls back to America/Sao_Paulo for a zone it does not find, so on a system
    // without the case's zone the rest would be worked out on the wrong clock. Comparing the id
    // stops the test before that.
    ASSERT_EQ(zone.id(), QByteArray(c.zone));
    const QDateTime at = Instant(c.instant);
    EXPECT_EQ(IsOpenAt(*schedule, zone, at), c.open);
    // The wording goes by calendar days in the shop's zone: "hoje" for the same day, "amanhã" for
    // the next, otherwise the weekday's name. The same weekday a week later is named too, as in
    // "segunda às 11:00" asked on a Monday afternoon, and a week without openings gives "em
    // breve".
    EXPECT_EQ(NextOpeningText(*schedule, zone, at).toStdString(), c.next);
}

// 2024-06-03 is a Monday; Brazil has had no summer time since 2019 (São Paulo is -03:00 all year).
INSTANTIATE_TEST_SUITE_P(
    Cases, OpeningHoursTest,
    testing::Values(
        HoursCase{"monday_closed_all_day", kSemana, "America/Sao_Paulo", "2024-06-03T12:00:00-03:00", false,
                  "amanhã às 18:00"},
        HoursCase{"monday_after_sundays_lunch_no_midnight", kSemana, "America/Sao_Paulo",
                  "2024-06-03T00:30:00-03:00", false, "amanhã às 18:00"},
        HoursCase{"tuesday_a_minute_before_opening", kSemana, "America/Sao_Paulo",
                  "2024-06-04T17:59:00-03:00", false, "hoje às 18:00"},
        HoursCase{"tuesday_at_opening", kSemana, "America/Sao_Paulo", "2024-06-04T18:00:00-03:00", true,
                  "amanhã às 18:00"},
        HoursCase{"tuesday_last_minute_before_closing", kSemana, "America/Sao_Paulo",
                  "2024-06-04T22:59:59-03:00", true, "amanhã às 18:00"},
        HoursCase{"tuesday_at_closing", kSemana, "America/Sao_Paulo", "2024-06-04T23:00:00-03:00", false,
                  "amanhã às 18:00"},
        HoursCase{"wednesday_evening", kSemana, "America/Sao_Paulo", "2024-06-05T20:00:00-03:00", true,
                  "amanhã às 18:00"},
        HoursCase{"thursday_after_closing", kSemana, "America/Sao_Paulo", "2024-06-06T23:10:00-03:00", false,
                  "amanhã às 18:00"},
        HoursCase{"friday_before_midnight", kSemana, "America/Sao_Paulo", "2024-06-07T23:30:00-03:00", true,
                  "amanhã às 11:00"},
        HoursCase{"saturday_past_midnight_is_fridays", kSemana, "America/Sao_Paulo",
                  "2024-06-08T01:59:00-03:00", true, "hoje às 11:00"},
        HoursCase{"saturday_when_fridays_night_ends", kSemana, "America/Sao_Paulo",
                  "2024-06-08T02:00:00-03:00", false, "hoje às 11:00"},
        HoursCase{"saturday_between_its_two_intervals", kSemana, "America/Sao_Paulo",
                  "2024-06-08T15:30:00-03:00", false, "hoje às 18:00"},
        HoursCase{"sunday_past_midnight_is_saturdays", kSemana, "America/Sao_Paulo",
                  "2024-06-09T01:00:00-03:00", true, "hoje às 11:00"},
        HoursCase{"sunday_afternoon_skips_closed_monday", kSemana, "America/Sao_Paulo",
                  "2024-06-09T16:00:00-03:00", false, "terça às 18:00"},
        HoursCase{"open_one_day_a_week_after_it", "seg=11:00-15:00;ter=;qua=;qui=;sex=;sab=;dom=",
                  "America/Sao_Paulo", "2024-06-03T16:00:00-03:00", false, "segunda às 11:00"},
        HoursCase{"whole_week_closed", "seg=;ter=;qua=;qui=;sex=;sab=;dom=", "America/Sao_Paulo",
                  "2024-06-04T20:00:00-03:00", false, "em breve"},
        HoursCase{"open_24_hours", "seg=00:00-00:00;ter=;qua=;qui=;sex=;sab=;dom=", "America/Sao_Paulo",
                  "2024-06-03T23:59:00-03:00", true, "segunda às 00:00"},
        // The same moment of the day in UTC: 20:30 UTC was 18:30 in São Paulo's summer time of 2018
        // (-02:00) and is 17:30 since summer time ended in 2019.
        HoursCase{"summer_time_of_2018", "seg=18:00-23:00;ter=;qua=;qui=;sex=;sab=;dom=", "America/Sao_Paulo",
                  "2018-12-10T20:30:00Z", true, "segunda às 18:00"},
        HoursCase{"no_summer_time_since_2019", "seg=18:00-23:00;ter=;qua=;qui=;sex=;sab=;dom=",
                  "America/Sao_Paulo", "2024-12-09T20:30:00Z", false, "hoje às 18:00"},
        // Summer time began on 2018-11-04 at midnight: the clock went from 23:59 to 01:00, so a
        // shop opening at 00:00 that Sunday opened when the clock jumped.
        HoursCase{"opening_in_the_hour_summer_time_skipped", "seg=;ter=;qua=;qui=;sex=;sab=;dom=00:00-03:00",
                  "America/Sao_Paulo", "2018-11-03T23:00:00-03:00", false, "amanhã às 01:00"},
        // Manaus is an hour behind São Paulo: 18:30 in São Paulo is 17:30 there.
        HoursCase{"another_zone", "seg=;ter=18:00-23:00;qua=;qui=;sex=;sab=;dom=", "America/Manaus",
                  "2024-06-04T18:30:00-03:00", false, "hoje às 18:00"}),
    [](const testing::TestParamInfo<HoursCase>& info) { return std::string(info.param.name); });

TEST(OpeningHours, NextOpeningIsAnInstantOfTheShopsClock) {
    const auto schedule = WeeklyScheduleFromText(QString::fromLatin1(kSemana));
    ASSERT_TRUE(schedule);
    const QTimeZone zone = ShopTimeZone(QStringLiteral("America/Sao_Paulo"));
    const auto next = NextOpening(*schedule, zone, Instant("2024-06-09T16:00:00-03:00"));
    ASSERT_TRUE(next);
    // The question is asked on Sunday at 16:00, after lunch has closed. Monday is closed, so the
    // answer is Tuesday at 18:00, which at -03:00 is 21:00 UTC.
    EXPECT_EQ(next->toUTC(), Instant("2024-06-11T21:00:00Z"));
    // A week of closed days is a valid text, so the parsed schedule can be dereferenced, and it is
    // NextOpening that answers with nothing.
    EXPECT_FALSE(NextOpening(*WeeklyScheduleFromText(QStringLiteral("seg=;ter=;qua=;qui=;sex=;sab=;dom=")),
                             zone, Instant("2024-06-09T16:00:00-03:00")));
}

TEST(OpeningHours, ClosedOnlyWhenAScheduleIsSet) {
    const QDateTime mondayNoon = Instant("2024-06-03T12:00:00-03:00");
    // Without a schedule text there are no hours to keep, so the shop is not closed at an instant
    // when the weekly schedule below says it is.
    EXPECT_FALSE(ShopHoursFrom(QString(), QString()).closedAt(mondayNoon));
    EXPECT_TRUE(ShopHoursFrom(QString::fromLatin1(kSemana), QString()).closedAt(mondayNoon));
    EXPECT_FALSE(ShopHoursFrom(QString::fromLatin1(kSemana), QString())
                     .closedAt(Instant("2024-06-04T19:00:00-03:00")));
}

// Ids are compared, not offsets: Recife and São Paulo share -03:00, so an offset could not tell a
// zone that was read from the fallback. Blanks around the stored id must not keep it from being
// found.
TEST(OpeningHours, ZoneFallsBackToSaoPaulo) {
    EXPECT_EQ(ShopTimeZone(QString()).id(), QByteArray("America/Sao_Paulo"));
    EXPECT_EQ(ShopTimeZone(QStringLiteral("Lua/Base_Alfa")).id(), QByteArray("America/Sao_Paulo"));
    EXPECT_EQ(ShopTimeZone(QStringLiteral(" America/Recife ")).id(), QByteArray("America/Recife"));
}

TEST(OpeningHours, StoredTextRoundTrips) {
    const QString text = QString::fromLatin1(kSemana);
    const auto schedule = WeeklyScheduleFromText(text);
    ASSERT_TRUE(schedule);
    EXPECT_EQ(WeeklyScheduleToText(*schedule), text);
    // Days are indexed from Monday as 0, so 4 is Friday and 5 Saturday, and times are minutes
    // since midnight. 18:00-02:00 is kept as 1080 and 120: an end below its start means that the
    // interval ends on the following day.
    EXPECT_EQ(schedule->days[4], (std::vector<OpeningInterval>{{18 * 60, 2 * 60}}));
    EXPECT_EQ(schedule->days[5], (std::vector<OpeningInterval>{{11 * 60, 15 * 60}, {18 * 60, 2 * 60}}));
    // A closed day is an empty list, not a missing entry.
    EXPECT_TRUE(schedule->days[0].empty());
}

struct BadText {
    const char* name;
    const char* text;
};
void PrintTo(const BadText& c, std::ostream* os) {
    *os << c.name;
}
class UnreadableSchedule : public testing::TestWithParam<BadText> {};
// One bad day refuses the whole text, so no partly read schedule comes out. The form is strict:
// seven days from seg to dom in that order, each with at most two intervals, and each interval
// with a start and an end.
TEST_P(UnreadableSchedule, IsNoSchedule) {
    EXPECT_FALSE(WeeklyScheduleFromText(QString::fromLatin1(GetParam().text)));
}
INSTANTIATE_TEST_SUITE_P(
    Cases, UnreadableSchedule,
    testing::Values(BadText{"empty", ""}, BadText{"blank", "  "},
                    BadText{"six_days", "seg=;ter=;qua=;qui=;sex=;sab="},
                    BadText{"days_out_of_order", "ter=;seg=;qua=;qui=;sex=;sab=;dom="},
                    BadText{"hour_25", "seg=25:00-26:00;ter=;qua=;qui=;sex=;sab=;dom="},
                    BadText{"minute_60", "seg=10:60-11:00;ter=;qua=;qui=;sex=;sab=;dom="},
                    BadText{"three_intervals",
                            "seg=08:00-09:00,10:00-11:00,12:00-13:00;ter=;qua=;qui=;sex=;sab=;dom="},
                    BadText{"no_end", "seg=08:00;ter=;qua=;qui=;sex=;sab=;dom="},
                    BadText{"free_text", "Seg a Sex 18h-23h"}),
    [](const testing::TestParamInfo<BadText>& info) { return std::string(info.param.name); });

TEST(OpeningHours, DisplayGroupsDaysWithTheSameHours) {
    const auto schedule = WeeklyScheduleFromText(QString::fromLatin1(kSemana));
    ASSERT_TRUE(schedule);
    // Neighbouring days with equal hours share a line: Tuesday to Thursday become one, while
    // Sunday stands alone because Saturday has a second interval. The separator is the caller's
    // and goes between lines, not after the last.
    EXPECT_EQ(WeeklyScheduleDisplay(*schedule, QStringLiteral("\n")).toStdString(),
              "Segunda: fechado\n"
              "Terça a quinta: 18:00 às 23:00\n"
              "Sexta: 18:00 às 02:00\n"
              "Sábado: 11:00 às 15:00 e 18:00 às 02:00\n"
              "Domingo: 11:00 às 15:00");
    // Equal start and end mean 24 hours from that time, not an empty interval; the start is
    // written for 10:00 but not for midnight. Two days are joined with "e", longer runs with "a".
    const auto weekend = WeeklyScheduleFromText(
        QStringLiteral("seg=00:00-00:00;ter=;qua=;qui=;sex=;sab=10:00-10:00;dom=10:00-10:00"));
    ASSERT_TRUE(weekend);
    EXPECT_EQ(WeeklyScheduleDisplay(*weekend, QStringLiteral("|")).toStdString(),
              "Segunda: 24 horas|Terça a sexta: fechado|Sábado e domingo: 24 horas a partir das 10:00");
}

} // namespace
