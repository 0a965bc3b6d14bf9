// The Edit tab's edits: the change mark, the user-file byte and music type, Copy, and the
// save into the PC's files and the changer, against the simulated changer on simulated time.

#include "titles/EditTabRig.h"

#include "link/ChangerLink.h"
#include "panel/ChangerControlTab.h"
#include "link/LineClaim.h"
#include "link/Shared.h"
#include "platform/Messages.h"
#include "sim/SimFrames.h"
#include "support/DataFolder.h"
#include "support/FileSizeLimit.h"
#include "titles/DiscData.h"
#include "titles/TitleFiles.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <optional>

using namespace tarvex;
using namespace tarvex::test;

namespace {

// Every fixture test works on this slot, so the files it checks are DISC12.txt, the block keys
// such as UFILE_12, and the "[ 12] " line of tempdisc.txt.
constexpr int kSaveDisc = 12;

// Each test starts with disc 12 loaded on the Edit tab. That disc has a PC title file and a disc
// data block, the change mark is clear and the box log is empty.
struct EditTabSaveTest : ::testing::Test {
    // TEST_F can only default-construct the fixture, so every fixture test runs online. The
    // offline case builds its own EditTabRig instead.
    explicit EditTabSaveTest(bool online = true) : rig(online) {}

    // The order matters: the slot is set in the simulated changer, its id is taken from it, and
    // the block and title file are written, all before the disc is chosen. The load then finds
    // both files in place.
    void SetUp() override
    {
        ASSERT_TRUE(rig.started);
        rig.changer.model.database.slot(kSaveDisc) = memoryCd();
        id = rig.idOfSlot(kSaveDisc);
        ASSERT_TRUE(Write_DISCDATA(rig.shared.DataDir, id, rig.tocOfSlot(kSaveDisc), 1, 3, 0, 0, 0x20));
        ownFile = titleFile(discIdTextLower(id), kSaveDisc, "PC Title", {"p1", "p2", "p3"}, "PC Artist");
        rig.write("DISC12.txt", ownFile);
        ASSERT_TRUE(rig.chooseDisc(kSaveDisc));
        // The load must end in state 255 and leave no change mark; otherwise the save tests below
        // would start from a different state.
        ASSERT_EQ(rig.tab().model().EditLoadState, 255);
        ASSERT_FALSE(rig.tab().model().TextChanged);
        // The load's own boxes are dropped, so each test sees only the boxes its save opens.
        rig.boxes.clear();
    }

