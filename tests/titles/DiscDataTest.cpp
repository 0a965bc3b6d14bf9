/*
 * Tests how the disc data file discdata.txt is read, written and patched. In that file each disc
 * has a block that opens with a "_!_n" line and holds keyed sections for its table of contents, id
 * values, track range, kind, user file and music type, and every line ends in CRLF. Write_DISCDATA
 * puts a fresh block for the disc at the end of the file and drops the old one; it can run through
 * a DiscDataRewriter that is kept across writes. Get_DISCDATA_Record finds a block by its key
 * lines and marks any failure with disc number 0. Update_DISCDATA_TMPFile_DISC patches one block's
 * user file and music type and renames the disc in tempdisc.txt, and reports problems as boxes on
 * a recording UI.
 */
#include "titles/DiscData.h"

#include "link/LinkUi.h"
#include "platform/Messages.h"
#include "support/FileSizeLimit.h"
#include "support/RecordingLinkUi.h"

#include "TitleStoreFixture.h"

#include <QThread>

using namespace tarvex;

namespace {

// The block of a two-track CD without text, user file byte 5, music type 0.
QByteArray twoTrackBlock(int k)
{
    const QByteArray n = QByteArray::number(k);
    // The first TRACK row is the lead-out at 10:00:00, and the next two are the track starts at
    // 0:02:00 and 4:30:10, each as minutes, seconds and frames. The DISCID values 11, 2, 86, 3 are
    // what Make_DISC_ID computes for this table. The track range is written with a space on each
    // side, while INFO, UFILE and MTYPE are written bare.
    return crlf({"_!_" + n, "TOC_" + n, "TRACK1 = |10|0|0", "TRACK2 = |0|2|0", "TRACK3 = |4|30|10",
                 "DISCID" + n, "11", "2", "86", "3", "MINMAXTNO_" + n, " 1 ", " 2 ", "INFO_" + n, "32",
                 "UFILE_" + n, "5", "MTYPE_" + n, "0"});
}

// What a read hands back.
struct ReadBack {
    DiscIdRecord id;
    TocTable toc;
    // The -1 defaults show whether the reader wrote a field at all; read() can preset kind to
    // check the same thing.
    int16_t min = -1, max = -1, kind = -1;
};

class DiscDataTest : public DataFolderTest
{
protected:
    // Selects the disc by putting discNo into id value 1 before the call. Afterwards value 1 is 0
    // when the block is missing or incomplete, so most tests check only that value.
    ReadBack read(int discNo, int16_t kindOnEntry = -1)
    {
        ReadBack r;
        r.id.value(1) = int16_t(discNo);
        r.kind = kindOnEntry;
        Get_DISCDATA_Record(path("discdata.txt"), r.id, r.toc, r.min, r.max, r.kind);
        return r;
    }

    // Keeps only the Info boxes recorded by ui, which is the kind the save shows for a missing
    // file or block.
    std::vector<test::RecordingLinkUi::Box> infoBoxes() const { return ui.of(test::RecordingLinkUi::Kind::Info); }

    test::RecordingLinkUi ui;
};

} // namespace

TEST_F(DiscDataTest, BlockOfATwoTrackCdByteForByte)
{
    // The values after the table are track range 1..2, user file 5, music type 0 and kind 32. They
    // land in MINMAXTNO, UFILE, MTYPE and INFO.
    ASSERT_TRUE(Write_DISCDATA(dataDir, idOf(7, {11, 2, 86, 3}), kTwoTracks, 1, 2, 5, 0, 32));
    const QByteArray block = get("discdata.txt");
    EXPECT_EQ(block, twoTrackBlock(7));
    // Nineteen line ends for nineteen lines, so the block's last line is terminated too.
    EXPECT_EQ(block.count("\r\n"), 19);
}

