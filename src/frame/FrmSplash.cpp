/*
 * A fixed 480 by 240 frameless splash window, centred on the primary screen, that paints the
 * shared sky, disc emblem and title with version.
 */
#include "frame/FrmSplash.h"

#include "frame/ProgramPicture.h"
#include "frame/ProgramTitle.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

namespace tarvex {

frmSplash::frmSplash(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmSplash"));
    setWindowTitle(programTitle());
    setFixedSize(480, 240);
    // Without a primary screen the window keeps its default position.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void frmSplash::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintSky(p, rect(), QColor(0x1d, 0x2b, 0x4f), QColor(0x4a, 0x6f, 0xa5));
    paintDiscStack(p, QPointF(80, 120), 54);
    // The title area starts at x 230 and is width() - 250 wide, leaving a 20-pixel margin on the
    // right.
    paintTitle(p, QRectF(230, 70, width() - 250, 120), Qt::AlignLeft, programTitleWithVersion(), Qt::white, Qt::white);
}

} // namespace tarvex
