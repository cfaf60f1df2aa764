#pragma once
// The program's pictures: the symbolic SVG icons bundled in the resource ":/icons", drawn in a
// colour of choice at any size.

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

// The colours of the desk.
inline const QColor kMainColor(0x1f, 0x6f, 0xb2); // blue of the tiles and buttons
inline const QColor kTextColor(0x2e, 0x34, 0x36);

// The icon named name (file name without "-symbolic.svg", e.g. "system-users") drawn square at
// size pixels in color. A null pixmap when there is no such icon.
QPixmap themedPixmap(const QString& name, int size, const QColor& color = kMainColor);
QIcon themedIcon(const QString& name, const QColor& color = kMainColor);
