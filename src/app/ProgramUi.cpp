#include "app/ProgramUi.h"

#include "frame/CddbClientLibcddb.h"
#include "frame/CddbWorkerClient.h"
#include "frame/CddbProxySettings.h"
#include "frame/FrmOrn.h"
#include "frame/KeychainSecretStore.h"
#include "frame/ProgramTitle.h"
#include "frame/Startup.h"
#include "frame/WindowPosition.h"
#include "link/Shared.h"
#include "panel/MainWindowPanels.h"

#include <QCoreApplication>
#include <QSettings>

namespace tarvex {

// The main window and what it works with, made when start-up opens it.
struct ProgramUi::MainWindowSystem {
    MainWindowSystem(Platform& platform, Configuration& config)
        : keyring(platform, programTitle()),
          proxySettings(settings, keyring),
          cddb(proxySettings),
          cddbWorker(platform, cddb),
          positionStore(QCoreApplication::organizationName(), QLatin1String(WindowPositionStoreName)),
          window(platform, shared, config, cddbWorker, positionStore),
          panels(window)
    {
    }

    QSettings settings;
    KeychainSecretStore keyring;
    CddbProxySettings proxySettings;
    CddbClientLibcddb cddb;
    // Every call that reaches the server runs off the UI thread.
    CddbWorkerClient cddbWorker;
    Shared shared;
    QSettings positionStore;
    frmOrn window;
    MainWindowPanels panels;
};

ProgramUi::ProgramUi(Platform& platform) : platform_(platform)
{
}

ProgramUi::~ProgramUi() = default;

int ProgramUi::platformMessage(const QString& text, const QString& caption, Icon icon, Buttons buttons)
{
    // A window built during the splash and not shown yet is no parent.
    return showPlatformMessageBox(text, caption, icon, buttons, shown_ ? &system_->window : nullptr);
}

void ProgramUi::prepareMainWindow()
{
    if (system_ || !startup_)
        return;
    system_ = std::make_unique<MainWindowSystem>(platform_, startup_->config());
    // Styles and fonts are resolved while the splash shows, not when the window opens.
    system_->window.ensurePolished();
}

void ProgramUi::showMainWindow()
{
    if (shown_ || !startup_)
        return;
    prepareMainWindow();
    shown_ = true;
    system_->window.Form_Load();
}

void ProgramUi::closeMainWindow()
{
    shown_ = false;
    system_.reset();
}

void ProgramUi::terminate()
{
    ended_ = true;
    // Start-up ends before the event loop runs (main() then returns) or from one of its
    // dialogs inside it.
    QCoreApplication::exit(0);
}

} // namespace tarvex
