// Edits kept for a disc are never lost or hidden, whatever road finds its slot again; a
// lookup given up leaves the titles the form showed; every sequence writes only into the
// folder of the unit it began with; and no road replaces unsaved edits without asking.

#include "titles/EditTabRig.h"

#include "frame/FrmOptions.h"
#include "link/Shared.h"
#include "panel/ControlTab.h"
#include "panel/LoadedDiscPresentation.h"
#include "titles/EditTabModel.h"
#include "titles/SlotCheck.h"

#include <QDialogButtonBox>
#include <QDir>
#include <gtest/gtest.h>

using namespace tarvex;
using namespace tarvex::test;

namespace {

constexpr int kSlot = 12;

struct KeptRig {
    KeptRig()
    {
        rig.changer.model.database.slot(kSlot) = memoryCd();
        a = rig.idOfSlot(kSlot);
    }
    EditTabModel& model() { return rig.tab().model(); }
    QByteArray stashOfA() const { return rig.stashOf(a); }
    // Disc A in the player, loaded from its title file.
    void load()
    {
        ASSERT_TRUE(rig.started);
        ASSERT_TRUE(rig.knownDisc(kSlot, 3));
        ASSERT_TRUE(rig.inPlayer(kSlot));
        ASSERT_TRUE(rig.chooseDisc(kSlot));
        ASSERT_EQ(rig.tab().TxtDTitle1()->text(), "PC Title");
    }
    // The same, edited on the tab and not saved.
    void loadAndEdit()
    {
        load();
        rig.type(rig.tab().TxtDTitle1(), "Edited A");
        ASSERT_TRUE(model().TextChanged);
    }
    // Another disc put into the slot and presented on the Control tab (lookup question NO).
    void presentOther(const sim::Slot& disc)
    {
        rig.changer.model.swapDisc(kSlot, disc);
        ASSERT_TRUE(rig.inPlayer(kSlot));
        const int media = rig.changer.model.media;
        ASSERT_TRUE(rig.runUntil([&] { return rig.shared.status.DiscKind == media; }, 60 * 1000));
        rig.answers = {"NO"};
        rig.panels->presentation().Show_Loaded_Disc();
    }

