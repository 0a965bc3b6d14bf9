#include "titles/DiscData.h"
#include "titles/DiscId.h"
#include "titles/TitleFiles.h"

#include "TitleStoreFixture.h"

#include <QDir>

#include <chrono>
#include <filesystem>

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
    EXPECT_EQ(Restore_DISC_File(dataDir, exampleId(40), {}, &error), 0);
    EXPECT_TRUE(error.isEmpty()) << qPrintable(error);
    EXPECT_EQ(files(), QStringList{"DISC40.txt"});
    EXPECT_EQ(get("DISC40.txt"), QByteArray(kSlot12).replace("NO =\r\n12\r\n", "NO =\r\n40\r\n"));

    EXPECT_EQ(Restore_DISC_File(dataDir, exampleId(40), {}), 255); // nothing stashed any more
}

TEST_F(TitleFilesTest, RestoreKeepsEveryByteButTheSlotNumber)
{
    // LF-only lines, a tab in a title and no line end after the last line stay as they were.
    const QByteArray stash = "DISC ID =\n0b025603\r\nDISC NO =\n12\nDisc Title =\nA\tB\nArtist =\nX";
    put("t0b025603._xt", stash);
    EXPECT_EQ(Restore_DISC_File(dataDir, exampleId(7), {}), 0);
    EXPECT_EQ(get("DISC7.txt"), QByteArray(stash).replace("NO =\n12\n", "NO =\n7\n"));

    // A stash whose slot key is its last line gets the value line added.
    put("t0b025603._xt", "DISC ID =\r\n0b025603\r\nDISC NO =");
    EXPECT_EQ(Restore_DISC_File(dataDir, exampleId(8), {}), 0);
    EXPECT_EQ(get("DISC8.txt"), crlf({"DISC ID =", "0b025603", "DISC NO =", "8"}));
}

TEST_F(TitleFilesTest, RestoreOntoAnotherDiscsFileStashesThatFileFirst)
{
    const QByteArray other = QByteArray(kSlot12).replace("0B025603", "1A2B3C4D").replace("NO =\r\n12", "NO =\r\n40");
    put("DISC40.txt", other);
    put("t0b025603._xt", kSlot12);
    EXPECT_EQ(Restore_DISC_File(dataDir, exampleId(40), {}), 0);
    EXPECT_EQ(files(), (QStringList{"DISC40.txt", "t1a2b3c4d._xt"}));
    EXPECT_EQ(get("t1a2b3c4d._xt"), other);
    EXPECT_EQ(get("DISC40.txt"), QByteArray(kSlot12).replace("NO =\r\n12", "NO =\r\n40"));

}

