// The title sources of the disc in the player as the program wires them: the disc's own
// text, the CDDB lookup and its menu.

#include "sim/SimFrames.h"
#include "support/ProgramRig.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QTabWidget>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

using namespace tarvex;
using namespace tarvex::test;

namespace {

// The program started with disc 21 in the player and its first presentation done.
struct StartedProgram : ProgramRig {
    explicit StartedProgram(bool cddbOnWorker = false) : ProgramRig(cddbOnWorker)
    {
        changer.model.setCurrentDisc(21);
        window->Form_Load();
        started = runUntil([&] { return window->stMain()->isVisible(); }, 10 * 60 * 1000)
                  && runUntil([&] { return panels->controlTab().state().ShownDiscNo == 21; }, 60 * 1000);
    }

    // Loads disc n and waits until the Control tab has presented it.
    bool present(int n)
    {
        changer.model.setCurrentDisc(n);
        changer.peer.sendStatusReport();
        return runUntil([&] { return panels->controlTab().state().ShownDiscNo == n; }, 60 * 1000, 10);
    }
    // A two-track CD without text, no titles anywhere.
    void plainCdInSlot(int n)
    {
        changer.model.database.slot(n) = sim::Slot::audioCd(2);
        QFile::remove(titlePath(n));
    }
    // Lookups are made without a question and answer with one match of these titles.
    void lookUpWithoutAsking(const QByteArray& title, const std::vector<QByteArray>& tracks)
    {
        config.settings.NoWebSearch = 0;
        config.settings.AlwaysWebSearch = 1;
        cddb.answer.status = CddbQueryAnswer::OneMatch;
        cddb.answer.match.title = title;
        cddb.answer.match.trackTitles = tracks;
    }
    QString titlePath(int disc) const { return shared.DataDir + "DISC" + QString::number(disc) + ".txt"; }
    QByteArray trackList() const
    {
        const ListCombo* list = panels->controlTab().tab().cmbTTTL;
        QByteArray out;
        for (int i = 0; i < list->count(); ++i)
            out += list->item(i) + '|';
        return out;
    }
    QByteArray titleFile(int disc) const
    {
        QFile f(titlePath(disc));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // A CD with text in slot n whose title memory holds "Memory n" and one track title.
    void cdWithTextInSlot(int n)
    {
        sim::Slot cd = sim::Slot::audioCd(2, "Memory " + QByteArray::number(n), "Memory artist");
        cd.media = 0xA0;
        cd.trackTitles = {{1, "From memory"}};
        cd.discText = {"Blue", {{1, "One"}, {2, "Two"}}, "Me", 0};
        changer.model.database.slot(n) = cd;
    }
    // Whether a unit of the PC asks for one disc's titles (the request a text read makes too).
    static bool oneDiscRead(const QByteArray& unit, int disc)
    {
        return sim::byteAt(unit, 1) == sim::kSTX && sim::byteAt(unit, 2) == 0x03 && sim::byteAt(unit, 6) == 0x01
               && sim::byteAt(unit, 7) == 6 && sim::byteAt(unit, 9) == disc;
    }

    bool started = false;
};

TEST(CddbMenuWiring, TheMenuHasItsItemsAfterStartUpWithTheDiscItemsOff)
{
    StartedProgram rig;
    ASSERT_TRUE(rig.started);
    QStringList names;
    for (QAction* a : rig.window->mnuCDDB2()->actions())
        if (!a->isSeparator())
            names << a->objectName();
    EXPECT_EQ(names, (QStringList{"mnuCDDB2_ABT", "mnuCDDB2_EXI", "mnuCDDB2_UDI", "mnuCDDB2_SMI", "mnuCDDB2_NSM",
                                  "", "mnuCDDB2_REG", "mnuCDDB2_OPT"}));
    EXPECT_FALSE(rig.panels->cddbMenu().mnuCDDB2_EXI->isEnabled());
    EXPECT_TRUE(rig.panels->cddbMenu().mnuCDDB2_ABT->isEnabled());
}

TEST(DiscTitleSources, ANewCdWithTextIsPresentedFromItsText)
{
    StartedProgram rig;
    ASSERT_TRUE(rig.started);
    sim::Slot cd = sim::Slot::audioCd(2);
    cd.media = 0xA0;
    cd.discText = {"Blue", {{1, "One"}, {2, "Two"}}, "Me", 0};
    rig.changer.model.database.slot(31) = cd;
    rig.changer.model.database.discTextReads = 1;
    QFile::remove(rig.titlePath(31));

    ASSERT_TRUE(rig.present(31));
    EXPECT_TRUE(rig.titleFile(31).contains("Two"));
    EXPECT_TRUE(rig.trackList().contains("One")) << rig.trackList().constData();
    EXPECT_TRUE(rig.trackList().contains("Two")) << rig.trackList().constData();
    EXPECT_TRUE(rig.cddb.calls.filter("lookupByToc").isEmpty());
    // The text went into the changer's title memory as well.
    EXPECT_EQ(rig.changer.model.database.slot(31).trackTitles[2], "Two");
}

TEST(DiscTitleSources, ACdWithoutTextOrTitleFileIsLookedUpWhenAllowed)
{
    StartedProgram rig;
    ASSERT_TRUE(rig.started);
    rig.plainCdInSlot(32);
    rig.config.settings.NoWebSearch = 0;
    rig.config.settings.AlwaysWebSearch = 1;
    CddbDiscRecord match;
    match.category = "rock";
    match.discId = "0b025603";
    match.title = "Found";
    match.artist = "Band";
    match.trackTitles = {"First", "Second"};
    rig.cddb.answer.status = CddbQueryAnswer::OneMatch;
    rig.cddb.answer.match = match;

    ASSERT_TRUE(rig.present(32));
    EXPECT_EQ(rig.cddb.calls.filter("lookupByToc").size(), 1);
    EXPECT_TRUE(rig.titleFile(32).contains("Second"));
    EXPECT_TRUE(rig.trackList().contains("First")) << rig.trackList().constData();
    EXPECT_NE(rig.shared.CddbDiscLoaded, 0);
}

// The changer reports unit 2 while the lookup of unit 1's disc waits: the data folder
// follows the unit, but the presentation writes the disc's title file, its disc data block
// and its past-lookup entry into the folder it began with.
TEST(DiscTitleSources, AReportOfAnotherUnitDuringTheLookupLeavesTheDiscsFilesInItsUnitsFolder)
{
    StartedProgram rig;
    ASSERT_TRUE(rig.started);
    rig.plainCdInSlot(32);
    rig.lookUpWithoutAsking("Found", {"First", "Second"});
    const QString dataDir = rig.shared.DataDir;
    const QString data1 = QFileInfo(dataDir + "..").absoluteFilePath() + "/data1/";
    rig.cddb.whileWaiting = [&] {
        rig.changer.model.unit = 2;
        rig.changer.peer.sendStatusReport();
        ASSERT_TRUE(rig.runUntil([&] { return rig.shared.DataDir == data1; }, 5000));
    };

    ASSERT_TRUE(rig.present(32));
    EXPECT_EQ(rig.shared.DataDir, data1);
    QFile title(dataDir + "DISC32.txt");
    ASSERT_TRUE(title.open(QIODevice::ReadOnly));
    EXPECT_TRUE(title.readAll().contains("Second"));
    QFile discData(dataDir + "discdata.txt");
    ASSERT_TRUE(discData.open(QIODevice::ReadOnly));
    EXPECT_TRUE(discData.readAll().contains("_!_32\r\n"));
    EXPECT_TRUE(QFile::exists(dataDir + "pastlist.lst"));
    const QStringList inData1 = QDir(data1).entryList(QDir::Files);
    EXPECT_TRUE(inData1.isEmpty()) << qPrintable(inData1.join(' '));
}

// The window is closed while the presentation's lookup waits for a server that does not
// answer: the close is not refused, the program ends and the wait gives up at once; the
// server's late answer touches no file.
TEST(DiscTitleSources, ClosingWhileTheLookupWaitsEndsTheProgramAndTheLateAnswerTouchesNothing)
{
    StartedProgram rig(true);
    ASSERT_TRUE(rig.started);
    rig.plainCdInSlot(32);
    rig.lookUpWithoutAsking("Found", {"First", "Second"});
    std::mutex mutex;
    std::condition_variable answered;
    bool late = false;
    // The worker's thread may enter the client well after the wait box shows on a busy
    // host: the close comes once the call is inside the client.
    std::atomic<bool> inside{false};
    rig.cddb.whileWaiting = [&] {
        inside = true;
        std::unique_lock lock(mutex);
        answered.wait(lock, [&] { return late; });
    };
    qint64 closedAt = -1;
    QElapsedTimer clock;
    std::function<void()> closeOnceWaiting = [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() == "dlgCddbWait" && w->isVisible() && inside) {
                closedAt = rig.sim.nowMs();
                clock.start();
                rig.window->close();
                return;
            }
        }
        rig.sim.scheduleMs(10, closeOnceWaiting);
    };
    rig.sim.scheduleMs(10, closeOnceWaiting);

