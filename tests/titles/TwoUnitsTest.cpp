// A changer line with two units: a disc's titles go only to the unit and the folder it was
// loaded from, whichever unit reports while a save, a lookup, a submission or an upload of
// the user-file names waits.

#include "titles/EditTabRig.h"

#include "frame/CddbDialogs.h"
#include "link/ChangerLink.h"
#include "link/LineClaim.h"
#include "link/Shared.h"
#include "sim/SimFrames.h"
#include "titles/EditTabModel.h"
#include "titles/UfnEditor.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace tarvex;
using namespace tarvex::test;

namespace {

constexpr int kSlot = 12;

// The unit a write of the PC names: a title, user-file-name or program permission request,
// or a title frame; 0 for any other unit of the PC.
int writeUnit(const QByteArray& u)
{
    if (sim::byteAt(u, 1) != sim::kSTX)
        return 0;
    if (sim::byteAt(u, 2) == Command_Frame) {
        const uint8_t cmd = sim::byteAt(u, 5);
        return cmd == 0x80 || cmd == 0x40 || cmd == 0x20 ? sim::byteAt(u, 8) : 0;
    }
    return sim::byteAt(u, 2) == Title_Frame ? sim::byteAt(u, 5) : 0;
}

struct TwoUnitRig {
    TwoUnitRig()
    {
        rig.changer.model.database.slot(kSlot) = memoryCd();
        a = rig.idOfSlot(kSlot);
        rig.changer.peer.onWire = [this](const sim::WireEntry& e) {
            if (!e.fromPc || !recording)
                return;
            if (const int unit = writeUnit(e.unit))
                writesTo.push_back(unit);
            if (onPcUnit)
                onPcUnit(e.unit);
        };
    }
    EditTabModel& model() { return rig.tab().model(); }
    // Disc 12 of unit 1 in the player, loaded on the Edit tab and its title typed.
    void loadAndEdit()
    {
        ASSERT_TRUE(rig.started);
        ASSERT_EQ(rig.shared.DataDirUnit, 1);
        unit1 = rig.shared.DataDir.text();
        ASSERT_TRUE(rig.knownDisc(kSlot, 3));
        ASSERT_TRUE(rig.inPlayer(kSlot));
        ASSERT_TRUE(rig.chooseDisc(kSlot));
        ASSERT_EQ(rig.tab().TxtDTitle1()->text(), "PC Title");
        rig.type(rig.tab().TxtDTitle1(), "Edited A");
        rig.type(rig.tab().TxtDTitle2(), "Memory A");
        ASSERT_TRUE(model().TextChanged);
    }
    // The changer now reports unit 2 (sent at once; the program answers it when it can).
    void unit2Reports()
    {
        rig.changer.model.unit = 2;
        rig.changer.peer.sendStatusReport();
    }
    // Once the program has switched to unit 2's folder.
    bool followedUnit2()
    {
        return rig.runUntil([&] { return rig.shared.DataDirUnit == 2; }, 60 * 1000);
    }
    QByteArray fileOf(const QString& folder, const QString& name) const
    {
        QFile f(DataFolder(folder).file(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    int writesNaming(int unit) const { return int(std::count(writesTo.begin(), writesTo.end(), unit)); }

    EditTabRig rig;
    DiscIdRecord a;
    QString unit1;
    bool recording = true;
    std::vector<int> writesTo;
    std::function<void(const QByteArray&)> onPcUnit;
};

} // namespace

// Unit 1's disc loaded and edited, then unit 2 reports: the program asks the save question.
// YES, and Cancel followed by SAVE, write the PC's files into unit 1's folder and send the
// permission request and the title frames to unit 1 only.
TEST(TwoUnits, TheSaveQuestionAfterAnotherUnitReportedWritesOnlyTheDiscsOwnUnit)
{
    for (const bool cancelFirst : {false, true}) {
        SCOPED_TRACE(cancelFirst ? "Cancel, then SAVE" : "YES");
        TwoUnitRig t;
        EditTabRig& rig = t.rig;
        t.loadAndEdit();
        // The first-use notice of the new folder, then the save question.
        rig.answers = {"OK", cancelFirst ? "Cancel" : "YES"};
        t.unit2Reports();
        ASSERT_TRUE(t.followedUnit2());
        ASSERT_TRUE(rig.runUntil([&] { return rig.boxes.contains(messageText(402)); }, 60 * 1000));
        if (cancelFirst) {
            ASSERT_TRUE(rig.runUntil([&] { return rig.shared.TarminalState == TARMINAL_FREE && !rig.shared.FormBusy; },
                                     60 * 1000));
            ASSERT_TRUE(t.model().TextChanged);
            ASSERT_TRUE(t.model().place && t.model().place->unit == 1);
            rig.answers = {"YES"};
            rig.tab().saveButton()->click();
        }
        ASSERT_TRUE(rig.runUntil([&] { return t.writesNaming(1) >= 6; }, 120 * 1000))
            << t.writesNaming(1) << rig.boxes.join('|').toStdString() << " tc " << t.model().TextChanged;
        ASSERT_TRUE(rig.runUntil([&] { return rig.shared.TarminalState == TARMINAL_FREE && !t.model().TextChanged; },
                                 120 * 1000));
        // The permission request and the disc title, three tracks and artist: all unit 1's.
        EXPECT_EQ(t.writesNaming(2), 0);
        EXPECT_EQ(t.writesNaming(1), 6);
        EXPECT_TRUE(t.fileOf(t.unit1, "DISC12.txt").contains("Edited A"));
        EXPECT_FALSE(t.fileOf(rig.shared.DataDir.text(), "DISC12.txt").contains("Edited A"));
        EXPECT_EQ(rig.changer.model.database.slot(kSlot).title, "Memory A");
    }
}

// Unit 2 reports while the save waits: for the line, in the permission request, in the
// upload and in its settle pause. Nothing of the save names unit 2 and its files stay in
// unit 1's folder.
TEST(TwoUnits, AReportDuringEachWaitOfTheSaveMovesNothing)
{
    struct Case {
        const char* name;
        std::function<bool(const QByteArray&)> when; // the PC unit after which unit 2 reports
    };
    const std::vector<Case> cases = {
        {"permission request", [](const QByteArray& u) { return isTitlePermission(u); }},
        {"first title frame", [](const QByteArray& u) { return sim::byteAt(u, 2) == Title_Frame; }},
        {"settle pause", [](const QByteArray& u) { return u.size() == 1 && uint8_t(u.at(0)) == 0x04; }},
    };
    // The wait for the line: another request holds it when the save begins; unit 2
    // reports and is followed while the save waits.
    {
        SCOPED_TRACE("line");
        TwoUnitRig t;
        EditTabRig& rig = t.rig;
        t.loadAndEdit();
        auto held = std::make_shared<LineClaim>(LineClaim::take(rig.window->link(), LineClaim::Use::Read));
        rig.sim.scheduleMs(1, [&t] { t.unit2Reports(); });
        rig.sim.scheduleMs(3000, [held] { held->release(); });
        rig.answers = {"YES", "OK"};
        EXPECT_EQ(rig.tab().changes().Save_Text_Ask(), 6);
        t.recording = false;
        EXPECT_EQ(rig.shared.DataDirUnit, 2) << "the report came during the wait";
        EXPECT_EQ(t.writesNaming(2), 0);
        EXPECT_EQ(t.writesNaming(1), 6);
        EXPECT_TRUE(t.fileOf(t.unit1, "DISC12.txt").contains("Edited A"));
        EXPECT_EQ(rig.changer.model.database.slot(kSlot).title, "Memory A");
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TwoUnitRig t;
        EditTabRig& rig = t.rig;
        t.loadAndEdit();
        bool reported = false;
        bool sawTitle = false;
        t.onPcUnit = [&](const QByteArray& u) {
            sawTitle = sawTitle || sim::byteAt(u, 2) == Title_Frame;
            // The EOT of the settle case is the one that ends the title upload.
            const bool due = std::string(c.name) == "settle pause" ? sawTitle && c.when(u) : c.when(u);
            if (due && !std::exchange(reported, true))
                rig.sim.scheduleMs(1, [&t] { t.unit2Reports(); });
        };
        rig.answers = {"YES"};
        rig.tab().saveButton()->click();
        t.recording = false;
        ASSERT_TRUE(reported);
        EXPECT_EQ(t.writesNaming(2), 0);
        EXPECT_EQ(t.writesNaming(1), 6);
        EXPECT_FALSE(t.model().TextChanged);
        EXPECT_TRUE(t.fileOf(t.unit1, "DISC12.txt").contains("Edited A"));
        EXPECT_EQ(rig.changer.model.database.slot(kSlot).title, "Memory A");
        ASSERT_TRUE(t.followedUnit2());
        EXPECT_FALSE(t.fileOf(rig.shared.DataDir.text(), "DISC12.txt").contains("Edited A"));
    }
}

// A disc loaded before the changer told its unit has no unit to send to: the save writes
// the PC's files and says the changer side was not written, and why.
TEST(TwoUnits, ADiscWithoutAUnitIsSavedOnThePcOnly)
{
    TwoUnitRig t;
    EditTabRig& rig = t.rig;
    t.loadAndEdit();
    t.model().place->unit = 255;
    rig.boxes.clear();
    rig.answers = {"YES"};
    EXPECT_EQ(rig.tab().changes().Save_Text_Ask(), 6);
    EXPECT_EQ(t.writesNaming(1) + t.writesNaming(2), 0);
    EXPECT_TRUE(rig.read("DISC12.txt").contains("Edited A"));
    ASSERT_EQ(rig.boxes.size(), 2);
    EXPECT_TRUE(rig.boxes[1].contains("The changer side was not written")) << rig.boxes[1].toStdString();
}

// Unit 2 reports while the Edit tab's load waits for its lookup: the titles found go into
// unit 1's folder and only into unit 1's title memory.
TEST(TwoUnits, TheUploadOfALookupGoesToTheUnitItBeganWith)
{
    TwoUnitRig t;
    EditTabRig& rig = t.rig;
    ASSERT_TRUE(rig.started);
    t.unit1 = rig.shared.DataDir.text();
    // An empty title memory: the lookup's titles are uploaded.
    rig.changer.model.database.slot(kSlot) = sim::Slot::audioCd(3);
    t.a = rig.idOfSlot(kSlot);
    ASSERT_TRUE(rig.knownDisc(kSlot, 3));
    QFile::remove(rig.dataFile("DISC12.txt"));
    ASSERT_TRUE(rig.inPlayer(kSlot));
    rig.config.settings.AlwaysWebSearch = 1;
    rig.cddb.answer.status = CddbQueryAnswer::OneMatch;
    rig.cddb.answer.match = cddbRecordForToc(Make_TOC_String(t.a, rig.tocOfSlot(kSlot), 1, 3));
    rig.cddb.answer.match.category = "rock";
    rig.cddb.answer.match.title = "Found";
    rig.cddb.answer.match.trackTitles = {"f1", "f2", "f3"};
    rig.cddb.whileWaiting = [&] {
        t.unit2Reports();
        ASSERT_TRUE(t.followedUnit2());
    };
    rig.answers = {"OK"};
    ASSERT_TRUE(rig.chooseDisc(kSlot));
    t.recording = false;
    EXPECT_EQ(t.writesNaming(2), 0);
    EXPECT_GE(t.writesNaming(1), 1 + 5);
    EXPECT_EQ(rig.changer.model.database.slot(kSlot).title, "Found");
    EXPECT_TRUE(t.fileOf(t.unit1, "DISC12.txt").contains("Found"));
    EXPECT_EQ(t.fileOf(rig.shared.DataDir.text(), "DISC12.txt"), "<missing>");
}

// Unit 2 reports while Submit Changes waits for the server: the record is written into
// unit 1's folder and uploaded into unit 1's empty title memory only.
TEST(TwoUnits, SubmitChangesUploadsToTheUnitItBeganWith)
{
    TwoUnitRig t;
    EditTabRig& rig = t.rig;
    ASSERT_TRUE(rig.started);
    t.unit1 = rig.shared.DataDir.text();
    ASSERT_TRUE(rig.knownDisc(kSlot, 3));
    ASSERT_TRUE(rig.inPlayer(kSlot));
    ASSERT_TRUE(rig.chooseDisc(kSlot));
    // The memory emptied on the changer meanwhile: the submitted titles fill it.
    sim::Slot& slot = rig.changer.model.database.slot(kSlot);
    slot.title.clear();
    slot.artist.clear();
    slot.trackTitles.clear();
    t.writesTo.clear();
    rig.cddb.whileSubmitting = [&] {
        t.unit2Reports();
        ASSERT_TRUE(t.followedUnit2());
    };
    rig.answers = {"OK", "OK", "OK"};
    rig.submitChanges(t.a, "Sent", {"S1", "S2", "S3"});
    ASSERT_TRUE(rig.runUntil([&] { return rig.shared.TarminalState == TARMINAL_FREE; }, 60 * 1000));
    t.recording = false;
    EXPECT_EQ(t.writesNaming(2), 0);
    EXPECT_GE(t.writesNaming(1), 1 + 5);
    EXPECT_EQ(rig.changer.model.database.slot(kSlot).title, "Sent");
    EXPECT_TRUE(t.fileOf(t.unit1, "DISC12.txt").contains("Sent"));
    EXPECT_FALSE(t.fileOf(rig.shared.DataDir.text(), "DISC12.txt").contains("Sent"));
}

// Unit 2 reports while the user-file-name upload waits for its permission: the names go to
// unit 1 and into unit 1's "ufn.txt".
TEST(TwoUnits, TheUserFileNamesGoToTheUnitTheUpdateBeganWith)
{
    TwoUnitRig t;
    EditTabRig& rig = t.rig;
    ASSERT_TRUE(rig.started);
    t.unit1 = rig.shared.DataDir.text();
    UfnEditor& e = rig.panels->ufnEditor();
    e.cmdUFEdit_Click();
    ASSERT_FALSE(e.picUFEdit()->isHidden());
    rig.type(e.Text1(1), "Blues");
    bool reported = false;
    t.onPcUnit = [&](const QByteArray& u) {
        if (sim::byteAt(u, 2) == Command_Frame && sim::byteAt(u, 5) == 0x40 && !std::exchange(reported, true))
            rig.sim.scheduleMs(1, [&t] { t.unit2Reports(); });
    };
    e.cmdUFESave_Click();
    ASSERT_TRUE(rig.runUntil([&] { return rig.shared.TarminalState == TARMINAL_FREE && !rig.shared.FormBusy; },
                             60 * 1000));
    t.recording = false;
    ASSERT_TRUE(reported);
    EXPECT_EQ(t.writesNaming(2), 0);
    EXPECT_EQ(t.writesNaming(1), 1 + 8);
    EXPECT_EQ(rig.changer.model.database.userFileNames[0], "Blues");
    EXPECT_EQ(UfnFile(t.unit1).name(1), "Blues");
    ASSERT_TRUE(t.followedUnit2());
    EXPECT_NE(UfnFile(rig.shared.DataDir).name(1), "Blues");
}

// Unit 2 reports and the disc's own unit 1 no longer answers: SAVE writes the PC's files
// into unit 1's folder, asks unit 1 alone, and the box says the changer side was not written
// and why; the edits stay marked for another try.
TEST(TwoUnits, WhenTheDiscsUnitDoesNotAnswerThePcFilesAreSavedAndTheBoxSaysWhy)
{
    TwoUnitRig t;
    EditTabRig& rig = t.rig;
    t.loadAndEdit();
    rig.answers = {"OK", "Cancel"};
    t.unit2Reports();
    ASSERT_TRUE(t.followedUnit2());
    ASSERT_TRUE(rig.runUntil([&] { return rig.shared.TarminalState == TARMINAL_FREE && !rig.shared.FormBusy; },
                             60 * 1000));
    ASSERT_TRUE(t.model().TextChanged);
    rig.boxes.clear();
    // Unit 1 is gone from the line: its permission request is never answered.
    rig.changer.peer.faults.ignoreFrames = 4;
    rig.answers = {"YES"};
    rig.tab().saveButton()->click();
    t.recording = false;
    EXPECT_EQ(t.writesNaming(2), 0);
    EXPECT_GE(t.writesNaming(1), 1);
    EXPECT_TRUE(t.fileOf(t.unit1, "DISC12.txt").contains("Edited A"));
    EXPECT_TRUE(t.model().TextChanged);
    ASSERT_FALSE(rig.boxes.isEmpty());
    EXPECT_TRUE(rig.boxes.last().contains("The changer side was not written: unit 1")) << rig.boxes.join('|').toStdString();
    EXPECT_TRUE(rig.boxes.last().contains("now reports unit 2")) << rig.boxes.last().toStdString();
}
