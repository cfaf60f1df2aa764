#include "data/uFunctions.h"

#include <QTextBoundaryFinder>

namespace {

// The most characters TrimText keeps.
constexpr int kTrimMax = 255;

bool isTrimBlank(char32_t c) {
    return QChar::isSpace(c) || QChar::category(c) == QChar::Other_Control;
}

// The code point that starts at i, and how many UTF-16 units it takes.
char32_t codePointAt(const QString& text, qsizetype i, qsizetype* units) {
    const QChar c = text.at(i);
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
        *units = 2;
        return QChar::surrogateToUcs4(c, text.at(i + 1));
    }
    *units = 1;
    return c.unicode();
}

// The code point that ends right before i, and how many UTF-16 units it takes.
char32_t codePointBefore(const QString& text, qsizetype i, qsizetype* units) {
    const QChar c = text.at(i - 1);
    if (c.isLowSurrogate() && i >= 2 && text.at(i - 2).isHighSurrogate()) {
        *units = 2;
        return QChar::surrogateToUcs4(text.at(i - 2), c);
    }
    *units = 1;
    return c.unicode();
}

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
    qsizetype units = 0;
    qsizetype start = 0;
    while (start < text.size() && isTrimBlank(codePointAt(text, start, &units)))
        start += units;
    qsizetype end = start;
    for (int taken = 0; end < text.size() && taken < kTrimMax; ++taken) {
        codePointAt(text, end, &units);
        end += units;
    }
    if (end < text.size()) {
        // Cut at the limit: a character made of several code points that does not fit whole
        // (an emoji sequence, a letter and its accent) is left out whole.
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
        graphemes.setPosition(end);
        if (!graphemes.isAtBoundary()) {
            const qsizetype before = graphemes.toPreviousBoundary();
            if (before > start)
                end = before;
        }
    }
    while (end > start && isTrimBlank(codePointBefore(text, end, &units)))
        end -= units;
    return text.mid(start, end - start);
}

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
    if (s.size() == 10)
        s.insert(2, QLatin1Char('9'));
    return s;
}
