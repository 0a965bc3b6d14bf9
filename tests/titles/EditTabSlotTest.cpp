// The disc loaded on the Edit tab is the disc in its slot: once another disc has taken the
// slot (a Read ALL DISCS run, a disc presented on the Control tab), no save road writes the
// slot's files or title memory, and the edits wait in the stash for their own disc. And
// what was not read is not written: the user-file byte and the music type of a failed read.

#include "titles/EditTabRig.h"

#include "link/Shared.h"
#include "panel/LoadedDiscPresentation.h"
#include "platform/Codec.h"
#include "platform/SharedProcs.h"
#include "titles/AllDiscRead.h"
#include "titles/AllReadPanel.h"
#include "titles/DiscData.h"
#include "titles/EditTabModel.h"
#include "titles/SlotCheck.h"

#include <QListWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace tarvex;
using namespace tarvex::test;

namespace {

constexpr int kSlot = 12;

sim::Slot discOfSlot12()
{
    sim::Slot cd = sim::Slot::audioCd(3, "Memory 12", "Artist 12");
    cd.trackTitles = {{1, "M1"}, {2, "M2"}, {3, "M3"}};
    cd.userFile = 5;
    cd.musicType = 7;
    return cd;
}

// Another disc, with CD-TEXT: whichever road finds it takes its titles from its text.
sim::Slot newDisc()
{
    sim::Slot cd = sim::Slot::audioCd(2, "Memory New", "Artist New");
    cd.trackTitles = {{1, "N1"}, {2, "N2"}};
    cd.media = 0xA0;
    cd.discText = {"Text New", {{1, "T1"}, {2, "T2"}}, "Text Artist", 0};
    cd.userFile = 3;
    cd.musicType = 4;
    return cd;
}

// Disc 12 loaded on the Edit tab, its block, title file and title memory as a load finds them.
struct SlotRig {
    void SetUp()
    {
        ASSERT_TRUE(rig.started);
        rig.changer.model.database.slot(kSlot) = discOfSlot12();
        rig.changer.model.database.slot(13) = sim::Slot::audioCd(1, "Memory 13");
        id = rig.idOfSlot(kSlot);
        ASSERT_TRUE(rig.knownDisc(kSlot, 3, "PC Title", 5, 7));
        ASSERT_TRUE(rig.chooseDisc(kSlot));
        ASSERT_TRUE(model().loaded());
        rig.boxes.clear();
    }

    EditTabModel& model() { return rig.tab().model(); }

    // Slot 12 gets the new disc through the road of a Read ALL DISCS run of that slot.
    void readAllDiscs(int n) { ASSERT_TRUE(rig.readAllDiscs({n})); }
    // Another disc (or none) put into slot n by hand; the program has the changer's report.
    void swap(int n, const sim::Slot& disc) { ASSERT_TRUE(rig.swapDisc(n, disc)); }
    // The changer reports slot 12 in the player without media, ready or not, and the
    // Control tab presents what it reports.
    void reportWithoutMedia(bool ready)
    {
        rig.changer.model.setCurrentDisc(kSlot);
        rig.changer.model.media = 0;
        rig.changer.model.access = ready ? 1 : 0;
        rig.changer.peer.sendStatusReport();
        const ChangerStatus& s = rig.shared.status;
        ASSERT_TRUE(rig.runUntil(
            [&] { return s.CurDiscNo == kSlot && s.DiscKind == 0 && s.DiscReady == (ready ? 1 : 0); }, 60 * 1000));
        rig.panels->presentation().Show_Loaded_Disc();
    }
    // The disc in slot n is reported in the player and presented on the Control tab.
    void present(int n)
    {
        ASSERT_TRUE(rig.inPlayer(n));
        rig.panels->presentation().Show_Loaded_Disc();
    }

