/*
 * Tests the past list of disc ids. Add_Past_List appends one record per id, and Check_Past_List
 * returns 255 when the id is listed and 0 otherwise, also when the file is missing or empty. Each
 * record is a two-byte length (8, low byte first) followed by the id's four bytes as lower-case
 * hex, so a whole record takes 10 bytes.
 */
#include "titles/PastList.h"

#include "TitleStoreFixture.h"

using namespace tarvex;

namespace {

class PastListTest : public DataFolderTest
{
};

} // namespace

TEST_F(PastListTest, RecordsAreLengthAndLowerCaseId)
{
    EXPECT_EQ(Check_Past_List(dataDir, idOf(1, {11, 2, 86, 3})), 0); // no list
    ASSERT_TRUE(Add_Past_List(dataDir, idOf(1, {11, 2, 86, 3})));
    ASSERT_TRUE(Add_Past_List(dataDir, idOf(1, {171, 205, 239, 255})));
    // 11, 2, 86, 3 give "0b025603" and 171, 205, 239, 255 give "abcdefff": two 10-byte records.
    EXPECT_EQ(get("pastlist.lst"), QByteArray("\x08\x00" "0b025603" "\x08\x00" "abcdefff", 20));
    EXPECT_EQ(Check_Past_List(dataDir, idOf(1, {171, 205, 239, 255})), 255);
    EXPECT_EQ(Check_Past_List(dataDir, idOf(1, {171, 205, 239, 254})), 0);

    put("pastlist.lst", "");
    EXPECT_EQ(Check_Past_List(dataDir, idOf(1, {11, 2, 86, 3})), 0);
}

TEST_F(PastListTest, HoldsMoreThanSixteenBitRecordNumbersReach)
{
    for (int i = 0; i < 3300; ++i)
        ASSERT_TRUE(Add_Past_List(dataDir, idOf(1, {i % 256, i / 256, 0, 9}))) << i;
    // 3300 records of 10 bytes each.
    EXPECT_EQ(get("pastlist.lst").size(), 33000);
    for (int i = 0; i < 3300; ++i)
        ASSERT_EQ(Check_Past_List(dataDir, idOf(1, {i % 256, i / 256, 0, 9})), 255) << i;
    EXPECT_EQ(Check_Past_List(dataDir, idOf(1, {0, 0, 1, 9})), 0);
}

TEST_F(PastListTest, PartialRecordAtTheEndIsIgnoredAndWrittenOver)
{
    // One whole record, then 4 bytes of a second that is cut short.
    put("pastlist.lst", QByteArray("\x08\x00" "0b025603" "\x08\x00" "ab", 14));
    EXPECT_EQ(Check_Past_List(dataDir, idOf(1, {11, 2, 86, 3})), 255);
    EXPECT_EQ(Check_Past_List(dataDir, idOf(1, {0xAB, 0, 0, 0})), 0);

    // The add writes from byte 10, over the partial record, so the file ends at 20 bytes.
    ASSERT_TRUE(Add_Past_List(dataDir, idOf(1, {0xAB, 0, 0, 0})));
    EXPECT_EQ(get("pastlist.lst"), QByteArray("\x08\x00" "0b025603" "\x08\x00" "ab000000", 20));
}

TEST_F(PastListTest, InvalidIdIsRefused)
{
    QString error;
    // 256 does not fit a byte: the add fails with a message and creates no file.
    EXPECT_FALSE(Add_Past_List(dataDir, idOf(1, {256, 0, 0, 0}), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(exists("pastlist.lst"));
}
