#pragma once

#include "frame/CddbWorkerClient.h"
#include "frame/Configuration.h"
#include "frame/FrmOrn.h"
#include "link/Shared.h"
#include "platform/SimPlatform.h"
#include "platform/SimSerialLine.h"
#include "sim/InProcessChanger.h"
#include "support/FakeCddbClient.h"

#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

namespace tarvex::test {

// The main window on simulated time, with the simulated changer on COM1, a fresh program
// folder with its configuration read, a CDDB client double and a window position store of
// its own. Boxes are answered by closing them; platform messages, the end of the program and
// opened documents are recorded.
struct MainWindowRig {
    // cddbOnWorker: the client double's calls run on the program's CDDB worker.
    explicit MainWindowRig(bool cddbOnWorker = false);
    ~MainWindowRig();

    QTemporaryDir home;
    SimPlatform sim;
    Shared shared;
    sim::InProcessChanger changer{sim};
    Configuration config;
    FakeCddbClient cddb;
    std::unique_ptr<CddbWorkerClient> cddbWorker;
    QSettings positionStore;

    QStringList platformMessages; // "caption: text"
    QStringList boxesOpened;      // object names of the program's own boxes
    int ended = 0;
    QList<QUrl> opened;

    std::unique_ptr<frmOrn> window;

    // The position store's path.
    QString positionStorePath() const { return positionStore.fileName(); }
};

} // namespace tarvex::test
