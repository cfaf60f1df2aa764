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

// What the shop's tables can hold of what a customer sends. A stage that stores a customer's text
// or an amount takes only these, and answers anything else as an option it does not take.
//
// The longest customer text the bot stores, in UTF-8 bytes. Well inside the text columns (64 KB),
// and small enough that the confirmation's statement carrying name, address and note together
// stays far below the data server's request limit even when every character is a quote (doubled
// in SQL, then percent-escaped in the request).
inline constexpr qsizetype kMaxCustomerTextBytes = 16 * 1024;
// The largest amount the money columns hold (DECIMAL(12,2)).
inline constexpr double kMaxAmount = 9999999999.99;
// A customer text the bot can store: no NUL character (the data server refuses statements holding
// one) and at most kMaxCustomerTextBytes in UTF-8.
bool StorableText(const QString& text);
// An amount or quantity the money columns can hold: finite and, either sign, not above kMaxAmount
// (so no rounding to cents can carry it past).
bool StorableAmount(double value);

} // namespace bot
