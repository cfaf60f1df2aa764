/*
 * Builds Brazilian texts from numbers and dates, and lays typed digits into masks, amounts and
 * dates. FormatarTexto is the entry for edit fields: it strips the text to its digits, then hands
 * them to ApplyMask, DigitsToMoney, DigitsToWeight or DigitsToDate. Number texts for display use
 * BrLocale, while SqlNumber keeps to Qt's locale-free formatting. The two Parse functions report
 * failure by returning false and leave the caller's value untouched.
 */
#include "data/uFormat.h"

#include "data/BrDateTime.h"

#include "data/uFunctions.h"

#include <QTime>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

const QLocale& BrLocale() {
    static const QLocale locale(QLocale::Portuguese, QLocale::Brazil);
    return locale;
}

// Stops right after the last character, so "12" laid into "##.###" gives "12" and not "12.". With
// the dot added, an operator deleting it would get it straight back, since the digits would be
// unchanged.
QString ApplyMask(const QString& mask, const QString& chars) {
    if (chars.isEmpty())
        return QString();
    QString out;
    out.reserve(mask.size());
    qsizetype next = 0;
    for (const QChar m : mask) {
        if (m == QLatin1Char('#')) {
            out.append(chars.at(next++));
            if (next == chars.size())
                break;
        } else {
            out.append(m);
        }
    }
    return out;
}

// Rounding comes before the sign is judged: -0.004 with two decimals becomes "-0,00", whose digits
// are all zeros, so the sign goes; -0.01 keeps it.
QString NumberText(double value, int decimals) {
    QString text = BrLocale().toString(value, 'f', decimals);
    // A negative amount that rounds to zero shows as zero.
    if (text.startsWith(QLatin1Char('-')) &&
        OnlyDigits(text).count(QLatin1Char('0')) == OnlyDigits(text).size())
        text.remove(0, 1);
    return text;
}

QString MoneyText(double value) {
    return NumberText(value, 2);
}

QString QuantityText(double value) {
    return NumberText(value, 3);
}

// Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 gives "0,3". Very large values
// come out with an exponent, as "1e+20", which ParseBrFloat reads back.
QString FloatText(double value) {
    QString text = QString::number(value, 'g', 15);
    text.replace(QLatin1Char('.'), QLatin1Char(','));
    return text;
}

QString SqlNumber(double value) {
    return QString::number(value, 'g', 15);
}

