// The program panel over the Control tab, against the simulated changer on simulated time.

#include "panel/ProgramPanel.h"

#include "link/ProgramPlayFile.h"
#include "panel/ControlTab.h"
#include "platform/Messages.h"
#include "platform/SharedProcs.h"
#include "sim/SimFrames.h"
#include "support/ProgramRig.h"
#include "titles/TitleFiles.h"

#include <QApplication>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QScrollBar>
#include <gtest/gtest.h>

#include <algorithm>

#include <memory>

using namespace tarvex;
using namespace tarvex::test;

namespace {

// The whole window linked to the changer with the Control tab up, the changer stopped.
struct PanelRig : ProgramRig {
    explicit PanelRig(int playMode = 0)
    {
        changer.model.setCurrentDisc(21);
        changer.model.playMode = uint8_t(playMode);
        window->Form_Load();
        EXPECT_TRUE(runUntil([&] { return window->stMain()->isVisible(); }, 10 * 60 * 1000));
        EXPECT_EQ(window->stMain()->currentIndex(), 1);
        EXPECT_EQ(shared.status.PlayMode, playMode);
        dataDir = shared.DataDir;
    }

    ProgramPanel& panel() { return panels->program(); }
    sim::SlotDatabase& db() { return changer.model.database; }
    QString pgmFile() const { return programPlayFilePath(dataDir); }

    QStringList steps()
    {
        QStringList out;
        for (int i = 0; i < panel().picPgmSetting->lstPGSPGM->listCount(); ++i)
            out << QString::fromLatin1(panel().picPgmSetting->lstPGSPGM->item(i));
        return out;
    }
    int discItemOf(int discNo)
    {
        for (int i = 0; i < panel().picPgmSetting->lstPGSDNO->listCount(); ++i)
            if (panel().picPgmSetting->lstPGSDNO->item(i).mid(1, 3).trimmed().toInt() == discNo)
                return i;
        return -1;
    }
    // Chooses a disc in the panel as a user does, then a track of it.
    void choose(int discNo, int trackNo)
    {
        panel().picPgmSetting->lstPGSDNO->setListIndex(discItemOf(discNo));
        ASSERT_EQ(panel().PgsDiscNo, discNo);
        PanelList* tracks = panel().picPgmSetting->lstPGSTNO;
        for (int i = 0; i < tracks->listCount(); ++i)
            if (tracks->item(i).startsWith(Bracket_Number(int16_t(trackNo))))
                tracks->setListIndex(i);
        ASSERT_TRUE(tracks->text().startsWith(Bracket_Number(int16_t(trackNo))));
    }
    // Play requests the PC sent (frame type 0Bh), as hex.
    int playFramesSent() const
    {
        int n = 0;
        for (const QByteArray& u : changer.peer.unitsFromPc())
            n += sim::byteAt(u, 1) == sim::kSTX && sim::byteAt(u, 2) == 0x0B;
        return n;
    }
    QString statusLine() const { return window->lbAudioInfo()->text(); }
    // The panel open on disc 12 with the three titles of its file, track 2 chosen.
    ProgramPanel& openOnThreeTracks();

    QString dataDir;
};

void writeTitleFile(const QString& dataDir, int discNo, const QByteArray& discTitle, std::vector<QByteArray> titles)
{
    DiscTitleFile f;
    f.discId = "0123abcd";
    f.discNo = discNo;
    f.minTno = 1;
    f.maxTno = int(titles.size());
    f.discTitle = discTitle;
    f.titles = std::move(titles);
    QFile file(titleFilePath(dataDir, discNo));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(titleFileContent(f, NumberForm::Printed));
}

ProgramPanel& PanelRig::openOnThreeTracks()
{
    writeTitleFile(dataDir, 12, "Blue", {"One", "Two", "Three"});
    panel().cmdPGMPlay_Click();
    choose(12, 2);
    return panel();
}

} // namespace