TEST_F(DiscDataTest, RewrittenBlockMovesToTheEndAndLeavesTheOthers)
{
    // Blocks 10 and 11 share a prefix with disc 1, so the rewrite of disc 1 below must match its
    // block by the exact number.
    for (int k : {1, 10, 11})
        ASSERT_TRUE(Write_DISCDATA(dataDir, idOf(k, {11, 2, 86, 3}), kTwoTracks, 1, 2, 5, 0, 32));
    DiscIdRecord dvd = idOf(1, {7, 12, 34, 56});
    // An empty table writes NOT CD in place of the TRACK lines, and kind 0x11 is printed in
    // decimal as 17.
    ASSERT_TRUE(Write_DISCDATA(dataDir, dvd, TocTable{}, 1, 3, 0, 2, 0x11));

    const QByteArray dvdBlock = crlf({"_!_1", "TOC_1", "NOT CD", "DISCID1", "7", "12", "34", "56", "MINMAXTNO_1",
                                      " 1 ", " 3 ", "INFO_1", "17", "UFILE_1", "0", "MTYPE_1", "2"});
    EXPECT_EQ(get("discdata.txt"), twoTrackBlock(10) + twoTrackBlock(11) + dvdBlock);
}

TEST_F(DiscDataTest, RewriteCopiesHandEditedLinesOnALineEach)
{
    // LF-only lines, a lone CR ending a line, a tab inside one, a last line without its end.
    put("discdata.txt", QByteArray("_!_3\nnote\rwith\tcontrols\r\n") + twoTrackBlock(9) + "_!_12\nlast");
    // The rewrite keeps foreign lines in order. It ends a line at each lone LF or lone CR, turns
    // the tab into a space and writes CRLF after every kept line, including the unterminated last
    // one.
    ASSERT_TRUE(Write_DISCDATA(dataDir, idOf(7, {11, 2, 86, 3}), kTwoTracks, 1, 2, 5, 0, 32));
    EXPECT_EQ(get("discdata.txt"),
              "_!_3\r\nnote\r\nwith controls\r\n" + twoTrackBlock(9) + "_!_12\r\nlast\r\n" + twoTrackBlock(7));
    // Disc 9's block, with hand-edited lines before and after it, still reads as complete.
    EXPECT_EQ(read(9).id.value(1), 9);
}

TEST_F(DiscDataTest, ReadsACompleteCdAndADvdBack)
{
    put("discdata.txt", twoTrackBlock(7) + crlf({"_!_9", "TOC_9", "NOT CD", "DISCID9", "7", "12", "34", "56",
                                                 "MINMAXTNO_9", "1", "12", "INFO_9", "145", "UFILE_9", "0",
                                                 "MTYPE_9", "0"}));
    const ReadBack cdRead = read(7);
    EXPECT_EQ(cdRead.id.values, (std::array<int16_t, 5>{7, 11, 2, 86, 3}));
    EXPECT_EQ(cdRead.toc, kTwoTracks);
    EXPECT_EQ(cdRead.min, 1);
    EXPECT_EQ(cdRead.max, 2);
    EXPECT_EQ(cdRead.kind, 32);

    const ReadBack dvdRead = read(9);
    EXPECT_EQ(dvdRead.id.values, (std::array<int16_t, 5>{9, 7, 12, 34, 56}));
    EXPECT_TRUE(dvdRead.toc.rows.empty());
    EXPECT_EQ(dvdRead.min, 1); // plain numbers read as well as printed ones
    EXPECT_EQ(dvdRead.max, 12);
    EXPECT_EQ(dvdRead.kind, 145);

    EXPECT_EQ(read(70).id.value(1), 0); // "DISCID70" is not "DISCID7"
    QFile::remove(path("discdata.txt"));
    // A missing file fails the same way, with disc number 0 and no error.
    EXPECT_EQ(read(7).id.value(1), 0);
}

