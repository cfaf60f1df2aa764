/*
 * Parses a shop's stored schedule text and zone id, writes the schedule back, tells whether an
 * instant falls within it and words the next start for the customer. ShopHoursFrom joins the two
 * parsers, closedAt asks IsOpenAt, and NextOpeningText puts the result of NextOpening into words.
 * IsOpenAt and NextOpening first convert the instant to the shop's zone and then work with a
 * weekday index, Monday 0, and minutes of the local day. Nothing is remembered between calls, so
 * they can come in any order.
 */
#include "orders/OpeningHours.h"

#include <QStringList>

#include <algorithm>

namespace {

constexpr int kMinutesPerDay = 24 * 60;
// The position is the day index, so this order must stay that of WeeklySchedule::days. The keys
// are part of the stored text: after changing one, texts written with the old key no longer parse.
const std::array<const char*, 7> kKeys = {"seg", "ter", "qua", "qui", "sex", "sab", "dom"};

int DayIndex(const QDate& date) {
    return date.dayOfWeek() - 1; // Monday 0
}

bool PassesMidnight(const OpeningInterval& i) {
    // Equality counts as passing midnight, which makes 18:00-18:00 a full 24 hours and not an
    // empty interval.
    return i.end <= i.start;
}

QString Hhmm(int minutes) {
    return QStringLiteral("%1:%2")
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// "hh:mm" to minutes after midnight; -1 when it is not one.
int Minutes(const QString& text) {
    // The length test comes first so that the fixed positions read below exist. It also refuses
    // "9:00": hours need two digits.
    if (text.size() != 5 || text[2] != QLatin1Char(':'))
        return -1;
    bool okH = false, okM = false;
    const int h = text.left(2).toInt(&okH);
    const int m = text.mid(3).toInt(&okM);
    // toInt accepts a sign, so "+9:00" would pass as 9 hours without the digit tests. "24:00" is
    // refused too; an end at midnight is written 00:00.
    if (!okH || !okM || h < 0 || h > 23 || m < 0 || m > 59 || !text[0].isDigit() || !text[3].isDigit())
        return -1;
    return h * 60 + m;
}

// The instant the shop's clock shows time on date. A time the clock skips (the hour lost when
// summer time starts) is the instant of the jump: the clock then shows the time after the gap.
QDateTime LocalInstant(const QDate& date, int minutes, const QTimeZone& zone) {
    const QTime time(minutes / 60, minutes % 60);
    QDateTime at(date, time, zone);
    if (at.isValid())
        return at;
    // Noon of the day before lies ahead of the jump, so this is the offset the skipped time would
    // have had. With a gap from 00:00 to 01:00 and an old offset of -3 h, 00:00 becomes 03:00 UTC,
    // which the zone shows as 01:00 at its new offset of -2 h.
    const int offsetBefore = zone.offsetFromUtc(QDateTime(date.addDays(-1), QTime(12, 0), zone));
    return QDateTime(date, time, Qt::UTC).addSecs(-offsetBefore).toTimeZone(zone);
}

QString IntervalText(const OpeningInterval& i) {
    if (i.start == i.end)
        return QStringLiteral("24 horas a partir das ") + Hhmm(i.start);
    return Hhmm(i.start) + QStringLiteral(" às ") + Hhmm(i.end);
}

QString DayHoursText(const std::vector<OpeningInterval>& day) {
    if (day.empty())
        return QStringLiteral("fechado");
    // Only a lone 00:00-00:00 is a plain calendar day; 18:00-18:00 goes through IntervalText,
    // which also names its start.
    if (day.size() == 1 && day[0].start == 0 && day[0].end == 0)
        return QStringLiteral("24 horas");
    QStringList parts;
    for (const OpeningInterval& i : day)
        parts << IntervalText(i);
    return parts.join(QStringLiteral(" e "));
}

QString Capitalised(QString text) {
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

} // namespace

bool ShopHours::closedAt(const QDateTime& instant) const {
    // Without a schedule the answer is false, so a shop that set none is not reported closed; the
    // test also guards the dereference.
    return schedule && !IsOpenAt(*schedule, zone, instant);
}

QString WeekdayName(int day) {
    static const std::array<QString, 7> names = {QStringLiteral("segunda"), QStringLiteral("terça"),
                                                 QStringLiteral("quarta"),  QStringLiteral("quinta"),
                                                 QStringLiteral("sexta"),   QStringLiteral("sábado"),
                                                 QStringLiteral("domingo")};
    // An index outside 0 to 6 gives the nearest end of the week instead of reading past the table.
    return names[size_t(std::clamp(day, 0, 6))];
}

QString WeeklyScheduleToText(const WeeklySchedule& schedule) {
    QStringList days;
    for (int d = 0; d < 7; ++d) {
        QStringList intervals;
        for (const OpeningInterval& i : schedule.days[size_t(d)])
            intervals << Hhmm(i.start) + QLatin1Char('-') + Hhmm(i.end);
        // A closed day still writes its key, as in "ter=", because the reader insists on seven
        // parts.
        days << QLatin1String(kKeys[size_t(d)]) + QLatin1Char('=') + intervals.join(QLatin1Char(','));
    }
    return days.join(QLatin1Char(';'));
}

std::optional<WeeklySchedule> WeeklyScheduleFromText(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QStringList days = trimmed.split(QLatin1Char(';'));
    if (days.size() != 7)
        return std::nullopt;
    WeeklySchedule schedule;
    for (int d = 0; d < 7; ++d) {
        const QString day = days[d].trimmed();
        const QString key = QLatin1String(kKeys[size_t(d)]) + QLatin1Char('=');
        // Day d must carry key d, so seven valid keys in another order are refused.
        if (!day.startsWith(key))
            return std::nullopt;
        const QString list = day.mid(key.size());
        // This must come before the split: splitting an empty string yields one empty part, which
        // would fail as an interval.
        if (list.isEmpty())
            continue;
        const QStringList intervals = list.split(QLatin1Char(','));
        // Only the number is limited. Order and overlap are not checked, and the queries below
        // need neither.
        if (intervals.size() > WeeklySchedule::kMaxIntervals)
            return std::nullopt;
        for (const QString& interval : intervals) {
            const QStringList ends = interval.split(QLatin1Char('-'));
            if (ends.size() != 2)
                return std::nullopt;
            const int start = Minutes(ends[0]);
            const int end = Minutes(ends[1]);
            if (start < 0 || end < 0)
                return std::nullopt;
            schedule.days[size_t(d)].push_back({start, end});
        }
    }
    return schedule;
}

QTimeZone ShopTimeZone(const QString& ianaId) {
    const QByteArray id = ianaId.trimmed().toUtf8();
    if (!id.isEmpty() && QTimeZone::isTimeZoneIdAvailable(id)) {
        QTimeZone zone(id);
        if (zone.isValid())
            return zone;
    }
    return QTimeZone(kDefaultTimeZone);
}

ShopHours ShopHoursFrom(const QString& scheduleText, const QString& zoneId) {
    ShopHours hours;
    hours.schedule = WeeklyScheduleFromText(scheduleText);
    hours.zone = ShopTimeZone(zoneId);
    return hours;
}

bool IsOpenAt(const WeeklySchedule& schedule, const QTimeZone& zone, const QDateTime& instant) {
    const QDateTime local = instant.toTimeZone(zone);
    const int second = local.time().msecsSinceStartOfDay() / 1000;
    const int today = DayIndex(local.date());
    for (const OpeningInterval& i : schedule.days[size_t(today)]) {
        // Whole seconds are compared, so 11:00-15:00 is open at 14:59:59 and closed at 15:00:00.
        // An interval passing midnight has no end today; what is left of it is found through
        // yesterday's list.
        if (second >= i.start * 60 && (PassesMidnight(i) || second < i.end * 60))
            return true;
    }
    // Yesterday's intervals that pass midnight.
    for (const OpeningInterval& i : schedule.days[size_t((today + 6) % 7)]) {
        // The start is not tested, as it lay on the day before. For Monday 18:00-02:00, Tuesday
        // 01:30 is second 5400, below 7200, so the shop is open.
        if (PassesMidnight(i) && second < i.end * 60)
            return true;
    }
    return false;
}

std::optional<QDateTime> NextOpening(const WeeklySchedule& schedule, const QTimeZone& zone,
                                     const QDateTime& instant) {
    const QDate today = instant.toTimeZone(zone).date();
    // Eight dates are tried, so today's weekday comes twice. If the only start is Monday 11:00 and
    // it is Monday 12:00, k = 0 finds nothing later and k = 7 finds next Monday.
    for (int k = 0; k <= 7; ++k) {
        const QDate date = today.addDays(k);
        std::optional<QDateTime> first;
        for (const OpeningInterval& i : schedule.days[size_t(DayIndex(date))]) {
            const QDateTime at = LocalInstant(date, i.start, zone);
            // Strictly later: asked exactly at a start, it gives the following one. Taking the
            // earliest makes the order of the day's intervals irrelevant.
            if (at > instant && (!first || at < *first))
                first = at;
        }
        if (first)
            return first;
    }
    return std::nullopt;
}

QString NextOpeningText(const WeeklySchedule& schedule, const QTimeZone& zone, const QDateTime& instant) {
    const std::optional<QDateTime> next = NextOpening(schedule, zone, instant);
    if (!next)
        return QStringLiteral("em breve");
    const QDateTime local = next->toTimeZone(zone);
    // Calendar dates are counted, not spans of 24 hours: at 23:00 an opening at 00:30 is already
    // "amanhã". A start seven days ahead gets the weekday's name.
    const qint64 days = instant.toTimeZone(zone).date().daysTo(local.date());
    const QString time = Hhmm(local.time().hour() * 60 + local.time().minute());
    QString day;
    if (days == 0)
        day = QStringLiteral("hoje");
    else if (days == 1)
        day = QStringLiteral("amanhã");
    else
        day = WeekdayName(DayIndex(local.date()));
    return day + QStringLiteral(" às ") + time;
}

QString WeeklyScheduleDisplay(const WeeklySchedule& schedule, const QString& lineBreak) {
    QStringList lines;
    int d = 0;
    while (d < 7) {
        int last = d;
        // Each day is compared with the first of the run, and equal hours listed in another order
        // count as different. If Tuesday to Friday match, d = 1 and last = 4 give "Terça a sexta",
        // and the next run begins at 5.
        while (last + 1 < 7 && schedule.days[size_t(last + 1)] == schedule.days[size_t(d)])
            ++last;
        QString days = Capitalised(WeekdayName(d));
        if (last == d + 1)
            days += QStringLiteral(" e ") + WeekdayName(last);
        else if (last > d + 1)
            days += QStringLiteral(" a ") + WeekdayName(last);
        lines << days + QStringLiteral(": ") + DayHoursText(schedule.days[size_t(d)]);
        d = last + 1;
    }
    return lines.join(lineBreak);
}
