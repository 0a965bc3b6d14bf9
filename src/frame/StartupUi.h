#pragma once

#include <QString>

class QWidget;

namespace tarvex {

// What start-up needs from the rest of the program: the platform's message box, the main
// window and the end of the program. The application fills it; tests use a recording double.
class StartupUi {
public:
    virtual ~StartupUi() = default;

    enum class Icon { None, Exclamation };
    enum class Buttons { Ok, YesNo };
    enum Answer { AnswerOk = 1, AnswerYes = 6, AnswerNo = 7 };

    // The platform's message box; blocks until it is closed. A CR in text starts a new
    // line. Returns AnswerOk, AnswerYes or AnswerNo (closing a Yes/No box answers No).
    virtual int platformMessage(const QString& text, const QString& caption, Icon icon, Buttons buttons) = 0;
    // Builds the main window, hidden, while the splash window shows: the main window's load
    // then only shows it. Nothing the user sees changes.
    virtual void prepareMainWindow() {}
    // Shows the main window; returns when its load has run to its end.
    virtual void showMainWindow() = 0;
    // Ends the program at once.
    virtual void terminate() = 0;
};

// The platform message box on the screen, for StartupUi::platformMessage.
int showPlatformMessageBox(const QString& text, const QString& caption, StartupUi::Icon icon,
                           StartupUi::Buttons buttons, QWidget* parent = nullptr);

} // namespace tarvex
