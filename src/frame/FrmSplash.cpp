#include "frame/FrmSplash.h"

#include "frame/ProgramTitle.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>

namespace tarvex {

frmSplash::frmSplash(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmSplash"));
    setWindowTitle(programTitle());
    setFixedSize(480, 240);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void frmSplash::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QLinearGradient sky(0, 0, 0, height());
    sky.setColorAt(0, QColor(0x1d, 0x2b, 0x4f));
    sky.setColorAt(1, QColor(0x4a, 0x6f, 0xa5));
    p.fillRect(rect(), sky);

    // A stack of discs, the changer's contents.
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 3; ++i) {
        const QRectF disc(32 + i * 18, 60 + i * 10, 120, 120);
        p.setPen(QPen(QColor(255, 255, 255, 160), 1.5));
        p.setBrush(QColor(0xc8, 0xd3, 0xe6, 200 - i * 40));
        p.drawEllipse(disc);
        p.setBrush(sky);
        p.drawEllipse(disc.center(), 12, 12);
    }

    p.setPen(Qt::white);
    QFont title = font();
    title.setPointSize(26);
    title.setBold(true);
    p.setFont(title);
    const QRect text(210, 70, width() - 230, 60);
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, programTitle());
    QFont small = font();
    small.setPointSize(11);
    p.setFont(small);
    p.drawText(text.translated(0, 56), Qt::AlignLeft | Qt::AlignTop, programTitleWithVersion());
}

} // namespace tarvex
