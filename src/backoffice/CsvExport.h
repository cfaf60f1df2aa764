#pragma once
// Saving a report's table as a CSV file: asking the file name, and writing the text in UTF-8 with a
// byte-order mark (so a spreadsheet of the Brazilian locale reads the accents).

#include <QString>

class QWidget;

// Asks where to save; empty when cancelled. nome: the suggested file name without extension.
QString askCsvFileName(QWidget* parent, const QString& nome);
// Writes csv to arquivo; false when it could not be written.
bool writeCsv(const QString& arquivo, const QString& csv);
