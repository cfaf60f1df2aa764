#pragma once
// Number and text routines of the bot: money and quantity texts, the number text for SQL,
// reading what a customer typed, and quoting texts into SQL.

#include <QString>

#include <optional>

namespace bot {

// quoted(x): x between single quotes with every single quote inside doubled. (The data server's
// sessions run with NO_BACKSLASH_ESCAPES, so a backslash is an ordinary character.)
QString Quoted(const QString& text);

// A text as a LIKE pattern that matches exactly that text: the pattern characters "%" and "_" and
// LIKE's escape character, the backslash, are escaped with a backslash.
QString PadraoLiteral(const QString& text);

// Money "#,0.00" with the Brazilian separators: 1234.5 -> "1.234,50".
QString FormataDinheiro(double value);
// Quantity "#,0.000": 0.5 -> "0,500".
QString FormataQuantidade(double value);
// Number text for SQL: general form, up to 15 significant digits, no grouping, decimal point:
// 12.3 -> "12.3", 7 -> "7".
QString NumeroSql(double value);

// A number typed the local way (decimal comma, no thousands grouping; blanks at either end
// disregarded): "1,5" -> 1.5, "50,00" -> 50, "-1" -> -1; "1.5", "1.000,00", "abc" -> nothing.
std::optional<double> LeNumeroLocal(const QString& text);
// A whole number typed as decimal digits only, blanks at either end disregarded: " 12 " -> 12;
// "2a", "-1", "2,0", "" -> nothing.
std::optional<qint64> LeNumeroInteiro(const QString& text);

// The text turned to upper case over the letters a-z only.
QString MaiusculasAscii(const QString& text);

} // namespace bot