QString DateText(const QDate& date) {
    return date.isValid() ? date.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

QString DateTimeText(const QDateTime& value) {
    if (!value.isValid())
        return QString();
    const QTime t = value.time();
    if (t == QTime(0, 0))
        return DateText(value.date());
    return DateText(value.date()) + QLatin1Char(' ') + t.toString(QStringLiteral("HH:mm:ss"));
}

bool ParseBrFloat(const QString& text, double& value) {
    if (text.isEmpty() || text.size() > 64)
        return false;
    std::string s;
    s.reserve(size_t(text.size()));
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // A dot is refused, so "1.234,50" fails instead of being read as 1.234. A second comma
        // becomes a second point, where from_chars stops short of the end, and p != e rejects the
        // text.
        if (u == ',')
            s.push_back('.');
        else if ((u >= '0' && u <= '9') || u == '-' || u == '+' || u == 'e' || u == 'E')
            s.push_back(char(u));
        else
            return false;
    }
    const char* b = s.data();
    const char* e = b + s.size();
    if (*b == '+')
        ++b;
    double v = 0;
    auto [p, ec] = std::from_chars(b, e, v);
    if (b == e || ec != std::errc() || p != e || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

bool ParseBrDateTime(const QString& text, QDateTime& value) {
    QDate date;
    QTime time;
    if (!brdatetime::ParseParts(text.constData(), std::size_t(text.size()), date, time))
        return false;
    value = QDateTime(date, time);
    return true;
}

namespace {

// Digits read as a whole number of hundredths or thousandths and written with the decimal comma and
// thousands dots, done on the digits themselves so that no amount passes through a floating-point
// value. Leading zeros are dropped; digits beyond maxDigits (the most the amount's column holds)
// are dropped from the right, so a digit typed at the end of a full box is refused. Text that is
// not all digits counts as zero.
QString DigitsToAmount(const QString& digits, int decimals, int maxDigits) {
    const bool allDigits = std::all_of(digits.cbegin(), digits.cend(),
                                       [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
    QString d = allDigits ? digits : QString();
    qsizetype zeros = 0;
    while (zeros < d.size() && d.at(zeros) == QLatin1Char('0'))
        ++zeros;
    // Zeros go before the cut, so they don't use up maxDigits. This lets a box grow while typing:
    // "0,01" followed by a 2 holds the digits 0012, which become "0,12".
    d = d.mid(zeros, maxDigits);
    // Padding to decimals + 1 digits guarantees a whole part: with two decimals "5" becomes "005"
    // and then "0,05", and empty text becomes "0,00".
    if (d.size() <= decimals)
        d = QString(decimals + 1 - d.size(), QLatin1Char('0')) + d;
    const QString whole = d.left(d.size() - decimals);
    QString out;
    for (qsizetype i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0)
            out.append(QLatin1Char('.'));
        out.append(whole.at(i));
    }
    return out + QLatin1Char(',') + d.right(decimals);
}

} // namespace

QString DigitsToMoney(const QString& digits) {
    return DigitsToAmount(digits, 2, kMoneyDigits);
}

QString DigitsToWeight(const QString& digits) {
    return DigitsToAmount(digits, 3, kWeightDigits);
}

QString DigitsToDate(const QString& digits) {
    static const QString mask = QStringLiteral("##/##/####");
    const QString first = digits.left(8);
    const QString laid = ApplyMask(mask, first);
    if (first.size() < 8)
        return laid;
    QDateTime parsed;
    // The laid text has the separators ParseBrDateTime reads: "31122024" passes as "31/12/2024",
    // while "31022024" is no real date and gives the empty text.
    return ParseBrDateTime(laid, parsed) ? laid : QString();
}

QString StateTaxIdMask(const QString& state) {
    struct Entry {
        const char* mask;
        const char* states;
    };
    static constexpr Entry kMasks[] = {
        {"##.###.###/###-##", "AC"},  {"#########", "AL AP ES MA MS PI"},
        {"##.###.###-#", "AM GO RN"}, {"######-##", "BA"},
        {"########-#", "CE PB RR"},   {"###########-##", "DF"},
        {"##########-#", "MT"},       {"###.###.###/####", "MG"},
        {"##-######-#", "PA"},        {"########-##", "PR"},
        {"##.#.###.#######-#", "PE"}, {"##.###.##-#", "RJ"},
        {"###/#######", "RS"},        {"###.#####-#", "RO"},
        {"###.###.###", "SC"},        {"###.###.###.###", "SP"},
        {"#########-#", "SE"},        {"###########", "TO"},
    };
    if (state.size() != 2)
        return QString();
    // Codes are matched exactly, so "sp" finds nothing; FormatarTexto then lays the digits into an
    // empty mask and returns an empty text.
    for (const Entry& e : kMasks)
        for (const QString& code : QString::fromLatin1(e.states).split(QLatin1Char(' ')))
            if (code == state)
                return QString::fromLatin1(e.mask);
    return QString();
}

QString FormatarTexto(TFormato kind, const QString& text, const QString& extra) {
    // Separators from an earlier pass are dropped first, so formatting an amount again gives the
    // same result: "123,45" is 12345 again.
    const QString digits = OnlyDigits(text);
    switch (kind) {
    case TFormato::CNPJ:
        return ApplyMask(QStringLiteral("##.###.###/####-##"), digits);
    case TFormato::CPF:
        return ApplyMask(QStringLiteral("###.###.###-##"), digits);
    case TFormato::InscricaoEstadual:
        return ApplyMask(StateTaxIdMask(extra), digits);
    case TFormato::CNPJorCPF:
        // The twelfth digit switches the mask: "123.456.789-01" becomes "12.345.678/9012" once a 2
        // is typed.
        return digits.size() > 11 ? ApplyMask(QStringLiteral("##.###.###/####-##"), digits)
                                  : ApplyMask(QStringLiteral("###.###.###-##"), digits);
    case TFormato::TelefoneFixo:
        return ApplyMask(QStringLiteral("(##) ####-####"), digits);
    case TFormato::Celular:
        return ApplyMask(QStringLiteral("(##) #####-####"), digits);
    case TFormato::Personalizado:
        return ApplyMask(extra, digits);
    case TFormato::Valor:
        return DigitsToMoney(digits);
    case TFormato::Money:
        return (extra.isEmpty() ? QStringLiteral("R$") : extra) + QLatin1Char(' ') + DigitsToMoney(digits);
    case TFormato::CEP:
        return ApplyMask(QStringLiteral("##.###-###"), digits);
    case TFormato::Dt:
        return DigitsToDate(digits);
    case TFormato::Peso: {
        // A quantity below zero (a stock sold past what there was) keeps its sign.
        const QString weight = DigitsToWeight(digits);
        // OnlyDigits removed the minus, so it is looked up in the original text; zero takes none,
        // which keeps "-0,000" from appearing.
        const bool zero = OnlyDigits(weight).count(QLatin1Char('0')) == OnlyDigits(weight).size();
        return text.contains(QLatin1Char('-')) && !zero ? QLatin1Char('-') + weight : weight;
    }
    }
    return text;
}

QString TimestampText(const QDateTime& when) {
    return when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}
