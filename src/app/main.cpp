#include "app/FirstPaintReport.h"
#include "app/ProgramUi.h"

#include "frame/Startup.h"
#include "platform/Platform.h"
#include "platform/ProgramFolder.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("tarvexplus"));
    QApplication::setApplicationName(QStringLiteral("tarvexplus"));
    // The program ends when the main window's close says so, not when its last window
    // closes (the splash window closes before the main window has opened).
    QApplication::setQuitOnLastWindowClosed(false);
    tarvex::FirstPaintReport::installIfAsked(app);

    const tarvex::ProgramHome home = tarvex::resolveProgramHome(QCoreApplication::arguments());
    tarvex::keepSettingsInHome(home);
    const QString programFolder = home.folder;
    const std::unique_ptr<tarvex::Platform> platform = tarvex::makeRealPlatform();

    tarvex::ProgramUi ui(*platform);
    tarvex::Startup startup(programFolder, *platform, ui);
    ui.setStartup(&startup);
    if (!startup.Main() || ui.ended())
        return 1;
    const int status = app.exec();
    // The window goes before the configuration it works with.
    ui.closeMainWindow();
    return status;
}
