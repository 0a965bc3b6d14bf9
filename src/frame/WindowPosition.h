#pragma once

#include <QList>
#include <QRect>
#include <QString>

class QSettings;

namespace tarvex {

// The name of the per-user settings store that holds the window position.
inline constexpr char WindowPositionStoreName[] = "MYAPP";

// The main window's place in the per-user settings store, in twips: section
// "WindowsPosition", keys "Top", "Left", "Width" and "Height".
struct WindowPosition {
    int Top = 0;
    int Left = 0;
    int Width = 0;
    int Height = 0;

    bool operator==(const WindowPosition&) const = default;
};

// A missing value, or one that is not a whole number, reads as 0.
WindowPosition readWindowPosition(QSettings& store);
// Each value as decimal text. False (with the reason) when the store could not be written.
bool storeWindowPosition(QSettings& store, const WindowPosition& position, QString* error = nullptr);

// Where a window asked to stand at `wanted` (pixels; position of its frame, size of its
// inside) really opens on these screen work areas: a size of zero or less becomes
// `fitSize`, and a window whose top edge lies on no screen is moved to the top left corner
// of the first one, so that it can always be seen and grabbed.
QRect visibleWindowRect(QRect wanted, const QSize& fitSize, const QList<QRect>& workAreas);

} // namespace tarvex
