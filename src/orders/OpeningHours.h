#pragma once
// The shop's weekly opening hours: per weekday closed, or one or two intervals of its local time;
// an interval may pass midnight (18:00-02:00 belongs to the day it starts). The times are wall
// clock times of the shop's time zone, turned into instants by the system's zone database, so a
// zone's changes of offset (Brazil's summer time until 2019) are the database's to decide.
//
// Read by the bot (is the shop open when a message was written, when does it open next, the
// schedule as a text), by the orders panel (its title says "Fechado") and edited on "Geral".
// No widgets.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <array>
#include <optional>
#include <vector>

struct OpeningInterval {
    int start = 0; // minutes after the local midnight of its day, 0 to 1439
    int end = 0;   // the same; end <= start: it closes on the next day (start == end: 24 hours)
    bool operator==(const OpeningInterval&) const = default;
};

// days[0] is Monday ... days[6] Sunday (Qt::DayOfWeek - 1). An empty day is closed.
struct WeeklySchedule {
    static constexpr int kMaxIntervals = 2; // a day has at most two intervals
    std::array<std::vector<OpeningInterval>, 7> days;
    bool operator==(const WeeklySchedule&) const = default;
};

// The zone of a shop that chose none.
inline constexpr const char* kDefaultTimeZone = "America/Sao_Paulo";

// What the shop set: a schedule (none: the shop gave no schedule, only its free text) and the zone
// its times are in.
struct ShopHours {
    std::optional<WeeklySchedule> schedule;
    QTimeZone zone = QTimeZone(kDefaultTimeZone);

    bool isSet() const { return schedule.has_value(); }
    // Closed at instant: a schedule is set and no interval covers it.
    bool closedAt(const QDateTime& instant) const;
};

// ---- storage: mt_merchant.opening_schedule and mt_merchant.time_zone ----

// "seg=11:00-15:00,18:00-23:00;ter=;qua=18:00-02:00;qui=...;sex=...;sab=...;dom=": the seven days
// from Monday, each with its intervals (none: closed).
QString WeeklyScheduleToText(const WeeklySchedule& schedule);
// The schedule of such a text; nothing for an empty text (no schedule) or one that is not such a
// text (every day once, times hh:mm, at most two intervals a day).
std::optional<WeeklySchedule> WeeklyScheduleFromText(const QString& text);
// The zone of an IANA id ("America/Manaus"); the default zone for an empty or unknown id.
QTimeZone ShopTimeZone(const QString& ianaId);
ShopHours ShopHoursFrom(const QString& scheduleText, const QString& zoneId);

// ---- what the schedule says ----

// An interval covers the instant (its start included, its end not).
bool IsOpenAt(const WeeklySchedule& schedule, const QTimeZone& zone, const QDateTime& instant);
// The first start of an interval after instant (within the next seven days); nothing when the whole
// week is closed.
std::optional<QDateTime> NextOpening(const WeeklySchedule& schedule, const QTimeZone& zone,
                                     const QDateTime& instant);
// NextOpening as the bot says it, counted in the shop's days: "hoje às 18:00", "amanhã às 11:00",
// "segunda às 11:00"; "em breve" when the whole week is closed.
QString NextOpeningText(const WeeklySchedule& schedule, const QTimeZone& zone, const QDateTime& instant);
// The schedule as lines joined by lineBreak, days with the same hours in a row together:
// "Segunda: fechado", "Terça a sexta: 18:00 às 23:00", "Sábado e domingo: 11:00 às 15:00 e 18:00 às 02:00".
QString WeeklyScheduleDisplay(const WeeklySchedule& schedule, const QString& lineBreak);

// The day's name as the bot writes it ("segunda" ... "domingo"); day 0 is Monday.
QString WeekdayName(int day);