    // The value line after a key of the disc data file, without its blanks.
    QByteArray blockValue(const QByteArray& key) const
    {
        const QList<QByteArray> lines = rig.read("discdata.txt").split('\n');
        for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
            if (lines[i].trimmed() == key)
                return lines[i + 1].trimmed();
        }
        return "<none>";
    }
    // What slot 12 holds on the PC and in the changer.
    struct Slot12 {
        QByteArray titleFile, discData, discList;
        sim::Slot memory;
        bool operator==(const Slot12& o) const
        {
            return titleFile == o.titleFile && discData == o.discData && discList == o.discList
                && memory.title == o.memory.title && memory.artist == o.memory.artist
                && memory.trackTitles == o.memory.trackTitles && memory.userFile == o.memory.userFile
                && memory.musicType == o.memory.musicType;
        }
    };
    Slot12 slot12() const
    {
        return {rig.read("DISC12.txt"), rig.read("discdata.txt"), rig.read("tempdisc.txt"),
                rig.changer.model.database.slot(kSlot)};
    }

    EditTabRig rig;
    DiscIdRecord id;
};

// Another disc in slot 12, without text of its own.
sim::Slot plainDisc()
{
    return sim::Slot::audioCd(4, "Memory Plain", "Artist Plain");
}

sim::Slot dvdDisc()
{
    return sim::Slot::dvd("12345678", {3, 4}, "Memory DVD");
}

