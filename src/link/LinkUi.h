#pragma once

#include <QString>

namespace tarvex {

// What the changer link needs of the application frame: its boxes, the platform message
// box, the busy pointer, the data-folder switch and ending the program. The frame fills it;
// link tests use a recording double.
class LinkUi {
public:
    virtual ~LinkUi() = default;

    // The program's own boxes; each caller waits (in Platform::waitUntil) until it closes.
    virtual void Show_Error_Dialog(const QString& message, const QString& caption, int seconds) = 0;
    // Style 3 Yes/No/Cancel, 4 Yes/No, anything else OK. Returns 1, 2, 6 or 7.
    virtual int Show_Info_Dialog(const QString& message, const QString& caption, int style) = 0;
    virtual void Show_Progress_Dialog(const QString& text, const QString& caption, int maximum, int value) = 0;
    // The progress bar's value; ignored when no progress box is open.
    virtual void setProgressValue(int value) = 0;
    virtual void setProgressMaximum(int maximum) = 0;
    virtual void Close_Progress_Dialog() = 0;

    enum class Icon { None, Information };
    // The platform's message box, used only at start-up and for fatal port events; blocks
    // until closed.
    virtual void showPlatformMessage(const QString& text, const QString& caption, Icon icon) = 0;

    // Hourglass pointer while the serial line is owned.
    virtual void setBusyPointer(bool busy) = 0;

    // The changer reported its unit number: the data folder follows it.
    virtual void Change_Data_Folder(int unit) = 0;

    // Ends the program at once, without the main window's closing steps.
    virtual void terminate() = 0;
};

} // namespace tarvex
