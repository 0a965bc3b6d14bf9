#include "titles/DiscId.h"
#include "titles/TitleFiles.h"

#include "TitleStoreFixture.h"

#include <QDir>

using namespace tarvex;

namespace {

// 0b025603, the worked example's disc.
DiscIdRecord exampleId(int discNo)
{
    return idOf(discNo, {11, 2, 86, 3});
}

class TitleFilesTest : public DataFolderTest
{
};

} // namespace

TEST_F(TitleFilesTest, CheckMatchesTheIdInEitherCase)
{
    const DiscIdRecord id = exampleId(12);
    EXPECT_EQ(Check_DISC_File_ID(path("DISC12.txt"), id), 1);

    const std::pair<QByteArray, int> cases[] = {
        {kSlot12, 5},
        {QByteArray(kSlot12).replace("0B025603", "0b025603"), 5},
        {QByteArray(kSlot12).replace("0B025603", "0B025604"), 0},
        {crlf({"Disc Title =", "x"}), 0},                        // no id key
        {crlf({"DISC ID ="}), 0},                                // ends after the key
        {crlf({"DISC ID =", "", "0b025603", "DISC NO ="}), 5},   // the id one line down
        {crlf({"DISC ID =", "", "DISC NO =", "0b025603"}), 0},
        {"DISC ID =\n0b025603\n", 5},                             // LF line ends
    };
    for (const auto& [content, expected] : cases) {
        put("DISC12.txt", content);
        EXPECT_EQ(Check_DISC_File_ID(path("DISC12.txt"), id), expected) << content.constData();
    }
}

TEST_F(TitleFilesTest, DiscMovedFromSlot12To40GetsItsTitlesBack)
{
    put("DISC12.txt", kSlot12);
    ASSERT_TRUE(Stash_DISC_File(dataDir, path("DISC12.txt")));
    EXPECT_EQ(files(), QStringList{"t0b025603._xt"});
    EXPECT_EQ(get("t0b025603._xt"), kSlot12);

    QString error;
    EXPECT_EQ(Restore_DISC_File(dataDir, exampleId(40), &error), 0);
    EXPECT_TRUE(error.isEmpty()) << qPrintable(error);
    EXPECT_EQ(files(), QStringList{"DISC40.txt"});
    EXPECT_EQ(get("DISC40.txt"), QByteArray(kSlot12).replace("NO =\r\n12\r\n", "NO =\r\n40\r\n"));

    EXPECT_EQ(Restore_DISC_File(dataDir, exampleId(40)), 255); // nothing stashed any more
}

TEST_F(TitleFilesTest, RestoreKeepsEveryByteButTheSlotNumber)
{
    // LF-only lines, a tab in a title and no line end after the last line stay as they were.
    const QByteArray stash = "DISC ID =\n0b025603\r\nDISC NO =\n12\nDisc Title =\nA\tB\nArtist =\nX";
    put("t0b025603._xt", stash);
    EXPECT_EQ(Restore_DISC_File(dataDir, exampleId(7)), 0);
    EXPECT_EQ(get("DISC7.txt"), QByteArray(stash).replace("NO =\n12\n", "NO =\n7\n"));

    // A stash whose slot key is its last line gets the value line added.
    put("t0b025603._xt", "DISC ID =\r\n0b025603\r\nDISC NO =");
    EXPECT_EQ(Restore_DISC_File(dataDir, exampleId(8)), 0);
    EXPECT_EQ(get("DISC8.txt"), crlf({"DISC ID =", "0b025603", "DISC NO =", "8"}));
}

TEST_F(TitleFilesTest, RestoreOntoAnotherDiscsFileStashesThatFileFirst)
{
    const QByteArray other = QByteArray(kSlot12).replace("0B025603", "1A2B3C4D").replace("NO =\r\n12", "NO =\r\n40");
    put("DISC40.txt", other);
    put("t0b025603._xt", kSlot12);
    EXPECT_EQ(Restore_DISC_File(dataDir, exampleId(40)), 0);
    EXPECT_EQ(files(), (QStringList{"DISC40.txt", "t1a2b3c4d._xt"}));
    EXPECT_EQ(get("t1a2b3c4d._xt"), other);
    EXPECT_EQ(get("DISC40.txt"), QByteArray(kSlot12).replace("NO =\r\n12", "NO =\r\n40"));

    // A file of the same disc is simply replaced by the stashed one.
    put("t0b025603._xt", QByteArray(kSlot12).replace("Caf\xE9", "Bar"));
    EXPECT_EQ(Restore_DISC_File(dataDir, exampleId(40)), 0);
    EXPECT_EQ(files(), (QStringList{"DISC40.txt", "t1a2b3c4d._xt"}));
    EXPECT_TRUE(get("DISC40.txt").contains("Bar Songs"));
}

TEST_F(TitleFilesTest, StashReplacesAnOlderStashOfTheSameDisc)
{
    put("t0b025603._xt", "old");
    put("DISC12.txt", QByteArray(kSlot12).replace("0B025603", "0b025603"));
    ASSERT_TRUE(Stash_DISC_File(dataDir, path("DISC12.txt")));
    EXPECT_EQ(files(), QStringList{"t0b025603._xt"});
    EXPECT_EQ(get("t0b025603._xt"), QByteArray(kSlot12).replace("0B025603", "0b025603"));

    ASSERT_TRUE(Stash_DISC_File(dataDir, path("DISC13.txt"))); // no file: nothing to do
    EXPECT_EQ(files(), QStringList{"t0b025603._xt"});
}