TEST(EditTabSlot, NoSaveRoadWritesASlotThatHoldsAnotherDiscAndTheEditsComeBackWithTheirDisc)
{
    // How the PC learns what slot 12 holds now.
    enum class By { ReadAllDiscs, PresentedLookupNo, PresentedLookupYes, StatusReport };
    struct Change {
        const char* name;
        By by;
        sim::Slot (*disc)();
    };
    const Change changes[] = {
        {"read: a disc with text", By::ReadAllDiscs, newDisc},
        {"read: a disc without text", By::ReadAllDiscs, plainDisc},
        {"read: a DVD", By::ReadAllDiscs, dvdDisc},
        {"read: an empty slot", By::ReadAllDiscs, [] { return sim::Slot{}; }},
        {"presented: a disc with text", By::PresentedLookupNo, newDisc},
        {"presented, lookup NO: a disc without text", By::PresentedLookupNo, plainDisc},
        {"presented: a DVD", By::PresentedLookupNo, dvdDisc},
        {"presented, lookup YES: a disc without text", By::PresentedLookupYes, plainDisc},
        {"reported: an empty slot", By::StatusReport, [] { return sim::Slot{}; }},
    };
    enum class Road { SaveButton, LoadingAnother, Closing, SubmitChanges, NewDiscSubmit };
    int round = 0;
    for (const Change& change : changes) {
        for (Road road : {Road::SaveButton, Road::LoadingAnother, Road::Closing, Road::SubmitChanges,
                          Road::NewDiscSubmit}) {
            // The old disc comes back in its own slot or in another one, in turn.
            const int back = ++round % 2 ? kSlot : 14;
            SCOPED_TRACE(::testing::Message() << change.name << ", road " << int(road) << ", back in " << back);
            SlotRig fresh;
            fresh.SetUp();
            ASSERT_TRUE(fresh.model().loaded());
            EditTabRig& r = fresh.rig;
            r.type(r.tab().TxtDTitle1(), "Edited on the tab");
            ASSERT_TRUE(fresh.model().TextChanged);

            fresh.swap(kSlot, change.disc());
            const bool empty = !r.changer.model.database.slot(kSlot).loaded;
            r.changer.model.database.discTextReads = 1;
            switch (change.by) {
            case By::ReadAllDiscs:
                fresh.readAllDiscs(kSlot);
                break;
            case By::PresentedLookupNo:
            case By::PresentedLookupYes:
                r.answers = {change.by == By::PresentedLookupYes ? "YES" : "NO"};
                fresh.present(kSlot);
                break;
            case By::StatusReport:
                // The changer has looked into the slot: ready, without media.
                fresh.reportWithoutMedia(true);
                break;
            }
            const SlotCheck learned = checkSlot(r.shared.DataDir, fresh.id);
            ASSERT_FALSE(learned.holds);
            if (empty)
                ASSERT_EQ(learned.found, DiscIdRecord{});
            else
                ASSERT_EQ(learned.found, r.idOfSlot(kSlot));
            const SlotRig::Slot12 before = fresh.slot12();
            r.boxes.clear();

            switch (road) {
            case Road::SaveButton:
                r.answers = {"YES", "OK"};
                r.tab().saveButton()->click();
                break;
            case Road::LoadingAnother:
                r.answers = {"YES", "OK"};
                ASSERT_TRUE(r.chooseDisc(13));
                EXPECT_EQ(fresh.model().EditDiscNo, 13);
                break;
            case Road::Closing: {
                r.answers = {"YES", "OK"};
                bool cancel = false;
                r.window->Form_Unload(cancel);
                EXPECT_FALSE(cancel);
                break;
            }
            case Road::SubmitChanges:
                // The titles sent wait under the old disc's id; the tab keeps its edits.
                r.answers = {"OK", "OK"};
                r.submitChanges(fresh.id, "Sent", {"S1", "S2", "S3"});
                EXPECT_TRUE(fresh.model().TextChanged);
                break;
            case Road::NewDiscSubmit:
                // The disc editor closed unchanged; the reload of the slot asks the save question.
                r.panels->cddbLookup().dialogs().onOpened = [](QDialog* d) { d->reject(); };
                r.answers = {"YES", "OK", "NO"};
                r.panels->cddbMenu().mnuCDDB2_NSM_Click();
                r.panels->cddbLookup().dialogs().onOpened = nullptr;
                break;
            }
            const SlotRig::Slot12 after = fresh.slot12();
            if (road == Road::NewDiscSubmit) {
                // The reload reads the new disc anew: only the edits are kept out of the slot.
                EXPECT_FALSE(after.titleFile.contains("Edited on the tab"));
                EXPECT_FALSE(after.discList.contains("Edited on the tab"));
                EXPECT_NE(after.memory.title, "Edited on the tab");
                EXPECT_FALSE(checkSlot(r.shared.DataDir, fresh.id).holds);
            } else {
                EXPECT_TRUE(after == before);
            }
            const QString now = empty ? QStringLiteral("Slot 12 now holds no disc (the changer reported it empty)")
                                      : QStringLiteral("Slot 12 now holds disc ") + discIdTextLower(r.idOfSlot(kSlot));
            EXPECT_EQ(r.boxes.filter(now).size(), 1) << r.boxes.join('|').toStdString();

            // The old disc back and read again: the edits are its titles again.
            fresh.swap(back, discOfSlot12());
            fresh.readAllDiscs(back);
            r.answers = {"YES", "OK"};
            ASSERT_TRUE(r.chooseDisc(back));
            EXPECT_EQ(fresh.model().EditDiscId.value(1), back);
            EXPECT_EQ(r.tab().TxtDTitle1()->text(), "Edited on the tab") << r.boxes.join('|').toStdString();
            EXPECT_EQ(r.tab().TxtDTitle2()->text(), "Memory 12");
            EXPECT_FALSE(fresh.model().TextChanged);
        }
    }
}

TEST(EditTabSlot, SubmitChangesForADiscWhoseSlotHoldsAnotherChangesNothingThere)
{
    SlotRig t;
    t.SetUp();
    ASSERT_TRUE(t.model().loaded());
    EditTabRig& rig = t.rig;
    const DiscIdRecord& id = t.id;
    rig.changer.model.database.slot(kSlot) = newDisc();
    t.present(kSlot);
    const SlotRig::Slot12 before = t.slot12();
    rig.boxes.clear();

    const auto permissions = [&] {
        const auto units = rig.changer.peer.unitsFromPc();
        return std::count_if(units.begin(), units.end(), isTitlePermission);
    };
    const auto permits = permissions();
    rig.submitChanges(id, "Sent", {"S1", "S2", "S3"});

    EXPECT_TRUE(t.slot12() == before);
    EXPECT_EQ(permissions(), permits);
    ASSERT_EQ(rig.boxes.size(), 2) << rig.boxes.join('|').toStdString();
    EXPECT_EQ(rig.boxes[0], "Disc Was Sent");
    EXPECT_TRUE(rig.boxes[1].startsWith("Slot 12 now holds disc " + discIdTextLower(rig.idOfSlot(kSlot))));
    // The titles sent wait in the stash under their disc's id.
    EXPECT_TRUE(rig.stashOf(id).contains("Sent"));
}