    // The save question answered with `press`; the answer.
    int save(const QString& press)
    {
        // The queued press answers the question. In these tests a completed YES returns 6 and NO
        // returns 7, while Cancel or any save that stops returns 2.
        rig.answers = {press};
        return rig.tab().changes().Save_Text_Ask();
    }
    // This counts the title-permission units the PC has sent since the wire was last cleared. A
    // count of 0 proves the save never asked the changer.
    int permissionRequests() const
    {
        const auto units = rig.changer.peer.unitsFromPc();
        return int(std::count_if(units.begin(), units.end(), isTitlePermission));
    }
    EditTabRig rig;
    DiscIdRecord id;
    QByteArray ownFile;
};

TEST_F(EditTabSaveTest, YesWritesThePcFilesBeforeAskingTheChangerThenUploads)
{
    rig.type(rig.tab().TxtDTitle1(), "New Title");
    rig.type(rig.tab().TxtDTitle2(), "New Memory");
    // Item i is bit i of the user-file byte, so ticking item 2 alone gives 4, as the UFILE_12
    // check below expects.
    rig.tab().lstTextUFile()->item(2)->setCheckState(Qt::Checked);
    rig.tab().cmbTextMType()->setCurrentIndex(4); // "Classical", code 5
    ASSERT_TRUE(rig.tab().model().TextChanged);

    QByteArray titleAtPermission;
    QByteArray dataAtPermission;
    // The hook copies both files when the first permission request goes out, because the isEmpty
    // guard keeps only the first snapshot. This proves the PC files were already written before
    // the changer was asked.
    rig.changer.peer.onWire = [&](const sim::WireEntry& e) {
        if (e.fromPc && isTitlePermission(e.unit) && titleAtPermission.isEmpty()) {
            titleAtPermission = rig.read("DISC12.txt");
            dataAtPermission = rig.read("discdata.txt");
        }
    };
    EXPECT_EQ(save("YES"), 6);
    rig.changer.peer.onWire = nullptr;

    // The title file in the Edit tab's form (upper-case id), the block's user file and type.
    const QByteArray expected = titleFile(discIdText(id), kSaveDisc, "New Title", {"p1", "p2", "p3"}, "PC Artist");
    EXPECT_EQ(titleAtPermission, expected);
    // Each block value sits on its own CRLF line, padded with a space on each side.
    EXPECT_TRUE(dataAtPermission.contains("UFILE_12\r\n 4 \r\nMTYPE_12\r\n 5 \r\n")) << dataAtPermission.constData();
    EXPECT_EQ(rig.read("DISC12.txt"), expected);
    EXPECT_TRUE(rig.read("tempdisc.txt").contains("[ 12] New Title\r\n"));
    // The changer side went into the changer's memory.
    const sim::Slot& slot = rig.changer.model.database.slot(kSaveDisc);
    EXPECT_EQ(slot.title, "New Memory");
    EXPECT_EQ(slot.trackTitles.at(2), "M2");
    EXPECT_EQ(slot.userFile, 4);
    EXPECT_EQ(slot.musicType, 5);
    EXPECT_FALSE(rig.tab().model().TextChanged);
    EXPECT_FALSE(rig.tab().saveButton()->isEnabled());
    // Only the question box (402) opens when a save goes through without trouble.
    EXPECT_EQ(rig.boxes, messages({402}));
    // The save hands the line back when it ends.
    EXPECT_EQ(rig.shared.TarminalState, TARMINAL_FREE);
}

TEST_F(EditTabSaveTest, WhatTheChangerOrTheUserDecidesKeepsOrDropsTheMark)
{
    struct Case {
        const char* name;
        const char* press;
        std::function<void()> arrange;
        int answer;
        QStringList boxes;
        bool markKept;
        bool fileWritten;
    };
    const std::vector<Case> cases = {
        {"refused", "YES", [&] { rig.changer.model.permissions = 0x06; }, 2, messages({402, 406}), true, true},
        {"upload fails", "YES",
         [&] {
             // The EOT fault is set only once the permission request is on the wire, so permission
             // is granted and the upload after it fails.
             rig.changer.peer.onWire = [&](const sim::WireEntry& e) {
                 if (e.fromPc && isTitlePermission(e.unit))
                     rig.changer.peer.faults.eotForEnq = 4;
             };
         },
         2, {}, true, true},
        {"No", "NO", [] {}, 7, messages({402}), false, false},
        {"Cancel", "Cancel", [] {}, 2, messages({402}), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round restores the title file, so that "fileWritten" compares against the fixture's
        // own file.
        rig.write("DISC12.txt", ownFile);
        rig.changer.model.permissions = 0x07;
        rig.type(rig.tab().TxtDTitle1(), "Typed");
        ASSERT_TRUE(rig.tab().model().TextChanged);
        rig.boxes.clear();
        c.arrange();
        EXPECT_EQ(save(c.press), c.answer);
        // The hooks and faults are cleared before the checks, so they cannot reach the next round.
        rig.changer.peer.onWire = nullptr;
        rig.changer.peer.faults = {};
        if (!c.boxes.isEmpty())
            EXPECT_EQ(rig.boxes, c.boxes);
        else
            EXPECT_EQ(rig.boxes.value(0), messageText(402));
        EXPECT_EQ(rig.tab().model().TextChanged, c.markKept);
        EXPECT_EQ(rig.tab().saveButton()->isEnabled(), c.markKept);
        // No answer reloads the fields, so the typed text survives every case.
        EXPECT_EQ(rig.tab().TxtDTitle1()->text(), "Typed");
        EXPECT_EQ(rig.read("DISC12.txt") != ownFile, c.fileWritten);
        EXPECT_EQ(rig.shared.TarminalState, TARMINAL_FREE);
        // Simulated time runs on so the settle pause and any late error box finish before the next
        // round types again.
        rig.sim.runForMs(6000); // the settle pause and the error box
    }
}

TEST_F(EditTabSaveTest, TheSaveButtonWaitsForNothingThatCannotEnd)
{
    rig.type(rig.tab().TxtDTitle1(), "Typed");
    // In the first pass the form is busy while the line is free; in the second the form is free
    // but the line is in READ. Either one alone must block the click with no box, and the mark
    // must stay.
    for (bool busy : {true, false}) {
        // The optional scope is destroyed at the end of each pass, which releases FormBusy before
        // the next pass.
        std::optional<FormBusyScope> mark;
        if (busy)
            mark.emplace(rig.shared.FormBusy);
        rig.shared.TarminalState = busy ? TARMINAL_FREE : TARMINAL_READ;
        rig.tab().saveButton()->click();
        EXPECT_TRUE(rig.boxes.isEmpty());
        EXPECT_TRUE(rig.tab().model().TextChanged);
    }
    rig.shared.TarminalState = TARMINAL_FREE;
    rig.answers = {"YES"};
    // With the line free and the form free, the same click saves. Afterwards it clears FormBusy
    // and turns the load button back on.
    rig.tab().saveButton()->click();
    EXPECT_EQ(rig.boxes, messages({402}));
    EXPECT_FALSE(rig.tab().model().TextChanged);
    EXPECT_FALSE(rig.shared.FormBusy);
    EXPECT_TRUE(rig.tab().loadButton()->isEnabled());
}

// A save that cannot have the line (a wait for it could never end below this call) sends
// nothing and leaves the line to the one that holds it.
TEST_F(EditTabSaveTest, ASaveRefusedTheLineLeavesItsOwnerTheLine)
{
    rig.type(rig.tab().TxtDTitle1(), "Typed");
    ChangerLink& link = rig.window->link();
    // The owner holds the line for a read, while the scope below stands for an exchange already
    // running further down. A wait for the line inside this save could therefore never end.
    const LineClaim owner = LineClaim::take(link, LineClaim::Use::Read);
    {
        ChangerLink::ExchangeScope below(link);
        rig.changer.peer.clearWire();
        EXPECT_EQ(save("YES"), 2) << "the changer's side was not saved";
        EXPECT_EQ(permissionRequests(), 0);
        for (const QByteArray& unit : rig.changer.peer.unitsFromPc()) {
            // A lone 0x05 unit would have opened an exchange, and an STX in byte 1 would be a
            // frame.
            EXPECT_NE(unit, QByteArray("\x05", 1)) << "no exchange was started";
            EXPECT_NE(sim::byteAt(unit, 1), sim::kSTX) << "no frame went out";
        }
        EXPECT_EQ(rig.shared.TarminalState, TARMINAL_READ);
        EXPECT_TRUE(rig.tab().model().TextChanged);
    }
    // The owner's claim still holds after the refused save.
    EXPECT_TRUE(owner);
}

// The save takes the slot from its load while the disc data file stands as the load left
// it; any change of the file since, also one in place that keeps its size, is read again.
TEST_F(EditTabSaveTest, ASlotChangedInPlaceSinceTheLoadIsStillSeenByTheSave)
{
    rig.type(rig.tab().TxtDTitle1(), "New Title");
    // The pause puts the in-place rewrite measurably after the load.
    QThread::msleep(20);
    {
        // Another disc's id in the block, the file the same size and the same file.
        QFile f(rig.dataFile("discdata.txt"));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        QByteArray content = f.readAll();
        // This finds the DISCID12 key and the value line that follows it, which holds id.value(2).
        const QByteArray ids = "DISCID12\r\n" + QByteArray::number(id.value(2)) + "\r\n";
        const qsizetype at = content.indexOf(ids);
        ASSERT_GE(at, 0);
        // "ids" ends with the number and CRLF, so size minus 3 is the number's last digit. For
        // example, with "...12345\r\n" it points at '5'.
        const qsizetype digit = at + ids.size() - 3;
        // The last digit changes to another digit, so the file keeps its size while the block now
        // names another disc.
        content[digit] = content[digit] == '1' ? '2' : '1';
        // The same-size content is written from offset 0, so only the bytes change, not the
        // length.
        ASSERT_TRUE(f.seek(0));
        ASSERT_EQ(f.write(content), content.size());
    }
    save("YES");
    // The save sees the changed block and stops. The title file stays as it was, the second box
    // names what slot 12 now holds, and the changer is never asked.
    EXPECT_EQ(rig.read("DISC12.txt"), ownFile);
    ASSERT_EQ(rig.boxes.size(), 2);
    EXPECT_TRUE(rig.boxes[1].startsWith("Slot 12 now holds")) << qPrintable(rig.boxes[1]);
    EXPECT_EQ(permissionRequests(), 0);
}

TEST_F(EditTabSaveTest, YesWithNoDiscLoadedWritesNothing)
{
    rig.type(rig.tab().TxtDTitle1(), "Typed");
    // Disc number 0 stands for no disc loaded. The save asks its question, then shows 404 and
    // writes nothing.
    rig.tab().model().EditDiscNo = 0;
    const QByteArray data = rig.read("discdata.txt");
    EXPECT_EQ(save("YES"), 2);
    EXPECT_EQ(rig.boxes, messages({402, 404}));
    EXPECT_EQ(rig.read("DISC12.txt"), ownFile);
    EXPECT_EQ(rig.read("discdata.txt"), data);
    EXPECT_EQ(permissionRequests(), 0);
    EXPECT_TRUE(rig.tab().model().TextChanged);
}

TEST_F(EditTabSaveTest, AFileThatCannotBeWrittenStopsTheSaveBeforeTheChanger)
{
    rig.type(rig.tab().TxtDTitle1(), "Typed");
    rig.changer.peer.clearWire();
    int answer = 0;
    {
        // While this object lives, file writes fail. The save must stop with a reason box before
        // it sends anything to the changer.
        FileSizeLimit nothing(0);
        answer = save("YES");
    }
    EXPECT_EQ(answer, 2);
    ASSERT_EQ(rig.boxes.size(), 2);
    EXPECT_EQ(rig.boxes[0], messageText(402));
    EXPECT_FALSE(rig.boxes[1].isEmpty()); // the reason
    EXPECT_TRUE(rig.tab().model().TextChanged);
    EXPECT_EQ(permissionRequests(), 0);
    EXPECT_EQ(rig.read("DISC12.txt"), ownFile);
}

TEST_F(EditTabSaveTest, ASaveWhoseTitleFileCannotBeWrittenLeavesTheDiscListAsItWas)
{
    rig.type(rig.tab().TxtDTitle1(), "Typed");
    const QByteArray list = rig.read("tempdisc.txt");
    const QByteArray data = rig.read("discdata.txt");
    ASSERT_TRUE(list.contains("[ 12] ")) << list.constData();
    // A folder stands where the title file goes.
    ASSERT_TRUE(QFile::remove(rig.shared.DataDir + "DISC12.txt"));
    // A folder at the title file's path makes that write fail. Neither the disc list nor the block
    // may change after that failure.
    ASSERT_TRUE(QDir(rig.shared.DataDir).mkpath("DISC12.txt/in the way"));
    rig.changer.peer.clearWire();

    EXPECT_EQ(save("YES"), 2);
    EXPECT_EQ(rig.read("tempdisc.txt"), list);
    EXPECT_EQ(rig.read("discdata.txt"), data);
    EXPECT_TRUE(rig.tab().model().TextChanged);
    EXPECT_EQ(permissionRequests(), 0);
    ASSERT_EQ(rig.boxes.size(), 2);
    EXPECT_TRUE(rig.boxes[1].contains("DISC12.txt")) << rig.boxes[1].toStdString();
}

TEST_F(EditTabSaveTest, TheSaveWritesUnderTheLoadedDiscWhateverTheBoxShows)
{
    const QByteArray other = titleFile("deadbeef", 13, "Thirteen", {"x"}, "X");
    rig.write("DISC13.txt", other);
    const QByteArray list = rig.read("tempdisc.txt");
    // Another number chosen in the box, not loaded.
    for (int i = 0; i < rig.tab().cmbTextDno()->count(); ++i) {
        if (rig.tab().cmbTextDno()->item(i) == " 13")
            rig.tab().cmbTextDno()->setListIndex(i);
    }
    ASSERT_EQ(rig.tab().cmbTextDno()->currentText(), " 13");
    rig.type(rig.tab().TxtDTitle1(), "Twelve");
    EXPECT_EQ(save("YES"), 6);
    EXPECT_EQ(rig.read("DISC13.txt"), other);
    EXPECT_TRUE(rig.read("DISC12.txt").contains("Twelve"));
    const QByteArray after = rig.read("tempdisc.txt");
    EXPECT_TRUE(after.contains("[ 12] Twelve\r\n"));
    // Only the loaded disc's line of the disc list changed.
    EXPECT_EQ(QByteArray(after).replace("[ 12] Twelve\r\n", "[ 12] Unknown DISC\r\n"), list);
}

TEST_F(EditTabSaveTest, TheSavedTitleReachesTheControlTabsDiscList)
{
    rig.type(rig.tab().TxtDTitle1(), "Typed");
    ChangerControlTab& control = rig.panels->controlTab();
    // The Control tab fills its disc list first, so the test can watch the save update entry 12 in
    // place.
    control.Init_Changer_Control_Tab();
    const auto itemOf12 = [&]() -> QByteArray {
        for (int i = 0; i < control.cmbDTTL()->count(); ++i) {
            if (control.cmbDTTL()->item(i).startsWith("[ 12] "))
                return control.cmbDTTL()->item(i);
        }
        return {};
    };
    ASSERT_EQ(itemOf12(), "[ 12] Unknown DISC");
    EXPECT_EQ(save("YES"), 6);
    EXPECT_EQ(itemOf12(), "[ 12] Typed");
    EXPECT_TRUE(rig.read("tempdisc.txt").contains("[ 12] Typed\r\n"));
}

TEST_F(EditTabSaveTest, AfterAFailedReloadTheSaveWritesTheSetAsideFile)
{
    // The changer keeps play mode 2, which makes the reload fail. Its state is switched back
    // afterwards, so the save's own exchange is not affected.
    rig.changer.model.playMode = 2;
    rig.changer.model.keepsPlayMode = true;
    rig.changer.peer.sendModeReport();
    // The wait is capped at 10000 ms of simulated time.
    ASSERT_TRUE(rig.runUntil([&] { return rig.shared.status.PlayMode == 2; }, 10000));
    rig.answers = {"YES"};
    rig.load().cmdReload_Click();
    ASSERT_EQ(rig.tab().model().EditLoadState, 255);
    rig.changer.model.keepsPlayMode = false;

    rig.type(rig.tab().TxtDTitle1(), "After failure");
    EXPECT_EQ(save("YES"), 6);
    // After the failed reload the save goes to the set-aside DISC12.tmp and leaves DISC12.txt as
    // it was.
    EXPECT_EQ(rig.read("DISC12.txt"), ownFile);
    EXPECT_TRUE(rig.read("DISC12.tmp").startsWith("DISC ID =\r\n00000000\r\n"));
    EXPECT_TRUE(rig.read("DISC12.tmp").contains("After failure"));
}

TEST(EditTabSaveOffline, OfflineTheFilesAreWrittenAndNothingGoesOut)
{
    EditTabRig rig(false);
    ASSERT_TRUE(rig.started);
    rig.loadDisc("12");
    ASSERT_EQ(rig.tab().model().EditLoadState, 255);
    // The field gets focus before its text is set, and then the mark is asserted to be set.
    rig.tab().TxtDTitle1()->setFocus();
    rig.tab().TxtDTitle1()->setText("Offline title");
    ASSERT_TRUE(rig.tab().model().TextChanged);
    rig.answers = {"YES"};
    EXPECT_EQ(rig.tab().changes().Save_Text_Ask(), 6);
    EXPECT_TRUE(rig.read("DISC12.tmp").contains("Offline title"));
    // Offline, the YES save still writes the set-aside file but sends nothing at all.
    EXPECT_TRUE(rig.changer.peer.wire().empty());
    EXPECT_FALSE(rig.tab().model().TextChanged);
}

// ---- Tables -----------------------------------------------------------------------------

TEST_F(EditTabSaveTest, UserFileByteAndTicksBothWays)
{
    EditTabChanges& changes = rig.tab().changes();
    QListWidget* list = rig.tab().lstTextUFile();
    const struct {
        std::vector<int> ticked;
        int byte;
    } rows[] = {{{}, 0}, {{0}, 1}, {{0, 7}, 129}, {{0, 2}, 5}, {{0, 1, 2, 3, 4, 5, 6, 7}, 255}, {{7}, 128}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.byte);
        for (int i = 0; i < 8; ++i)
            list->item(i)->setCheckState(std::count(row.ticked.begin(), row.ticked.end(), i) ? Qt::Checked
                                                                                             : Qt::Unchecked);
        EXPECT_EQ(changes.UFListindex_byte(), row.byte);
        for (int i = 0; i < 8; ++i)
            list->item(i)->setCheckState(Qt::Unchecked);
        // The conversion takes the byte by reference and leaves it 0 (checked below). Reading the
        // ticks back must give the row's byte again.
        uint8_t byte = uint8_t(row.byte);
        changes.UFByte_to_Listindex(byte);
        EXPECT_EQ(byte, 0);
        EXPECT_EQ(changes.UFListindex_byte(), row.byte);
    }
}

TEST_F(EditTabSaveTest, MusicTypeEntriesAndCodes)
{
    // Entry to the code saved and sent.
    for (auto [entry, code] : {std::pair{0, 0}, {1, 2}, {8, 9}, {27, 28}, {-1, 0}})
        EXPECT_EQ(EditTabChanges::musicTypeCode(entry), code) << entry;
    // A code read from the changer to the entry shown, and what a save then sends.
    QComboBox* types = rig.tab().cmbTextMType();
    const struct {
        int code;
        const char* shown;
        int saved;
    } rows[] = {{0, "Not Defined", 0}, {1, "Not Defined", 0}, {2, "Adult Contemporary", 2},
                {10, "Easy Listening", 9}, {28, "World Music", 28}, {29, "Not Defined", 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.code);
        rig.tab().changes().showMusicType(row.code);
        EXPECT_EQ(types->currentText(), row.shown);
        EXPECT_EQ(EditTabChanges::musicTypeCode(types->currentIndex()), row.saved);
    }
    // "Erotic" chosen by the user moves to the entry before it and counts as a change.
    types->setCurrentIndex(0);
    rig.tab().model().TextChanged = false;
    // Index 9 would give code 10. The box moves it to entry 8 and still sets the mark.
    types->setCurrentIndex(9);
    EXPECT_EQ(types->currentText(), "Easy Listening");
    EXPECT_TRUE(rig.tab().model().TextChanged);
}

TEST_F(EditTabSaveTest, CopyFillsTheChangerSideWithinItsLimits)
{
    TextEditTab& tab = rig.tab();
    TitleGrid* grid = tab.grdWin();
    const QByteArray thirty(30, 'c');
    const struct {
        const char* name;
        int kind;
        // Each case gives the disc kind, the track range and the grid's size, and copiedRows is
        // how many rows Copy must fill.
        int minTno, maxTno, gridMax;
        int copiedRows;
    } cases[] = {
        {"25 tracks: rows 1 to 20", 0x20, 1, 25, 25, 20},
        {"a grid shorter than the range", 0xA0, 1, 12, 5, 5},
        {"a DVD: title and artist only", 0x11, 1, 3, 3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rig.tab().model().EditDiscKind = int16_t(c.kind);
        rig.tab().model().EditMinTno = int16_t(c.minTno);
        rig.tab().model().EditMaxTno = int16_t(c.maxTno);
        tab.grid().Init_Title_Grid(1, int16_t(c.gridMax));
        for (int r = 1; r < grid->rows(); ++r) {
            // Row 2's PC cell is empty, so Copy must leave its "kept" on the changer side.
            grid->setCellText(r, 1, r == 2 ? QByteArray() : thirty);
            grid->setCellText(r, 2, "kept");
        }
        tab.TxtDTitle1()->setText(QString::fromLatin1(thirty));
        tab.txtArtist1()->setText("A");
        rig.tab().model().TextChanged = false;

        tab.cmdCopy()->click();
        // The changer side takes at most 20 characters, so the 30-character title is cut to 20.
        EXPECT_EQ(tab.TxtDTitle2()->text(), QString::fromLatin1(thirty.left(20)));
        EXPECT_EQ(tab.txtArtist2()->text(), "A");
        for (int r = 1; r < grid->rows(); ++r) {
            // Rows are copied up to copiedRows. With 25 tracks that is 20; a grid of only 5 rows
            // caps it at 5; kind 0x11 copies none.
            const bool copied = r <= c.copiedRows && r != 2;
            EXPECT_EQ(grid->cellText(r, 2), copied ? thirty.left(20) : QByteArray("kept")) << r;
        }
        EXPECT_TRUE(rig.tab().model().TextChanged);
    }
    // An empty PC side copies nothing and marks nothing.
    tab.TxtDTitle1()->clear();
    tab.txtArtist1()->clear();
    rig.tab().model().EditDiscKind = 0x11;
    rig.tab().model().TextChanged = false;
    tab.cmdCopy()->click();
    EXPECT_FALSE(rig.tab().model().TextChanged);
}

// ---- Change tracking ----------------------------------------------------------------------

TEST_F(EditTabSaveTest, TheMarkFollowsTheUsersEditsOnly)
{
    TextEditTab& tab = rig.tab();
    // Typing the old text back still leaves the mark.
    const QString old = tab.TxtDTitle1()->text();
    rig.type(tab.TxtDTitle1(), "Something else");
    // The mark remembers an edit, not a difference, so typing the old text back keeps it set.
    rig.type(tab.TxtDTitle1(), old);
    EXPECT_EQ(tab.TxtDTitle1()->text(), old);
    EXPECT_TRUE(rig.tab().model().TextChanged);

    // The changer side holds no more than its memory does.
    rig.type(tab.txtArtist2(), QString(30, QLatin1Char('a')));
    EXPECT_EQ(tab.txtArtist2()->text().size(), 20);

    // A load writes every field and marks nothing.
    rig.answers = {"NO"};
    ASSERT_TRUE(rig.chooseDisc(kSaveDisc));
    EXPECT_FALSE(rig.tab().model().TextChanged);
    EXPECT_EQ(tab.TxtDTitle1()->text(), "PC Title");
    EXPECT_FALSE(tab.saveButton()->isEnabled());

    // A tick of a user file marks the titles; a new name of a user file does not.
    tab.lstTextUFile()->item(0)->setText("Renamed");
    EXPECT_FALSE(rig.tab().model().TextChanged);
    tab.lstTextUFile()->item(0)->setCheckState(Qt::Checked);
    EXPECT_TRUE(rig.tab().model().TextChanged);
    EXPECT_TRUE(tab.saveButton()->isEnabled());
}

TEST_F(EditTabSaveTest, TheUnloadQuestionDuringReadAllDiscsHasNoCancel)
{
    rig.type(rig.tab().TxtDTitle1(), "Typed");
    rig.shared.AllReadContinue = true;
    QStringList buttons;
    // The hook records each visible button, then presses NO 5 ms of simulated time later. QPointer
    // guards against the box being gone by then.
    rig.window->ui().boxes().onBoxOpened = [&](QDialog* box) {
        for (QPushButton* b : box->findChildren<QPushButton*>())
            if (b->isVisibleTo(box))
                buttons << b->text();
        rig.sim.scheduleMs(5, [box = QPointer<QDialog>(box)] {
            for (QPushButton* b : box->findChildren<QPushButton*>())
                if (b->isVisibleTo(box) && b->text() == "NO")
                    b->click();
        });
    };
    bool cancel = false;
    rig.window->Form_Unload(cancel);
    buttons.sort();
    EXPECT_EQ(buttons, QStringList({"NO", "YES"}));
    // NO during a Read ALL DISCS run drops the edits and lets the unload go on.
    EXPECT_FALSE(cancel);
    EXPECT_FALSE(rig.tab().model().TextChanged);
    rig.shared.AllReadContinue = false;
}

} // namespace
