/*
 * Drawing pieces shared by the splash window and the main window; each function saves and restores
 * the painter or touches only the area it is given.
 */
#include "frame/ProgramPicture.h"

#include "frame/ProgramTitle.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

namespace tarvex {

void paintSky(QPainter& p, const QRectF& area, const QColor& top, const QColor& bottom)
{
    // The gradient runs from top-left to bottom-left, so the colour changes only from top to
    // bottom.
    QLinearGradient sky(area.topLeft(), area.bottomLeft());
    sky.setColorAt(0, top);
    sky.setColorAt(1, bottom);
    p.fillRect(area, sky);
}

void paintDiscStack(QPainter& p, const QPointF& first, qreal radius)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 3; ++i) {
        // Each disc moves 0.55 radius to the right; with radius 54 the centres are 80, 109.7 and
        // 139.4. A later disc is painted over the one before it, so the rightmost is on top.
        const QPointF c = first + QPointF(i * radius * 0.55, 0);
        // The focal point sits a third of the radius up and left of the centre, which puts the
        // highlight on the upper left.
        QRadialGradient shine(c, radius, c - QPointF(radius / 3, radius / 3));
        shine.setColorAt(0, QColor(0xf2, 0xf6, 0xfb));
        shine.setColorAt(0.6, QColor(0xa9, 0xbd, 0xd6));
        shine.setColorAt(1, QColor(0x6f, 0x8a, 0xad));
        p.setPen(QPen(QColor(0x0d, 0x1a, 0x2a), 2));
        p.setBrush(shine);
        p.drawEllipse(c, radius, radius);
        p.setPen(QPen(QColor(0x6f, 0x8a, 0xad), 1));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(c, radius * 0.37, radius * 0.37);
        p.setBrush(QColor(0x15, 0x2a, 0x42));
        p.drawEllipse(c, radius * 0.15, radius * 0.15);
    }
    p.restore();
}

void paintTitle(QPainter& p, const QRectF& area, Qt::Alignment alignment, const QString& subtitle,
                const QColor& titleColour, const QColor& subtitleColour)
{
    p.save();
    QFont title = p.font();
    title.setPointSize(26);
    title.setBold(true);
    p.setFont(title);
    p.setPen(titleColour);
    const QRectF titleArea(area.left(), area.top(), area.width(), 50);
    p.drawText(titleArea, alignment | Qt::AlignVCenter, programTitle());

    // The small font starts from the bold title font, so bold must be turned off again.
    QFont small = p.font();
    small.setPointSize(11);
    small.setBold(false);
    p.setFont(small);
    p.setPen(subtitleColour);
    // The subtitle takes a band as high as the title's, 54 pixels lower; the rest of the area's
    // height is not used.
    p.drawText(titleArea.translated(0, 54), alignment | Qt::AlignTop, subtitle);
    p.restore();
}

} // namespace tarvex
