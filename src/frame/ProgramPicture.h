#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QString>

class QPainter;

namespace tarvex {

// The pictures of the splash window and the main window share these pieces.

// A vertical gradient over the area.
void paintSky(QPainter& p, const QRectF& area, const QColor& top, const QColor& bottom);
// The program's emblem: three discs of the given radius in a row, each a little to the right
// of the one behind it; `first` is the centre of the backmost.
void paintDiscStack(QPainter& p, const QPointF& first, qreal radius);
// The program's title in large bold letters, and a smaller line under it.
void paintTitle(QPainter& p, const QRectF& area, Qt::Alignment alignment, const QString& subtitle,
                const QColor& titleColour, const QColor& subtitleColour);

} // namespace tarvex
