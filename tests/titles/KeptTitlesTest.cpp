// A disc's newest titles win wherever they are kept, kept titles come back only to their own
// disc, and titles set aside in a slot go to the disc that slot held when they were written.

#include "titles/EditTabRig.h"

#include "link/Shared.h"
#include "panel/LoadedDiscPresentation.h"
#include "titles/AllDiscRead.h"
#include "titles/AllReadPanel.h"
#include "titles/EditTabModel.h"
#include "titles/SlotCheck.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace tarvex;
using namespace tarvex::test;

namespace {

constexpr int kSlotA = 12;

struct KeptRig {
    KeptRig() { rig.changer.model.database.slot(kSlotA) = memoryCd(); }

    EditTabModel& model() { return rig.tab().model(); }
    void swap(int n, const sim::Slot& disc) { ASSERT_TRUE(rig.swapDisc(n, disc)); }
    // The disc in slot n reported in the player and presented on the Control tab; the
    // lookup question, if any, answered No.
    void present(int n)
    {
        ASSERT_TRUE(rig.inPlayer(n));
        const int media = rig.changer.model.media;
        ASSERT_TRUE(rig.runUntil([&] { return rig.shared.status.DiscKind == media; }, 60 * 1000));
        rig.answers = {"NO"};
        rig.panels->presentation().Show_Loaded_Disc();
    }
    // RELOAD of the disc in the player, with these answers to the boxes.
    void reload(std::deque<QString> answers)
    {
        rig.shared.status.ChangerMode = 1;
        rig.tab().reloadButton()->setEnabled(true);
        rig.answers = std::move(answers);
        rig.tab().reloadButton()->click();
        rig.shared.status.ChangerMode = 2;
    }
    void save(const QString& title)
    {
        rig.type(rig.tab().TxtDTitle1(), title);
        ASSERT_TRUE(model().TextChanged);
        rig.answers = {"YES", "OK"};
        rig.tab().saveButton()->click();
    }
    QString pcTitle() { return rig.tab().TxtDTitle1()->text(); }