TEST_F(TitleFilesTest, FileWithoutAUsableIdIsSetAsideInsideTheDataFolder)
{
    const QByteArray hostile = crlf({"DISC ID =", "../x", "DISC NO =", "12"});
    put("DISC12.txt", hostile);
    put("DISC13.txt", crlf({"Disc Title =", "no id key"}));
    put("DISC14.txt", crlf({"DISC ID =", "../../../../tmp/t0b025603"}));
    ASSERT_TRUE(Stash_DISC_File(dataDir, path("DISC12.txt")));
    ASSERT_TRUE(Stash_DISC_File(dataDir, path("DISC13.txt")));
    ASSERT_TRUE(Stash_DISC_File(dataDir, path("DISC14.txt")));

    EXPECT_EQ(files(), (QStringList{"tnoid1._xt", "tnoid2._xt", "tnoid3._xt"}));
    EXPECT_EQ(get("tnoid1._xt"), hostile);
    EXPECT_EQ(QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"data"});
}

TEST_F(TitleFilesTest, FailedRestoreLosesNothing)
{
    put("t0b025603._xt", kSlot12);
    QString error;
    EXPECT_EQ(Restore_DISC_File(dataDir, exampleId(0), &error), 255); // not a slot
    EXPECT_FALSE(error.isEmpty());

    // The slot's title file cannot be read, so it cannot be stashed: nothing moves.
    ASSERT_TRUE(QDir(dataDir).mkdir("DISC40.txt"));
    error.clear();
    EXPECT_EQ(Restore_DISC_File(dataDir, exampleId(40), &error), 255);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(get("t0b025603._xt"), kSlot12);

    // An id that is no 8-digit text is never looked for.
    EXPECT_EQ(Restore_DISC_File(dataDir, idOf(41, {256, 0, 0, 0})), 255);
}

TEST_F(TitleFilesTest, ConvertSetsIdAndRangeAfterTheirKeys)
{
    put("DISC12.tmp", kSlot12);
    ASSERT_TRUE(Convert_DISC_File(dataDir, path("DISC12.tmp"), idOf(12, {171, 1, 2, 14}), 3, 9));
    EXPECT_EQ(files(), QStringList{"DISC12.txt"});
    EXPECT_EQ(get("DISC12.txt"), QByteArray(kSlot12)
                                     .replace("0B025603", "ab01020e")
                                     .replace("MIN TNO =\r\n 1 ", "MIN TNO =\r\n3")
                                     .replace("MAX TNO =\r\n 2 ", "MAX TNO =\r\n9"));

    // A DVD file keeps its title count, and titles that read like keys are titles.
    const QByteArray dvd = crlf({"DISC ID =", "00000000", "DISC NO =", "5", "MAX DIR =", "4", "Disc Title =", "D",
                                 "Title Title =", "MIN TNO =", "MAX TNO =", "Artist =", "A"});
    put("DISC5.tmp", dvd);
    ASSERT_TRUE(Convert_DISC_File(dataDir, path("DISC5.tmp"), idOf(5, {7, 12, 34, 56}), 1, 1));
    EXPECT_EQ(get("DISC5.txt"), QByteArray(dvd).replace("00000000", "070c2238"));
    EXPECT_FALSE(exists("DISC5.tmp"));

    ASSERT_TRUE(Convert_DISC_File(dataDir, path("DISC6.tmp"), idOf(6, {1, 2, 3, 4}), 1, 1)); // no file
    EXPECT_FALSE(exists("DISC6.txt"));

    // A key on the last line ending in a lone CR is the key every reader sees (found by fuzzing).
    put("DISC7.tmp", "DISC NO =\r\n7\r\nDISC ID =\r");
    ASSERT_TRUE(Convert_DISC_File(dataDir, path("DISC7.tmp"), idOf(7, {1, 2, 3, 4}), 1, 1));
    EXPECT_EQ(get("DISC7.txt"), "DISC NO =\r\n7\r\nDISC ID =\n01020304\r\n");
    EXPECT_EQ(Check_DISC_File_ID(path("DISC7.txt"), idOf(7, {1, 2, 3, 4})), 5);

    // A key followed by another key gets its value line added; the next key, and the
    // titles after the title key, stay (found by fuzzing).
    put("DISC8.tmp", crlf({"DISC ID =", "DISC NO =", "8", "Disc Title =", "Songs", "Track Title =", "t1"}));
    ASSERT_TRUE(Convert_DISC_File(dataDir, path("DISC8.tmp"), idOf(8, {1, 2, 3, 4}), 1, 1));
    EXPECT_EQ(get("DISC8.txt"),
              crlf({"DISC ID =", "01020304", "DISC NO =", "8", "Disc Title =", "Songs", "Track Title =", "t1"}));
    put("DISC9.tmp", crlf({"DISC ID =", "Disc Title =", "Songs"}));
    ASSERT_TRUE(Convert_DISC_File(dataDir, path("DISC9.tmp"), idOf(9, {1, 2, 3, 4}), 1, 1));
    EXPECT_EQ(get("DISC9.txt"), crlf({"DISC ID =", "01020304", "Disc Title =", "Songs"}));
}

TEST_F(TitleFilesTest, FailedConvertKeepsTheSetAsideFile)
{
    put("DISC12.tmp", kSlot12);
    ASSERT_TRUE(QDir(dataDir).mkdir("DISC12.txt")); // the target cannot be replaced
    QString error;
    EXPECT_FALSE(Convert_DISC_File(dataDir, path("DISC12.tmp"), exampleId(12), 1, 2, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(get("DISC12.tmp"), kSlot12);

    EXPECT_FALSE(Convert_DISC_File(dataDir, path("DISC12.tmp"), exampleId(0), 1, 2));
    EXPECT_FALSE(Convert_DISC_File(dataDir, path("DISC12.tmp"), idOf(12, {-1, 0, 0, 0}), 1, 2));
    EXPECT_EQ(get("DISC12.tmp"), kSlot12);
}