TEST_F(DiscDataTest, IncompleteBlocksReadAsDiscZero)
{
    const QByteArray good = twoTrackBlock(7);
    // Cuts good from the start of from up to, but not including, to, which drops a whole section
    // with its value lines.
    auto without = [&good](const char* from, const char* to) {
        QByteArray b = good;
        const qsizetype at = b.indexOf(from);
        return b.remove(at, b.indexOf(to, at) - at);
    };
    // Each case breaks one rule of a complete block, and every one must read as disc 0. " 2 \r\n"
    // occurs only as the track maximum and "86\r\n" only as an id value. Setting the maximum to 3
    // needs a TRACK4 row (lead-out plus three starts), but the block has only three rows.
    const std::pair<const char*, QByteArray> cases[] = {
        {"no TOC section", without("TOC_7", "DISCID7")},
        {"TRACK line with two numbers", QByteArray(good).replace("|0|2|0", "|0|2")},
        {"TRACK line with four numbers", QByteArray(good).replace("|0|2|0", "|0|2|0|1")},
        {"TRACK line without bars", QByteArray(good).replace("= |0|2|0", "= 0 2 0")},
        {"TRACK value beyond a byte", QByteArray(good).replace("|0|2|0", "|0|2|300")},
        {"TRACK value not a number", QByteArray(good).replace("|0|2|0", "|0|x|0")},
        {"fewer TRACK lines than tracks", QByteArray(good).replace(" 2 \r\n", " 3 \r\n")},
        {"MAX beyond 99 tracks", QByteArray(good).replace(" 2 \r\n", " 30000 \r\n")},
        {"MAX not a number", QByteArray(good).replace(" 2 \r\n", "two\r\n")},
        {"id value not a number", QByteArray(good).replace("86\r\n", "8x\r\n")},
        {"id value beyond a byte", QByteArray(good).replace("86\r\n", "860\r\n")},
        {"kind not a number", QByteArray(good).replace("\r\n32\r\n", "\r\nCD\r\n")},
        {"file ends inside the id values", good.left(good.indexOf("86\r\n"))},
    };
    for (const auto& [what, content] : cases) {
        put("discdata.txt", content);
        EXPECT_EQ(read(7).id.value(1), 0) << what;
    }
}

TEST_F(DiscDataTest, AMissingKeyStopsTheSearchesAfterIt)
{
    // No DISCID section: the search runs off the end and the later ones are not made.
    put("discdata.txt", QByteArray(twoTrackBlock(7)).replace("DISCID7", "DISCIDX"));
    // Kind is preset to 0x11 to show whether the INFO lookup ever ran.
    ReadBack r = read(7, 0x11);
    EXPECT_EQ(r.id.values, (std::array<int16_t, 5>{0, 0, 0, 0, 0}));
    EXPECT_EQ(r.min, -1);
    EXPECT_EQ(r.kind, 0x11); // as on entry

    // No TOC section: everything before it has been read.
    put("discdata.txt", QByteArray(twoTrackBlock(7)).replace("TOC_7", "TOC_X"));
    r = read(7);
    // The failure sets disc number 0, while the id values, track maximum and kind read before the
    // TOC lookup stay in the record.
    EXPECT_EQ(r.id.values, (std::array<int16_t, 5>{0, 11, 2, 86, 3}));
    EXPECT_EQ(r.max, 2);
    EXPECT_EQ(r.kind, 32);
    EXPECT_TRUE(r.toc.rows.empty());
}

