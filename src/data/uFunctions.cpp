/*
 * Cleans texts, quotes them for SQL and converts phone numbers between the local form and WhatsApp
 * chat ids. PhoneToWhatsappId and WhatsappIdToPhone mirror each other: one drops the ninth digit
 * for area codes from 30 up, the other puts a 9 back.
 */
#include "data/uFunctions.h"

namespace {

bool isTrimBlank(QChar c) {
    return c.unicode() < 33 || c.unicode() > 126;
}

// ASCII digits only; QChar::isDigit would also accept digits of other scripts.
bool isDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The text without the characters of drop.
QString without(const QString& text, QLatin1StringView drop) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        if (!drop.contains(c))
            out.append(c);
    return out;
}

} // namespace

QString TrimText(const QString& text) {
    qsizetype start = 0;
    while (start < text.size() && isTrimBlank(text.at(start)))
        ++start;
    QString taken = text.mid(start, 255);
    qsizetype end = taken.size();
    while (end > 0 && isTrimBlank(taken.at(end - 1)))
        --end;
    taken.truncate(end);
    return taken;
}

// O'Brien becomes 'O''Brien'. The outer quotes go on after the doubling, or they would be doubled
// too.
QString Quoted(const QString& text) {
    QString out = text;
    out.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

QString OnlyDigits(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        if (isDigit(c))
            out.append(c);
    return out;
}

bool IsValidPhone(const QString& phone) {
    return without(phone, QLatin1StringView("()- ")).size() == 11;
}

QString PhoneToWhatsappId(const QString& phone) {
    const QString s = without(phone, QLatin1StringView(" ()-"));
    if (s.size() < 2 || !isDigit(s.at(0)) || !isDigit(s.at(1)))
        return QString(); // no area code: nothing can be addressed
    const int areaCode = s.left(2).toInt();
    if (areaCode >= 30)
        return QStringLiteral("55") + s.left(2) + s.mid(3) + QStringLiteral("@c.us");
    return QStringLiteral("55") + s + QStringLiteral("@c.us");
}

QString WhatsappIdToPhone(const QString& chatId) {
    QString s = chatId;
    const qsizetype at = s.indexOf(QLatin1Char('@'));
    if (at >= 0)
        s.remove(at, 5);
    if (s.startsWith(QLatin1String("55")))
        s.remove(0, 2);
    // Ten characters mean a number without its ninth digit: 3187654321 becomes 31987654321, while
    // eleven stay as they are.
    if (s.size() == 10)
        s.insert(2, QLatin1Char('9'));
    return s;
}
