/*
 * Builds a receipt as a list of rows, gives each row a place in millimetres, then paints the
 * result on a paged device. The building methods only append to m_rows; nothing is measured until
 * LayOut gets a device, whose font metrics decide the line breaks. Render calls LayOut first,
 * because the page height must be known before painting begins, then scales the same rectangles to
 * pixels for each copy. RenderPdf is Render on a PDF writer.
 */
#include "print/Printout.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>

namespace {

constexpr double kSideMm = 2.0; // text keeps this far from the paper's edges
constexpr double kTopMm = 2.0;
constexpr double kBottomMm = 4.0; // room for the cutter below the last line
constexpr double kGapMm = 0.25;   // between two rows
constexpr double kRuleMm = 1.5;   // height of a row holding a rule

// Used both to measure and to draw a cell, so that text breaks the same way in both; a difference
// would make it overflow its row. justify and anywhere count only when wrap is set. Justify takes
// the place of left alignment, and anywhere takes the place of breaking at words.
int Flags(const PrintCell& cell) {
    int flags = int(cell.align) | Qt::AlignTop;
    if (cell.wrap) {
        flags |= Qt::TextWordWrap;
        if (cell.justify)
            flags = (flags & ~int(Qt::AlignLeft)) | Qt::AlignJustify;
        if (cell.anywhere)
            flags = (flags & ~int(Qt::TextWordWrap)) | Qt::TextWrapAnywhere;
    }
    return flags;
}

} // namespace

QFont PrintFont(const PrintCell& cell) {
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    // Pixels at 96 dpi become points at 72 per inch: 13 * 0.75 = 9.75 points. A size in points
    // keeps the type equally large on devices of different resolution.
    font.setPointSizeF(cell.pixelSize * 0.75);
    font.setBold(cell.bold);
    return font;
}

PrintCell printCell(const QString& text, double left, double right, Qt::Alignment align, bool bold) {
    PrintCell cell;
    cell.text = text;
    cell.left = left;
    cell.right = right;
    cell.align = align;
    cell.bold = bold;
    return cell;
}

Printout& Printout::row(std::vector<PrintCell> cells) {
    m_rows.push_back(PrintRow{false, std::move(cells), {}, 0});
    return *this;
}

PrintCell Printout::full(const QString& text, Qt::Alignment align, bool bold) const {
    return printCell(text, kSideMm, m_widthMm - kSideMm, align, bold);
}

Printout& Printout::text(const QString& text, Qt::Alignment align, bool bold) {
    return row({full(text, align, bold)});
}

Printout& Printout::paragraph(const QString& text, bool bold) {
    PrintCell cell = full(text, Qt::AlignLeft, bold);
    cell.wrap = true;
    cell.justify = true;
    return row({cell});
}

Printout& Printout::field(const QString& caption, const QString& value) {
    return text(caption + QLatin1Char(' ') + value, Qt::AlignLeft, true);
}

Printout& Printout::rule() {
    m_rows.push_back(PrintRow{true, {}, {}, 0});
    return *this;
}

Printout& Printout::image(const QImage& picture, double widthMm) {
    PrintRow row;
    row.image = picture;
    // A picture is never wider than the text area: on 73 mm paper the limit is 73 - 2 * 2 = 69 mm.
    row.imageMm = std::min(widthMm, m_widthMm - 2 * kSideMm);
    m_rows.push_back(std::move(row));
    return *this;
}

// Walks down the page with top as the next free position. A first rule sits at 2.0 mm, is 1.5 mm
// high and leaves a 0.25 mm gap, so the next row starts at 3.75 mm; if nothing follows, the page
// is 7.75 mm high.
PageLayout LayOut(const Printout& printout, const QPaintDevice& device) {
    // Font metrics come in device pixels, so heights are divided by this: at 600 dpi it is about
    // 23.6 pixels per mm.
    const double pxPerMm = device.logicalDpiY() / 25.4;
    PageLayout page;
    double top = kTopMm;
    for (const PrintRow& row : printout.rows()) {
        if (row.rule) {
            page.items.push_back(
                PlacedItem{true, {}, QRectF(kSideMm, top, printout.widthMm() - 2 * kSideMm, kRuleMm), {}});
            top += kRuleMm + kGapMm;
            continue;
        }
        if (!row.image.isNull()) {
            const double h = row.imageMm * row.image.height() / row.image.width();
            page.items.push_back(PlacedItem{
                false, {}, QRectF((printout.widthMm() - row.imageMm) / 2, top, row.imageMm, h), row.image});
            top += h + kGapMm;
            continue;
        }
        // Starting from one line of the default font gives a row without cells the height of an
        // empty line, and keeps a row of smaller type from being lower than that.
        double height = QFontMetricsF(PrintFont(PrintCell{}), &device).height() / pxPerMm;
        for (const PrintCell& cell : row.cells) {
            const QFontMetricsF metrics(PrintFont(cell), &device);
            double h = metrics.height();
            if (cell.wrap && !cell.text.isEmpty()) {
                // The box has the cell's real width but practically endless height, so only the
                // width decides where the text wraps.
                const QRectF box(0, 0, (cell.right - cell.left) * pxPerMm, 1e7);
                h = std::max(h, metrics.boundingRect(box, Flags(cell), cell.text).height());
            }
            height = std::max(height, h / pxPerMm);
        }
        // A second pass, because the row's height is known only after its tallest cell has been
        // measured.
        for (const PrintCell& cell : row.cells)
            page.items.push_back(
                PlacedItem{false, cell, QRectF(cell.left, top, cell.right - cell.left, height), {}});
        top += height + kGapMm;
    }
    page.heightMm = top + kBottomMm;
    return page;
}

bool Render(const Printout& printout, int copies, QPagedPaintDevice& device) {
    const PageLayout page = LayOut(printout, device);
    const QPageSize size(QSizeF(printout.widthMm(), page.heightMm), QPageSize::Millimeter,
                         QStringLiteral("Cupom"), QPageSize::ExactMatch);
    // Set before the painter begins, so that the first page already has the laid-out size.
    device.setPageLayout(
        QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));

    QPainter painter;
    if (!painter.begin(&device))
        return false;
    const double pxPerMm = device.logicalDpiX() / 25.4;
    auto px = [&](const QRectF& mm) {
        return QRectF(mm.x() * pxPerMm, mm.y() * pxPerMm, mm.width() * pxPerMm, mm.height() * pxPerMm);
    };
    painter.setPen(QPen(Qt::black, 0.2 * pxPerMm));
    // At least one copy is drawn, even for 0. A new page is asked for only between copies: two
    // copies need one newPage() and leave no blank page at the end.
    for (int copy = 0; copy < std::max(1, copies); ++copy) {
        if (copy > 0 && !device.newPage())
            return false;
        for (const PlacedItem& item : page.items) {
            const QRectF r = px(item.rect);
            if (item.rule) {
                // The line runs through the middle of its 1.5 mm box, which leaves equal space
                // above and below it.
                painter.drawLine(QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y()));
                continue;
            }
            if (!item.image.isNull()) {
                painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
                painter.drawImage(r, item.image);
                continue;
            }
            painter.setFont(PrintFont(item.cell));
            painter.drawText(r, Flags(item.cell), item.cell.text);
        }
    }
    return painter.end();
}

bool RenderPdf(const Printout& printout, int copies, const QString& fileName) {
    QPdfWriter writer(fileName);
    // Set before Render, since LayOut measures the text at the device's resolution.
    writer.setResolution(600);
    writer.setCreator(QStringLiteral("Brivento"));
    return Render(printout, copies, writer);
}
