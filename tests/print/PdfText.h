#pragma once
// Printout tests: render to a PDF in a temporary folder, read its text back with pdftotext -layout
// (poppler-utils), and compare with the expected-result file kept in tests/print/expected/.
// BRIVENTO_UPDATE_EXPECTED=1 rewrites the expected file instead (review the diff before committing).

#include "print/Printout.h"

#include <QGuiApplication>
#include <QString>

// The test program's one application object (fonts need it), offscreen.
QGuiApplication& GuiApp();

// The text of the PDF file (pages separated by form feeds), or a message starting "ERRO" when
// pdftotext failed.
QString PdfText(const QString& pdfFile);

// Renders printout (copies pages) to dir/name.pdf and returns its text (a copy goes to the folder
// BRIVENTO_PRINT_OUT names, when set).
QString PrintoutText(const Printout& printout, int copies, const QString& dir, const QString& name);

// The expected file's text, or the rewrite of it when asked for; "" when missing.
QString ExpectedText(const QString& name, const QString& actual);

// The QR codes a scanner reads on the first page of a PDF: the page rasterized at dpi (pdftoppm),
// then read by zbarimg (zbar-tools); each code's text, or one text starting "ERRO" when a tool failed.
QStringList PdfQrCodes(const QString& pdfFile, int dpi = 300);
// The QR codes zbarimg reads in an image file, as PdfQrCodes.
QStringList QrCodesIn(const QString& imageFile);

// The page sizes of a PDF in millimetres (pdfinfo), one per page.
QList<QSizeF> PdfPageSizesMm(const QString& pdfFile);
