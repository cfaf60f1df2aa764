/*
 * Turns box texts into digits, SQL decimals or numbers, and row values into status words and
 * colours; each result depends only on the arguments, so the functions can be called in any order.
 */
#include "registries/RegistryRules.h"


#include <QRegularExpression>

namespace registries {

QString CodeText(const QString& box) {
    QString digits = OnlyDigits(box);
    // Stops at one digit, so "007" gives "7" and "000" gives "0".
    while (digits.size() > 1 && digits.startsWith(QLatin1Char('0'))) {
        digits.remove(0, 1);
    }
    return digits.isEmpty() ? QStringLiteral("0") : digits;
}

QString FeeTextForSql(const QString& box) {
    QString text = box;
    text.remove(QLatin1Char('.'));
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    // "12," becomes "12." and gives "0", because digits must follow the point here.
    static const QRegularExpression plain(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?$"));
    return plain.match(text).hasMatch() ? text : QStringLiteral("0");
}

double ReadLocalNumber(const QString& text, bool* ok) {
    QString plain = text.trimmed();
    plain.remove(QLatin1Char('.'));
    plain.replace(QLatin1Char(','), QLatin1Char('.'));
    // Looser than the fee pattern: "12," reads as 12 and ",5" as 0.5.
    static const QRegularExpression number(QStringLiteral("^[-+]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)$"));
    const bool good = number.match(plain).hasMatch();
    if (ok) {
        *ok = good;
    }
    return good ? plain.toDouble() : 0.0;
}

QString StatusForDialog(const QString& active) {
    return active == kSim ? kSim : kNao;
}

bool StatusChangeNeeded(const QString& currentActive, const QString& word) {
    return currentActive != word;
}

CellColour AvailabilityColour(const QString& active) {
    // "Sim" is looked for first, so a text holding both words is green.
    if (active.contains(kSim)) {
        return CellColour::Green;
    }
    if (active.contains(kNao)) {
        return CellColour::Red;
    }
    return CellColour::Default;
}

CellColour QuantityColour(double qtd) {
    return qtd <= 0 ? CellColour::Red : CellColour::Default;
}

} // namespace registries
