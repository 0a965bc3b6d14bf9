#pragma once

#include "frame/StartupUi.h"

#include <QString>

#include <memory>

namespace tarvex {

class Platform;
class Startup;
class frmOrn;

// The real program's side of start-up: the platform message box, the main window with
// everything it works with, and the end of the program.
class ProgramUi : public StartupUi {
public:
    explicit ProgramUi(Platform& platform);
    ~ProgramUi() override;

    // Start-up owns the configuration the main window works with.
    void setStartup(Startup* startup) { startup_ = startup; }
    // Destroys the main window and what it works with.
    void closeMainWindow();
    // terminate() was called.
    bool ended() const { return ended_; }

    int platformMessage(const QString& text, const QString& caption, Icon icon, Buttons buttons) override;
    void prepareMainWindow() override;
    void showMainWindow() override;
    void terminate() override;

private:
    struct MainWindowSystem;

    Platform& platform_;
    Startup* startup_ = nullptr;
    std::unique_ptr<MainWindowSystem> system_;
    bool shown_ = false;
    bool ended_ = false;
};

} // namespace tarvex
