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
#include <gtest/gtest.h>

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
        for (int i = 0; i < panel().lstPGSPGM->listCount(); ++i)
            out << QString::fromLatin1(panel().lstPGSPGM->item(i));
        return out;
    }
    int discItemOf(int discNo)
    {
        for (int i = 0; i < panel().lstPGSDNO->listCount(); ++i)
            if (panel().lstPGSDNO->item(i).mid(1, 3).trimmed().toInt() == discNo)
                return i;
        return -1;
    }
    // Chooses a disc in the panel as a user does, then a track of it.
    void choose(int discNo, int trackNo)
    {
        panel().lstPGSDNO->setListIndex(discItemOf(discNo));
        ASSERT_EQ(panel().PgsDiscNo, discNo);
        panel().lstPGSTNO->setListIndex(trackNo - 1);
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
    EXPECT_EQ(p.lstPGSPGM->listIndex(), 1);
    EXPECT_EQ(readProgramPlayFile(rig.pgmFile()).size(), 2u);
    EXPECT_TRUE(p.cmdPGSClear->isEnabled());
    EXPECT_FALSE(p.cmdPGSSET->isEnabled());
    EXPECT_EQ(p.cmdPGSADD->text(), "ADD");
    EXPECT_EQ(p.cmdPGSDELALL->text(), "ALL DEL");

    // Slots ending in 3 hold DVDs and in 7 MP3 discs; empty slots (ending in 0) are listed.
    for (int disc : {1, 2, 5, 10, 21, 400})
        EXPECT_GE(rig.discItemOf(disc), 0) << disc;
    for (int disc : {3, 7, 13, 17})
        EXPECT_EQ(rig.discItemOf(disc), -1) << disc;
    // The Control tab's position is copied, not its disc.
    const int shown = rig.panels->controlTab().tab().cmbDTTL->listIndex();
    ASSERT_GE(shown, 0);
    EXPECT_EQ(p.lstPGSDNO->listIndex(), shown);
    EXPECT_EQ(p.PgsDiscNo, p.lstPGSDNO->text().mid(1, 3).trimmed().toInt());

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
// gets its tracks from the changer: without a record "#0" every track is a filler.
TEST(ProgramPanel, TrackListOfADiscWithoutTitleFile)
{
    PanelRig rig(0);
    ProgramPanel& p = rig.panel();
    p.cmdPGMPlay_Click();
    EXPECT_TRUE(rig.steps().isEmpty());
    EXPECT_FALSE(p.cmdPGSClear->isEnabled());

    rig.choose(12, 1);
    const int tracks = rig.db().slot(12).lastTrack;
    ASSERT_EQ(p.lstPGSTNO->listCount(), tracks);
    EXPECT_EQ(p.lstPGSTNO->item(2), "[  3] * Can't Memory *");
    EXPECT_FALSE(QFile::exists(rig.config.programFolder() + "/pgmtrack.txt"));
    EXPECT_FALSE(p.PgsLoading);
    EXPECT_TRUE(p.lstPGSTNO->isEnabled());
}

// What the changer's title memory gives: records from "#0" in order, a gap ends them.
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
        {"#1\r\nOne\r\n#2\r\nTwo\r\n", {}},
        {"#0\r\nAll\r\n#1\r\nOne\r\n#3\r\nThree\r\n", {"[ALL]", "[  1] One"}},
    };
    for (const Case& c : cases) {
        p.lstPGSTNO->clearItems();
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.file);
        f.close();
        p.Open_Changer_Text_PGS(path);
        QStringList items;
        for (int i = 0; i < p.lstPGSTNO->listCount(); ++i)
            items << QString::fromLatin1(p.lstPGSTNO->item(i));
        EXPECT_EQ(items, c.items) << c.file.constData();
        EXPECT_FALSE(QFile::exists(path));
    }
}

