/*
 * Tests Make_DISC_ID, which fills id values 2 to 5 from a table whose row 1 is the lead-out and
 * whose later rows are track starts, and Make_TOC_String, which prints those starts and then the
 * lead-out in frames. In the worked example the tracks start at 2 s and 270 s, so the digit sums 2
 * + 9 give value 2 = 11. The lead-out at 600 s less 2 s gives 598 = 2 × 256 + 86, which makes
 * values 3 and 4. Value 5 is 3, the row count. The text form prints each value as two hex digits.
 */
#include "titles/DiscId.h"

#include "TitleStoreFixture.h"

using namespace tarvex;

TEST(DiscId, WorkedExampleGivesItsIdAndTocString)
{
    DiscIdRecord id;
    id.value(1) = 7;
    ASSERT_TRUE(Make_DISC_ID(kTwoTracks, id, 0x20));
    EXPECT_EQ(id.values, (std::array<int16_t, 5>{7, 11, 2, 86, 3}));
    EXPECT_EQ(discIdText(id), "0B025603");
    EXPECT_EQ(discIdTextLower(id), "0b025603");
    // At 75 frames a second: 0:02:00 is 150, 4:30:10 is 20260 and 10:00:00 is 45000.
    EXPECT_EQ(Make_TOC_String(id, kTwoTracks, 1, 2), "150 20260 45000");
}

TEST(DiscId, OnlyCdsAndVcdsAreComputedOthersTakeTheChangersNumbers)
{
    TocTable toc = kTwoTracks;
    // Kinds that are not computed copy these four numbers.
    toc.idNumbers = {7, 12, 34, 56};
    const std::pair<int, bool> kinds[] = {
        {0x20, true},  {0x21, true},  {0xA0, true},  {0xA1, true}, // CD, VCD, both with text
        {0x22, false}, {0xA2, false},                               // MP3
        {0x10, false}, {0x11, false}, {0x90, false}, {0x91, false}, // DVD-Audio, DVD-Video
    };
    for (const auto& [kind, computed] : kinds) {
        DiscIdRecord id;
        ASSERT_TRUE(Make_DISC_ID(toc, id, kind)) << kind;
        // 070C2238 is 7, 12, 34 and 56 in hex.
        EXPECT_EQ(discIdText(id), computed ? "0B025603" : "070C2238") << std::hex << kind;
    }
}

TEST(DiscId, ShortDiscsAndSmallValuesKeepEightDigits)
{
    // One track of 3:20 from 00:00:32: 200 s in all, so value 3 is 0; the track's start
    // second 0 adds nothing to the digit sum.
    const TocTable oneTrack = tocOf({{3, 20, 40}, {0, 0, 32}});
    DiscIdRecord id;
    ASSERT_TRUE(Make_DISC_ID(oneTrack, id, 0x20));
    EXPECT_EQ(id.values, (std::array<int16_t, 5>{0, 0, 0, 200, 2}));
    EXPECT_EQ(discIdText(id), "0000C802");
    EXPECT_EQ(Make_TOC_String(id, oneTrack, 1, 1), "32 15040");

    // The digit sums wrap at 255: 99 tracks each starting at 59:59 (3599 s, digit sum 26).
    TocTable long99;
    long99.rows.assign(100, TocRow{59, 59, 74});
    long99.row(1) = {99, 0, 0};
    ASSERT_TRUE(Make_DISC_ID(long99, id, 0x20));
    // 99 × 26 = 2574, and 2574 mod 255 = 24.
    EXPECT_EQ(id.value(2), (99 * 26) % 255);
    EXPECT_EQ(id.value(5), 100);
    EXPECT_EQ(Make_TOC_String(id, long99, 1, 99).right(7), " 445500"); // 99 minutes in frames
}

TEST(DiscId, SameDiscInAnotherSlotHasTheSameId)
{
    DiscIdRecord a, b;
    a.value(1) = 12;
    b.value(1) = 40;
    ASSERT_TRUE(Make_DISC_ID(kTwoTracks, a, 0xA0));
    ASSERT_TRUE(Make_DISC_ID(kTwoTracks, b, 0xA0));
    EXPECT_EQ(discIdTextLower(a), discIdTextLower(b));
    // Value 1, the slot number, is kept, not computed.
    EXPECT_EQ(a.value(1), 12);
}

TEST(DiscId, TablesThatCannotGiveAnIdFailAndLeaveTheRecord)
{
    TocTable tooMany;
    tooMany.rows.assign(256, TocRow{1, 0, 0});
    tooMany.row(1) = {70, 0, 0};
    const TocTable cases[] = {
        tocOf({}),
        tocOf({{10, 0, 0}}),
        tocOf({{0, 1, 0}, {0, 2, 0}}), // lead-out before track 1
        tooMany,
    };
    for (const TocTable& toc : cases) {
        DiscIdRecord id;
        // Preset values show that a failing call leaves the record untouched.
        id.values = {3, 1, 2, 3, 4};
        EXPECT_FALSE(Make_DISC_ID(toc, id, 0x20)) << toc.rowCount();
        EXPECT_EQ(id.values, (std::array<int16_t, 5>{3, 1, 2, 3, 4}));
    }
}

TEST(DiscId, TocStringNeedsARowForEveryTrack)
{
    const DiscIdRecord id;
    EXPECT_EQ(Make_TOC_String(id, kTwoTracks, 1, 3), "");
    EXPECT_EQ(Make_TOC_String(id, kTwoTracks, 1, 0), "");
    EXPECT_EQ(Make_TOC_String(id, tocOf({}), 1, 1), "");
    EXPECT_EQ(Make_TOC_String(id, kTwoTracks, 1, 1), "150 45000"); // fewer tracks than rows
}

TEST(DiscId, IdTextForms)
{
    DiscIdRecord id;
    id.values = {0, 171, 0, 15, 255};
    EXPECT_TRUE(hasValidDiscId(id));
    // 171 is AB, 15 is 0F and 255 is FF; values outside 0 to 255 are rejected below.
    EXPECT_EQ(discIdText(id), "AB000FFF");
    EXPECT_EQ(discIdTextLower(id), "ab000fff");
    id.value(3) = 256;
    EXPECT_FALSE(hasValidDiscId(id));
    id.value(3) = -1;
    EXPECT_FALSE(hasValidDiscId(id));

    // Valid text is exactly eight hex digits in either case.
    for (const char* good : {"0b025603", "AB000FFF", "00000000"})
        EXPECT_TRUE(isDiscIdText(good)) << good;
    for (const char* bad : {"", "0b02560", "0b0256033", "../x", "0b02560g", "0b0256 3", "ab/../ff"})
        EXPECT_FALSE(isDiscIdText(bad)) << bad;
}