    EditTabRig rig;
    DiscIdRecord a;
};

// After a refused save the edits wait in the stash: loading and reloading the new disc,
// RELOAD with unsaved edits, and the old disc's return leave them the newest titles of that
// disc, on the Control tab and on the Edit tab.
TEST(KeptEdits, NoLoadReloadOrPresentationReplacesOrHidesThem)
{
    KeptRig t;
    t.loadAndEdit();
    EditTabRig& rig = t.rig;
    t.presentOther(sim::Slot::audioCd(2, "Memory B"));
    rig.answers = {"YES", "OK"};
    rig.tab().saveButton()->click();
    ASSERT_TRUE(t.stashOfA().contains("Edited A"));
    // The slot's old title file of A stays behind, older than the stash.
    ASSERT_TRUE(rig.read("DISC12.txt").contains("PC Title"));

    // Loading B (which brings no titles) and RELOAD with new unsaved edits.
    rig.shared.status.ChangerMode = 1;
    rig.answers = {"NO"};
    ASSERT_TRUE(rig.chooseDisc(kSlot));
    EXPECT_NE(t.model().EditDiscId, t.a);
    EXPECT_TRUE(t.stashOfA().contains("Edited A"));
    rig.type(rig.tab().TxtDTitle1(), "Typed on B");
    ASSERT_TRUE(rig.tab().reloadButton()->isEnabled());
    rig.answers = {"YES", "NO"};
    rig.tab().reloadButton()->click();
    EXPECT_TRUE(t.stashOfA().contains("Edited A")) << rig.boxes.join('|').toStdString();
    EXPECT_TRUE(rig.read("DISC12.txt").contains("Typed on B"));

    // A back in slot 12: presented, its kept edits are its titles; the Edit tab shows them.
    rig.shared.status.ChangerMode = 2;
    t.presentOther(memoryCd());
    EXPECT_TRUE(rig.panels->controlTab().tab().txtDTTL->text().contains("Edited A"))
        << rig.panels->controlTab().tab().txtDTTL->text().toStdString();
    ASSERT_TRUE(rig.chooseDisc(kSlot));
    EXPECT_EQ(t.model().EditDiscId, t.a);
    EXPECT_EQ(rig.tab().TxtDTitle1()->text(), "Edited A");
    EXPECT_TRUE(rig.stashesOf(t.a).isEmpty());
}

// The disc in the player loaded without a disc data file: a title file of its own in the
// slot (maybe the user's) is shown as it is, not replaced by the disc's text; its slot is
// recorded.
TEST(KeptEdits, ThePlayersDiscKeepsItsOwnTitleFileOverItsText)
{
    KeptRig t;
    EditTabRig& rig = t.rig;
    ASSERT_TRUE(rig.started);
    sim::Slot cd = memoryCd();
    cd.media = 0xA0;
    cd.discText = {"Text Title", {{1, "T1"}, {2, "T2"}, {3, "T3"}}, "Text Artist", 0};
    rig.changer.model.database.slot(kSlot) = cd;
    rig.changer.model.database.discTextReads = 1;
    rig.write("DISC12.txt", titleFile(discIdTextLower(t.a), kSlot, "User Title", {"u1", "u2", "u3"}, "User"));
    ASSERT_FALSE(QFile::exists(rig.dataFile("discdata.txt")));
    ASSERT_TRUE(rig.inPlayer(kSlot));
    ASSERT_TRUE(rig.chooseDisc(kSlot));
    EXPECT_EQ(t.model().EditDiscId, t.a);
    EXPECT_EQ(rig.tab().TxtDTitle1()->text(), "User Title");
    EXPECT_TRUE(rig.read("DISC12.txt").contains("User Title"));
    EXPECT_TRUE(checkSlot(rig.shared.DataDir, t.a).holds);
}

// A disc loaded without an id whose slot then changed: the user is told the whole path of
// the file that keeps the edits.
TEST(KeptEdits, EditsOfADiscWithoutAnIdSayWhereTheyAre)
{
    KeptRig t;
    EditTabRig& rig = t.rig;
    ASSERT_TRUE(rig.started);
    // A disc data file without a block for slot 12: the load knows no id.
    ASSERT_TRUE(rig.knownDisc(13, 1));
    rig.changer.model.database.slot(13) = sim::Slot::audioCd(1, "Memory 13");
    rig.answers = {"OK"};
    ASSERT_TRUE(rig.chooseDisc(kSlot));
    ASSERT_FALSE(t.model().hasDiscId());
    rig.type(rig.tab().TxtDTitle1(), "No id edits");
    t.presentOther(sim::Slot::audioCd(2, "Memory B"));
    rig.boxes.clear();
    rig.answers = {"YES", "OK"};
    rig.tab().saveButton()->click();
    const QStringList told = rig.boxes.filter("Slot 12 now holds");
    ASSERT_EQ(told.size(), 1) << rig.boxes.join('|').toStdString();
    // The box's first line names the slot; the file is named in full in the box.
    QStringList kept = QDir(rig.shared.DataDir).entryList({"tnoid*._xt"});
    ASSERT_EQ(kept.size(), 1);
    EXPECT_TRUE(rig.read(kept[0]).contains("No id edits"));
    EXPECT_NE(slotChangedMessage(checkSlot(rig.shared.DataDir, t.model().slotAtLoad), t.model().EditDiscId,
                                 "edited", rig.dataFile(kept[0]))
                  .indexOf(QDir::toNativeSeparators(rig.dataFile(kept[0]))),
              -1);
}

// RELOAD, YES, the lookup question YES, Cancel in the wait box: the form shows the title
// file's titles, and a save of an artist typed then keeps them.
TEST(GivenUpLookup, CancelInTheWaitBoxLeavesTheTitleFilesTitles)
{
    KeptRig t;
    t.load();
    EditTabRig& rig = t.rig;
    const QByteArray file = rig.read("DISC12.txt");

    QPointer<QDialog> waitBox;
    rig.panels->cddbLookup().dialogs().onWaitBoxOpened = [&](QDialog* box) { waitBox = box; };
    rig.cddb.whileWaiting = [&] {
        ASSERT_TRUE(waitBox);
        waitBox->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
    };
    rig.shared.status.ChangerMode = 1;
    rig.tab().reloadButton()->setEnabled(true);
    rig.answers = {"YES", "YES"};
    rig.tab().reloadButton()->click();
    ASSERT_TRUE(rig.cddb.calls.filter("lookupByToc").size() == 1) << rig.boxes.join('|').toStdString();
    EXPECT_EQ(rig.tab().TxtDTitle1()->text(), "PC Title");
    EXPECT_EQ(rig.read("DISC12.txt"), file);

    rig.type(rig.tab().txtArtist1(), "Only an artist");
    rig.answers = {"YES"};
    rig.tab().saveButton()->click();
    const QByteArray saved = rig.read("DISC12.txt");
    EXPECT_TRUE(saved.contains("PC Title"));
    EXPECT_TRUE(saved.contains("p2"));
    EXPECT_TRUE(saved.contains("Only an artist"));
    rig.panels->cddbLookup().dialogs().onWaitBoxOpened = nullptr;
}

// A report of unit 2 while Submit Changes waits for the server: the record goes into
// unit 1's folder, where its disc is; unit 2's folder gets nothing of it.
TEST(SequenceFolder, SubmitChangesWritesIntoTheFolderItBeganWith)
{
    KeptRig t;
    t.load();
    EditTabRig& rig = t.rig;
    const QString unit1 = rig.shared.DataDir;
    ASSERT_EQ(rig.shared.DataDirUnit, 1);
    rig.cddb.whileSubmitting = [&] {
        rig.changer.model.unit = 2;
        rig.changer.peer.sendStatusReport();
        ASSERT_TRUE(rig.runUntil([&] { return rig.shared.DataDir != unit1; }, 60 * 1000));
    };
    rig.submitChanges(t.a, "Sent", {"S1", "S2", "S3"});
    const QString unit2 = rig.shared.DataDir;
    ASSERT_NE(unit2, unit1);
    QFile one(unit1 + "DISC12.txt");
    ASSERT_TRUE(one.open(QIODevice::ReadOnly));
    EXPECT_TRUE(one.readAll().contains("Sent"));
    EXPECT_FALSE(QFile::exists(unit2 + "DISC12.txt"));
    EXPECT_TRUE(QDir(unit2).entryList({"t*._xt"}).isEmpty());
    // The Edit tab's disc is unit 1's and shows what was sent.
    ASSERT_TRUE(t.model().place);
    EXPECT_EQ(t.model().place->folder, unit1);
    EXPECT_EQ(rig.tab().TxtDTitle1()->text(), "Sent");
}

// A report of unit 2 while the Edit tab's load waits for its lookup: the load's later
// requests still ask unit 1 and its files stay in unit 1's folder; once the load is done
// the tab shows the disc from unit 2's folder.
TEST(SequenceFolder, TheLoadKeepsItsUnitThroughItsLookup)
{
    KeptRig t;
    EditTabRig& rig = t.rig;
    ASSERT_TRUE(rig.started);
    ASSERT_TRUE(rig.knownDisc(kSlot, 3));
    QFile::remove(rig.dataFile("DISC12.txt"));
    ASSERT_TRUE(rig.inPlayer(kSlot));
    const QString unit1 = rig.shared.DataDir;
    rig.config.settings.AlwaysWebSearch = 1;
    rig.cddb.answer.status = CddbQueryAnswer::OneMatch;
    rig.cddb.answer.match = cddbRecordForToc(Make_TOC_String(t.a, rig.tocOfSlot(kSlot), 1, 3));
    rig.cddb.answer.match.category = "rock";
    rig.cddb.answer.match.title = "Found";
    rig.cddb.answer.match.trackTitles = {"f1", "f2", "f3"};
    std::vector<int> titleUnits;
    bool looked = false;
    rig.cddb.whileWaiting = [&] {
        looked = true;
        rig.changer.model.unit = 2;
        rig.changer.peer.sendStatusReport();
        ASSERT_TRUE(rig.runUntil([&] { return rig.shared.DataDir != unit1; }, 60 * 1000));
        rig.changer.peer.setCommandHandler(0x00, 0x01, [&](const sim::Request& r) {
            titleUnits.push_back(r.unit);
            return rig.changer.model.database.titleStream(r);
        });
    };
    rig.answers = {"OK"};
    ASSERT_TRUE(rig.chooseDisc(kSlot));
    ASSERT_TRUE(looked);
    const QString unit2 = rig.shared.DataDir;
    ASSERT_NE(unit2, unit1);
    ASSERT_FALSE(titleUnits.empty());
    EXPECT_EQ(titleUnits.front(), 1);
    QFile found(unit1 + "DISC12.txt");
    ASSERT_TRUE(found.open(QIODevice::ReadOnly));
    EXPECT_TRUE(found.readAll().contains("Found"));
    EXPECT_FALSE(QFile::exists(unit2 + "DISC12.txt"));
    EXPECT_FALSE(QFile::exists(unit2 + "pastlist.lst"));

    // The tab follows the folder once the load is over.
    rig.cddb.whileWaiting = nullptr;
    rig.answers = {"OK", "OK", "OK"};
    EXPECT_TRUE(rig.runUntil([&] { return t.model().place && t.model().place->folder == unit2; }, 60 * 1000));
}

// Submit Changes for the loaded disc with unsaved edits asks the save question first;
// Cancel keeps the edits on the tab and the title file as it was. With nothing to submit
// the menu says so.
TEST(SubmitChanges, AsksBeforeReplacingUnsavedEditsAndSaysWhenThereIsNothingToSubmit)
{
    KeptRig t;
    t.loadAndEdit();
    EditTabRig& rig = t.rig;
    const QByteArray file = rig.read("DISC12.txt");
    rig.boxes.clear();
    rig.answers = {"OK", "Cancel"};
    rig.submitChanges(t.a, "Sent", {"S1", "S2", "S3"});
    EXPECT_EQ(rig.boxes.filter(messageText(402)).size(), 1) << rig.boxes.join('|').toStdString();
    EXPECT_EQ(rig.tab().TxtDTitle1()->text(), "Edited A");
    EXPECT_TRUE(t.model().TextChanged);
    EXPECT_EQ(rig.read("DISC12.txt"), file);

    // NO drops the edits: the submitted titles are shown.
    rig.answers = {"OK", "NO"};
    rig.submitChanges(t.a, "Sent", {"S1", "S2", "S3"});
    EXPECT_EQ(rig.tab().TxtDTitle1()->text(), "Sent");
    EXPECT_TRUE(rig.read("DISC12.txt").contains("Sent"));

    rig.boxes.clear();
    rig.panels->cddbLookup().CddbDialogResult = 0;
    rig.panels->cddbMenu().mnuCDDB2_SMI_Click();
    ASSERT_EQ(rig.boxes.size(), 1);
    EXPECT_TRUE(rig.boxes[0].startsWith("There are no changes to submit"));
    EXPECT_TRUE(rig.cddb.calls.filter("submitDisc").size() == 2);
}

// OPTIONS, another data folder, UPDATE: the save question for the unsaved edits, whose save
// goes into the disc's own folder; then the tab shows the disc from the new folder.
TEST(DataFolderChange, TheOptionsAskTheSaveQuestionAndShowTheDiscFromTheNewFolder)
{
    KeptRig t;
    EditTabRig& rig = t.rig;
    ASSERT_TRUE(rig.started);
    constexpr int kNine = 9;
    rig.changer.model.database.slot(kNine) = sim::Slot::audioCd(2, "Memory 9");
    ASSERT_TRUE(rig.knownDisc(kNine, 2, "HomeOne Disc Nine"));
    const QString home = rig.shared.DataDir;
    ASSERT_TRUE(rig.chooseDisc(kNine));
    ASSERT_EQ(rig.tab().TxtDTitle1()->text(), "HomeOne Disc Nine");
    rig.type(rig.tab().txtArtist1(), "Typed artist");

    // The other folder knows the same disc under another title.
    const QString alt = QDir(rig.config.programFolder()).filePath("alt/");
    ASSERT_TRUE(QDir().mkpath(alt));
    const DiscIdRecord nine = rig.idOfSlot(kNine);
    {
        QFile f(alt + "DISC9.txt");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(titleFile(discIdTextLower(nine), kNine, "AltFull Disc Nine", {"a1", "a2"}, "Alt Artist"));
    }
    ASSERT_TRUE(Write_DISCDATA(alt, nine, rig.tocOfSlot(kNine), 1, 2, 0, 0, 0x20));
    const QByteArray altFile = [&] {
        QFile f(alt + "DISC9.txt");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

    rig.window->mnuopt()->trigger();
    frmOptions* options = rig.window->optionsDialog();
    ASSERT_NE(options, nullptr);
    ASSERT_TRUE(options->setDltDrivePath(alt));
    rig.boxes.clear();
    rig.answers = {"YES"};
    QTest::mouseClick(options->cmdOK, Qt::LeftButton);
    ASSERT_EQ(rig.shared.DataDir, alt);

    EXPECT_EQ(rig.boxes.filter(messageText(402)).size(), 1) << rig.boxes.join('|').toStdString();
    QFile homeFile(home + "DISC9.txt");
    ASSERT_TRUE(homeFile.open(QIODevice::ReadOnly));
    const QByteArray saved = homeFile.readAll();
    EXPECT_TRUE(saved.contains("HomeOne Disc Nine"));
    EXPECT_TRUE(saved.contains("Typed artist"));
    QFile altNow(alt + "DISC9.txt");
    ASSERT_TRUE(altNow.open(QIODevice::ReadOnly));
    EXPECT_EQ(altNow.readAll(), altFile);
    EXPECT_EQ(rig.tab().TxtDTitle1()->text(), "AltFull Disc Nine");
    ASSERT_TRUE(t.model().place);
    EXPECT_EQ(t.model().place->folder, alt);
    EXPECT_FALSE(t.model().TextChanged);
}

} // namespace
