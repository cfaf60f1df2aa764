/*
 * Each reader trims its input, checks the whole text against a pattern and only then converts it,
 * so an empty optional means "not such a number"; the two text routines build a new string
 * character by character.
 */
#include "bot/BotFormat.h"

#include <QRegularExpression>

namespace bot {

QString PadraoLiteral(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // The backslash is escaped too, or one typed before "%" would cancel that escape: "5%_a"
        // becomes "5\%\_a".
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

std::optional<double> LeNumeroLocal(const QString& text) {
    static const QRegularExpression pattern(
        QStringLiteral("^[+-]?([0-9]+(,[0-9]*)?|,[0-9]+)([eE][+-]?[0-9]+)?$"));
    const QString t = text.trimmed();
    if (!pattern.match(t).hasMatch())
        return std::nullopt;
    QString c = t;
    c.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = c.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

std::optional<qint64> LeNumeroInteiro(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("^[0-9]+$"));
    const QString t = text.trimmed();
    if (!pattern.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 v = t.toLongLong(&ok);
    // Digits alone can still overflow: 9223372036854775808 matches the pattern but does not fit a
    // qint64.
    if (!ok)
        return std::nullopt;
    return v;
}

QString MaiusculasAscii(const QString& text) {
    QString out = text;
    for (QChar& c : out) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 32);
    }
    return out;
}

} // namespace bot
