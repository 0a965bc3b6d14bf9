/*
 * Reads and stores the four window position values in one QSettings group, and moves a requested
 * window rectangle so that a grabbable part of its top edge lies on some work area.
 */
#include "frame/WindowPosition.h"

#include <QSettings>

#include <algorithm>

namespace tarvex {

namespace {

const char* const Section = "WindowsPosition";

int wholeNumber(const QSettings& store, const char* key)
{
    bool ok = false;
    // The value is read as text and trimmed before parsing, so " 120 " gives 120, and "12.5" or a
    // missing key gives 0.
    const int value = store.value(QLatin1String(key)).toString().trimmed().toInt(&ok);
    return ok ? value : 0;
}

} // namespace

WindowPosition readWindowPosition(QSettings& store)
{
    store.beginGroup(QLatin1String(Section));
    WindowPosition p;
    p.Top = wholeNumber(store, "Top");
    p.Left = wholeNumber(store, "Left");
    p.Width = wholeNumber(store, "Width");
    p.Height = wholeNumber(store, "Height");
    store.endGroup();
    return p;
}

bool storeWindowPosition(QSettings& store, const WindowPosition& p, QString* error)
{
    store.beginGroup(QLatin1String(Section));
    store.setValue(QStringLiteral("Top"), QString::number(p.Top));
    store.setValue(QStringLiteral("Left"), QString::number(p.Left));
    store.setValue(QStringLiteral("Width"), QString::number(p.Width));
    store.setValue(QStringLiteral("Height"), QString::number(p.Height));
    store.endGroup();
    // Syncing first makes the status reflect a failed write to disk, not just the in-memory
    // change.
    store.sync();
    if (store.status() == QSettings::NoError)
        return true;
    if (error)
        *error = QStringLiteral("The window position could not be stored in %1.").arg(store.fileName());
    return false;
}

QRect visibleWindowRect(QRect wanted, const QSize& fitSize, const QList<QRect>& workAreas)
{
    if (wanted.width() <= 0 || wanted.height() <= 0)
        wanted.setSize(fitSize);
    if (workAreas.isEmpty())
        return wanted;

    // The strip a user grabs to move the window: its top edge, of which at least 100
    // pixels (or the whole width of a narrower window) must lie on one screen.
    const QRect strip(wanted.topLeft(), QSize(wanted.width(), std::min(wanted.height(), 20)));
    // A 300-pixel-wide window needs 100 pixels of its top strip on one area, while an
    // 80-pixel-wide one needs all 80; the strip is 20 pixels deep, or the whole window if it is
    // shorter.
    const int needWidth = std::min(wanted.width(), 100);
    const bool seen = std::any_of(workAreas.begin(), workAreas.end(), [&](const QRect& area) {
        const QRect common = area.intersected(strip);
        return common.width() >= needWidth && common.height() == strip.height();
    });
    // Only the position changes, and the size is kept even if it is larger than the first area.
    if (!seen)
        wanted.moveTopLeft(workAreas.first().topLeft());
    return wanted;
}

} // namespace tarvex
