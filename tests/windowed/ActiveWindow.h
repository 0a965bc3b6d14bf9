#pragma once

#include <QApplication>
#include <QTest>
#include <QWidget>

namespace tarvex::test {

// Shows the window and makes it the active one, as the user's click on it would. A box or
// a load's progress box takes the activation while it is shown; a window manager gives it
// back to the main window when the box closes, and the X server of the tests runs none.
inline bool makeActive(QWidget* window)
{
    window->show();
    if (QApplication::activeWindow() == window)
        return true;
    window->activateWindow();
    return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; });
}

} // namespace tarvex::test
