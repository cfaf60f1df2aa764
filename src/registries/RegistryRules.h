#pragma once
// Rules shared by the registry screens (districts, customers, categories, products, payment
// methods): how operator texts enter SQL, how amounts are written for the data server and shown
// to the operator, and how a reload's reply decides what the operator is told.

#include "data/uFunctions.h" // Quoted: how operator texts enter SQL

#include <QString>

namespace registries {

// The code of a "Código" box as a whole number in decimal: "0" when the box is empty or holds
// no digits; leading zeros dropped.
QString CodeText(const QString& box);

// Fee text for SQL: the money box's text with every "." removed and every "," turned into "."
// (1.234,50 becomes 1234.50). A text that does not then read as a plain decimal number gives "0".
QString FeeTextForSql(const QString& box);

// Reads a box shown with Brazilian separators: every "." removed, "," as the decimal point.
// ok is false (and the result 0) when the text is not a number.
double ReadLocalNumber(const QString& text, bool* ok = nullptr);

// The status word a row shows in "Disponível" opens the dialog on "Sim" only when it is exactly
// "Sim"; anything else shows "Não".
inline const QString kSim = QStringLiteral("Sim");
inline const QString kNao = QStringLiteral("Não");
QString StatusForDialog(const QString& active);

// A status change is sent only when the row's active differs from the chosen word.
bool StatusChangeNeeded(const QString& currentActive, const QString& word);

// Colour of a "Disponível" cell: green when active contains "Sim", red when it contains "Não".
enum class CellColour { Default, Green, Red };
CellColour AvailabilityColour(const QString& active);
// Colour of a products' "Qtde." cell: red at 0 or below.
CellColour QuantityColour(double qtd);


} // namespace registries
