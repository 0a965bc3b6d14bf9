/*
 * Draws each key picture with QPainter and makes a fixed-size, icon-only tool button from it.
 * Presses of any mouse button are rewritten as left-button events before QToolButton sees them, so
 * the base class handles the down state, the click and the repaint as it does for a left press.
 * m_heldWith records which real button pressed the key, and only that button's release lets the
 * key up. While the key is held, moves are passed on as left-button drags. Disabling a held key
 * forces it up and emits mouseUp.
 */
#include "panel/KeyButton.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <cmath>

namespace tarvex {

namespace {

// The icon's edge in pixels. drawPicture works on a 32-unit grid and scales that grid to any size
// it is asked for.
constexpr int kPictureSize = 32;

// A triangle pointing right (or left) in the box x..x+w, y..y+h.
QPolygonF triangle(qreal x, qreal y, qreal w, qreal h, bool right)
{
    // The left edge is vertical and the point sits halfway down the right edge: Play's triangle(9,
    // 6, 17, 20, true) gives (9,6), (26,16), (9,26).
    if (right)
        return QPolygonF({QPointF(x, y), QPointF(x + w, y + h / 2), QPointF(x, y + h)});
    return QPolygonF({QPointF(x + w, y), QPointF(x, y + h / 2), QPointF(x + w, y + h)});
}

// An arrow head at tip, pointing in direction angle (radians).
QPolygonF arrowHead(QPointF tip, qreal angle, qreal length)
{
    // Each back corner lies length behind the tip, turned 0.5 radians to either side of the
    // direction. With angle 0 and length 7 the corners are about 6.14 units back and 3.36 units
    // above and below the tip.
    const qreal spread = 0.5;
    return QPolygonF({tip, tip - QPointF(std::cos(angle - spread), std::sin(angle - spread)) * length,
                      tip - QPointF(std::cos(angle + spread), std::sin(angle + spread)) * length});
}

} // namespace

KeyButton::KeyButton(Picture picture, const char* name, QWidget* parent) : QToolButton(parent)
{
    setObjectName(QLatin1String(name));
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setIcon(QIcon(drawPicture(picture, kPictureSize)));
    setIconSize(QSize(kPictureSize, kPictureSize));
    // The icon is 32x32 and the button is 48x44, which leaves room for the button's frame around
    // it.
    setFixedSize(kPictureSize + 16, kPictureSize + 12);
}

QPixmap KeyButton::drawPicture(Picture picture, int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Every coordinate below is in the 32x32 grid, so a size of 64 doubles each one.
    p.scale(size / 32.0, size / 32.0);
    const QColor ink(40, 40, 40);
    p.setBrush(ink);
    // Shapes are filled with ink and have no outline, until a case sets a pen of its own.
    p.setPen(Qt::NoPen);

    switch (picture) {
    case Picture::Play:
        p.drawPolygon(triangle(9, 6, 17, 20, true));
        break;
    case Picture::Stop:
        p.drawRect(QRectF(8, 8, 16, 16));
        break;
    case Picture::Pause:
        p.drawRect(QRectF(8, 7, 6, 18));
        p.drawRect(QRectF(18, 7, 6, 18));
        break;
    case Picture::SkipBack:
        p.drawRect(QRectF(5, 8, 3, 16));
        // The bar spans x 5 to 8. The two triangles span x 8 to 18 and 17 to 27, so they overlap
        // by one unit and read as one shape.
        p.drawPolygon(triangle(8, 8, 10, 16, false));
        p.drawPolygon(triangle(17, 8, 10, 16, false));
        break;
    case Picture::SkipForward:
        p.drawPolygon(triangle(5, 8, 10, 16, true));
        p.drawPolygon(triangle(14, 8, 10, 16, true));
        p.drawRect(QRectF(24, 8, 3, 16));
        break;
    case Picture::SearchBack:
        p.drawPolygon(triangle(4, 9, 12, 14, false));
        p.drawPolygon(triangle(16, 9, 12, 14, false));
        break;
    case Picture::SearchForward:
        p.drawPolygon(triangle(4, 9, 12, 14, true));
        p.drawPolygon(triangle(16, 9, 12, 14, true));
        break;
    case Picture::Random: {
        // Two crossing arrows.
        QPen pen(ink, 2.5);
        // With flat ends the strokes stop at x 24, inside the arrow heads, which reach back to
        // about x 22.9.
        pen.setCapStyle(Qt::FlatCap);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        QPainterPath down(QPointF(4, 9));
        down.cubicTo(QPointF(14, 9), QPointF(16, 23), QPointF(24, 23));
        QPainterPath up(QPointF(4, 23));
        up.cubicTo(QPointF(14, 23), QPointF(16, 9), QPointF(24, 9));
        p.drawPath(down);
        p.drawPath(up);
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        // Angle 0 makes both heads point right, at the ends of the two curves.
        p.drawPolygon(arrowHead(QPointF(29, 23), 0, 7));
        p.drawPolygon(arrowHead(QPointF(29, 9), 0, 7));
        break;
    }
    case Picture::Repeat: {
        // A loop with an arrow head.
        QPen pen(ink, 2.5);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // Angles are in sixteenths of a degree. The arc starts at 60° and sweeps 290°, which
        // leaves a 70° gap at the upper right; the arrow head sits at the arc's start, near (21,
        // 8.2).
        p.drawArc(QRectF(6, 7, 20, 18), 60 * 16, 290 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawPolygon(arrowHead(QPointF(22.5, 7.5), 0.35, 7));
        break;
    }
    }
    return pixmap;
}

void KeyButton::mousePressEvent(QMouseEvent* event)
{
    // A second button pressed while the key is held is swallowed, so the base class never sees a
    // second press.
    if (held()) {
        event->accept();
        return;
    }
    // Set before the base call and cleared again below if the base class did not put the key down.
    m_heldWith = event->button();
    // Both button and buttons are Left, so the base class sees a plain left press.
    QMouseEvent asLeft(event->type(), event->position(), event->scenePosition(), event->globalPosition(),
                       Qt::LeftButton, Qt::LeftButton, event->modifiers(), event->pointingDevice());
    QToolButton::mousePressEvent(&asLeft);
    // The real event takes the base class's decision, which decides whether the parent also gets
    // it.
    event->setAccepted(asLeft.isAccepted());
    if (!isDown()) {
        m_heldWith = Qt::NoButton;
        return;
    }
    emit mouseDown();
}

void KeyButton::mouseReleaseEvent(QMouseEvent* event)
{
    // Releases of other buttons, or any release while the key is not held, are accepted and
    // dropped, so they can neither raise the key nor reach the parent.
    if (!held() || event->button() != m_heldWith) {
        event->accept();
        return;
    }
    // Cleared before the base call, so held() is already false in any slot that the base class's
    // click runs.
    m_heldWith = Qt::NoButton;
    QMouseEvent asLeft(event->type(), event->position(), event->scenePosition(), event->globalPosition(),
                       Qt::LeftButton, Qt::NoButton, event->modifiers(), event->pointingDevice());
    QToolButton::mouseReleaseEvent(&asLeft);
    event->setAccepted(asLeft.isAccepted());
    // Emitted wherever the pointer is, even when the base class gives no click because the pointer
    // left the key.
    emit mouseUp();
}

void KeyButton::mouseMoveEvent(QMouseEvent* event)
{
    if (!held()) {
        QToolButton::mouseMoveEvent(event);
        return;
    }
    // The base class tracks the pointer leaving and coming back only while a left button is among
    // the held buttons.
    QMouseEvent asLeft(event->type(), event->position(), event->scenePosition(), event->globalPosition(),
                       Qt::NoButton, Qt::LeftButton, event->modifiers(), event->pointingDevice());
    QToolButton::mouseMoveEvent(&asLeft);
    event->setAccepted(asLeft.isAccepted());
}

void KeyButton::changeEvent(QEvent* event)
{
    QToolButton::changeEvent(event);
    // The release of a held key that has been disabled would never arrive, so the key is put up
    // here and mouseUp ends what mouseDown began.
    if (event->type() == QEvent::EnabledChange && !isEnabled() && held()) {
        m_heldWith = Qt::NoButton;
        setDown(false);
        emit mouseUp();
    }
}

} // namespace tarvex