// A title file with one track line: the key after it is no track.
TEST(ProgramPanel, ATitleFilesKeysAreNoTracks)
{
    PanelRig rig;
    ProgramPanel& p = rig.panel();
    const QString path = rig.home.filePath("DISC12.txt");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("DISC ID =\r\n0b025603\r\nDISC NO =\r\n12\r\nMIN TNO =\r\n1\r\nMAX TNO =\r\n3\r\n"
            "Disc Title =\r\nD\r\nTrack Title =\r\nOne\r\nARTIST =\r\n");
    f.close();
    p.lstPGSTNO->clearItems();
    p.Open_DISC_File_PGS(path);
    ASSERT_EQ(p.lstPGSTNO->listCount(), 1);
    EXPECT_EQ(p.lstPGSTNO->item(0), "[  1] One");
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
    EXPECT_EQ(p.lstPGSTNO->listCount(), 7);
    const QByteArray discItem = p.lstPGSDNO->text();

    p.cmdPGSADD_Click();
    ASSERT_EQ(rig.steps().size(), 1);
    const QByteArray step = p.lstPGSPGM->item(0);
    EXPECT_EQ(step.mid(12, 5), "[ 12]");
    EXPECT_EQ(step.mid(25, 5), "[  7]");
    EXPECT_EQ(step, "P-01 : DISC [ 12], TRACK [  7] Seven / " + discItem.mid(6));
    EXPECT_TRUE(p.cmdPGSSET->isEnabled());

    for (int i = 2; i <= 33; ++i) {
        p.lstPGSTNO->setListIndex((i - 1) % 7);
        p.cmdPGSADD_Click();
    }
    EXPECT_EQ(rig.shared.PgsStepCount, 32);
    EXPECT_EQ(rig.steps().size(), 32);
    EXPECT_TRUE(rig.steps()[8].startsWith("P-09 : DISC"));
    EXPECT_TRUE(rig.steps()[9].startsWith("P-10 : DISC"));
    EXPECT_TRUE(rig.steps()[31].startsWith("P-32 : DISC"));
    p.tmcheck_Timer();
    EXPECT_FALSE(p.cmdPGSADD->isEnabled());

    p.cmdPGSDELALL_Click();
    EXPECT_EQ(rig.shared.PgsStepCount, 0);
    EXPECT_FALSE(p.cmdPGSSET->isEnabled());

    for (int t = 1; t <= 4; ++t) {
        p.lstPGSTNO->setListIndex(t - 1);
        p.cmdPGSADD_Click();
    }
    p.lstPGSPGM->setListIndex(1);
    p.cmdPGSDEL_Click();
    ASSERT_EQ(rig.steps().size(), 3);
    EXPECT_TRUE(rig.steps()[1].startsWith("P-02 : DISC [ 12], TRACK [  3] Three"));
    EXPECT_TRUE(rig.steps()[2].startsWith("P-03 : DISC [ 12], TRACK [  4] Four"));
    EXPECT_EQ(p.lstPGSPGM->listIndex(), 2);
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
// deleted; nothing is taken by the list it comes from, nor foreign text.
TEST(ProgramPanel, DragAndDropBetweenTheLists)
{
    PanelRig rig;
    writeTitleFile(rig.dataDir, 12, "Blue", {"One", "Two", "Three"});
    ProgramPanel& p = rig.panel();
    p.cmdPGMPlay_Click();
    rig.choose(12, 2);

    // As the platform delivers a drop: the drag enters the list, then falls on it.
    const auto drop = [](PanelList* target, const QMimeData& data) {
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target->viewport(), &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent event(QPointF(5, 5), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target->viewport(), &event);
        return event.isAccepted();
    };

    QMimeData track;
    ASSERT_TRUE(p.lstPGSTNO->startDragData(track));
    EXPECT_EQ(track.text(), "[  2] Two");
    EXPECT_FALSE(drop(p.lstPGSTNO, track));
    EXPECT_TRUE(drop(p.lstPGSPGM, track));
    EXPECT_EQ(rig.steps(), QStringList{"P-01 : DISC [ 12], TRACK [  2] Two / " + QString::fromLatin1(p.lstPGSDNO->text().mid(6))});
    EXPECT_EQ(p.lstPGSTNO->dropMode(), PanelList::DropMode::Manual);

    QMimeData foreign;
    foreign.setText("hello");
    EXPECT_FALSE(drop(p.lstPGSPGM, foreign));
    EXPECT_FALSE(drop(p.lstPGSTNO, foreign));

    QMimeData stepData;
    ASSERT_TRUE(p.lstPGSPGM->startDragData(stepData));
    EXPECT_FALSE(drop(p.lstPGSPGM, stepData));
    EXPECT_TRUE(drop(p.lstPGSTNO, stepData));
    EXPECT_TRUE(rig.steps().isEmpty());
    EXPECT_EQ(p.lstPGSPGM->dropMode(), PanelList::DropMode::Manual);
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
    EXPECT_EQ(rig.statusLine(), messageText(911));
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
        EXPECT_EQ(p.cmdPGSADD->isEnabled(), c.add);
        EXPECT_EQ(p.cmdPGSDEL->isEnabled(), c.del);
        EXPECT_EQ(p.cmdPGSDELALL->isEnabled(), c.del);
        EXPECT_EQ(p.cmdPGSSET->isEnabled(), c.set);
        EXPECT_EQ(p.cmdPGSClear->isEnabled(), c.clear);
        EXPECT_EQ(p.lstPGSDNO->isEnabled(), c.lists);
        EXPECT_EQ(p.lstPGSPGM->isEnabled(), c.lists);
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
    EXPECT_EQ(rig.db().program.size(), 2u);
    EXPECT_FALSE(rig.shared.PanelFlags & PANEL_PGM_OPEN);
    EXPECT_EQ(rig.shared.TarminalState, TARMINAL_FREE);
}