TEST(EditTabSlot, AUserFileByteOrMusicTypeNotReadIsNeitherSentNorWritten)
{
    enum class Fails { UserFile, MusicType };
    for (Fails fails : {Fails::UserFile, Fails::MusicType}) {
        SCOPED_TRACE(int(fails));
        SlotRig fresh;
        fresh.SetUp();
        ASSERT_TRUE(fresh.model().loaded());
        EditTabRig& r = fresh.rig;
        // The changer answers that read with EOT.
        int asked = 0;
        r.changer.peer.setCommandHandler(0x00, fails == Fails::UserFile ? 0x08 : 0x10, [&](const sim::Request&) {
            ++asked;
            return std::vector<QByteArray>{};
        });
        ASSERT_TRUE(r.chooseDisc(kSlot));
        sim::serveSlotDatabase(r.changer.peer, r.changer.model.database);
        ASSERT_GE(asked, 1);
        ASSERT_TRUE(fresh.model().loaded());

        r.type(r.tab().TxtDTitle1(), "A PC title");
        r.answers = {"YES"};
        r.tab().saveButton()->click();
        EXPECT_TRUE(r.read("DISC12.txt").contains("A PC title"));
        EXPECT_EQ(fresh.blockValue("UFILE_12"), "5");
        EXPECT_EQ(fresh.blockValue("MTYPE_12"), "7");
        EXPECT_EQ(r.changer.model.database.slot(kSlot).userFile, 5);
        EXPECT_EQ(r.changer.model.database.slot(kSlot).musicType, 7);
        EXPECT_TRUE(r.window->lbTextInfo()->text().contains("could not be read"))
            << r.window->lbTextInfo()->text().toStdString();

        // Set by the user on the tab, the value is the user's and is saved.
        if (fails == Fails::UserFile) {
            QListWidgetItem* first = r.tab().lstTextUFile()->item(0);
            r.tab().lstTextUFile()->setFocus();
            first->setCheckState(first->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        } else {
            r.tab().cmbTextMType()->setFocus();
            r.tab().cmbTextMType()->setCurrentIndex(2);
        }
        r.answers = {"YES"};
        r.tab().saveButton()->click();
        const sim::Slot& after = r.changer.model.database.slot(kSlot);
        if (fails == Fails::UserFile) {
            EXPECT_EQ(after.userFile, 1);
            EXPECT_EQ(after.musicType, 7);
            EXPECT_EQ(fresh.blockValue("UFILE_12"), "1");
        } else {
            EXPECT_EQ(after.userFile, 5);
            EXPECT_EQ(after.musicType, 3);
            EXPECT_EQ(fresh.blockValue("MTYPE_12"), "3");
        }
    }
}

} // namespace

namespace {

// A report of the slot without media while the disc is not ready (a disc still loading)
// says nothing of what the slot holds: its block stays.
TEST(EditTabSlot, AReportWithoutMediaWhileNotReadyKeepsTheSlotsDisc)
{
    SlotRig t;
    t.SetUp();
    EditTabRig& r = t.rig;
    ASSERT_TRUE(r.inPlayer(kSlot));
    t.reportWithoutMedia(false);
    EXPECT_TRUE(checkSlot(r.shared.DataDir, t.id).holds);
}

} // namespace
