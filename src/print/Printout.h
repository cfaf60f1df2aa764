#pragma once
// Printouts: what goes on a narrow receipt page, laid out once and drawn on any paged device
// (a printer, the print preview, a PDF file). No widgets here.
//
// A printout is a list of rows, top to bottom, on a page of fixed width whose height follows the
// content: every row takes the height of its tallest cell, a cell that wraps (an address, notes)
// grows and pushes every row below it down, so nothing overlaps and a copy is never split.

#include <QImage>
#include <QPagedPaintDevice>
#include <QRectF>
#include <QString>

#include <vector>

// One piece of text in a row, placed between two distances from the page's left edge (mm).
struct PrintCell {
    QString text;
    double left = 0;
    double right = 0;
    Qt::Alignment align = Qt::AlignLeft;
    bool bold = false;
    bool wrap = false;     // as many lines as the text needs
    bool justify = false;  // wrapped lines justified (addresses, notes)
    bool anywhere = false; // wrapped lines break between any two characters (a code without blanks)
    double pixelSize = 13; // type height in pixels of a 96 dpi screen (13 = 10 points)
};

// A cell between left and right (mm from the page's left edge).
PrintCell printCell(const QString& text, double left, double right, Qt::Alignment align = Qt::AlignLeft,
                    bool bold = false);

struct PrintRow {
    bool rule = false; // a thin line across the width instead of text
    std::vector<PrintCell> cells;
    QImage image;       // a picture, centred, instead of text (when not null)
    double imageMm = 0; // its width; the height keeps its proportions
};

class Printout {
public:
    explicit Printout(double widthMm = 73.0) : m_widthMm(widthMm) {}

    double widthMm() const { return m_widthMm; }
    const std::vector<PrintRow>& rows() const { return m_rows; }

    // A row of cells; a row with no cells is an empty line.
    Printout& row(std::vector<PrintCell> cells);
    // One text across the whole width.
    Printout& text(const QString& text, Qt::Alignment align = Qt::AlignLeft, bool bold = false);
    // Text that wraps across the whole width, justified.
    Printout& paragraph(const QString& text, bool bold = false);
    // Caption and value on one line, the value bold right after the caption.
    Printout& field(const QString& caption, const QString& value);
    Printout& rule();
    // A picture centred on the page, widthMm wide (a QR code: drawn without smoothing, so every
    // module keeps its sharp edges).
    Printout& image(const QImage& picture, double widthMm);

    // A cell over the whole width.
    PrintCell full(const QString& text, Qt::Alignment align = Qt::AlignLeft, bool bold = false) const;

private:
    double m_widthMm;
    std::vector<PrintRow> m_rows;
};

// Where each row goes on one copy, in millimetres from the page's top-left corner.
struct PlacedItem {
    bool rule = false;
    PrintCell cell; // the text (for a rule or a picture: unused)
    QRectF rect;    // millimetres
    QImage image;   // a picture instead of text, when not null
};

struct PageLayout {
    std::vector<PlacedItem> items;
    double heightMm = 0; // the page height: the bottom of the last row plus the bottom margin
};

// Lays the printout out with the font metrics of device (its resolution decides the measuring).
PageLayout LayOut(const Printout& printout, const QPaintDevice& device);

// Draws copies copies of the printout, one page each, on device: sets the page size (the width and
// the laid-out height) and zero margins first. Returns false when the device could not be painted.
bool Render(const Printout& printout, int copies, QPagedPaintDevice& device);

// Renders to a PDF file. Returns false when the file could not be written.
bool RenderPdf(const Printout& printout, int copies, const QString& fileName);

// The printout's font: Arial (or the system's stand-in for it) at the cell's size and weight.
QFont PrintFont(const PrintCell& cell);
