/*
 * Drives each disc read of DiscReads through the simulated changer in ReadRig and checks what the
 * PC ends up with. That covers the table of contents and id numbers, track ranges, the user-file
 * byte, the music type, and the program list written to its play file. Helpers pull the changer's
 * id reply blocks and the PC's last command frame from the peer's wire log. Most tests also check
 * that the line ends idle and which error box was shown, by message and caption number, or that
 * none was.
 */
#include "link/DiscReads.h"
#include "link/ProgramPlayFile.h"
#include "platform/RecordFile.h"
#include "ReadRig.h"

#include <QFileInfo>

using namespace tarvex;
using test::ReadRig;
using sim::Slot;

namespace {

// The table the PC should make of the simulated disc's table of contents.
std::vector<TocRow> rowsOf(const Slot& s)
{
    // Each TOC entry of the simulated slot becomes one row in the same order, so row 1 is the
    // slot's first entry.
    std::vector<TocRow> rows;
    for (const auto& r : s.toc)
        rows.push_back({r[0], r[1], r[2]});
    return rows;
}

// The disc id reply frames the changer sent, as (block number, LEN) pairs.
std::vector<std::pair<int, int>> idBlocks(const sim::ChangerPeer& peer)
{
    std::vector<std::pair<int, int>> blocks;
    // Only frames from the changer with DISC_ID_Reply at byte 2 count. LEN is bytes 3 and 4 with
    // the low byte first, and byte 5 is the block number.
    for (const sim::WireEntry& e : peer.wire())
        if (!e.fromPc && sim::byteAt(e.unit, 2) == DISC_ID_Reply)
            blocks.emplace_back(sim::byteAt(e.unit, 5), sim::byteAt(e.unit, 3) + 256 * sim::byteAt(e.unit, 4));
    return blocks;
}

// The last command frame the PC sent.
QByteArray lastRequest(const sim::ChangerPeer& peer)
{
    QByteArray request;
    // Each matching frame overwrites the previous one, so the final command wins; with none the
    // result is an empty array.
    for (const sim::WireEntry& e : peer.wire())
        if (e.fromPc && sim::byteAt(e.unit, 2) == Command_Frame)
            request = e.unit;
    return request;
}

} // namespace

