#pragma once
// Number and text routines of the bot that the data layer does not have: reading what a customer
// typed, the LIKE pattern of a literal text, and upper case over a-z. Money, quantity and SQL number
// texts are the data layer's (MoneyText, QuantityText, SqlNumber in data/uFormat.h), and so is
// Quoted (data/uFunctions.h).

#include "data/uFunctions.h"

#include <QString>

#include <optional>

namespace bot {

// A text as a LIKE pattern that matches exactly that text: the pattern characters "%" and "_" and
// LIKE's escape character, the backslash, are escaped with a backslash.
QString PadraoLiteral(const QString& text);

// A number typed the local way (decimal comma, no thousands grouping; blanks at either end
// disregarded): "1,5" -> 1.5, "50,00" -> 50, "-1" -> -1; "1.5", "1.000,00", "abc" -> nothing.
std::optional<double> LeNumeroLocal(const QString& text);
// A whole number typed as decimal digits only, blanks at either end disregarded: " 12 " -> 12;
// "2a", "-1", "2,0", "" -> nothing.
std::optional<qint64> LeNumeroInteiro(const QString& text);

// The text turned to upper case over the letters a-z only.
QString MaiusculasAscii(const QString& text);

} // namespace bot
