// A title file with a disc title of 50 MB: the program reads it while it keeps answering
// the changer, and the disc list and the lists hold no more than a frame's title.

#include "sim/SimFrames.h"
#include "store/DataFiles.h"
#include "store/TitleFile.h"
#include "support/ProgramRig.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTabWidget>
#include <gtest/gtest.h>

using namespace tarvex;
using namespace tarvex::test;

TEST(HugeTitleFile, TheChangerIsAnsweredInTimeAndTheDiscListKeepsItsSize)
{
    ProgramRig rig;
    rig.changer.model.setCurrentDisc(21);
    const QString dataDir = rig.config.programFolder() + "/data/";
    {
        QFile file(dataDir + "DISC21.txt");
        ASSERT_TRUE(QDir().mkpath(dataDir));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("DISC ID =\r\n0b025603\r\nDISC NO =\r\n21\r\nMIN TNO =\r\n1\r\nMAX TNO =\r\n2\r\nDisc Title =\r\n");
        const QByteArray piece(1024 * 1024, 'x');
        for (int mb = 0; mb < 50; ++mb)
            ASSERT_EQ(file.write(piece), piece.size());
        file.write("\r\nTrack Title =\r\nOne\r\nTwo\r\nArtist =\r\nMe\r\n");
    }

    // The real time between one unit on the line and the next: a report the changer sends
    // at any moment waits at most this long for its answer.
    QElapsedTimer wall;
    wall.start();
    qint64 lastUnit = 0;
    qint64 longestGap = 0;
    int units = 0;
    rig.changer.peer.onWire = [&](const sim::WireEntry&) {
        const qint64 now = wall.elapsed();
        if (units++ > 0)
            longestGap = std::max(longestGap, now - lastUnit);
        lastUnit = now;
    };
    rig.window->Form_Load();
    ASSERT_TRUE(rig.runUntil([&] { return rig.window->stMain()->isVisible(); }, kPassLimitMs, 10));
    ASSERT_TRUE(rig.runUntil([&] { return rig.window->stMain()->currentIndex() == 1; }, kPassLimitMs, 10));
    rig.sim.runForMs(20000);
    rig.changer.peer.onWire = nullptr;

    EXPECT_GT(units, 400); // the whole disc list was read
    // The changer waits 2 s for an answer; the program is never busy for half of that.
    EXPECT_LT(longestGap, 1000);
    EXPECT_TRUE(rig.boxesOpened.filter("dlgError").isEmpty()) << qPrintable(rig.boxesOpened.join(' '));

    // The disc list holds the title as far as a frame carries it, and keeps its usual size.
    const QFileInfo list(discListPath(dataDir));
    ASSERT_TRUE(list.exists());
    EXPECT_LT(list.size(), 400 * (6 + kListTitleBytes + 20));
    QFile read(list.filePath());
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    const QByteArray content = read.readAll();
    const qsizetype at = content.indexOf("[ 21] x");
    ASSERT_GE(at, 0);
    EXPECT_EQ(content.indexOf("\r\n", at) - at, 6 + kListTitleBytes);
}