    ASSERT_TRUE(rig.present(32));
    ASSERT_GE(closedAt, 0);
    EXPECT_EQ(rig.ended, 1);
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_TRUE(rig.cddbWorker->busy()); // the call is still inside the client
    {
        std::lock_guard lock(mutex);
        late = true;
    }
    answered.notify_all();
    // The worker's thread ends on the wall clock.
    clock.restart();
    while (rig.cddbWorker->busy() && clock.elapsed() < 2000)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_FALSE(rig.cddbWorker->busy());
    rig.sim.runForMs(100);
    EXPECT_FALSE(rig.titleFile(32).contains("Found"));
    EXPECT_FALSE(QFile::exists(rig.shared.DataDir + "pastlist.lst"));
}

TEST(DiscTitleSources, NoLookupWhenTheConfigurationForbidsIt)
{
    StartedProgram rig;
    ASSERT_TRUE(rig.started);
    rig.plainCdInSlot(32);
    rig.config.settings.NoWebSearch = 1;
    rig.config.settings.AlwaysWebSearch = 1;

    ASSERT_TRUE(rig.present(32));
    EXPECT_TRUE(rig.cddb.calls.filter("lookupByToc").isEmpty());
    EXPECT_FALSE(QFile::exists(rig.titlePath(32)));
}

