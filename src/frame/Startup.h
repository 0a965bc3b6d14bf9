#pragma once

#include "frame/Configuration.h"
#include "frame/SingleCopy.h"
#include "platform/Timer.h"

#include <QString>

#include <memory>

namespace tarvex {

class Platform;
class StartupUi;
class frmSetProxy;
class frmSplash;

// The program's start: the single-copy test, the splash window with the configuration and
// the first-use notice, the first-run proxy question 3 seconds later, and the main window.
// It owns the configuration and holds the single-copy lock, so it lives as long as the program.
class Startup {
public:
    Startup(QString programFolder, Platform& platform, StartupUi& ui);
    ~Startup();
    Startup(const Startup&) = delete;
    Startup& operator=(const Startup&) = delete;

    // Ends with message 302 and StartupUi::terminate() when another copy runs (returns
    // false); otherwise loads the splash window and returns true, with initTM running.
    bool Main();

    Configuration& config() { return m_config; }
    const Configuration& config() const { return m_config; }

    // 3000 ms after the splash window's load: the proxy question or the main window.
    Timer initTM;
    // Once the splash window has been drawn: the main window is built, hidden.
    Timer prepareTM;

    // The splash window while it is loaded, else null.
    frmSplash* splash() const { return m_splash.get(); }
    // The proxy dialog while it is open, else null.
    frmSetProxy* proxyDialog() const { return m_proxy.get(); }

private:
    void frmSplash_Load();
    void initTM_Timer();
    void showProxyDialog();
    void showError(const QString& text);

    StartupUi& m_ui;
    Configuration m_config;
    SingleCopy m_singleCopy;
    bool m_ownsLock = false;
    std::unique_ptr<frmSplash> m_splash;
    std::unique_ptr<frmSetProxy> m_proxy;
};

} // namespace tarvex