// Two discs that share an id keep their titles apart by their tables; the slot's own title
// file of a disc gives way only to edits kept from that very slot after it, and a write of
// the disc's titles drops the older copies kept from its slot.
TEST_F(TitleFilesTest, RestoreBringsBackOnlyTheDiscsOwnNewerTitles)
{
    const QByteArray sigA = discSignature(kTwoTracks, 0x20);
    TocTable otherTable = kTwoTracks;
    otherTable.row(3).frames = 11; // the same id, another disc
    const QByteArray sigB = discSignature(otherTable, 0x20);
    ASSERT_NE(sigA, sigB);
    ASSERT_EQ(sigA.size(), 8);
    EXPECT_TRUE(discSignature(kTwoTracks, 0x11).isEmpty()); // a DVD is told by its id

    const auto at = [&](const char* name, int secondsAgo) {
        std::filesystem::last_write_time(QFile::encodeName(path(name)).toStdString(),
                                         std::filesystem::file_time_type::clock::now()
                                             - std::chrono::seconds(secondsAgo));
    };
    const QByteArray stashName = "t0b025603_" + sigB + "._xt";
    const QByteArray own = QByteArray(kSlot12).replace("Caf\xE9", "Own");
    const QByteArray keptHere = QByteArray(kSlot12).replace("Caf\xE9", "Kept");
    const QByteArray keptThere = QByteArray(keptHere).replace("NO =\r\n12", "NO =\r\n9");
    struct Row {
        const char* what;
        QByteArray stash;
        QByteArray sig;
        int stashAge, fileAge;
        bool restored;
    } rows[] = {
        {"another disc's stash of the id", keptHere, sigB, 1, 10, false},
        {"this disc's edits kept here after the file", keptHere, sigA, 1, 10, true},
        {"this disc's edits kept here before the file", keptHere, sigA, 10, 1, false},
        {"kept from another slot", keptThere, sigA, 1, 10, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        for (const QString& name : files())
            QFile::remove(path(name));
        put("DISC12.txt", own);
        const QByteArray name = "t0b025603_" + row.sig + "._xt";
        put(name, row.stash);
        at(name, row.stashAge);
        at("DISC12.txt", row.fileAge);
        EXPECT_EQ(Restore_DISC_File(dataDir, exampleId(12), sigA), row.restored ? 0 : 255);
        EXPECT_EQ(get("DISC12.txt").contains("Kept"), row.restored);
        EXPECT_EQ(exists(name), !row.restored);
    }
    // Into a slot without titles of the disc, its kept edits come back from any slot; another
    // disc's never do.
    for (const QString& name : files())
        QFile::remove(path(name));
    put(stashName, keptThere);
    EXPECT_EQ(Restore_DISC_File(dataDir, exampleId(40), sigA), 255);
    put("t0b025603_" + sigA + "._xt", keptThere);
    EXPECT_EQ(Restore_DISC_File(dataDir, exampleId(40), sigA), 0);
    EXPECT_TRUE(get("DISC40.txt").contains("Kept"));
    EXPECT_EQ(get(stashName), keptThere);

    // Kept from slot 9 but older than the disc's titles in slot 30, whose record names the
    // disc: they would bring older titles back, and go.
    QFile::remove(path("DISC40.txt"));
    put("t0b025603_" + sigA + "._xt", keptThere);
    at(("t0b025603_" + sigA + "._xt").constData(), 10);
    put("DISC30.txt", QByteArray(own).replace("NO =\r\n12", "NO =\r\n30"));
    EXPECT_EQ(Restore_DISC_File(dataDir, exampleId(40), sigA), 0); // slot 30's disc is not known
    EXPECT_TRUE(get("DISC40.txt").contains("Kept"));
    QFile::remove(path("DISC40.txt"));
    put("t0b025603_" + sigA + "._xt", keptThere);
    at(("t0b025603_" + sigA + "._xt").constData(), 10);
    ASSERT_TRUE(Write_DISCDATA(dataDir, exampleId(30), kTwoTracks, 1, 2, 0, 0, 0x20));
    EXPECT_EQ(Restore_DISC_File(dataDir, exampleId(40), sigA), 255);
    EXPECT_FALSE(exists("DISC40.txt"));
    EXPECT_FALSE(exists(("t0b025603_" + sigA + "._xt").constData()));
    QFile::remove(path("DISC30.txt"));
    QFile::remove(path("discdata.txt"));

    // A save, lookup or text read of slot 12 drops the disc's older titles kept from slot 12
    // (and those of its id alone), not another disc's nor those kept from elsewhere.
    put("t0b025603_" + sigA + "._xt", keptHere);
    put("t0b025603._xt", keptHere);
    at("t0b025603._xt", 10);
    at(("t0b025603_" + sigA + "._xt").constData(), 10);
    put("DISC12.txt", own);
    supersedeStashes(dataDir, exampleId(12), sigA);
    EXPECT_EQ(files(), (QStringList{"DISC12.txt", QString::fromLatin1(stashName)}));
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
    EXPECT_EQ(Restore_DISC_File(dataDir, exampleId(0), {}, &error), 255); // not a slot
    EXPECT_FALSE(error.isEmpty());

    // The slot's title file cannot be read, so it cannot be stashed: nothing moves.
    ASSERT_TRUE(QDir(dataDir).mkdir("DISC40.txt"));
    error.clear();
    EXPECT_EQ(Restore_DISC_File(dataDir, exampleId(40), {}, &error), 255);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(get("t0b025603._xt"), kSlot12);

    // An id that is no 8-digit text is never looked for.
    EXPECT_EQ(Restore_DISC_File(dataDir, idOf(41, {256, 0, 0, 0}), {}), 255);
}

// A conversion writes the set-aside titles anew with the disc's id and range: every title
// comes back, also one that reads like a key and whatever the new range counts.
TEST_F(TitleFilesTest, ConvertKeepsEveryTitleForAnyTrackCount)
{
    // As a save writes it after a failed reload: one track row, titles that read like keys.
    DiscTitleFile saved;
    saved.discId = "00000000";
    saved.discNo = 12;
    saved.discTitle = "Track Title =";
    saved.titles = {"Artist ="};
    saved.artist = "Disc Title =";
    for (const int tracks : {2, 5}) {
        put("DISC12.tmp", titleFileContent(saved, NumberForm::Printed));
        ASSERT_TRUE(Convert_DISC_File(dataDir, path("DISC12.tmp"), idOf(12, {171, 1, 2, 14}), {}, 1, tracks));
        EXPECT_EQ(files(), QStringList{"DISC12.txt"});
        const auto read = readTitleFile(path("DISC12.txt"));
        ASSERT_TRUE(read);
        const TitleFileForEdit edit = titleFileForEdit(*read);
        EXPECT_EQ(edit.minTno, 1);
        EXPECT_EQ(edit.maxTno, tracks);
        EXPECT_EQ(edit.discTitle, QByteArray("Track Title ="));
        std::vector<QByteArray> titles(static_cast<size_t>(tracks), QByteArray());
        titles[0] = "Artist =";
        EXPECT_EQ(edit.titles, titles) << tracks;
        EXPECT_EQ(edit.artist, QByteArray("Disc Title ="));
        EXPECT_EQ(Check_DISC_File_ID(path("DISC12.txt"), idOf(12, {171, 1, 2, 14})), 5);
        QFile::remove(path("DISC12.txt"));
    }

    // A DVD file keeps its title count, and titles that read like keys are titles.
    const QByteArray dvd = crlf({"DISC ID =", "00000000", "DISC NO =", "5", "MAX DIR =", "4", "Disc Title =", "D",
                                 "Title Title =", "MIN TNO =", "MAX TNO =", "Artist =", "", "Artist =", "A"});
    put("DISC5.tmp", dvd);
    ASSERT_TRUE(Convert_DISC_File(dataDir, path("DISC5.tmp"), idOf(5, {7, 12, 34, 56}), {}, 1, 1));
    EXPECT_EQ(get("DISC5.txt"), QByteArray(dvd).replace("00000000", "070c2238"));
    EXPECT_FALSE(exists("DISC5.tmp"));

    ASSERT_TRUE(Convert_DISC_File(dataDir, path("DISC6.tmp"), idOf(6, {1, 2, 3, 4}), {}, 1, 1)); // no file
    EXPECT_FALSE(exists("DISC6.txt"));

    // Files cut short or with keys out of place (found by fuzzing) become whole files of
    // the disc with what they held.
    put("DISC7.tmp", "DISC NO =\r\n7\r\nDISC ID =\r");
    ASSERT_TRUE(Convert_DISC_File(dataDir, path("DISC7.tmp"), idOf(7, {1, 2, 3, 4}), {}, 1, 1));
    EXPECT_EQ(Check_DISC_File_ID(path("DISC7.txt"), idOf(7, {1, 2, 3, 4})), 5);
    put("DISC8.tmp", crlf({"DISC ID =", "DISC NO =", "8", "Disc Title =", "Songs", "Track Title =", "t1"}));
    ASSERT_TRUE(Convert_DISC_File(dataDir, path("DISC8.tmp"), idOf(8, {1, 2, 3, 4}), {}, 1, 1));
    EXPECT_EQ(get("DISC8.txt"), crlf({"DISC ID =", "01020304", "DISC NO =", "8", "MIN TNO =", "1", "MAX TNO =", "1",
                                      "Disc Title =", "Songs", "Track Title =", "t1", "Artist =", ""}));
    // A DVD title count past any disc's titles (a damaged file's) is kept, and no empty
    // titles are made up to it: the conversion costs what the file holds.
    const QByteArray huge = crlf({"DISC ID =", "00000000", "DISC NO =", "9", "MAX DIR =", "12345678", "Disc Title =",
                                  "F", "Title Title =", "A", "B", "Artist =", "X"});
    put("DISC9.tmp", huge);
    ASSERT_TRUE(Convert_DISC_File(dataDir, path("DISC9.tmp"), idOf(9, {1, 2, 3, 4}), {}, 1, 1));
    EXPECT_EQ(get("DISC9.txt"), QByteArray(huge).replace("00000000", "01020304"));
}

TEST_F(TitleFilesTest, FailedConvertKeepsTheSetAsideFile)
{
    put("DISC12.tmp", kSlot12);
    ASSERT_TRUE(QDir(dataDir).mkdir("DISC12.txt")); // the target cannot be replaced
    QString error;
    EXPECT_FALSE(Convert_DISC_File(dataDir, path("DISC12.tmp"), exampleId(12), {}, 1, 2, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(get("DISC12.tmp"), kSlot12);

    EXPECT_FALSE(Convert_DISC_File(dataDir, path("DISC12.tmp"), exampleId(0), {}, 1, 2));
    EXPECT_FALSE(Convert_DISC_File(dataDir, path("DISC12.tmp"), idOf(12, {-1, 0, 0, 0}), {}, 1, 2));
    EXPECT_EQ(get("DISC12.tmp"), kSlot12);
}
