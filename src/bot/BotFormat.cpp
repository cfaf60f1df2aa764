#include "bot/BotFormat.h"

#include <QRegularExpression>

#include <cmath>

namespace bot {

QString PadraoLiteral(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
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

bool StorableText(const QString& text) {
    if (text.contains(QChar(0)))
        return false;
    // Every UTF-16 unit is at most 3 UTF-8 bytes: short texts need no conversion.
    if (text.size() * 3 <= kMaxCustomerTextBytes)
        return true;
    return text.size() <= kMaxCustomerTextBytes && text.toUtf8().size() <= kMaxCustomerTextBytes;
}

bool StorableAmount(double value) {
    return std::isfinite(value) && std::abs(value) <= kMaxAmount;
}

} // namespace bot