// The text read of a CD with text times out; the slot's file names another disc (id
// deadbeef): the changer's memory is shown, never the other disc's titles.
TEST(DiscTitleSources, AFailedTextReadShowsTheChangersMemoryNotAnotherDiscsFile)
{
    StartedProgram rig;
    ASSERT_TRUE(rig.started);
    rig.cdWithTextInSlot(31);
    QFile other(rig.titlePath(31));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("DISC ID =\r\ndeadbeef\r\nDISC NO =\r\n31\r\nMIN TNO =\r\n1\r\nMAX TNO =\r\n2\r\n"
                "Disc Title =\r\nOther disc\r\nTrack Title =\r\nOther one\r\nOther two\r\nArtist =\r\nOther\r\n");
    other.close();
    // The changer says nothing to the first request of the disc's titles (the text read).
    bool textRead = false;
    rig.changer.peer.onWire = [&](const sim::WireEntry& e) {
        if (!e.fromPc)
            return;
        if (!textRead && StartedProgram::oneDiscRead(e.unit, 31)) {
            textRead = true;
            rig.changer.peer.faults.silent = true;
        } else if (rig.changer.peer.faults.silent && e.unit == QByteArray(1, char(sim::kEOT))) {
            rig.changer.peer.faults.silent = false;
        }
    };

    ASSERT_TRUE(rig.present(31));
    rig.changer.peer.onWire = nullptr;
    EXPECT_TRUE(textRead);
    EXPECT_FALSE(rig.trackList().contains("Other")) << rig.trackList().constData();
    EXPECT_TRUE(rig.trackList().startsWith("[  1] From memory|")) << rig.trackList().constData();
    EXPECT_TRUE(rig.titleFile(31).contains("deadbeef")) << "the other disc's file stays";
}

// A text read that the changer answers with EOT leaves the skeleton of a title file; its
// key "ARTIST =" is never shown as a track.
TEST(DiscTitleSources, ATextReadAnsweredWithEotShowsNoKeyAsATrack)
{
    StartedProgram rig;
    ASSERT_TRUE(rig.started);
    rig.cdWithTextInSlot(31);
    QFile::remove(rig.titlePath(31));
    bool textRead = false;
    rig.changer.peer.onWire = [&](const sim::WireEntry& e) {
        if (e.fromPc && !textRead && StartedProgram::oneDiscRead(e.unit, 31)) {
            textRead = true;
            rig.changer.peer.faults.eotInsteadOfReply = 1;
        }
    };

    ASSERT_TRUE(rig.present(31));
    rig.changer.peer.onWire = nullptr;
    EXPECT_TRUE(textRead);
    EXPECT_TRUE(rig.titleFile(31).contains("ARTIST =")) << "the skeleton, as the loader keeps it";
    EXPECT_EQ(rig.trackList(), "[  1] |[  2] |");
}

} // namespace