// Opening in program mode reads the changer's program into the step list (without titles),
// lists only CDs, VCDs and slots of kind 0, and leaves SET off until the steps change.
TEST(ProgramPanel, OpeningReadsTheChangersProgram)
{
    PanelRig rig(3);
    ProgramPanel& p = rig.panel();
    ASSERT_FALSE(p.picPgmSetting->isVisible());

    p.cmdPGMPlay_Click();
    EXPECT_TRUE(p.picPgmSetting->isVisible());
    EXPECT_TRUE(p.picPgmSetting->isEnabled());
    EXPECT_TRUE(rig.shared.PanelFlags & PANEL_PGM_OPEN);
    EXPECT_EQ(rig.statusLine(), messageText(910));
    EXPECT_EQ(rig.steps(), (QStringList{"P-01 : DISC [  5], TRACK [ 12]", "P-02 : DISC [123], TRACK [  3]"}));
    EXPECT_EQ(rig.shared.PgsStepCount, 2);
    EXPECT_EQ(p.picPgmSetting->lstPGSPGM->listIndex(), 1);
    EXPECT_EQ(readProgramPlayFile(rig.pgmFile()).size(), 2u);
    EXPECT_TRUE(p.picPgmSetting->cmdPGSClear->isEnabled());
    EXPECT_FALSE(p.picPgmSetting->cmdPGSSET->isEnabled());
    EXPECT_EQ(p.picPgmSetting->cmdPGSADD->text(), "ADD");
    EXPECT_EQ(p.picPgmSetting->cmdPGSDELALL->text(), "ALL DEL");

    // Slots ending in 3 hold DVDs and in 7 MP3 discs; empty slots (ending in 0) are listed.
    for (int disc : {1, 2, 5, 10, 21, 400})
        EXPECT_GE(rig.discItemOf(disc), 0) << disc;
    for (int disc : {3, 7, 13, 17})
        EXPECT_EQ(rig.discItemOf(disc), -1) << disc;
    // The disc in the player is preselected by its number (the two lists differ in position).
    ASSERT_NE(rig.panels->controlTab().tab().cmbDTTL->listIndex(), rig.discItemOf(21));
    EXPECT_EQ(p.picPgmSetting->lstPGSDNO->listIndex(), rig.discItemOf(21));
    EXPECT_EQ(p.PgsDiscNo, 21);

    // A second press while open does nothing; the close button closes.
    const int units = int(rig.changer.peer.unitsFromPc().size());
    p.cmdPGMPlay_Click();
    EXPECT_EQ(int(rig.changer.peer.unitsFromPc().size()), units);
    p.cmdPGSQuit_Click();
    EXPECT_FALSE(p.picPgmSetting->isVisible());
    EXPECT_FALSE(rig.shared.PanelFlags & PANEL_PGM_OPEN);
    EXPECT_FALSE(p.tmcheck.enabled());
    EXPECT_EQ(rig.statusLine(), messageText(929));
}

// In play mode 0 the step list starts empty and CLEAR is off. A disc without a title file
// gets its tracks from the changer's title memory: "[ALL]" (the record "#0"), then its
// titles.
TEST(ProgramPanel, TrackListOfADiscWithoutTitleFile)
{
    PanelRig rig(0);
    ProgramPanel& p = rig.panel();
    p.cmdPGMPlay_Click();
    EXPECT_TRUE(rig.steps().isEmpty());
    EXPECT_FALSE(p.picPgmSetting->cmdPGSClear->isEnabled());

    rig.choose(12, 1);
    const int tracks = rig.db().slot(12).lastTrack;
    ASSERT_EQ(p.picPgmSetting->lstPGSTNO->listCount(), tracks + 1);
    EXPECT_EQ(p.picPgmSetting->lstPGSTNO->item(0), "[ALL]");
    EXPECT_EQ(p.picPgmSetting->lstPGSTNO->item(3), "[  3] Song 12-3");
    EXPECT_FALSE(QFile::exists(rig.config.programFolder() + "/pgmtrack.txt"));
    EXPECT_FALSE(p.PgsLoading);
    EXPECT_TRUE(p.picPgmSetting->lstPGSTNO->isEnabled());
}

