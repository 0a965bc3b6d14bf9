/*
 * Implements the link's user-interface calls for the frame. The box calls pass straight to the
 * Boxes member. The message box, busy pointer and exit use their hook when one is set, else a Qt
 * or process default; the data-folder switch does nothing without its hook. Its only state of its
 * own is whether it set the override cursor, which the destructor restores.
 */
#include "frame/FrameUi.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdlib>

namespace tarvex {

FrameUi::FrameUi(Platform& platform, Shared& shared, QWidget* mainWindow, Hooks hooks)
    : mainWindow_(mainWindow), hooks_(std::move(hooks)), boxes_(platform, shared, mainWindow)
{
}

FrameUi::~FrameUi()
{
    // A busy pointer still set at destruction is lifted, so the application is not left with a
    // wait cursor.
    if (overrideCursorSet_)
        QApplication::restoreOverrideCursor();
}

void FrameUi::Show_Error_Dialog(const QString& message, const QString& caption, int seconds)
{
    boxes_.Show_Error_Dialog(message, caption, seconds);
}

int FrameUi::Show_Info_Dialog(const QString& message, const QString& caption, int style)
{
    return boxes_.Show_Info_Dialog(message, caption, style);
}

void FrameUi::Show_Progress_Dialog(const QString& text, const QString& caption, int maximum, int value)
{
    boxes_.Show_Progress_Dialog(text, caption, maximum, value);
}

void FrameUi::setProgressValue(int value)
{
    boxes_.setProgressValue(value);
}

void FrameUi::setProgressMaximum(int maximum)
{
    boxes_.setProgressMaximum(maximum);
}

void FrameUi::Close_Progress_Dialog()
{
    boxes_.Close_Progress_Dialog();
}

void FrameUi::showPlatformMessage(const QString& text, const QString& caption, Icon icon)
{
    if (hooks_.platformMessage) {
        hooks_.platformMessage(text, caption, icon);
        return;
    }
    // Only Information maps to an icon; any other Icon shows none. The modal box sits over the
    // main window's top-level window, or has no parent once the QPointer has gone null.
    QMessageBox box(icon == Icon::Information ? QMessageBox::Information : QMessageBox::NoIcon, caption, text,
                    QMessageBox::Ok, mainWindow_ ? mainWindow_->window() : nullptr);
    // Plain text, so the message is never read as rich-text markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void FrameUi::setBusyPointer(bool busy)
{
    if (hooks_.busyPointer) {
        hooks_.busyPointer(busy);
        return;
    }
    // The override cursor stacks; keep exactly one while busy.
    if (busy && !overrideCursorSet_)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else if (!busy && overrideCursorSet_)
        QApplication::restoreOverrideCursor();
    // Recorded after the change, so a repeated call with the same value does nothing.
    overrideCursorSet_ = busy;
}

void FrameUi::Change_Data_Folder(int unit)
{
    if (hooks_.changeDataFolder)
        hooks_.changeDataFolder(unit);
}

void FrameUi::terminate()
{
    if (hooks_.terminate) {
        hooks_.terminate();
        return;
    }
    // At once: nothing half-done may be flushed, and no destructor runs on a window that
    // may be deep inside a wait.
    std::quick_exit(EXIT_FAILURE);
}

} // namespace tarvex