TEST_F(DiscDataTest, KeyLinesOfADiscOutsideItsBlockAreNeitherReadNorKept)
{
    // Damaged or hand-edited files: a key line of disc 7 with wrong values stands before
    // any block, inside the block of disc 3 before disc 7's own, or after it.
    const std::pair<const char*, QByteArray> strays[] = {
        {"DISCID", crlf({"DISCID7", "x", "x", "x", "x"})},
        {"MINMAXTNO_", crlf({"MINMAXTNO_7", " 1 ", " 40 "})},
        {"INFO_", crlf({"INFO_7", "17"})},
        {"TOC_", crlf({"TOC_7", "TRACK1 = |1|1|1", "TRACK2 = |bad"})},
        {"UFILE_", crlf({"UFILE_7", "99"})},
        {"MTYPE_", crlf({"MTYPE_7", "4"})},
    };
    for (const auto& [what, stray] : strays) {
        // The stray goes before every block, inside disc 3's block ahead of disc 7's, or after the
        // last block.
        const QByteArray contents[] = {
            stray + twoTrackBlock(7) + twoTrackBlock(9),
            twoTrackBlock(3) + stray + twoTrackBlock(7),
            twoTrackBlock(7) + twoTrackBlock(9) + stray,
        };
        for (const QByteArray& content : contents) {
            // The trace holds the file's first 40 bytes, so a failure shows which placement broke.
            SCOPED_TRACE(std::string(what) + " in " + content.left(40).toStdString());
            put("discdata.txt", content);
            const ReadBack r = read(7);
            EXPECT_EQ(r.id.values, (std::array<int16_t, 5>{7, 11, 2, 86, 3}));
            EXPECT_EQ(r.toc, kTwoTracks);
            EXPECT_EQ(r.max, 2);
            EXPECT_EQ(r.kind, 32);

            // The save patches the block's own values, not the stray ones.
            ui.boxes.clear();
            // No Info box means the save found disc 7's own UFILE and MTYPE keys and patched them
            // to 9 and 3.
            ASSERT_TRUE(Update_DISCDATA_TMPFile_DISC(dataDir, 7, 9, 3, "T", ui));
            EXPECT_TRUE(infoBoxes().empty());
            const QByteArray patched = get("discdata.txt");
            EXPECT_TRUE(patched.contains("UFILE_7\r\n 9 \r\nMTYPE_7\r\n 3 \r\n"));

            // A rewrite of the block drops the stray key line; the other blocks stay whole.
            ASSERT_TRUE(Write_DISCDATA(dataDir, idOf(7, {11, 2, 86, 3}), kTwoTracks, 1, 2, 5, 0, 32));
            const QByteArray rewritten = get("discdata.txt");
            EXPECT_TRUE(rewritten.endsWith(twoTrackBlock(7)));
            // strayKey is the stray's first line with its CRLF. Counting it after a line feed or
            // at the file's start finds one match: the key in disc 7's new block.
            const QByteArray strayKey = stray.left(stray.indexOf("\r\n") + 2);
            EXPECT_EQ(rewritten.count("\n" + strayKey) + (rewritten.startsWith(strayKey) ? 1 : 0), 1);
            EXPECT_EQ(read(7).id.value(1), 7);
            for (int other : {3, 9}) {
                // left(6) is a block's opening line with its CRLF, so only blocks present in this
                // placement are checked.
                if (content.contains(twoTrackBlock(other).left(6))) {
                    EXPECT_TRUE(rewritten.contains(twoTrackBlock(other))) << other;
                }
            }
        }
    }
}

TEST_F(DiscDataTest, SaveOfABlockEndingOnItsMusicTypeKeyKeepsTheNextBlock)
{
    // MTYPE_5 is left with no value line, so the next line is disc 6's opening "_!_6".
    const QByteArray cut = QByteArray(twoTrackBlock(5)).replace("MTYPE_5\r\n0\r\n", "MTYPE_5\r\n");
    put("discdata.txt", cut + twoTrackBlock(6));
    // The patch must insert the music type's value line, not overwrite the opening line of disc 6.
    ASSERT_TRUE(Update_DISCDATA_TMPFile_DISC(dataDir, 5, 1, 2, "T", ui));
    EXPECT_EQ(get("discdata.txt"),
              QByteArray(twoTrackBlock(5)).replace("UFILE_5\r\n5\r\nMTYPE_5\r\n0\r\n", "UFILE_5\r\n 1 \r\nMTYPE_5\r\n 2 \r\n")
                  + twoTrackBlock(6));
}

