/*
 * Converts amounts and quantities between scaled integers and text. Money and Quantity share the
 * same helpers, called with 2 and 3 decimals: groupedText writes the form people read, generalText
 * the form for SQL, and parseScaled reads typed text back. Floating point enters only through the
 * two fromDouble functions.
 */
#include "orders/Money.h"

#include <QRegularExpression>

#include <cmath>
#include <cstdlib>

namespace {

// Indexed by the number of decimals, which must therefore stay within 0 to 3.
constexpr int64_t kTenPowers[] = {1, 10, 100, 1000};

// value / 10^decimals in "#,0.000" form: thousands dots, a decimal comma, all decimals shown.
QString groupedText(int64_t value, int decimals) {
    const bool negative = value < 0;
    // Negating as unsigned stays defined even for the smallest int64_t, whose magnitude does not
    // fit the signed type.
    const uint64_t magnitude = negative ? uint64_t(0) - uint64_t(value) : uint64_t(value);
    const uint64_t scale = uint64_t(kTenPowers[decimals]);
    const QString whole = QString::number(magnitude / scale);
    QString grouped;
    for (qsizetype i = 0; i < whole.size(); ++i) {
        // A dot goes in when the digits left are a multiple of three: 1234567 gets one with six
        // left and one with three left.
        if (i > 0 && (whole.size() - i) % 3 == 0)
            grouped += QLatin1Char('.');
        grouped += whole[i];
    }
    const QString fraction = QString::number(magnitude % scale).rightJustified(decimals, QLatin1Char('0'));
    return (negative ? QStringLiteral("-") : QString()) + grouped + QLatin1Char(',') + fraction;
}

// value / 10^decimals in general form with a decimal point: no grouping, no trailing zeros.
QString generalText(int64_t value, int decimals) {
    const bool negative = value < 0;
    const uint64_t magnitude = negative ? uint64_t(0) - uint64_t(value) : uint64_t(value);
    const uint64_t scale = uint64_t(kTenPowers[decimals]);
    QString text = (negative ? QStringLiteral("-") : QString()) + QString::number(magnitude / scale);
    QString fraction = QString::number(magnitude % scale).rightJustified(decimals, QLatin1Char('0'));
    // Only trailing zeros go: 1050 thousandths has the fraction "050", cut to "05", giving 1.05.
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    if (!fraction.isEmpty())
        text += QLatin1Char('.') + fraction;
    return text;
}

// A Brazilian number text with thousands dots and at most `decimals` decimals after the comma, as a
// whole number of 10^-decimals. nullopt when it is not such a text.
std::optional<int64_t> parseScaled(const QString& text, int decimals) {
    QString t = text;
    // Dots go wherever they stand, so "1.5" reads as 15.
    t.remove(QLatin1Char('.'));
    bool negative = false;
    if (t.startsWith(QLatin1Char('-'))) {
        negative = true;
        t.remove(0, 1);
    }
    const qsizetype comma = t.indexOf(QLatin1Char(','));
    const QString whole = comma < 0 ? t : t.left(comma);
    const QString fraction = comma < 0 ? QString() : t.mid(comma + 1);
    const auto digitsOnly = [](const QString& s) {
        for (const QChar c : s) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        }
        return true;
    };
    // Thirteen digits times 1000 stays below 10^16, well inside int64_t. Both ",5" and "5," are
    // refused, as is a second minus sign.
    if (whole.isEmpty() || whole.size() > 13 || fraction.size() > decimals || !digitsOnly(whole) ||
        !digitsOnly(fraction) || (comma >= 0 && fraction.isEmpty()))
        return std::nullopt;
    int64_t value = whole.toLongLong() * kTenPowers[decimals];
    // Scales up a short fraction: "12,5" at two decimals is 1200 + 5 * 10 = 1250.
    if (!fraction.isEmpty())
        value += fraction.toLongLong() * kTenPowers[decimals - fraction.size()];
    return negative ? -value : value;
}

} // namespace

Money Money::fromDouble(double value) {
    // Rounds because the product can land just under the cent: 0.29 * 100 gives 28.999..., which
    // cutting would turn into 28.
    return Money(std::llround(value * 100.0));
}

QString Money::text() const {
    return groupedText(m_cents, 2);
}

QString Money::sqlText() const {
    return generalText(m_cents, 2);
}

Quantity Quantity::fromDouble(double value) {
    return Quantity(std::llround(value * 1000.0));
}

QString Quantity::text() const {
    return groupedText(m_thousandths, 3);
}

QString Quantity::sqlText() const {
    return generalText(m_thousandths, 3);
}

Money LineTotal(Quantity quantity, Money unitPrice) {
    const int64_t product = quantity.thousandths() * unitPrice.cents(); // in thousandths of a cent
    // Division cuts toward zero, so half is added to the magnitude and the sign restored
    // afterwards: 0,500 at 0,01 is 500, then 1000 / 1000 = 1 cent.
    const int64_t rounded = (std::llabs(product) + 500) / 1000;
    return Money::fromCents(product < 0 ? -rounded : rounded);
}

std::optional<Money> ParseMoney(const QString& text) {
    const auto cents = parseScaled(text.trimmed(), 2);
    return cents ? std::optional<Money>(Money::fromCents(*cents)) : std::nullopt;
}

std::optional<Quantity> ParseQuantity(const QString& text) {
    QString t = text;
    // Inner blanks go too, so "1 250" is 1250 units, whereas ParseMoney trims only the ends.
    t.remove(QRegularExpression(QStringLiteral("\\s")));
    if (t.isEmpty())
        return Quantity::units(1);
    const auto thousandths = parseScaled(t, 3);
    return thousandths ? std::optional<Quantity>(Quantity::fromThousandths(*thousandths)) : std::nullopt;
}
