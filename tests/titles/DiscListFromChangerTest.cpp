// The disc list rebuilt from the simulated changer through the real link, on simulated
// time: what a damaged or cut title stream and titles that read like record marks do to it.

#include "link/ReadRig.h"
#include "platform/SharedProcs.h"
#include "store/DataFiles.h"
#include "titles/DiscData.h"
#include "titles/DiscListFile.h"
#include "titles/SlotCheck.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace tarvex;
using namespace tarvex::test;

namespace {

QByteArray slotTitle(int n)
{
    return "Title " + QByteArray::number(n);
}

// The changer's title memory as title frames of kind 1, one per slot.
std::vector<QByteArray> discTitleFrames()
{
    std::vector<QByteArray> frames;
    for (int n = 1; n <= 400; ++n)
        frames.push_back(titleFrame(TITLE_DISC, n, slotTitle(n)));
    return frames;
}

DiscListRefresh refresh(ReadRig& rig)
{
    DiscListFile list(rig.shared, changerDiscListReads(rig.link, rig.titles, rig.reads));
    return list.Refresh_TMPFile_DISC(rig.shared.DataDir, rig.programDir);
}

} // namespace

// A title read that breaks off is a failed read: the old list stays and the error box
// tells the user. On a line paced at 9600 baud, slot 4's frame with its LEN
// high byte damaged (LEN 273) is dropped as soon as its length shows; its item byte 04h,
// which comes next, is skipped with the rest of it and never taken for the changer's EOT.
TEST(DiscListFromChanger, AReadCutShortKeepsTheOldListAndTellsTheUser)
{
    struct Case {
        const char* name;
        std::function<void(std::vector<QByteArray>&)> cut;
    };
    const std::vector<Case> cases = {
        {"slot 4's LEN high byte damaged, byte by byte",
         [](std::vector<QByteArray>& f) {
             ASSERT_EQ(sim::byteAt(f[3], 7), 0x04);
             f[3][3] = '\x01';
         }},
        {"the changer silent after slot 3", [](std::vector<QByteArray>& f) { f.resize(3); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReadRig rig;
        rig.sim.line().setByteTimeUs(1146);
        const QString listPath = discListPath(rig.shared.DataDir);
        const QByteArray before = crlf({"[  1] Old", "32", "0", "0", "1", "1", "99"});
        ReadRig::writeFile(listPath, before);
        std::vector<QByteArray> frames = discTitleFrames();
        c.cut(frames);
        answerWith(rig, frames);
        rig.peer().faults.missingFinalEot = 1;

        const DiscListRefresh result = refresh(rig);
        EXPECT_TRUE(result);
        EXPECT_FALSE(result.listRead);
        EXPECT_EQ(ReadRig::fileContent(listPath), before);
        rig.expectErrorBox(313, 319);
        rig.expectIdle();
    }
}

// A title frame of kind 0 carries no marks and is no slot: the list holds the slots the
// changer reported, each with its own title, and a title that reads "##3" is nobody's.
TEST(DiscListFromChanger, ATitleWithoutMarksIsNoSlot)
{
    struct Case {
        const char* name;
        std::function<void(std::vector<QByteArray>&)> make;
        std::vector<int> listed;
    };
    std::vector<int> all(400);
    std::iota(all.begin(), all.end(), 1);
    std::vector<int> but7 = all;
    but7.erase(but7.begin() + 6);
    const std::vector<Case> cases = {
        {"slot 7 as a kind-0 frame among kind 1", [](std::vector<QByteArray>& f) { f[6] = titleFrame(0, 0, "##3"); },
         but7},
        {"a kind-0 frame between slots 99 and 100",
         [](std::vector<QByteArray>& f) { f.insert(f.begin() + 99, titleFrame(0, 0, "##3")); }, all},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReadRig rig;
        std::vector<QByteArray> frames = discTitleFrames();
        c.make(frames);
        answerWith(rig, frames);

        const DiscListRefresh result = refresh(rig);
        EXPECT_TRUE(result);
        EXPECT_TRUE(result.listRead);
        const auto records = readDiscList(discListPath(rig.shared.DataDir));
        ASSERT_TRUE(records);
        ASSERT_EQ(records->size(), c.listed.size());
        for (size_t i = 0; i < c.listed.size(); ++i) {
            const int n = c.listed[i];
            EXPECT_EQ((*records)[i].line1, Bracket_Number(int16_t(n)) + slotTitle(n)) << "slot " << n;
        }
        EXPECT_TRUE(rig.errorBoxes().empty());
    }
}

// The changer's title read reports a slot without a disc: the PC knows no disc there any
// more, and its block goes. A disc that only carries that title keeps its block.
TEST(DiscListFromChanger, ASlotReportedEmptyLosesItsBlock)
{
    ReadRig rig;
    std::vector<QByteArray> frames = discTitleFrames();
    frames[4] = titleFrame(TITLE_DISC, 5, QByteArray(1, '\0'), 0);
    frames[5] = titleFrame(TITLE_DISC, 6, "* NO DISC *", 0x20);
    answerWith(rig, frames);
    for (int n : {5, 6, 7}) {
        DiscIdRecord id;
        id.value(1) = int16_t(n);
        id.value(2) = int16_t(n);
        TocTable toc;
        ASSERT_TRUE(Write_DISCDATA(rig.shared.DataDir, id, toc, 1, 1, 0, 0, 0x10));
    }

    ASSERT_TRUE(refresh(rig).listRead);
    EXPECT_EQ(slotRecord(rig.shared.DataDir, 5), DiscIdRecord{});
    EXPECT_EQ(slotRecord(rig.shared.DataDir, 6).value(2), 6);
    EXPECT_EQ(slotRecord(rig.shared.DataDir, 7).value(2), 7);
    // Empty is a state of its own, not a disc without an id; a later read that finds a disc
    // there ends it, though the disc's id is not known yet.
    EXPECT_TRUE(slotHolder(rig.shared.DataDir, 5).state == SlotHolder::State::Empty);
    EXPECT_TRUE(slotHolder(rig.shared.DataDir, 6).state == SlotHolder::State::Disc);
    EXPECT_FALSE(checkSlot(rig.shared.DataDir, DiscIdRecord{{5, 0, 0, 0, 0}}).holds);
    answerWith(rig, discTitleFrames());
    ASSERT_TRUE(refresh(rig).listRead);
    EXPECT_TRUE(slotHolder(rig.shared.DataDir, 5).state == SlotHolder::State::Unknown);
    EXPECT_TRUE(checkSlot(rig.shared.DataDir, DiscIdRecord{{5, 0, 0, 0, 0}}).holds);
}
