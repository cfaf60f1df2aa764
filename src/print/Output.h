#pragma once
// Where a printout goes: the print preview (the setting pre_visualizar_impressao is "s"), or straight
// to the workstation's default printer without a dialog. Every preview can save the printout as PDF;
// with no printer installed a message offers the PDF instead. User-interface thread only.

#include "print/Printout.h"

#include <QString>

class MemTable;
class QWidget;

// What happened to a printout.
enum class PrintDestination { Preview, Printer, Pdf, None };

// Prints copies copies of printout: preview or default printer as above. title names the printout
// (the preview's caption and the PDF's suggested file name).
PrintDestination sendPrintout(const Printout& printout, int copies, bool preview, const QString& title,
                              QWidget* parent);

// Asks for a file name and saves the printout there as PDF. False when cancelled or not written.
bool savePdf(const Printout& printout, int copies, const QString& title, QWidget* parent);

// The message when the workstation has no printer.
inline const QString kNoPrinterQuestion =
    QStringLiteral("Nenhuma impressora instalada neste computador. Deseja salvar a impressão em PDF?");
