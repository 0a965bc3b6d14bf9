/*
 * Assembles the main window rig: reads a configuration from a fresh home folder, routes the
 * window's hooks to the rig's records, and closes each box the program opens shortly after it
 * appears.
 */
#include "support/MainWindowRig.h"

#include "support/LinkRig.h"

#include <QDialog>
#include <QPointer>

namespace tarvex::test {

MainWindowRig::MainWindowRig(bool cddbOnWorker)
    : config(home.path()), positionStore(home.filePath(QStringLiteral("MYAPP.ini")), QSettings::IniFormat)
{
    // A test that would wait forever fails instead.
    sim.setWaitLimitMs(15LL * 60 * 1000);
    config.FontName = QStringLiteral("Sans Serif");
    config.LOAD_CONFIG();

    frmOrn::Hooks hooks;
    hooks.link.platformMessage = [this](const QString& text, const QString& caption, LinkUi::Icon) {
        platformMessages << caption + QStringLiteral(": ") + text;
    };
    hooks.link.terminate = [this] { ++ended; };
    hooks.endProgram = [this] { ++ended; };
    hooks.openUrl = [this](const QUrl& url) { opened << url; };
    // With cddbOnWorker the window talks to the worker wrapping the double; otherwise straight to
    // the double.
    if (cddbOnWorker)
        cddbWorker = std::make_unique<CddbWorkerClient>(sim, cddb);
    window = std::make_unique<frmOrn>(sim, shared, config, cddbWorker ? static_cast<CddbClient&>(*cddbWorker) : cddb,
                                      positionStore, hooks);
    window->ui().boxes().onBoxOpened = [this](QDialog* box) {
        boxesOpened << box->objectName();
        // The close is scheduled 5 simulated ms later, and the QPointer skips a box already
        // destroyed by then.
        sim.scheduleMs(5, [box = QPointer<QDialog>(box)] {
            if (box)
                box->close();
        });
    };
}

MainWindowRig::~MainWindowRig()
{
    // The window is destroyed before the worker it was given.
    window.reset();
    cddbWorker.reset();
    appendWireLog(changer.peer);
}

} // namespace tarvex::test