    EditTabRig rig;
};

// Discs 4 and 9 as in the simulator: one table, so one id; disc 4 carries CD-TEXT, disc 9
// none and is looked up. Read ALL DISCS, loads, presentations and a second lookup of disc
// 9 in any order leave each its own titles; the edits of either, kept by a refused save,
// come back to that disc and to no other.
TEST(SharedId, TwoDiscsKeepTheirOwnTitles)
{
    KeptRig t;
    EditTabRig& rig = t.rig;
    ASSERT_TRUE(rig.started);
    sim::Slot four = sim::Slot::audioCd(12);
    four.media = 0xA0;
    four.discText.title = "Text Album 4";
    for (int k = 1; k <= 12; ++k)
        four.discText.items[k] = "Text track " + QByteArray::number(k);
    four.discText.artist = "Text Artist 4";
    const sim::Slot nine = sim::Slot::audioCd(12, "Album 9", "Artist 9");
    rig.changer.model.database.slot(4) = four;
    rig.changer.model.database.slot(9) = nine;
    rig.changer.model.database.discTextReads = std::numeric_limits<int>::max();
    const DiscIdRecord id4 = rig.idOfSlot(4);
    DiscIdRecord id9 = rig.idOfSlot(9);
    id9.value(1) = 4;
    ASSERT_EQ(id4, id9);
    id9.value(1) = 9;

    rig.config.settings.AlwaysWebSearch = 1;
    const auto answer = [&](const QByteArray& title) {
        rig.cddb.answer.status = CddbQueryAnswer::OneMatch;
        rig.cddb.answer.match = cddbRecordForToc(Make_TOC_String(id9, rig.tocOfSlot(9), 1, 12));
        rig.cddb.answer.match.category = "rock";
        rig.cddb.answer.match.title = title;
        rig.cddb.answer.match.trackTitles.assign(12, "l");
    };
    answer("Looked up 9");
    ASSERT_TRUE(rig.readAllDiscs({4, 9}));
    ASSERT_TRUE(rig.read("DISC4.txt").contains("Text Album 4"));
    ASSERT_TRUE(rig.read("DISC9.txt").contains("Looked up 9"));

    // Disc 9 looked up again on RELOAD: its older titles are not kept for its id.
    answer("Looked up again 9");
    ASSERT_TRUE(rig.inPlayer(9));
    rig.answers = {"OK", "OK"};
    rig.loadDisc("9");
    t.reload({"OK", "OK"});
    ASSERT_TRUE(rig.read("DISC9.txt").contains("Looked up again 9")) << rig.boxes.join('|').toStdString();

    const auto shown = [&] { return rig.panels->controlTab().tab().txtDTTL->text(); };
    const auto titlesOf = [&](int n, const QString& title) {
        SCOPED_TRACE(n);
        t.present(n);
        EXPECT_TRUE(shown().contains(title)) << shown().toStdString();
        rig.answers = {"NO", "NO", "OK"};
        rig.loadDisc(QString::number(n));
        EXPECT_EQ(t.pcTitle(), title) << rig.boxes.join('|').toStdString();
    };
    ASSERT_TRUE(rig.readAllDiscs({4, 9}));
    titlesOf(4, "Text Album 4");
    titlesOf(9, "Looked up again 9");
    ASSERT_TRUE(rig.readAllDiscs({9, 4}));
    titlesOf(9, "Looked up again 9");
    titlesOf(4, "Text Album 4");

    // Edits of either disc, kept by a save refused because its slot holds another disc now.
    const sim::Slot other = sim::Slot::audioCd(2, "Other");
    const auto keepEdits = [&](int n, const sim::Slot& disc, const QString& title) {
        SCOPED_TRACE(n);
        t.present(n);
        rig.answers = {"NO", "NO", "OK"};
        rig.loadDisc(QString::number(n));
        rig.type(rig.tab().TxtDTitle1(), title);
        t.swap(n, other);
        t.present(n);
        rig.boxes.clear();
        t.save(title);
        EXPECT_EQ(rig.boxes.filter(QStringLiteral("Slot %1 now holds disc").arg(n)).size(), 1)
            << rig.boxes.join('|').toStdString();
        t.swap(n, disc);
    };
    keepEdits(4, four, "Edited 4");
    titlesOf(9, "Looked up again 9");
    titlesOf(4, "Edited 4");
    keepEdits(9, nine, "Edited 9");
    titlesOf(4, "Edited 4");
    ASSERT_TRUE(rig.readAllDiscs({4}));
    titlesOf(4, "Edited 4");
    titlesOf(9, "Edited 9");
    EXPECT_TRUE(rig.stashesOf(id4).isEmpty()) << rig.stashesOf(id4).join(' ').toStdString();
}

// The disc in the player presented again keeps the user-file byte and music type its block
// holds (saved on the Edit tab); another disc presented in its slot gets a block of its own,
// also one that shares the id but not the table.
TEST(Presentation, TheSameDiscKeepsItsBlocksSavedValues)
{
    KeptRig t;
    EditTabRig& rig = t.rig;
    ASSERT_TRUE(rig.started);
    ASSERT_TRUE(rig.knownDisc(kSlotA, 3, "PC Title", 5, 7));
    const QByteArray saved = "UFILE_12\r\n5\r\nMTYPE_12\r\n7\r\n";
    for (int i = 0; i < 2; ++i) {
        t.present(kSlotA);
        EXPECT_TRUE(rig.read("discdata.txt").contains(saved)) << rig.read("discdata.txt").constData();
    }
    EXPECT_TRUE(rig.panels->controlTab().tab().txtDTTL->text().contains("PC Title"));

    const DiscIdRecord first = rig.idOfSlot(kSlotA);
    sim::Slot sameId = memoryCd();
    sameId.toc[2][2] = uint8_t(sameId.toc[2][2] == 74 ? 73 : sameId.toc[2][2] + 1); // frames only
    t.swap(kSlotA, sameId);
    const DiscIdRecord id = rig.idOfSlot(kSlotA);
    ASSERT_EQ(id, first);
    t.present(kSlotA);
    EXPECT_EQ(slotRecord(rig.shared.DataDir, kSlotA), id);
    EXPECT_FALSE(rig.read("discdata.txt").contains(saved));
}

enum class NewTitles { Lookup, Submission, DiscText };

// The titles of slot 12's disc replaced on the tab's roads (RELOAD with a lookup, Submit
// Changes, RELOAD reading the disc's text), then saved; the disc moves to slot 30 and is
// presented there, slot 12 gets another disc, and the disc is loaded in slot 30: the
// titles the user saved come back, never the older ones kept before them.
TEST(NewestTitles, SavedTitlesComeBackInTheDiscsNextSlot)
{
    for (const NewTitles road : {NewTitles::Lookup, NewTitles::Submission, NewTitles::DiscText}) {
        SCOPED_TRACE(int(road));
        KeptRig t;
        EditTabRig& rig = t.rig;
        ASSERT_TRUE(rig.started);
        sim::Slot a = memoryCd();
        if (road == NewTitles::DiscText) {
            a.media = 0xA0;
            a.discText = {"Text Title", {{1, "T1"}, {2, "T2"}, {3, "T3"}}, "Text Artist", 0};
        }
        rig.changer.model.database.slot(kSlotA) = a;
        const DiscIdRecord id = rig.idOfSlot(kSlotA);
        ASSERT_TRUE(rig.knownDisc(kSlotA, 3));
        ASSERT_TRUE(rig.inPlayer(kSlotA));
        ASSERT_TRUE(rig.chooseDisc(kSlotA));
        ASSERT_EQ(t.pcTitle(), "PC Title");

        switch (road) {
        case NewTitles::Lookup:
            rig.config.settings.AlwaysWebSearch = 1;
            rig.cddb.answer.status = CddbQueryAnswer::OneMatch;
            rig.cddb.answer.match = cddbRecordForToc(Make_TOC_String(id, rig.tocOfSlot(kSlotA), 1, 3));
            rig.cddb.answer.match.category = "rock";
            rig.cddb.answer.match.title = "Found";
            rig.cddb.answer.match.trackTitles = {"f1", "f2", "f3"};
            t.reload({"OK", "OK"});
            break;
        case NewTitles::Submission:
            rig.submitChanges(id, "Sent", {"s1", "s2", "s3"});
            break;
        case NewTitles::DiscText:
            // The one read on RELOAD gets the text; later ones get none.
            rig.changer.model.database.discTextReads = 1;
            t.reload({"OK", "OK"});
            break;
        }
        ASSERT_FALSE(rig.read("DISC12.txt").contains("PC Title")) << rig.boxes.join('|').toStdString();
        t.save("Saved A");
        ASSERT_TRUE(rig.read("DISC12.txt").contains("Saved A"));
        // The titles the save replaced are no longer kept anywhere to come back.
        EXPECT_TRUE(rig.stashesOf(id).isEmpty()) << rig.stashesOf(id).join(' ').toStdString();

        // The disc moves to slot 30 and is presented there (nothing new for it: the lookup
        // declined, its text not read).
        rig.changer.model.database.slot(30) = sim::Slot{};
        t.swap(kSlotA, sim::Slot{});
        t.swap(30, a);
        t.present(30);
        // Slot 12 gets another disc, presented and loaded on the Edit tab.
        t.swap(kSlotA, sim::Slot::audioCd(2, "Memory B"));
        t.present(kSlotA);
        rig.answers = {"NO", "NO"};
        rig.loadDisc("12");
        ASSERT_NE(t.model().EditDiscId, id);
        EXPECT_NE(t.pcTitle(), "Saved A");

        // The disc loaded in slot 30 shows what the user saved.
        rig.answers = {"NO", "NO", "OK"};
        rig.loadDisc("30");
        ASSERT_EQ(t.model().EditDiscNo, 30);
        EXPECT_EQ(t.pcTitle(), "Saved A") << rig.boxes.join('|').toStdString();
        EXPECT_TRUE(rig.read("DISC30.txt").contains("Saved A"));
    }
}

// A failed RELOAD of disc A, titles typed and saved (set aside: no id was read); disc B put
// into the slot: neither B's RELOAD nor two loads give B the set-aside titles, and they come
// back when A is loaded.
TEST(SetAsideTitles, GoToTheDiscTheSlotHeldAndNoOther)
{
    for (const bool reloadB : {true, false}) {
        SCOPED_TRACE(reloadB ? "B reloaded" : "B loaded twice");
        KeptRig t;
        EditTabRig& rig = t.rig;
        ASSERT_TRUE(rig.started);
        const sim::Slot a = memoryCd();
        const DiscIdRecord idA = rig.idOfSlot(kSlotA);
        ASSERT_TRUE(rig.knownDisc(kSlotA, 3));
        ASSERT_TRUE(rig.inPlayer(kSlotA));
        ASSERT_TRUE(rig.chooseDisc(kSlotA));

        // The reload fails: the changer reports the disc not ready and never gets it ready.
        const int delay = rig.changer.model.loadDelayMs;
        rig.changer.model.access = 0;
        rig.changer.model.loadDelayMs = -1;
        rig.changer.peer.sendStatusReport();
        ASSERT_TRUE(rig.runUntil([&] { return rig.shared.status.DiscReady == 0; }, 10000));
        t.reload({});
        ASSERT_FALSE(t.model().hasDiscId());
        ASSERT_EQ(t.model().EditLoadState, 255);
        rig.changer.model.loadDelayMs = delay;
        t.save("Typed for A");
        ASSERT_TRUE(rig.read("DISC12.tmp").contains("Typed for A")) << rig.boxes.join('|').toStdString();

        sim::Slot b = sim::Slot::audioCd(2, "Memory B");
        b.media = 0xA0;
        b.discText = {"B's Text", {{1, "b1"}, {2, "b2"}}, "B Artist", 0};
        rig.changer.model.database.discTextReads = std::numeric_limits<int>::max();
        t.swap(kSlotA, b);
        const DiscIdRecord idB = rig.idOfSlot(kSlotA);
        if (reloadB) {
            ASSERT_TRUE(rig.inPlayer(kSlotA));
            rig.tab().cmbTextDno()->setEditText("12");
            t.reload({"OK", "OK"});
            ASSERT_EQ(t.model().EditDiscId, idB);
            EXPECT_EQ(t.pcTitle(), "B's Text") << rig.boxes.join('|').toStdString();
        } else {
            t.present(kSlotA);
            for (int i = 0; i < 2; ++i) {
                rig.answers = {"NO", "NO", "OK"};
                rig.loadDisc("12");
                ASSERT_EQ(t.model().EditDiscId, idB);
                EXPECT_EQ(t.pcTitle(), "B's Text") << rig.boxes.join('|').toStdString();
            }
        }
        EXPECT_FALSE(rig.read("DISC12.txt").contains("Typed for A"));
        EXPECT_FALSE(QFile::exists(rig.dataFile("DISC12.tmp")));
        EXPECT_TRUE(rig.stashOf(idA).contains("Typed for A"));

        // A in slot 40, presented and loaded: its typed titles.
        rig.changer.model.database.slot(40) = sim::Slot{};
        t.swap(40, a);
        t.present(40);
        rig.answers = {"NO", "NO", "OK"};
        rig.loadDisc("40");
        ASSERT_EQ(t.model().EditDiscId.value(1), 40);
        EXPECT_EQ(t.pcTitle(), "Typed for A") << rig.boxes.join('|').toStdString();
    }
}

// A disc loaded without an id whose slot the changer then reports empty: SAVE is refused
// with its box like one into a slot that holds another disc, and the next disc in the slot
// keeps its own titles.
TEST(SetAsideTitles, NoSaveIntoASlotReportedEmpty)
{
    KeptRig t;
    EditTabRig& rig = t.rig;
    ASSERT_TRUE(rig.started);
    // A disc data file without a block for slot 12: the load knows no id.
    ASSERT_TRUE(rig.knownDisc(13, 1));
    rig.changer.model.database.slot(13) = sim::Slot::audioCd(1, "Memory 13");
    rig.answers = {"OK"};
    rig.loadDisc("12");
    ASSERT_FALSE(t.model().hasDiscId());
    rig.type(rig.tab().TxtDTitle1(), "Typed without id");

    // The changer reports slot 12 in the player, ready and without media.
    rig.changer.model.database.slot(kSlotA) = sim::Slot{};
    rig.changer.model.setCurrentDisc(kSlotA);
    rig.changer.model.media = 0;
    rig.changer.model.access = 1;
    rig.changer.peer.sendStatusReport();
    const ChangerStatus& s = rig.shared.status;
    ASSERT_TRUE(rig.runUntil([&] { return s.CurDiscNo == kSlotA && s.DiscKind == 0 && s.DiscReady == 1; }, 60 * 1000));
    rig.panels->presentation().Show_Loaded_Disc();
    ASSERT_TRUE(slotHolder(rig.shared.DataDir, kSlotA).state == SlotHolder::State::Empty);

    rig.boxes.clear();
    rig.answers = {"YES", "OK"};
    rig.tab().saveButton()->click();
    ASSERT_EQ(rig.boxes.filter("Slot 12 now holds no disc (the changer reported it empty)").size(), 1)
        << rig.boxes.join('|').toStdString();
    EXPECT_FALSE(QFile::exists(rig.dataFile("DISC12.tmp")));
    EXPECT_FALSE(QFile::exists(rig.dataFile("DISC12.txt")));
    const QStringList kept = QDir(rig.shared.DataDir).entryList({"tnoid*._xt"});
    ASSERT_EQ(kept.size(), 1);
    EXPECT_TRUE(rig.read(kept[0]).contains("Typed without id"));

    // The next disc in the slot, with text of its own: its own titles.
    sim::Slot b = sim::Slot::audioCd(2, "Memory B");
    b.media = 0xA0;
    b.discText = {"B's Text", {{1, "b1"}, {2, "b2"}}, "B Artist", 0};
    rig.changer.model.database.discTextReads = std::numeric_limits<int>::max();
    t.swap(kSlotA, b);
    t.present(kSlotA);
    EXPECT_FALSE(slotReportedEmpty(rig.shared.DataDir, kSlotA));
    rig.answers = {"NO", "NO", "OK"};
    rig.loadDisc("12");
    EXPECT_EQ(t.pcTitle(), "B's Text") << rig.boxes.join('|').toStdString();
}

} // namespace
