/*
 * Maps a disc's media kind byte to a name and draws a picture for it on a 64-unit grid scaled to
 * the requested size. discKindPicture takes its label from discKindName, so a kind without a name
 * gets no picture.
 */
#include "frame/DiscKindPicture.h"

#include <QFont>
#include <QPainter>
#include <QRadialGradient>

namespace tarvex {

QString discKindName(int kind)
{
    switch (kind) {
    case 0x10:
    case 0x90:
        return QStringLiteral("DVD-AUDIO");
    case 0x11:
    case 0x91:
        return QStringLiteral("DVD-VIDEO");
    case 0x20:
    case 0xA0:
        return QStringLiteral("CD");
    case 0x21:
        return QStringLiteral("VCD");
    case 0x22:
        return QStringLiteral("MP3");
    default:
        return {};
    }
}

QPixmap discKindPicture(int kind, int size)
{
    const QString name = discKindName(kind);
    if (name.isEmpty() || size <= 0)
        return {};
    // Bit 80h marks the text form; the bits 30h equal to 10h pick the DVD family, so 10h, 11h, 90h
    // and 91h get the blue tint, while 20h to 22h and A0h get grey.
    const bool text = (kind & 0x80) != 0;
    const bool dvd = (kind & 0x30) == 0x10;

    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // All drawing below uses a 64 by 64 grid; at size 32 each unit becomes half a pixel.
    p.scale(size / 64.0, size / 64.0);

    // The disc: a silver face with a tint by family, and its hole.
    const QPointF centre(32, 24);
    QRadialGradient face(centre, 22);
    face.setColorAt(0.0, QColor(250, 250, 250));
    face.setColorAt(1.0, dvd ? QColor(150, 170, 220) : QColor(190, 190, 200));
    p.setPen(QPen(QColor(90, 90, 100), 1));
    p.setBrush(face);
    p.drawEllipse(centre, 22, 22);
    p.setBrush(Qt::white);
    p.drawEllipse(centre, 4, 4);

    QFont f;
    f.setBold(true);
    // Names longer than four characters (DVD-AUDIO, DVD-VIDEO) get the 8-pixel font; CD, VCD and
    // MP3 get 11.
    f.setPixelSize(name.size() > 4 ? 8 : 11);
    p.setFont(f);
    p.setPen(QColor(30, 30, 60));
    p.drawText(QRectF(0, 47, 64, 10), Qt::AlignCenter, name);
    if (text) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(200, 40, 40));
        // The red band takes the bottom 8 units, 56 to 64, with a 4-unit margin on each side.
        p.drawRect(QRectF(4, 56, 56, 8));
        f.setPixelSize(7);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRectF(4, 56, 56, 8), Qt::AlignCenter, QStringLiteral("TEXT"));
    }
    return pixmap;
}

} // namespace tarvex
