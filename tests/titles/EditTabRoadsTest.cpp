// The roads into the Edit tab's loaded disc besides Load and Reload: Submit Changes of the
// CDDB2 menu, the number box's keys, and a save after the changer's titles could not be read;
// against the simulated changer on simulated time.

#include "titles/EditTabRig.h"

#include "frame/CddbDialogs.h"
#include "link/Shared.h"
#include "platform/SharedProcs.h"
#include "sim/SimFrames.h"
#include "titles/DiscData.h"
#include "titles/EditTabModel.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <gtest/gtest.h>

#include <optional>

using namespace tarvex;
using namespace tarvex::test;

namespace {

// The slot that SetUp loads into the Edit tab; the Submit Changes tests compare other slots and
// discs against it.
constexpr int kRoadsDisc = 12;

// The request of one disc's titles from the changer's memory.
bool oneDiscRead(const QByteArray& unit, int disc)
{
    // Matches one unit sent by the PC through the STX byte, the frame bytes and the disc number at
    // position 9. The failed-read test uses it to pick out the request for disc 12 alone.
    return sim::byteAt(unit, 1) == sim::kSTX && sim::byteAt(unit, 2) == 0x03 && sim::byteAt(unit, 6) == 0x01
        && sim::byteAt(unit, 7) == 6 && sim::byteAt(unit, 9) == disc;
}

// Each test starts with disc 12 loaded in the Edit tab. Its PC side comes from the files knownDisc
// wrote, its changer side from the simulated memory, and the box list is empty.
struct EditTabRoadsTest : ::testing::Test {
    void SetUp() override
    {
        // Without a started rig the Edit tab never became ready, so no load below could work.
        ASSERT_TRUE(rig.started);
        // Slots 12, 13 and 21 get three-track CDs titled "Memory n" with memory track titles M1 to
        // M3, so a load of any of them has a changer side to read.
        for (int n : {kRoadsDisc, 13, 21}) {
            sim::Slot cd = sim::Slot::audioCd(3, "Memory " + QByteArray::number(n), "Artist " + QByteArray::number(n));
            cd.trackTitles = {{1, "M1"}, {2, "M2"}, {3, "M3"}};
            rig.changer.model.database.slot(n) = cd;
        }
        // Slot 12 holds an audio CD, so idOfSlot builds this id from the slot's table of contents
        // through Make_DISC_ID; the tests compare EditDiscId with it.
        id = rig.idOfSlot(kRoadsDisc);
        // Gives disc 12 a data block and a title file ("PC Title", p1 to p3), so the load below
        // fills the PC side.
        ASSERT_TRUE(rig.knownDisc(kRoadsDisc, 3));
        ASSERT_TRUE(rig.chooseDisc(kRoadsDisc));
        ASSERT_TRUE(model().loaded());
        // Boxes shown during the load are dropped, so each test checks only its own.
        rig.boxes.clear();
    }

    EditTabModel& model() { return rig.tab().model(); }
    // Picks the item whose text equals item exactly, leading space included (" 13"); if none
    // matches, the assert fails because the current text stays as it was.
    void selectItem(const QByteArray& item)
    {
        DiscNumberBox* box = rig.tab().cmbTextDno();
        for (int i = 0; i < box->count(); ++i) {
            if (box->item(i) == item)
                box->setListIndex(i);
        }
        ASSERT_EQ(box->currentText(), QString::fromLatin1(item));
    }
    // Every Submit Changes here brings the same edited record: title "Edited" and track titles E1
    // to E3.
    void submitChanges(const DiscIdRecord& looked) { rig.submitChanges(looked, "Edited", {"E1", "E2", "E3"}); }
    // Counts the title permission requests among all units the PC has sent so far; tests compare
    // counts taken before and after a save.
    int permissionRequests() const
    {
        const auto units = rig.changer.peer.unitsFromPc();
        return int(std::count_if(units.begin(), units.end(), isTitlePermission));
    }
    // Finds slot n's line in tempdisc.txt by the first five characters of its bracketed number;
    // returns empty when no line matches.
    QByteArray discListLine(int n) const
    {
        for (const QByteArray& line : rig.read("tempdisc.txt").split('\n')) {
            if (line.startsWith(Bracket_Number(int16_t(n)).left(5)))
                return line;
        }
        return {};
    }

