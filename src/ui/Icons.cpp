/*
 * Turns a bundled SVG into a pixmap by replacing its greys in the SVG text and rendering the
 * result at the screen's pixel ratio; an icon is a set of such pixmaps at fixed sizes.
 */
#include "ui/Icons.h"

#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>

static void initIcons() {
    static bool done = false;
    if (!done) {
        // Q_INIT_RESOURCE must be used outside any namespace, hence this file-level function.
        Q_INIT_RESOURCE(icons);
        done = true;
    }
}

QPixmap themedPixmap(const QString& name, int size, const QColor& color) {
    initIcons();
    QFile file(QStringLiteral(":/icons/%1-symbolic.svg").arg(name));
    if (!file.open(QIODevice::ReadOnly))
        return QPixmap();
    QString svg = QString::fromUtf8(file.readAll());
    // Symbolic icons are drawn in one dark grey; give them the wanted colour.
    static const QRegularExpression grey(QStringLiteral("#2e3436|#2e3434|#222222|#474747"),
                                         QRegularExpression::CaseInsensitiveOption);
    svg.replace(grey, color.name());
    QSvgRenderer renderer(svg.toUtf8());
    const qreal dpr = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    // Drawn in device pixels: size 16 at ratio 1.5 gives a 24-pixel pixmap. The ratio is set after
    // painting, otherwise the painter would scale the 24-pixel target again.
    QPixmap pix(int(size * dpr), int(size * dpr));
    pix.fill(Qt::transparent);
    QPainter painter(&pix);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, size * dpr, size * dpr));
    painter.end();
    pix.setDevicePixelRatio(dpr);
    return pix;
}

QIcon themedIcon(const QString& name, const QColor& color) {
    QIcon icon;
    // A missing icon gives null pixmaps, which addPixmap ignores, so the QIcon stays empty.
    for (int size : {16, 24, 32, 48})
        icon.addPixmap(themedPixmap(name, size, color));
    return icon;
}
