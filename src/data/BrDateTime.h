#pragma once
// Reading "dd/mm/yyyy", "dd/mm/yyyy hh:nn" or "dd/mm/yyyy hh:nn:ss": one rule for both the typed
// texts (QChar) and the load of a reply straight from its UTF-8 bytes (char). Internal to the
// data layer.

#include <QChar>
#include <QDate>
#include <QTime>

#include <cstddef>

namespace brdatetime {

inline char16_t Code(char c) {
    return static_cast<unsigned char>(c);
}
inline char16_t Code(QChar c) {
    return c.unicode();
}

template <class Ch> int TwoDigits(const Ch* s, bool& ok) {
    const char16_t a = Code(s[0]), b = Code(s[1]);
    if (a < u'0' || a > u'9' || b < u'0' || b > u'9')
        ok = false;
    return (a - u'0') * 10 + (b - u'0');
}

// The date and time of the text; false when it is not one of the three shapes or not a valid
// date and time.
template <class Ch> bool ParseParts(const Ch* s, std::size_t n, QDate& date, QTime& time) {
    if (n != 10 && n != 16 && n != 19)
        return false;
    bool ok = Code(s[2]) == u'/' && Code(s[5]) == u'/';
    const int day = TwoDigits(s, ok);
    const int month = TwoDigits(s + 3, ok);
    const int year = TwoDigits(s + 6, ok) * 100 + TwoDigits(s + 8, ok);
    int hour = 0, minute = 0, second = 0;
    if (n >= 16) {
        ok = ok && Code(s[10]) == u' ' && Code(s[13]) == u':';
        hour = TwoDigits(s + 11, ok);
        minute = TwoDigits(s + 14, ok);
    }
    if (n == 19) {
        ok = ok && Code(s[16]) == u':';
        second = TwoDigits(s + 17, ok);
    }
    if (!ok)
        return false;
    date = QDate(year, month, day);
    time = QTime(hour, minute, second);
    return date.isValid() && time.isValid();
}

} // namespace brdatetime