    EditTabRig rig;
    DiscIdRecord id;
};

// Choosing 13 in the box without pressing Load keeps disc 12 loaded. The submitted record must
// land on disc 12, and the save must leave disc 13's title file, list line and memory slot as they
// were.
TEST_F(EditTabRoadsTest, SubmitChangesWithAnotherNumberChosenThenSaveChangesOnlyTheLoadedDisc)
{
    // Gives disc 13 a title file of its own, so any write to it would show.
    rig.write("DISC13.txt", titleFile("0d0d0d0d", 13, "Thirteen", {"t1"}, "T"));
    const QByteArray disc13 = rig.read("DISC13.txt");
    const QByteArray line13 = discListLine(13);
    const sim::Slot slot13 = rig.changer.model.database.slot(13);
    selectItem(" 13");

    submitChanges(id);
    EXPECT_EQ(model().EditDiscNo, kRoadsDisc);
    EXPECT_EQ(model().EditDiscId, id);
    EXPECT_EQ(rig.tab().TxtDTitle1()->text(), "Edited");
    ASSERT_TRUE(model().TextChanged);

    // The queue presses YES in the next info box, the save's question.
    rig.answers = {"YES"};
    EXPECT_EQ(rig.tab().changes().Save_Text_Ask(), 6);
    EXPECT_TRUE(rig.read("DISC12.txt").contains("Edited"));
    EXPECT_TRUE(discListLine(kRoadsDisc).contains("Edited"));
    EXPECT_EQ(rig.read("DISC13.txt"), disc13);
    EXPECT_EQ(discListLine(13), line13);
    const sim::Slot& after13 = rig.changer.model.database.slot(13);
    EXPECT_EQ(after13.title, slot13.title);
    EXPECT_EQ(after13.trackTitles, slot13.trackTitles);
    EXPECT_EQ(after13.userFile, slot13.userFile);
    EXPECT_EQ(after13.musicType, slot13.musicType);
    EXPECT_EQ(rig.changer.model.database.slot(kRoadsDisc).title, "Memory 12");
}

// Disc 21's record arrives while disc 12 has unsaved typing. The user is asked about those edits
// first and drops them, then disc 21 loads with the record on its PC side and its memory title on
// its changer side.
TEST_F(EditTabRoadsTest, SubmitChangesForAnotherDiscLoadsItAndNeverShowsItsTitlesUnderTheLoadedOne)
{
    const DiscIdRecord id21 = rig.idOfSlot(21);
    // Only a data block for disc 21, no title file, so the PC title can only come from the
    // submitted record.
    ASSERT_TRUE(Write_DISCDATA(rig.shared.DataDir, id21, rig.tocOfSlot(21), 1, 3, 0, 0, 0x20));
    const QByteArray own = rig.read("DISC12.txt");
    rig.type(rig.tab().TxtDTitle1(), "Typed on 12");
    ASSERT_TRUE(model().TextChanged);

    // The loaded disc's edits are asked about first; No drops them.
    rig.answers = {"OK", "NO"};
    submitChanges(id21);
    EXPECT_EQ(rig.read("DISC12.txt"), own);
    EXPECT_EQ(model().EditDiscNo, 21);
    EXPECT_EQ(model().EditDiscId, id21);
    EXPECT_TRUE(model().loaded());
    EXPECT_EQ(rig.tab().TxtDTitle1()->text(), "Edited");
    EXPECT_EQ(rig.tab().TxtDTitle2()->text(), "Memory 21");
    EXPECT_FALSE(model().TextChanged);
    EXPECT_TRUE(rig.boxes.contains(messageText(402)));

    // Slot 12 holds another disc than the one looked up: a message, and nothing changes.
    ASSERT_TRUE(rig.chooseDisc(kRoadsDisc));
    ASSERT_EQ(model().EditDiscNo, kRoadsDisc);
    rig.boxes.clear();
    DiscIdRecord gone = id;
    // XOR with a nonzero value always changes that word, so this id no longer matches the disc in
    // slot 12.
    gone.value(2) = int16_t(gone.value(2) ^ 0x55);
    submitChanges(gone);
    EXPECT_EQ(model().EditDiscNo, kRoadsDisc);
    EXPECT_EQ(model().EditDiscId, id);
    EXPECT_EQ(rig.tab().TxtDTitle1()->text(), "PC Title");
    EXPECT_FALSE(model().TextChanged);
    // Exactly one box names the disc that slot 12 now holds; on failure every box is printed.
    EXPECT_EQ(rig.boxes.filter("Slot 12 now holds disc " + discIdTextLower(id)).size(), 1)
        << rig.boxes.join('|').toStdString();
}

// Two passes: FormBusy held by a scope, then the terminal busy reading. In neither may Submit
// Changes or New Disc Submit send to CDDB, load a disc or show a box.
TEST_F(EditTabRoadsTest, SubmitAndNewDiscSubmitHoldTheGuardOfLoad)
{
    const int submitted = int(rig.cddb.submitted.size());
    CddbMenu& menu = rig.panels->cddbMenu();
    for (int owned : {0, 1}) {
        // The optional holds FormBusy only on the first pass; the scope ends with that iteration.
        std::optional<FormBusyScope> busy;
        if (owned == 0)
            busy.emplace(rig.shared.FormBusy);
        rig.shared.TarminalState = owned ? TARMINAL_READ : TARMINAL_FREE;
        submitChanges(rig.idOfSlot(21));
        menu.mnuCDDB2_NSM_Click();
    }
    rig.shared.TarminalState = TARMINAL_FREE;
    EXPECT_EQ(int(rig.cddb.submitted.size()), submitted);
    EXPECT_EQ(model().EditDiscNo, kRoadsDisc);
    EXPECT_TRUE(rig.boxes.isEmpty()) << rig.boxes.join('|').toStdString();
}

TEST_F(EditTabRoadsTest, ASaveAfterAFailedReadOfTheChangersTitlesUploadsOnlyWhatTheUserFilled)
{
    // A file an interrupted read left behind, and a read that fails.
    QFile stale(rig.load().changerTextPath());
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    // If the load read this leftover file instead of the failed reply, "Stale" would show on the
    // changer side; the check below expects it empty.
    stale.write("##12\r\nStale\r\n32\r\n0\r\n0\r\n");
    stale.close();
    bool failed = false;
    // On the first request for disc 12, a single fault makes the changer answer with EOT instead
    // of its reply; `failed` keeps it to that one request.
    rig.changer.peer.onWire = [&](const sim::WireEntry& e) {
        if (e.fromPc && !failed && oneDiscRead(e.unit, kRoadsDisc)) {
            failed = true;
            rig.changer.peer.faults.eotInsteadOfReply = 1;
        }
    };
    ASSERT_TRUE(rig.chooseDisc(kRoadsDisc));
    // The hook refers to this test's locals, so it is removed before any more traffic passes.
    rig.changer.peer.onWire = nullptr;
    ASSERT_TRUE(failed);
    ASSERT_TRUE(model().loaded());
    EXPECT_FALSE(model().changerSideRead);
    EXPECT_EQ(rig.tab().TxtDTitle2()->text(), "");

    rig.type(rig.tab().TxtDTitle1(), "Typed");
    const int before = permissionRequests();
    rig.answers = {"YES"};
    EXPECT_EQ(rig.tab().changes().Save_Text_Ask(), 6);
    EXPECT_TRUE(rig.read("DISC12.txt").contains("Typed"));
    // No permission request: with the changer side unread, the save keeps the changer's titles as
    // they are.
    EXPECT_EQ(permissionRequests(), before);
    EXPECT_EQ(rig.changer.model.database.slot(kRoadsDisc).title, "Memory 12");
    // Off the Save button the status line would be replaced at once: a box says it.
    EXPECT_EQ(rig.boxes.filter("were not read").size(), 1) << rig.boxes.join('|').toStdString();
    EXPECT_FALSE(model().TextChanged);

    // Copy fills the changer side: now the upload goes out.
    rig.tab().cmdCopy()->click();
    rig.answers = {"YES"};
    EXPECT_EQ(rig.tab().changes().Save_Text_Ask(), 6);
    EXPECT_EQ(permissionRequests(), before + 1);
    EXPECT_EQ(rig.changer.model.database.slot(kRoadsDisc).title, "Typed");
}

// Both ways into the grid's changer column, typing and pasting 25 characters, keep the first 20,
// and the save uploads those 20.
TEST_F(EditTabRoadsTest, AChangerTitleTypedOrPastedInTheGridIsKeptAndSentAsTwentyCharacters)
{
    const QString typed(25, QLatin1Char('t'));
    const QString pasted = QStringLiteral("P") + QString(24, QLatin1Char('p'));
    TitleGrid* grid = rig.tab().grdWin();
    CellEditor* ed = rig.tab().TxtForEdit();
    rig.window->activateWindow();
    for (int row : {1, 2}) {
        // Column 2 of rows 1 and 2 holds the changer titles of tracks 1 and 2; Start_Grid_Edit
        // opens the cell editor with a space (32) as its key.
        grid->setCell(row, 2);
        int16_t space = 32;
        rig.tab().grid().Start_Grid_Edit(space);
        ed->selectAll();
        if (row == 1) {
            QTest::keyClicks(ed, typed);
        } else {
            QApplication::clipboard()->setText(pasted);
            QTest::keySequence(ed, QKeySequence::Paste);
        }
        EXPECT_EQ(ed->text().size(), 20);
        QTest::keyClick(ed, Qt::Key_Return);
    }
    EXPECT_EQ(grid->cellText(1, 2), typed.left(20).toLatin1());
    EXPECT_EQ(grid->cellText(2, 2), pasted.left(20).toLatin1());
    rig.answers = {"YES"};
    EXPECT_EQ(rig.tab().changes().Save_Text_Ask(), 6);
    const sim::Slot& slot = rig.changer.model.database.slot(kRoadsDisc);
    // The slot's track titles are keyed by track number, so at(1) is track 1.
    EXPECT_EQ(slot.trackTitles.at(1), typed.left(20).toLatin1());
    EXPECT_EQ(slot.trackTitles.at(2), pasted.left(20).toLatin1());
}

} // namespace
