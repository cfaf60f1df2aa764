/*
 * Encodes bytes with libqrencode and paints the resulting grid into an 8-bit grayscale image: a
 * white ground first, then one black square for each dark module.
 */
#include "ui/QrCode.h"

#include <qrencode.h>

#include <algorithm>
#include <memory>

namespace {

constexpr int kQuietModules = 4;

struct QrFree {
    void operator()(QRcode* code) const { QRcode_free(code); }
};

} // namespace

QImage QrCodeImage(const QByteArray& text, int modulePx) {
    if (text.isEmpty())
        return QImage();
    // Zero or a negative size counts as one pixel per module.
    modulePx = std::max(1, modulePx);
    const std::unique_ptr<QRcode, QrFree> code(QRcode_encodeData(
        int(text.size()), reinterpret_cast<const unsigned char*>(text.constData()), 0, QR_ECLEVEL_M));
    if (!code)
        return QImage();
    // The quiet zone lies on both sides: a code 21 modules wide drawn at 3 pixels gives (21 + 8) *
    // 3 = 87 pixels a side.
    const int modules = code->width + 2 * kQuietModules;
    QImage image(modules * modulePx, modules * modulePx, QImage::Format_Grayscale8);
    image.fill(0xff);
    for (int y = 0; y < code->width; ++y) {
        const unsigned char* row = code->data + size_t(y) * size_t(code->width);
        for (int x = 0; x < code->width; ++x) {
            if (!(row[x] & 1)) // bit 0: a dark module
                continue;
            const int px = (x + kQuietModules) * modulePx;
            const int py = (y + kQuietModules) * modulePx;
            for (int dy = 0; dy < modulePx; ++dy)
                std::fill_n(image.scanLine(py + dy) + px, modulePx, uchar(0));
        }
    }
    return image;
}