TEST_F(DiscDataTest, FailedRewriteLeavesTheOldFile)
{
    ASSERT_TRUE(Write_DISCDATA(dataDir, idOf(1, {11, 2, 86, 3}), kTwoTracks, 1, 2, 5, 0, 32));
    const QByteArray before = get("discdata.txt");
    QString error;
    {
        // A limit of ten bytes over the current size makes the two-block file too large, so the
        // write fails; the limit ends with this scope.
        FileSizeLimit limit(before.size() + 10);
        EXPECT_FALSE(Write_DISCDATA(dataDir, idOf(2, {11, 2, 86, 3}), kTwoTracks, 1, 2, 5, 0, 32, &error));
    }
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(get("discdata.txt"), before);
    // No temporary file is left beside the data file.
    EXPECT_EQ(files(), QStringList{"discdata.txt"});

    // A disc data file that cannot be read is not replaced by a file of one block.
    QFile::remove(path("discdata.txt"));
    // A folder at the file's path cannot be read, so the write fails instead of starting a file
    // with one block.
    ASSERT_TRUE(QDir(dataDir).mkdir("discdata.txt"));
    error.clear();
    EXPECT_FALSE(Write_DISCDATA(dataDir, idOf(2, {11, 2, 86, 3}), kTwoTracks, 1, 2, 5, 0, 32, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(DiscDataTest, WritesThroughOneRewriterWriteWhatSingleWritesWrite)
{
    // Starting files: none, the writer's own, and a hand-edited one (LF lines, a control
    // byte, stray key lines of discs 3 and 7, two blocks of disc 5, a last line without its
    // end). Each is rewritten disc after disc through one rewriter and, in a second folder,
    // by single writes; the files must match after every write.
    const QByteArray own = twoTrackBlock(1) + twoTrackBlock(3) + twoTrackBlock(5);
    // LF-only lines, stray INFO_7 and MTYPE_3 keys, two blocks of disc 5 and an unterminated last
    // line.
    const QByteArray handEdited = QByteArray("INFO_7\n17\n") + twoTrackBlock(5) + "_!_3\nnote\twith a tab\nINFO_7\n"
                                  + twoTrackBlock(5) + "MTYPE_3\n4\n_!_12\nlast";
    const std::pair<const char*, std::optional<QByteArray>> starts[] = {
        {"no file", std::nullopt}, {"the writer's own", own}, {"hand-edited", handEdited}};
    const QString single = root.path() + "/single/";
    ASSERT_TRUE(QDir().mkpath(single));
    for (const auto& [what, start] : starts) {
        SCOPED_TRACE(what);
        // Both folders start from the same bytes.
        for (const QString& dir : {dataDir, single}) {
            QFile::remove(dir + "discdata.txt");
            if (start) {
                QFile f(dir + "discdata.txt");
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write(*start);
            }
        }
        // One rewriter serves all eight writes of this start. Whatever it keeps between writes
        // must give the same bytes as a single write that reads the file afresh.
        DiscDataRewriter run;
        int value = 0;
        // Discs repeat and disc 12 is new, so blocks are moved, appended and replaced in turn.
        for (int k : {3, 7, 3, 1, 5, 7, 12, 3}) {
            ++value;
            const DiscIdRecord id = idOf(k, {value, 2, 86, 3});
            // value goes into id value 2 and the user file, so each write of a disc differs from
            // the one before.
            ASSERT_TRUE(Write_DISCDATA(dataDir, id, kTwoTracks, 1, 2, value, 0, 32, nullptr, &run));
            ASSERT_TRUE(Write_DISCDATA(single, id, kTwoTracks, 1, 2, value, 0, 32));
            QFile f(single + "discdata.txt");
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            ASSERT_EQ(get("discdata.txt"), f.readAll()) << "after disc " << k;
        }
        // Disc 3's last write is the eighth, so its id value 2 is 8.
        EXPECT_EQ(read(3).id.values, (std::array<int16_t, 5>{3, 8, 2, 86, 3}));
    }
}

TEST_F(DiscDataTest, ARewriterReadsAFileChangedSinceItsLastWrite)
{
    DiscDataRewriter run;
    for (int k : {1, 2})
        ASSERT_TRUE(Write_DISCDATA(dataDir, idOf(k, {11, 2, 86, 3}), kTwoTracks, 1, 2, 5, 0, 32, nullptr, &run));
    // Another writer: the save's patch of disc 1.
    ASSERT_TRUE(Update_DISCDATA_TMPFile_DISC(dataDir, 1, 9, 3, "T", ui));
    // The rewriter must see the patch made outside it, or this write would bring back disc 1's old
    // user file and music type.
    ASSERT_TRUE(Write_DISCDATA(dataDir, idOf(3, {11, 2, 86, 3}), kTwoTracks, 1, 2, 5, 0, 32, nullptr, &run));
    EXPECT_TRUE(get("discdata.txt").contains("UFILE_1\r\n 9 \r\nMTYPE_1\r\n 3 \r\n"));

    // A hand edit in place that keeps the file's size and its inode.
    QThread::msleep(20);
    {
        // The edit keeps the file's size and is written in place, so only its content or
        // modification time shows the change; the pause before it lets that time differ from the
        // rewriter's last write.
        QFile f(path("discdata.txt"));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        QByteArray content = f.readAll();
        content.replace("UFILE_2\r\n5\r\n", "UFILE_2\r\n7\r\n");
        ASSERT_TRUE(f.seek(0));
        ASSERT_EQ(f.write(content), content.size());
    }
    ASSERT_TRUE(Write_DISCDATA(dataDir, idOf(4, {11, 2, 86, 3}), kTwoTracks, 1, 2, 5, 0, 32, nullptr, &run));
    EXPECT_TRUE(get("discdata.txt").contains("UFILE_2\r\n7\r\n"));

    // A write that fails leaves the file as it was, and the next one still keeps every block.
    const QByteArray before = get("discdata.txt");
    QString error;
    {
        // The file with a fifth block is too large for this limit.
        FileSizeLimit limit(before.size() + 10);
        EXPECT_FALSE(Write_DISCDATA(dataDir, idOf(5, {11, 2, 86, 3}), kTwoTracks, 1, 2, 5, 0, 32, &error, &run));
    }
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(get("discdata.txt"), before);
    // After the failed write, the same rewriter still writes disc 2 and keeps the blocks of 1, 3
    // and 4.
    ASSERT_TRUE(Write_DISCDATA(dataDir, idOf(2, {11, 2, 86, 3}), kTwoTracks, 1, 2, 5, 0, 32, nullptr, &run));
    for (int k : {1, 3, 4, 2})
        EXPECT_EQ(read(k).id.value(1), k);
    // Disc 5's block never reached the file.
    EXPECT_EQ(read(5).id.value(1), 0);
}

TEST_F(DiscDataTest, SavePatchesUserFileMusicTypeAndTheDiscListLine)
{
    // Blocks 12 and 112 sit side by side, so the UFILE_12, MTYPE_12 and "[ 12]" lookups must not
    // match disc 112.
    put("discdata.txt", twoTrackBlock(1) + twoTrackBlock(12) + twoTrackBlock(112));
    const QByteArray list = crlf({"[  1] First", "32", "0", "0", "1", "1", "99", "[ 12] Old title", "32", "5", "0",
                                  "1", "1", "2", "[112] Other", "32", "0", "0", "1", "1", "99"});
    put("tempdisc.txt", list);

    QString error;
    // The title's byte 0xE9 is written to the list exactly as given.
    ASSERT_TRUE(Update_DISCDATA_TMPFile_DISC(dataDir, 12, 9, 3, "New \xE9 title", ui, &error)) << qPrintable(error);
    EXPECT_TRUE(infoBoxes().empty());
    EXPECT_EQ(get("discdata.txt"), twoTrackBlock(1)
                                       + QByteArray(twoTrackBlock(12))
                                             .replace("UFILE_12\r\n5\r\n", "UFILE_12\r\n 9 \r\n")
                                             .replace("MTYPE_12\r\n0\r\n", "MTYPE_12\r\n 3 \r\n")
                                       + twoTrackBlock(112));
    // Only the title line of disc 12's record changes. Its other six lines keep their old values,
    // although the block's user file and music type were patched.
    EXPECT_EQ(get("tempdisc.txt"), QByteArray(list).replace("[ 12] Old title", "[ 12] New \xE9 title"));

    // The patched block reads back complete.
    EXPECT_EQ(read(12).id.value(1), 12);
}

TEST_F(DiscDataTest, SaveWithoutDiscDataTellsTheUserAndStillUpdatesTheList)
{
    put("tempdisc.txt", crlf({"[  5] Old", "32", "0", "0", "1", "1", "99"}));
    // With no data file, the call still succeeds and renames the disc in the list.
    ASSERT_TRUE(Update_DISCDATA_TMPFile_DISC(dataDir, 5, 1, 0, "New", ui));
    ASSERT_EQ(infoBoxes().size(), 1u);
    // One Info box with message 409, a caption of one space and argument 0; no data file is
    // created.
    EXPECT_EQ(infoBoxes()[0].message, messageText(409));
    EXPECT_EQ(infoBoxes()[0].caption, " ");
    EXPECT_EQ(infoBoxes()[0].arg, 0);
    EXPECT_FALSE(exists("discdata.txt"));
    EXPECT_EQ(get("tempdisc.txt"), crlf({"[  5] New", "32", "0", "0", "1", "1", "99"}));
}

TEST_F(DiscDataTest, SaveOfABlockWithoutItsKeysLeavesTheFile)
{
    const QByteArray noMtype = QByteArray(twoTrackBlock(5)).replace("MTYPE_5", "MTYPE_6");
    // UFILE_5 loses its value line, so the two keys touch, unlike the case where MTYPE ends a
    // block.
    const QByteArray keysTouching = QByteArray(twoTrackBlock(5)).replace("UFILE_5\r\n5\r\n", "UFILE_5\r\n");
    // The third file has only disc 50's block, so disc 5 has none.
    for (const QByteArray& content : {noMtype, keysTouching, twoTrackBlock(50)}) {
        ui.boxes.clear();
        put("discdata.txt", content);
        ASSERT_TRUE(Update_DISCDATA_TMPFile_DISC(dataDir, 5, 1, 0, "New", ui));
        ASSERT_EQ(infoBoxes().size(), 1u);
        // Each case shows message 408 and leaves the file byte for byte as it was, while the call
        // still returns true.
        EXPECT_EQ(infoBoxes()[0].message, messageText(408));
        EXPECT_EQ(infoBoxes()[0].caption, " ");
        EXPECT_EQ(get("discdata.txt"), content);
    }
    EXPECT_FALSE(exists("tempdisc.txt")); // a missing disc list stays missing
    // No temporary file is left either.
    EXPECT_EQ(files(), QStringList{"discdata.txt"});
}

TEST_F(DiscDataTest, SaveReportsAFileItCannotRead)
{
    ASSERT_TRUE(QDir(dataDir).mkdir("discdata.txt"));
    put("tempdisc.txt", crlf({"[  5] Old"}));
    QString error;
    // The call fails with an error that names discdata.txt and shows no box, yet the list line is
    // still renamed.
    EXPECT_FALSE(Update_DISCDATA_TMPFile_DISC(dataDir, 5, 1, 0, "New", ui, &error));
    EXPECT_TRUE(error.contains("discdata.txt")) << qPrintable(error);
    EXPECT_TRUE(infoBoxes().empty());
    EXPECT_EQ(get("tempdisc.txt"), crlf({"[  5] New"}));
}
