#pragma once

#include "frame/Boxes.h"
#include "link/LinkUi.h"

#include <functional>

namespace tarvex {

// What the changer link asks of the application frame: the boxes, plus the platform message
// box, the busy pointer, the data-folder switch and ending the program, which the main window
// wires in through hooks.
class FrameUi : public LinkUi {
public:
    struct Hooks {
        // Left empty: a QMessageBox over the main window.
        std::function<void(const QString& text, const QString& caption, Icon icon)> platformMessage;
        // Left empty: the application's override cursor.
        std::function<void(bool busy)> busyPointer;
        std::function<void(int unit)> changeDataFolder;
        // Left empty: the process exits at once with a failure status.
        std::function<void()> terminate;
    };

    FrameUi(Platform& platform, Shared& shared, QWidget* mainWindow, Hooks hooks = {});
    ~FrameUi() override;

    Boxes& boxes() { return boxes_; }

    void Show_Error_Dialog(const QString& message, const QString& caption, int seconds) override;
    int Show_Info_Dialog(const QString& message, const QString& caption, int style) override;
    void Show_Progress_Dialog(const QString& text, const QString& caption, int maximum, int value) override;
    void setProgressValue(int value) override;
    void setProgressMaximum(int maximum) override;
    void Close_Progress_Dialog() override;
    void showPlatformMessage(const QString& text, const QString& caption, Icon icon) override;
    void setBusyPointer(bool busy) override;
    void Change_Data_Folder(int unit) override;
    void terminate() override;

private:
    QPointer<QWidget> mainWindow_;
    Hooks hooks_;
    Boxes boxes_;
    bool overrideCursorSet_ = false;
};

} // namespace tarvex