// A one-disc read from the changer that leaves track 4 out, sends its tracks out of order or
// begins at track 3: every title it sent is listed in track order, each track it did not
// send gets its filler in its place, and none hides the tracks after it.
TEST(ProgramPanel, EveryTrackTheChangerSentIsListedInTrackOrder)
{
    struct Case {
        const char* name;
        int first;
        int last;
        std::vector<int> sent;
    } cases[] = {
        {"track 4 left out", 1, 14, {0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
        {"tracks out of order", 1, 15, {0, 1, 2, 4, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        {"a first track of 3", 3, 7, {0, 3, 4, 5, 6, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PanelRig rig;
        sim::Slot cd = sim::Slot::audioCd(c.last);
        cd.firstTrack = uint8_t(c.first);
        rig.db().slot(12) = cd;
        rig.changer.peer.setCommandHandler(0x00, 0x01, [&c](const sim::Request&) {
            std::vector<QByteArray> frames;
            for (const int t : c.sent) {
                QByteArray d("\x01\x02", 2);
                d += char(t) + QByteArray(1, '\0') + QByteArray("\x20\0\0", 3) + "Song " + QByteArray::number(t);
                frames.push_back(sim::makeFrame(0xFE, d));
            }
            return frames;
        });
        ProgramPanel& p = rig.panel();
        p.cmdPGMPlay_Click();
        p.picPgmSetting->lstPGSDNO->setListIndex(rig.discItemOf(12));
        ASSERT_EQ(p.PgsDiscNo, 12);
        QStringList expected{"[ALL]"};
        for (int t = c.first; t <= c.last; ++t)
            expected << QString::fromLatin1(std::find(c.sent.begin(), c.sent.end(), t) != c.sent.end()
                                                ? Bracket_Number(int16_t(t)) + "Song " + QByteArray::number(t)
                                                : Bracket_Number(int16_t(t)).chopped(1) + " * Can't Memory *");
        QStringList items;
        for (int i = 0; i < p.picPgmSetting->lstPGSTNO->listCount(); ++i)
            items << QString::fromLatin1(p.picPgmSetting->lstPGSTNO->item(i));
        EXPECT_EQ(items, expected);
    }
}

// What the changer's title memory gives: its track records in track order.
TEST(ProgramPanel, ChangerTitleRecords)
{
    PanelRig rig;
    ProgramPanel& p = rig.panel();
    const QString path = rig.home.filePath("titles.txt");
    struct Case {
        QByteArray file;
        QStringList items;
    } cases[] = {
        {"##\r\nAlbum\r\n#0\r\nAll\r\n#1\r\nOne\r\n#2\r\nTwo\r\n###\r\nArtist\r\n", {"[ALL]", "[  1] One", "[  2] Two"}},
        // Every track the read stored, in track order: without record 0, with a gap, out of
        // order, from track 3.
        {"#1\r\nOne\r\n#2\r\nTwo\r\n", {"[  1] One", "[  2] Two"}},
        {"#0\r\nAll\r\n#1\r\nOne\r\n#3\r\nThree\r\n", {"[ALL]", "[  1] One", "[  3] Three"}},
        {"#0\r\nAll\r\n#1\r\nOne\r\n#2\r\nTwo\r\n#4\r\nFour\r\n#3\r\nThree\r\n",
         {"[ALL]", "[  1] One", "[  2] Two", "[  3] Three", "[  4] Four"}},
        {"#0\r\nAll\r\n#3\r\nThree\r\n#4\r\nFour\r\n", {"[ALL]", "[  3] Three", "[  4] Four"}},
    };
    for (const Case& c : cases) {
        p.picPgmSetting->lstPGSTNO->clearItems();
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.file);
        f.close();
        p.Open_Changer_Text_PGS(path);
        QStringList items;
        for (int i = 0; i < p.picPgmSetting->lstPGSTNO->listCount(); ++i)
            items << QString::fromLatin1(p.picPgmSetting->lstPGSTNO->item(i));
        EXPECT_EQ(items, c.items) << c.file.constData();
        EXPECT_FALSE(QFile::exists(path));
    }
}

// ADD builds the step from the two items; steps number 01 to 32 and no further; DEL
// renumbers; ALL DEL empties; "[ALL]" makes no step.
TEST(ProgramPanel, AddingAndRemovingSteps)
{
    PanelRig rig;
    writeTitleFile(rig.dataDir, 12, "Blue", {"One", "Two", "Three", "Four", "Five", "Six", "Seven"});
    ProgramPanel& p = rig.panel();
    p.cmdPGMPlay_Click();
    rig.choose(12, 7);
    EXPECT_EQ(p.picPgmSetting->lstPGSTNO->listCount(), 7);
    const QByteArray discItem = p.picPgmSetting->lstPGSDNO->text();

    p.cmdPGSADD_Click();
    ASSERT_EQ(rig.steps().size(), 1);
    const QByteArray step = p.picPgmSetting->lstPGSPGM->item(0);
    EXPECT_EQ(step.mid(12, 5), "[ 12]");
    EXPECT_EQ(step.mid(25, 5), "[  7]");
    EXPECT_EQ(step, "P-01 : DISC [ 12], TRACK [  7] Seven / " + discItem.mid(6));
    EXPECT_TRUE(p.picPgmSetting->cmdPGSSET->isEnabled());

    for (int i = 2; i <= 33; ++i) {
        p.picPgmSetting->lstPGSTNO->setListIndex((i - 1) % 7);
        p.cmdPGSADD_Click();
    }
    EXPECT_EQ(rig.shared.PgsStepCount, 32);
    EXPECT_EQ(rig.steps().size(), 32);
    EXPECT_TRUE(rig.steps()[8].startsWith("P-09 : DISC"));
    EXPECT_TRUE(rig.steps()[9].startsWith("P-10 : DISC"));
    EXPECT_TRUE(rig.steps()[31].startsWith("P-32 : DISC"));
    p.tmcheck_Timer();
    EXPECT_FALSE(p.picPgmSetting->cmdPGSADD->isEnabled());

    p.cmdPGSDELALL_Click();
    EXPECT_EQ(rig.shared.PgsStepCount, 0);
    EXPECT_FALSE(p.picPgmSetting->cmdPGSSET->isEnabled());

    for (int t = 1; t <= 4; ++t) {
        p.picPgmSetting->lstPGSTNO->setListIndex(t - 1);
        p.cmdPGSADD_Click();
    }
    p.picPgmSetting->lstPGSPGM->setListIndex(1);
    p.cmdPGSDEL_Click();
    ASSERT_EQ(rig.steps().size(), 3);
    EXPECT_TRUE(rig.steps()[1].startsWith("P-02 : DISC [ 12], TRACK [  3] Three"));
    EXPECT_TRUE(rig.steps()[2].startsWith("P-03 : DISC [ 12], TRACK [  4] Four"));
    EXPECT_EQ(p.picPgmSetting->lstPGSPGM->listIndex(), 2);
    EXPECT_EQ(rig.shared.PgsStepCount, 3);

    // A step needs a bracketed number in both fields.
    p.Add_PGS_List("[ 12]", "[000]", "[ALL]");
    EXPECT_EQ(rig.shared.PgsStepCount, 3);

    // Nothing changes while the changer plays.
    rig.shared.status.PlayState = 0x70;
    p.cmdPGSADD_Click();
    p.cmdPGSDEL_Click();
    EXPECT_EQ(rig.shared.PgsStepCount, 3);
}

// A track dragged onto the step list adds the step; a step dragged onto the track list is
// deleted; nothing is taken by the list it comes from, nor text from outside the panel.
TEST(ProgramPanel, DragAndDropBetweenTheLists)
{
    PanelRig rig;
    ProgramPanel& p = rig.openOnThreeTracks();
    PanelList* tracks = p.picPgmSetting->lstPGSTNO;
    PanelList* steps = p.picPgmSetting->lstPGSPGM;

    QMimeData track;
    ASSERT_TRUE(tracks->startDragData(track));
    EXPECT_EQ(track.text(), "[  2] Two");
    EXPECT_FALSE(tracks->dropData(&track, tracks));
    EXPECT_TRUE(steps->dropData(&track, tracks));
    EXPECT_EQ(rig.steps(), QStringList{"P-01 : DISC [ 12], TRACK [  2] Two / "
                                       + QString::fromLatin1(p.picPgmSetting->lstPGSDNO->text().mid(6))});
    EXPECT_EQ(tracks->dropMode(), PanelList::DropMode::Manual);

    // Text from another program, or a track's text that no list of the panel dragged.
    QMimeData foreign;
    foreign.setText("[  3] Three");
    const QObject* discs = p.picPgmSetting->lstPGSDNO;
    for (const QObject* source : {static_cast<const QObject*>(nullptr), discs}) {
        EXPECT_FALSE(steps->dropData(&foreign, source));
        EXPECT_FALSE(tracks->dropData(&foreign, source));
    }
    EXPECT_EQ(rig.steps().size(), 1);

    QMimeData stepData;
    ASSERT_TRUE(steps->startDragData(stepData));
    EXPECT_FALSE(steps->dropData(&stepData, steps));
    EXPECT_TRUE(tracks->dropData(&stepData, steps));
    EXPECT_TRUE(rig.steps().isEmpty());
    EXPECT_EQ(steps->dropMode(), PanelList::DropMode::Manual);
}

// A drag as the mouse makes it, with the platform's own QDrag: a press on the selected item
// of from and a move off it start it. Where the platform runs the drag in a loop of its own,
// the mouse lets go over onto from inside that loop, or Escape cancels it (onto null); other
// platforms end it at once, as cancelled. True when the platform ran it.
bool mouseDrag(PanelList* from, PanelList* onto)
{
    QWidget* source = from->viewport();
    const QPoint start = from->visualItemRect(from->currentItem()).center();
    QTest::mousePress(source, Qt::LeftButton, Qt::NoModifier, start);
    // Only while the drag runs: later the timer finds it over and does nothing.
    auto running = std::make_shared<bool>(true);
    auto ran = std::make_shared<bool>(false);
    QTimer::singleShot(0, [running, ran, onto, source] {
        if (!*running)
            return;
        *ran = true;
        if (!onto) {
            QTest::keyPress(source, Qt::Key_Escape);
            return;
        }
        QWidget* target = onto->viewport();
        const QPoint at = target->rect().center();
        QTest::mouseMove(target, at);
        QTest::mouseMove(target, at + QPoint(1, 1));
        QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, at + QPoint(1, 1));
    });
    QTest::mouseMove(source, start + QPoint(QApplication::startDragDistance() + 10, 0));
    *running = false;
    if (!*ran)
        QTest::mouseRelease(source, Qt::LeftButton, Qt::NoModifier, start);
    return *ran;
}

// A cancelled drag from each list leaves both taking drops: a track from the track list is
// taken, text from outside the panel is not.
TEST(ProgramPanel, CancelledDragsLeaveBothListsTakingDrops)
{
    PanelRig rig;
    ProgramPanel& p = rig.openOnThreeTracks();
    PanelList* tracks = p.picPgmSetting->lstPGSTNO;
    PanelList* steps = p.picPgmSetting->lstPGSPGM;
    ASSERT_TRUE(tracks->isVisible());
    steps->addItem("P-01 : DISC [ 12], TRACK [  1] One / Blue");
    rig.shared.PgsStepCount = 1;
    steps->setListIndex(0);

    mouseDrag(tracks, nullptr);
    mouseDrag(steps, nullptr);
    EXPECT_EQ(rig.steps().size(), 1);
    EXPECT_EQ(tracks->dropMode(), PanelList::DropMode::Manual);
    EXPECT_EQ(steps->dropMode(), PanelList::DropMode::Manual);
    QMimeData track;
    track.setText("[  3] Three");
    EXPECT_FALSE(steps->dropData(&track, nullptr)) << "text from outside the panel";
    EXPECT_TRUE(steps->dropData(&track, tracks));
    EXPECT_EQ(rig.steps().size(), 2);
}

// Where the platform runs its drag: a track let go over the step list adds its step, and a
// step let go over the track list is deleted.
TEST(ProgramPanel, DropsWithTheMouse)
{
    for (const bool stepOntoTracks : {false, true}) {
        SCOPED_TRACE(stepOntoTracks ? "a step onto the track list" : "a track onto the step list");
        PanelRig rig;
        ProgramPanel& p = rig.openOnThreeTracks();
        PanelList* tracks = p.picPgmSetting->lstPGSTNO;
        PanelList* steps = p.picPgmSetting->lstPGSPGM;
        if (stepOntoTracks) {
            p.cmdPGSADD_Click();
            ASSERT_EQ(rig.steps().size(), 1);
        }
        if (!(stepOntoTracks ? mouseDrag(steps, tracks) : mouseDrag(tracks, steps)))
            GTEST_SKIP() << "this platform ends every drag at once (the offscreen one does)";
        if (stepOntoTracks) {
            EXPECT_TRUE(rig.steps().isEmpty());
        } else {
            ASSERT_EQ(rig.steps().size(), 1);
            EXPECT_TRUE(rig.steps()[0].startsWith("P-01 : DISC [ 12], TRACK [  2] Two")) << rig.steps()[0].toStdString();
        }
    }
}

// SET writes one 15-character record per step and uploads the program; the panel closes.
// Reopened in program mode, the steps come back from the changer without titles.
TEST(ProgramPanel, SetUploadsTheProgram)
{
    PanelRig rig;
    ProgramPanel& p = rig.panel();
    p.cmdPGMPlay_Click();
    const std::pair<int, int> wanted[] = {{12, 7}, {21, 1}, {2, 3}};
    for (auto [disc, track] : wanted) {
        rig.choose(disc, track);
        p.cmdPGSADD_Click();
    }
    p.cmdPGSSET_Click();

    const auto records = readProgramPlayFile(rig.pgmFile());
    EXPECT_EQ(records, (std::vector<QByteArray>{"[ 12][000][  7]", "[ 21][000][  1]", "[  2][000][  3]"}));
    ASSERT_EQ(rig.db().program.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(rig.db().program[i].disc, wanted[i].first);
        EXPECT_EQ(rig.db().program[i].group, 0);
        EXPECT_EQ(rig.db().program[i].track, wanted[i].second);
    }
    EXPECT_EQ(rig.shared.PgsReplyByte & 4, 4);
    EXPECT_FALSE(p.picPgmSetting->isVisible());
    EXPECT_FALSE(rig.shared.PanelFlags & PANEL_PGM_OPEN);
    EXPECT_FALSE(rig.shared.FormBusy);
    EXPECT_EQ(rig.statusLine(), messageText(911));
    EXPECT_EQ(rig.shared.TarminalState, TARMINAL_FREE);

    rig.shared.status.PlayMode = 3;
    p.cmdPGMPlay_Click();
    EXPECT_EQ(rig.steps(), (QStringList{"P-01 : DISC [ 12], TRACK [  7]", "P-02 : DISC [ 21], TRACK [  1]",
                                        "P-03 : DISC [  2], TRACK [  3]"}));
}

// The changer refusing the program (permission bit 4 clear): no upload, the error box, the
// panel closes all the same.
TEST(ProgramPanel, SetRefusedByTheChanger)
{
    PanelRig rig;
    ProgramPanel& p = rig.panel();
    p.cmdPGMPlay_Click();
    rig.choose(12, 1);
    p.cmdPGSADD_Click();
    rig.changer.model.permissions = 0x03;
    rig.boxesOpened.clear();
    p.cmdPGSSET_Click();

    EXPECT_EQ(rig.boxesOpened, QStringList{"dlgError"});
    EXPECT_EQ(rig.db().program.size(), 2u); // the sample program, untouched
    EXPECT_EQ(readProgramPlayFile(rig.pgmFile()).size(), 1u);
    EXPECT_FALSE(rig.shared.PanelFlags & PANEL_PGM_OPEN);
    EXPECT_NE(rig.statusLine(), messageText(911)) << "no success after a failure";
}

// CLEAR refused by the changer: the error box, and no success text.
TEST(ProgramPanel, ClearRefusedByTheChanger)
{
    PanelRig rig(3);
    ProgramPanel& p = rig.panel();
    p.cmdPGMPlay_Click();
    rig.changer.model.permissions = 0x03;
    rig.boxesOpened.clear();
    p.cmdPGSClear_Click();

    EXPECT_EQ(rig.boxesOpened, QStringList{"dlgError"});
    EXPECT_FALSE(rig.shared.PanelFlags & PANEL_PGM_OPEN);
    EXPECT_NE(rig.statusLine(), messageText(912));
}

// CLEAR empties the list, deletes the file, sends an empty program and a play request of
// zeros; the changer leaves program mode.
TEST(ProgramPanel, ClearEmptiesTheProgram)
{
    PanelRig rig(3);
    ProgramPanel& p = rig.panel();
    p.cmdPGMPlay_Click();
    ASSERT_EQ(rig.shared.PgsStepCount, 2);
    ASSERT_TRUE(QFile::exists(rig.pgmFile()));
    rig.changer.peer.clearWire();

    p.cmdPGSClear_Click();
    EXPECT_TRUE(rig.steps().isEmpty());
    EXPECT_EQ(rig.shared.PgsStepCount, 0);
    EXPECT_FALSE(QFile::exists(rig.pgmFile()));
    EXPECT_TRUE(rig.db().program.empty());
    EXPECT_EQ(rig.playFramesSent(), 1);
    EXPECT_FALSE(rig.shared.PanelFlags & PANEL_PGM_OPEN);
    EXPECT_EQ(rig.statusLine(), messageText(912));
    rig.sim.runForMs(500);
    EXPECT_EQ(rig.shared.status.PlayMode, 0);
}

// The control timer: what the play state and mode allow.
TEST(ProgramPanel, ControlStates)
{
    PanelRig rig(3);
    ProgramPanel& p = rig.panel();
    p.cmdPGMPlay_Click();
    ASSERT_TRUE(p.tmcheck.enabled());
    struct Case {
        int playState, playMode;
        bool loading;
        bool add, del, set, clear, lists;
    } cases[] = {
        {0x40, 3, false, true, true, true, true, true},
        {0x70, 3, false, false, false, false, true, true},
        {0x70, 0, false, false, false, true, false, true},
        {0x40, 3, true, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        rig.shared.status.PlayState = int16_t(c.playState);
        rig.shared.status.PlayMode = int16_t(c.playMode);
        p.PgsLoading = c.loading;
        rig.sim.runForMs(10);
        EXPECT_EQ(p.picPgmSetting->cmdPGSADD->isEnabled(), c.add);
        EXPECT_EQ(p.picPgmSetting->cmdPGSDEL->isEnabled(), c.del);
        EXPECT_EQ(p.picPgmSetting->cmdPGSDELALL->isEnabled(), c.del);
        EXPECT_EQ(p.picPgmSetting->cmdPGSSET->isEnabled(), c.set);
        EXPECT_EQ(p.picPgmSetting->cmdPGSClear->isEnabled(), c.clear);
        EXPECT_EQ(p.picPgmSetting->lstPGSDNO->isEnabled(), c.lists);
        EXPECT_EQ(p.picPgmSetting->lstPGSPGM->isEnabled(), c.lists);
    }
    p.PgsLoading = false;
}

TEST(ProgramPanel, NumberFields)
{
    for (const char* good : {"[  1]", "[ 12]", "[400]", "[  0]"})
        EXPECT_TRUE(ProgramPanel::isNumberField(good)) << good;
    for (const char* bad : {"[ALL]", "[   ]", "[1  ]", "[ 1 ]", "[ -1]", "  12]", "[ 12", "[ 123]", ""})
        EXPECT_FALSE(ProgramPanel::isNumberField(bad)) << bad;
    EXPECT_EQ(ProgramPanel::stepTag(9), "P-09");
    EXPECT_EQ(ProgramPanel::stepTag(10), "P-10");
}

// An upload the changer does not take after its permission is a failure the user is told
// of, not a completed program.
TEST(ProgramPanel, AFailedUploadIsReported)
{
    PanelRig rig;
    ProgramPanel& p = rig.panel();
    p.cmdPGMPlay_Click();
    rig.choose(12, 1);
    p.cmdPGSADD_Click();
    rig.changer.peer.onWire = [&](const sim::WireEntry& e) {
        if (e.fromPc && sim::byteAt(e.unit, 1) == sim::kSTX && sim::byteAt(e.unit, 2) == 0x0D) // the program frame
            rig.changer.peer.faults.silent = true;
    };
    rig.boxesOpened.clear();
    p.cmdPGSSET_Click();
    rig.changer.peer.onWire = nullptr;
    rig.changer.peer.faults = {};

    EXPECT_EQ(rig.shared.PgsReplyByte, 0);
    EXPECT_EQ(rig.boxesOpened, QStringList{"dlgError"});
    EXPECT_NE(rig.statusLine(), messageText(911));
    EXPECT_EQ(rig.db().program.size(), 2u);
    EXPECT_FALSE(rig.shared.PanelFlags & PANEL_PGM_OPEN);
    EXPECT_EQ(rig.shared.TarminalState, TARMINAL_FREE);
}

// Opening while another main-window action runs (FormBusy) does nothing.
TEST(ProgramPanel, OpeningWhileBusyDoesNothing)
{
    PanelRig rig(3);
    ProgramPanel& p = rig.panel();
    rig.changer.peer.clearWire();
    {
        const FormBusyScope busy(rig.shared.FormBusy);
        p.cmdPGMPlay_Click();
    }
    EXPECT_FALSE(p.picPgmSetting->isVisible());
    EXPECT_FALSE(rig.shared.PanelFlags & PANEL_PGM_OPEN);
    EXPECT_TRUE(rig.changer.peer.unitsFromPc().empty());
}

// A title file's tracks end at the first key after them, in any letter case: MAX TNO 10 with
// three titles gives three, and the skeleton's "ARTIST =" is no track.
TEST(ProgramPanel, TracksOfATitleFileEndAtTheNextKey)
{
    struct Case {
        const char* name;
        const char* file;
        QStringList tracks;
    };
    const Case cases[] = {
        {"artist with its value",
         "DISC ID =\r\n0123abcd\r\nDISC NO =\r\n12\r\nMIN TNO =\r\n1\r\nMAX TNO =\r\n10\r\n"
         "Disc Title =\r\nBlue\r\nTrack Title =\r\nOne\r\nTwo\r\nThree\r\nArtist =\r\nSomeone\r\n",
         {"[  1] One", "[  2] Two", "[  3] Three"}},
        {"skeleton key in capitals",
         "DISC ID =\r\n0b025603\r\nDISC NO =\r\n12\r\nMIN TNO =\r\n1\r\nMAX TNO =\r\n3\r\n"
         "Disc Title =\r\nD\r\nTrack Title =\r\nOne\r\nARTIST =\r\n",
         {"[  1] One"}},
        {"a CD-TEXT file without a disc title",
         "DISC ID =\r\n0b025603\r\nDISC NO =\r\n12\r\nMIN TNO =\r\n1\r\nMAX TNO =\r\n3\r\n"
         "Disc Title =\r\nTrack Title =\r\nOne\r\nTwo\r\nThree\r\nArtist =\r\nSomeone\r\n",
         {"[  1] One", "[  2] Two", "[  3] Three"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PanelRig rig;
        ProgramPanel& p = rig.panel();
        const QString path = titleFilePath(rig.dataDir, 12);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.file);
        f.close();
        p.picPgmSetting->lstPGSTNO->clearItems();
        p.Open_DISC_File_PGS(path);
        QStringList items;
        for (int i = 0; i < p.picPgmSetting->lstPGSTNO->listCount(); ++i)
            items << QString::fromLatin1(p.picPgmSetting->lstPGSTNO->item(i));
        EXPECT_EQ(items, c.tracks);
    }
}

// The file the CD-TEXT loader writes for a disc whose text has no disc title: the panel
// lists its tracks, and a step can be added from them.
TEST(ProgramPanel, ATextLoadersFileWithoutDiscTitleGivesItsTracks)
{
    PanelRig rig;
    DiscTitleFile f;
    f.discId = "0b025603";
    f.discNo = 12;
    f.minTno = 1;
    f.maxTno = 3;
    f.hasDiscTitle = false;
    f.titles = {"One", "Two", "Three"};
    f.artist = "Someone";
    QFile file(titleFilePath(rig.dataDir, 12));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(titleFileContent(f, NumberForm::Plain));
    file.close();

    ProgramPanel& p = rig.panel();
    p.cmdPGMPlay_Click();
    rig.choose(12, 3);
    EXPECT_EQ(p.picPgmSetting->lstPGSTNO->listCount(), 3);
    EXPECT_EQ(p.picPgmSetting->lstPGSTNO->text(), "[  3] Three");
    rig.sim.runForMs(10);
    ASSERT_TRUE(p.picPgmSetting->cmdPGSADD->isEnabled());
    p.cmdPGSADD_Click();
    EXPECT_EQ(rig.steps().size(), 1);
}

// Every step shows whole: a long one wraps inside the list instead of running under a
// scroll bar.
TEST(ProgramPanel, StepsShowWhole)
{
    PanelRig rig;
    writeTitleFile(rig.dataDir, 12, "A disc title long enough to need more room than the list has",
                   {"A track title that is also far too long for one line of the step list"});
    ProgramPanel& p = rig.panel();
    p.cmdPGMPlay_Click();
    rig.choose(12, 1);
    p.cmdPGSADD_Click();
    p.cmdPGSADD_Click();
    PanelList* steps = p.picPgmSetting->lstPGSPGM;
    ASSERT_EQ(steps->listCount(), 2);
    QApplication::processEvents();
    const int width = steps->viewport()->width();
    EXPECT_EQ(steps->horizontalScrollBar()->maximum(), 0);
    for (int i = 0; i < steps->listCount(); ++i) {
        const QRect shown = steps->visualItemRect(steps->QListWidget::item(i));
        EXPECT_LE(shown.right(), width);
        // Wider than the list, the step takes more than one line.
        const QFontMetrics fm = steps->fontMetrics();
        ASSERT_GT(fm.horizontalAdvance(steps->QListWidget::item(i)->text()), width);
        EXPECT_GT(shown.height(), fm.height() * 3 / 2) << i;
    }
}