TEST(DiscReads, AudioCdTableOfContentsInOneOrTwoBlocks)
{
    struct Case {
        const char* name;
        int tracks;
        int triplesPerBlock;
        std::vector<std::pair<int, int>> blocks;
    };
    // 12 tracks make 13 rows. A first block's LEN is 7 plus 3 per triple, and a further block's is
    // 1 plus 3 per triple. So 7 + 3 x 5 = 22 and 1 + 3 x 8 = 25, and for 99 tracks 7 + 3 x 81 =
    // 250 and 1 + 3 x 19 = 58.
    const std::vector<Case> cases = {
        {"12 tracks in one block: LEN 7 + 3 x 13", 12, 81, {{1, 46}}},
        {"12 tracks in two blocks of 5 and 8 triples", 12, 5, {{1, 22}, {2, 25}}},
        {"99 tracks: 81 triples, then 19", 99, 81, {{1, 250}, {2, 58}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReadRig rig;
        rig.db().slot(7) = Slot::audioCd(c.tracks);
        rig.db().triplesPerIdBlock = c.triplesPerBlock;
        // The group number 4 left in the request parameters is not sent: the frame checked below
        // carries group 0.
        test::RequestRegisters::frame(rig.shared).FrameGroupNo = 4;
        TocTable toc;
        // The read must shrink this older table to tracks + 1 rows, not just overwrite its front.
        toc.rows.resize(150); // an older, longer table
        int16_t first = 0, last = 0, kind = 0;
        LineClaim line = LineClaim::take(rig.link, LineClaim::Use::Read);
        EXPECT_TRUE(rig.reads.Read_DISC_ID_TOC(line, 1, 7, toc, first, last, kind));
        EXPECT_EQ(first, 1);
        EXPECT_EQ(last, c.tracks);
        EXPECT_EQ(kind, 0x20);
        EXPECT_EQ(toc.rows, rowsOf(rig.db().slot(7)));
        EXPECT_EQ(toc.rowCount(), c.tracks + 1);
        EXPECT_EQ(idBlocks(rig.peer()), c.blocks);
        rig.expectIdle();
        EXPECT_TRUE(rig.ui.boxes.empty());
        // Group and item 0, data kind 11, disc 7, unit 1.
        EXPECT_EQ(sim::hexOf(lastRequest(rig.peer())), "02 03 0A 00 00 04 0B 01 07 00 00 00 00 00 DC");
    }
}

TEST(DiscReads, TheLeadOutIsRowOneAndTheBcdBytesBecomeNumbers)
{
    ReadRig rig;
    Slot cd = Slot::audioCd(2);
    cd.toc = {{59, 58, 74}, {0, 2, 0}, {12, 34, 56}};
    rig.db().slot(1) = cd;
    TocTable toc;
    int16_t first = 0, last = 0, kind = 0;
    rig.reads.Read_DISC_ID_TOC(rig.claim(), 1, 1, toc, first, last, kind);
    ASSERT_EQ(toc.rowCount(), 3);
    // row() counts from 1, and row 1 holds the first triple the changer sent.
    EXPECT_EQ(toc.row(1), (TocRow{59, 58, 74}));
    EXPECT_EQ(toc.row(3), (TocRow{12, 34, 56}));
    // The changer sends the three rows as BCD bytes.
    EXPECT_TRUE(test::sentBy(rig.peer(), false).join(' ').contains("59 58 74 00 02 00 12 34 56"));
}

TEST(DiscReads, IdNumbersOfOtherDiscs)
{
    struct Case {
        const char* name;
        Slot slot;
        std::array<uint8_t, 4> numbers;
    };
    // The eight id digits become four two-digit numbers: "07123456" gives 7, 12, 34, 56 and
    // "99000100" gives 99, 0, 1, 0. These discs have no rows, so the five prefilled rows must be
    // cleared.
    const std::vector<Case> cases = {
        {"a DVD", Slot::dvd("07123456", {3}), {7, 12, 34, 56}},
        {"an MP3 disc", Slot::mp3("99000100", 5), {99, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReadRig rig;
        rig.db().slot(300) = c.slot;
        TocTable toc;
        toc.rows.resize(5);
        int16_t first = 77, last = 88, kind = 0;
        EXPECT_TRUE(rig.reads.Read_DISC_ID_TOC(rig.claim(), 1, 300, toc, first, last, kind));
        EXPECT_EQ(toc.idNumbers, c.numbers);
        EXPECT_TRUE(toc.rows.empty());
        EXPECT_EQ(kind, c.slot.media);
        EXPECT_EQ(first, 77) << "the track range is not the id read's to change";
        EXPECT_EQ(last, 88);
    }
}

// Only digits make an id number; anything else fails the read without a word, and the
// line is free for the next read.
TEST(DiscReads, AnIdWithALetterFailsSilently)
{
    // Each case puts a letter, a blank or a high byte where a digit belongs.
    for (const QByteArray& digits : {QByteArray("0712A456"), QByteArray("07 23456"), QByteArray("0712345\xB9")}) {
        SCOPED_TRACE(digits.toStdString());
        ReadRig rig;
        rig.db().slot(3) = Slot::dvd(digits, {3});
        LineClaim line = LineClaim::take(rig.link, LineClaim::Use::Read);
        TocTable toc;
        int16_t first = 0, last = 0, kind = 0;
        EXPECT_FALSE(rig.reads.Read_DISC_ID_TOC(line, 1, 3, toc, first, last, kind));
        EXPECT_TRUE(rig.ui.boxes.empty());
        rig.expectIdle();
        const QStringList pc = rig.pcUnits();
        // The check skips the PC's first two units. What follows must be exactly 06, acknowledging
        // the reply, and 04.
        EXPECT_EQ(pc.mid(2), QStringList({"06", "04"})) << "the PC closes the exchange with EOT after the reply";

        // The same claim serves a good read right after, so the failure left the line usable.
        rig.db().slot(3) = Slot::dvd("07123456", {3});
        EXPECT_TRUE(rig.reads.Read_DISC_ID_TOC(line, 1, 3, toc, first, last, kind));
        EXPECT_EQ(toc.idNumbers, (std::array<uint8_t, 4>{7, 12, 34, 56}));
    }
}

// Replies the PC cannot read as laid out: too short, or with rows outside the table.
TEST(DiscReads, DiscIdRepliesThatDoNotFitTheirLayout)
{
    struct Case {
        const char* name;
        std::vector<QByteArray> frames;
        bool box; // a wrong frame shows the box; an undecodable table fails silently
    };
    const auto frame = [](const char* hex) { return sim::makeFrame(DISC_ID_Reply, QByteArray::fromHex(hex)); };
    const std::vector<Case> cases = {
        {"a first block shorter than its header", {frame("01010100 20 01")}, true},
        {"a DVD block without the last id digits", {frame("01010100 11 0000 0000 3037313233")}, true},
        {"first track 0 puts the lead-out in row 0", {frame("01010100 20 00 01 000200 000400")}, false},
        {"a further block without a first one", {frame("02 000200")}, false},
        {"a further block longer than the table", {frame("01010100 20 01 01"), frame("02 000200 000400 000600")},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReadRig rig;
        // The handler for command 0x00 0x04 answers with the case's frames in place of the
        // simulated disc's reply, so the read meets exactly these layouts.
        rig.peer().setCommandHandler(0x00, 0x04, [&](const sim::Request&) { return c.frames; });
        TocTable toc;
        int16_t first = 0, last = 0, kind = 0;
        EXPECT_FALSE(rig.reads.Read_DISC_ID_TOC(rig.claim(), 1, 0, toc, first, last, kind));
        if (c.box)
            rig.expectErrorBox(428, 429);
        else
            EXPECT_TRUE(rig.ui.boxes.empty());
        rig.expectIdle();
        // Whatever the failure, the PC's last unit is 04.
        EXPECT_EQ(rig.pcUnits().back(), "04");
    }
}

TEST(DiscReads, ACdWithoutTracksLeavesAnEmptyTable)
{
    ReadRig rig;
    Slot cd = Slot::audioCd(0);
    rig.db().slot(9) = cd;
    TocTable toc;
    toc.rows.resize(13);
    int16_t first = 0, last = 5, kind = 0;
    // With zero tracks, last becomes 0 and the 13 leftover rows are cleared.
    EXPECT_TRUE(rig.reads.Read_DISC_ID_TOC(rig.claim(), 1, 9, toc, first, last, kind));
    EXPECT_EQ(last, 0);
    EXPECT_TRUE(toc.rows.empty());
}

TEST(DiscReads, TrackRanges)
{
    struct Case {
        const char* name;
        Slot slot;
        int16_t curTitle;
        int16_t groups, lowest, highest;
        int16_t curTitleAfter;
    };
    // CurTitleNo picks the DVD title whose entry gives highest: title 2 gives 260, and 0 is raised
    // to 1 and gives 14. Without titles, every output is 1. For title 77 of 80, highest keeps the
    // -5 it started with. The MP3 disc's 300 shows the highest track is not cut to one byte.
    const std::vector<Case> cases = {
        {"a DVD with three titles, current title 2", Slot::dvd("00000001", {14, 260, 3}), 2, 3, 1, 260, 2},
        {"current title 0 is taken as 1", Slot::dvd("00000001", {14, 260, 3}), 0, 3, 1, 14, 1},
        {"a DVD without titles", Slot::dvd("00000001", {}), 2, 1, 1, 1, 2},
        {"title 77 on is not in the first block", Slot::dvd("00000001", std::vector<uint16_t>(80, 9)), 77, 80, 1,
         -5, 77},
        {"an MP3 disc's highest track takes 16 bits", Slot::mp3("00000002", 300), 0, 1, 1, 300, 0},
        {"a CD", Slot::audioCd(17), 0, 1, 1, 17, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReadRig rig;
        rig.db().slot(12) = c.slot;
        rig.shared.status.CurTitleNo = c.curTitle;
        // The -5 start values show which outputs a read leaves untouched.
        int16_t groups = -5, lowest = -5, highest = -5, kind = 0;
        EXPECT_TRUE(rig.reads.Read_MinMax_TNO(rig.claim(), 1, 12, groups, lowest, highest, kind));
        EXPECT_EQ(groups, c.groups);
        EXPECT_EQ(lowest, c.lowest);
        EXPECT_EQ(highest, c.highest);
        EXPECT_EQ(kind, c.slot.media);
        EXPECT_EQ(rig.shared.status.CurTitleNo, c.curTitleAfter);
        EXPECT_TRUE(rig.ui.boxes.empty());
        rig.expectIdle();
    }
}

TEST(DiscReads, TrackRangeFailures)
{
    struct Case {
        const char* name;
        Slot slot;
        int16_t curTitle;
        QStringList pcTail;
    };
    Slot unknown = Slot::audioCd(3);
    unknown.media = 0x02;
    // Media kind 0x02 is one the read does not handle, and title 5 lies past the three titles in
    // the DVD reply.
    const std::vector<Case> cases = {
        // The frame is taken; the changer's EOT then ends the read.
        {"a media kind the read does not know", unknown, 1, {"06", "06"}},
        {"a DVD reply without the current title's entry", Slot::dvd("00000001", {14, 260, 3}), 5, {"04"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReadRig rig;
        rig.db().slot(12) = c.slot;
        rig.shared.status.CurTitleNo = c.curTitle;
        int16_t groups = 0, lowest = 0, highest = 0, kind = 0;
        EXPECT_FALSE(rig.reads.Read_MinMax_TNO(rig.claim(), 1, 12, groups, lowest, highest, kind));
        rig.expectErrorBox(440, 441);
        rig.expectIdle();
        const QStringList pc = rig.pcUnits();
        // Only the PC's last units are compared, as many as the case lists.
        EXPECT_EQ(pc.mid(pc.size() - c.pcTail.size()), c.pcTail);
    }
}

// The track range read sends what the previous request left in the request parameters.
TEST(DiscReads, TheTrackRangeRequestKeepsThePreviousDataKind)
{
    ReadRig rig;
    // A title read of disc 1, group 3, left these.
    FrameParams& left = test::RequestRegisters::frame(rig.shared);
    left.FrameGroupNo = 3;
    left.DataKind = 6;
    TocTable toc;
    int16_t a = 0, b = 0, c = 0, kind = 0;
    rig.reads.Read_MinMax_TNO(rig.claim(), 1, 1, a, b, c, kind);
    // The hex string spends three characters per byte, so mid(12, 29) takes bytes 4 to 13 without
    // a trailing blank. The title read's data kind 6 and group 3 go out unchanged.
    EXPECT_EQ(sim::hexOf(lastRequest(rig.peer())).mid(3 * 4, 3 * 10 - 1), "00 02 06 01 01 00 03 00 00 00");
    rig.reads.Read_DISC_ID_TOC(rig.claim(), 1, 1, toc, a, b, kind);
    // After the id read, the same bytes carry data kind 0B and group 0, the values the id read
    // left behind.
    rig.reads.Read_MinMax_TNO(rig.claim(), 1, 1, a, b, c, kind);
    EXPECT_EQ(sim::hexOf(lastRequest(rig.peer())).mid(3 * 4, 3 * 10 - 1), "00 02 0B 01 01 00 00 00 00 00");
}

TEST(DiscReads, UserFileByteAndMusicType)
{
    ReadRig rig;
    rig.db().slot(251).userFile = 0x24;
    rig.db().slot(251).musicType = 7;
    // What an earlier request left: the byte reads send item and data kind 0 all the same.
    FrameParams& left = test::RequestRegisters::frame(rig.shared);
    left.FrameItemNo = 9;
    left.DataKind = 11;
    left.FrameMusicType = 4;
    // Despite item 9 and data kind 11 in the parameters, the request below sends zeros in those
    // places.
    EXPECT_EQ(rig.reads.Read_UF_Byte(rig.claim(), 1, 251), std::optional<uint8_t>(0x24));
    EXPECT_EQ(sim::hexOf(lastRequest(rig.peer())), "02 03 0A 00 00 08 00 01 FB 00 00 00 00 00 EF");
    EXPECT_EQ(rig.reads.Read_Music_Type(rig.claim(), 1, 251), std::optional<uint8_t>(7));
    // The music type read clears the FrameMusicType that was left at 4.
    EXPECT_EQ(left.FrameMusicType, 0);
    rig.expectIdle();
}

TEST(DiscReads, EachReadShowsItsOwnFailureBox)
{
    struct Case {
        const char* name;
        std::function<bool(ReadRig&, const LineClaim&)> read;
        int message, caption;
    };
    const std::vector<Case> cases = {
        {"disc id", [](ReadRig& r, const LineClaim& l) { TocTable t; int16_t a = 0, b = 0, k = 0; return r.reads.Read_DISC_ID_TOC(l, 1, 1, t, a, b, k); }, 428, 429},
        {"track range", [](ReadRig& r, const LineClaim& l) { int16_t a = 0, b = 0, c = 0, k = 0; return r.reads.Read_MinMax_TNO(l, 1, 1, a, b, c, k); }, 440, 441},
        {"user-file byte", [](ReadRig& r, const LineClaim& l) { return r.reads.Read_UF_Byte(l, 1, 1).has_value(); }, 430, 431},
        {"music type", [](ReadRig& r, const LineClaim& l) { return r.reads.Read_Music_Type(l, 1, 1).has_value(); }, 432, 433},
        {"program list", [](ReadRig& r, const LineClaim& l) { return r.reads.Read_PGM_List(l, {1, r.shared.DataDir}); }, 442, 443},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReadRig rig;
        test::RequestRegisters::frame(rig.shared).FrameDiscNo = 1; // the disc the program read sends
        // With eotInsteadOfReply set to 1, every read fails the same way, and only the message and
        // caption numbers of its box differ.
        rig.peer().faults.eotInsteadOfReply = 1;
        LineClaim line = LineClaim::take(rig.link, LineClaim::Use::Read);
        EXPECT_FALSE(c.read(rig, line));
        rig.expectErrorBox(c.message, c.caption);
        rig.expectIdle();
    }
}

TEST(DiscReads, TheProgramListIsWrittenAsItsRecords)
{
    // A leftover of a longer program in the file and in the old work file.
    const std::vector<QByteArray> five = {"[  1][  0][  1]", "[  2][  0][  2]", "[  3][  0][  3]", "[  4][  0][  4]",
                                          "[  5][  0][  5]"};
    // Each pass runs once onto no file, and once over a play file and an old work file that both
    // hold five records.
    for (const bool leftover : {false, true}) {
        SCOPED_TRACE(leftover ? "over a five-record file" : "no file before");
        ReadRig rig;
        const QString path = programPlayFilePath(rig.shared.DataDir);
        if (leftover) {
            ASSERT_TRUE(writeProgramPlayFile(path, five));
            ASSERT_TRUE(writeProgramPlayFile(rig.shared.DataDir + "temppgm.tmp", five));
        }
        rig.db().program = {{5, 0, 12}, {123, 1, 3}};
        EXPECT_TRUE(rig.reads.Read_PGM_List(rig.claim(), {1, rig.shared.DataDir}));
        EXPECT_EQ(readProgramPlayFile(path), std::vector<QByteArray>({"[  5][  0][ 12]", "[123][  1][  3]"}));
        // Two records of 128 bytes each, so nothing of the five-record leftover survives past the
        // new program's end.
        EXPECT_EQ(QFileInfo(path).size(), 2 * 128);
        rig.expectIdle();
    }
}

TEST(DiscReads, AnEmptyProgramLeavesNoFile)
{
    ReadRig rig;
    const QString path = programPlayFilePath(rig.shared.DataDir);
    ASSERT_TRUE(writeProgramPlayFile(path, {"[  1][  0][  1]"}));
    rig.db().program.clear();
    EXPECT_TRUE(rig.reads.Read_PGM_List(rig.claim(), {1, rig.shared.DataDir}));
    // An empty program removes the file instead of writing one with no records.
    EXPECT_FALSE(QFile::exists(path));
}

// The program goes into the folder of the unit it was read for, also when the data folder
// follows a report of another unit while the changer is answering.
TEST(DiscReads, TheProgramLandsInTheFolderItsReadBeganWith)
{
    ReadRig rig;
    const QString own = rig.shared.DataDir;
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    // The handler moves DataDir to another folder while the changer answers. The read must still
    // write to the folder it was given at its start.
    rig.peer().setCommandHandler(0x00, 0x20, [&](const sim::Request&) {
        rig.shared.DataDir = other.path() + '/';
        return std::vector<QByteArray>{sim::makeFrame(PGM_List_Frame, QByteArray::fromHex("01 01 0500000C"))};
    });
    EXPECT_TRUE(rig.reads.Read_PGM_List(rig.claim(), {1, rig.shared.DataDir}));
    EXPECT_EQ(readProgramPlayFile(programPlayFilePath(own)), std::vector<QByteArray>({"[  5][  0][ 12]"}));
    EXPECT_FALSE(QFile::exists(programPlayFilePath(other.path() + '/')));
    rig.expectIdle();
}

// A failed read keeps the program the PC had.
TEST(DiscReads, AFailedProgramReadKeepsTheFile)
{
    struct Case {
        const char* name;
        std::function<void(sim::ChangerPeer&)> fault;
    };
    const std::vector<Case> cases = {
        {"no closing EOT", [](sim::ChangerPeer& p) { p.faults.missingFinalEot = 1; }},
        {"fewer steps than the count says",
         [](sim::ChangerPeer& p) {
             p.setCommandHandler(0x00, 0x20, [](const sim::Request&) {
                 return std::vector<QByteArray>{
                     sim::makeFrame(PGM_List_Frame, QByteArray::fromHex("01 03 0500000C 7B000103"))};
             });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReadRig rig;
        const QString path = programPlayFilePath(rig.shared.DataDir);
        ASSERT_TRUE(writeProgramPlayFile(path, {"[  9][  0][  9]"}));
        // The content is compared byte for byte, so a failed read may not rewrite the file even
        // with the same record.
        const QByteArray before = ReadRig::fileContent(path);
        c.fault(rig.peer());
        EXPECT_FALSE(rig.reads.Read_PGM_List(rig.claim(), {1, rig.shared.DataDir}));
        rig.expectErrorBox(442, 443);
        EXPECT_EQ(ReadRig::fileContent(path), before);
        rig.expectIdle();
    }
}

// A program the file cannot take is a failed read, not a success.
TEST(DiscReads, AProgramThatCannotBeWrittenFails)
{
    ReadRig rig;
    // Removing the data folder leaves the play file nowhere to go, so the read must report failure
    // with the program list box.
    ASSERT_TRUE(QDir(rig.shared.DataDir).removeRecursively());
    EXPECT_FALSE(rig.reads.Read_PGM_List(rig.claim(), {1, rig.shared.DataDir}));
    rig.expectErrorBox(442, 443);
    rig.expectIdle();
}

// The file holds 32 steps; the changer's frame can announce up to 62. The steps beyond
// are dropped and the user is told, once the exchange is over.
TEST(DiscReads, AProgramLongerThanTheFileHoldsKeepsItsFirst32Steps)
{
    ReadRig rig;
    const QString path = programPlayFilePath(rig.shared.DataDir);
    rig.db().program.clear();
    for (int k = 1; k <= 40; ++k)
        rig.db().program.push_back({uint16_t(k), 0, uint8_t(k)});
    // Every box shown is checked to appear only once the exchange has ended.
    rig.ui.onBox = [&](const test::RecordingLinkUi::Box&) { EXPECT_FALSE(rig.link.exchangeRunning()); };
    EXPECT_TRUE(rig.reads.Read_PGM_List(rig.claim(), {1, rig.shared.DataDir}));
    const std::vector<QByteArray> records = readProgramPlayFile(path);
    ASSERT_EQ(records.size(), 32u);
    EXPECT_EQ(records.front(), "[  1][  0][  1]");
    EXPECT_EQ(records.back(), "[ 32][  0][ 32]");
    const auto boxes = rig.errorBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    // The single box reports the 40 announced steps and the 32 kept, under the program list
    // caption.
    EXPECT_EQ(boxes[0].message, programStepsDroppedText(40));
    EXPECT_TRUE(boxes[0].message.contains("40") && boxes[0].message.contains("32"));
    EXPECT_EQ(boxes[0].caption, messageText(443));
    rig.expectIdle();
}
