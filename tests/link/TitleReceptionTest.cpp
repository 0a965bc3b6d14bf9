/*
 * Tests TitleReception::Read_Changer_Text_to_File, which reads disc titles, the texts of one disc
 * or user-file names from the simulated changer into a target file. Each test builds a ReadRig and
 * scripts or faults the changer side. It then takes a Read claim on the line and runs the read.
 * Afterwards it compares the target file with what the script or the slot database requires. It
 * also checks the ACK, NAK and EOT units the PC sent, the progress and error boxes, and that the
 * link is idle at the end. The helpers at the top build requests, run reads and rebuild the
 * expected disc list. faultAtFrame and atSlot4 arm faults at a chosen point in the stream by
 * counting the PC's ACKs after its request.
 */
#include "link/UfnFile.h"
#include "platform/LineFile.h"
#include "platform/RecordFile.h"
#include "ReadRig.h"

#include <QFileInfo>

using namespace tarvex;
using test::ReadRig;
using test::answerWith;
using test::code;
using test::textFrame;
using test::titleFrame;
using Kind = test::RecordingLinkUi::Kind;

namespace {

// Every request goes to unit 1; the disc defaults to 0 for reads that are not of one disc.
TitleRequest request(uint8_t dataKind, int16_t itemTotal, int16_t disc = 0)
{
    TitleRequest r;
    r.unit = 1;
    r.dataKind = dataKind;
    r.itemTotal = itemTotal;
    r.discNo = disc;
    return r;
}

// The claim is released when the function returns, after the read has ended, whether it succeeded
// or failed.
bool read(ReadRig& rig, uint8_t dataKind, int16_t itemTotal, const QString& target, int16_t disc = 0)
{
    LineClaim line = LineClaim::take(rig.link, LineClaim::Use::Read);
    return rig.titles.Read_Changer_Text_to_File(line, request(dataKind, itemTotal, disc), target);
}

// A missing or unreadable file gives an empty list, so a comparison then fails on its content.
QList<QByteArray> linesOf(const QString& path)
{
    const auto lines = readLines(path);
    return lines ? QList<QByteArray>(lines->begin(), lines->end()) : QList<QByteArray>();
}

// "alldisc.txt" as the slot database says it must be, written out here by hand.
QByteArray expectedAllDisc(const sim::SlotDatabase& db)
{
    // Each slot is five CRLF lines: "##n", the title, then the media, the user file and the music
    // type. For example, slot 3 loaded with title "X" and media 32 gives "##3", "X", "32", then
    // its user file and music type.
    QByteArray out;
    for (int n = 1; n <= sim::SlotDatabase::SlotCount; ++n) {
        const sim::Slot& s = db.slot(n);
        // An empty slot wins over an empty title: an unloaded slot is "* NO DISC *" whatever its
        // title holds.
        const QByteArray text = !s.loaded ? "* NO DISC *" : s.title.isEmpty() ? "* NO TITLE *" : s.title;
        out += "##" + QByteArray::number(n) + "\r\n" + text + "\r\n";
        // An unloaded slot writes 0 for its media; the user file and music type are written as
        // they are.
        for (int v : {s.loaded ? int(s.media) : 0, int(s.userFile), int(s.musicType)})
            out += QByteArray::number(v) + "\r\n";
    }
    return out;
}

} // namespace

TEST(TitleReception, AllDiscTitlesOfFourHundredSlots)
{
    // The list is read once from title frames and once from text frames split into 4-byte blocks,
    // and both must give the same file.
    for (const bool textFrames : {false, true}) {
        SCOPED_TRACE(textFrames ? "text frames of 4 bytes a block" : "title frames");
        ReadRig rig;
        rig.db().textFrames = textFrames;
        rig.db().textBlockBytes = 4;
        const QString target = rig.programDir + "alldisc.txt";
        // The target is first filled with more than 40000 bytes. A read that overwrote it without
        // truncating would leave a tail behind, and the equality below would fail.
        ReadRig::writeFile(target, "an older list, longer than the new one\r\n" + QByteArray(40000, 'x'));
        EXPECT_TRUE(read(rig, READ_ALL_DISC_TITLES, 400, target));
        EXPECT_EQ(ReadRig::fileContent(target), expectedAllDisc(rig.db()));
        // One progress box with 400 as its argument, brought to 400 of 400 and then closed.
        const auto progress = rig.ui.of(Kind::Progress);
        ASSERT_EQ(progress.size(), 1u);
        EXPECT_EQ(progress[0].message, messageText(320));
        EXPECT_EQ(progress[0].caption, messageText(319));
        EXPECT_EQ(progress[0].arg, 400);
        EXPECT_EQ(rig.ui.progressValue, 400);
        EXPECT_EQ(rig.ui.progressMaximum, 400);
        EXPECT_FALSE(rig.ui.progressOpen);
        EXPECT_EQ(rig.shared.ProgressShown, 2);
        // ReplyMarker ends at 400, the last slot received.
        EXPECT_EQ(rig.titles.ReplyMarker, 400);
        EXPECT_TRUE(rig.ui.of(Kind::Error).empty());
        rig.expectIdle();
        EXPECT_FALSE(rig.sim.stalled());
    }
}

TEST(TitleReception, EotBeforeAnyFrame)
{
    // All three kinds return false and keep the target, but only the name and one-disc reads show
    // a box. The disc-list read instead clears the current disc and track numbers to 0.
    struct Case {
        uint8_t dataKind;
        int message; // 0: no box
    };
    for (const Case& c : {Case{READ_ALL_DISC_TITLES, 0}, Case{READ_USER_FILE_NAMES, 323}, Case{READ_ONE_DISC, 313}}) {
        SCOPED_TRACE(c.dataKind);
        ReadRig rig;
        rig.shared.status.CurDiscNo = 17;
        rig.shared.status.CurTrackNo = 4;
        // The changer answers the request with EOT and sends no frame.
        answerWith(rig, {});
        const QString target = rig.programDir + "target.txt";
        // The target is filled first so the test can see it left untouched.
        ReadRig::writeFile(target, "kept\r\n");
        EXPECT_FALSE(read(rig, c.dataKind, 8, target));
        EXPECT_EQ(ReadRig::fileContent(target), "kept\r\n");
        EXPECT_FALSE(rig.ui.progressOpen);
        if (c.message == 0) {
            EXPECT_TRUE(rig.ui.of(Kind::Error).empty());
            EXPECT_EQ(rig.shared.status.CurDiscNo, 0);
            EXPECT_EQ(rig.shared.status.CurTrackNo, 0);
        } else {
            rig.expectErrorBox(c.message, 319);
            EXPECT_EQ(rig.shared.status.CurDiscNo, 17);
        }
        rig.expectIdle();
        // The changer's EOT is answered with ACK, and nothing is drained.
        EXPECT_EQ(rig.pcUnits().back(), "06");
    }
}

// Each frame becomes a record: the codes, the one-character titles, the text filter, the
// kinds that are kept and those that are not.
TEST(TitleReception, WhatEachFrameStores)
{
    ReadRig rig;
    // The expected lines below show how code frames are stored. Code 0 as a disc title becomes "*
    // NO DISC *", and code 1 becomes "* NO NAME *" for an artist or "* NO TITLE *" for a track.
    // Code 0x41 as a track title is stored as "A".
    answerWith(rig, {
                        titleFrame(TITLE_DISC, 9, code(0), 0x00),
                        titleFrame(TITLE_ARTIST, 9, code(1)),
                        titleFrame(TITLE_TRACK, 1, code(1)),
                        titleFrame(TITLE_TRACK, 2, code(0x41), 0xA0, 5, 3),
                        titleFrame(TITLE_TRACK, 3, QByteArray::fromHex("85E9F57F09")),
                        textFrame(1, TITLE_TRACK, 4, QByteArray::fromHex("85E9F57F09")),
                        textFrame(1, TITLE_TRACK, 5, code(0x85)),
                        titleFrame(0, 7, "Zero"),
                        titleFrame(4, 1, "not kept"),
                        titleFrame(TITLE_USER_FILE, 1, "not in a title file"),
                        titleFrame(TITLE_TRACK, 6, "Line1\r\nLine2\x7F"),
                        titleFrame(TITLE_TRACK, 7, ""),
                    });
    const QString target = rig.programDir + "texttmp.txt";
    EXPECT_TRUE(read(rig, READ_ONE_DISC, 12, target, 9));
    // Each record is a key line, the text, then three attribute lines. A kind-0 frame has no key
    // line, and the kind-4 frame and the user-file frame are not written at all.
    EXPECT_EQ(linesOf(target), QList<QByteArray>({
                                   "##9", "* NO DISC *", "0", "0", "0",
                                   "###9", "* NO NAME *", "32", "0", "0",
                                   "#1", "* NO TITLE *", "32", "0", "0",
                                   "#2", "A", "160", "5", "3",
                                   "#3", "\x85\xE9\xF5\x7F ", "32", "0", "0", // a title frame keeps its bytes
                                   "#4", " \xE9 \x7F ", "32", "0", "0",       // a text frame is filtered
                                   "#5", "\x85", "32", "0", "0",             // except a single byte
                                   "Zero", "32", "0", "0",
                                   "#6", "Line1  Line2\x7F", "32", "0", "0", // CR LF cannot split the record
                                   "#7", "", "32", "0", "0",
                               }));
    // ReplyMarker ends at 7, the last track number stored.
    EXPECT_EQ(rig.titles.ReplyMarker, 7);
}

TEST(TitleReception, UserFileNamesGoToTheirRecords)
{
    ReadRig rig;
    UfnFile ufn(rig.shared.DataDir);
    // The names file starts reset, so the records no frame names have known content.
    ASSERT_TRUE(ufn.resetNames());
    const QByteArray longName(200, 'L');
    // The item byte is a bit mask: bit 0 is record 1 and bit 7 is record 8. A mask with more bits
    // set names the record of its highest bit, so 0x30 gives record 6. A mask of 0 names no
    // record. A code frame stores the default name "USER FILE n".
    answerWith(rig, {
                        titleFrame(TITLE_USER_FILE, 0x04, code(1)),
                        titleFrame(TITLE_USER_FILE, 0x80, "Jazz"),
                        titleFrame(TITLE_USER_FILE, 0x01, longName),
                        titleFrame(TITLE_USER_FILE, 0x02, code(0)),
                        titleFrame(TITLE_USER_FILE, 0x00, "no record"),
                        titleFrame(TITLE_DISC, 1, "not a name"),
                        textFrame(1, TITLE_USER_FILE, 0x08, "not a name either"),
                        titleFrame(TITLE_USER_FILE, 0x30, "Rock"),
                    });
    EXPECT_TRUE(read(rig, READ_USER_FILE_NAMES, 8, ufn.path()));
    // A name is cut to 126 bytes; each record is 128 bytes, as the file size of 8 × 128 confirms.
    EXPECT_EQ(ufn.name(1), longName.left(126));
    EXPECT_EQ(ufn.name(2), "USER FILE 2");
    EXPECT_EQ(ufn.name(3), "USER FILE 3");
    EXPECT_EQ(ufn.name(4), "");
    EXPECT_EQ(ufn.name(6), "Rock"); // the highest bit names the record
    EXPECT_EQ(ufn.name(7), "");
    EXPECT_EQ(ufn.name(8), "Jazz");
    EXPECT_EQ(QFileInfo(ufn.path()).size(), 8 * 128);
    const auto progress = rig.ui.of(Kind::Progress);
    ASSERT_EQ(progress.size(), 1u);
    EXPECT_EQ(progress[0].message, messageText(322));
    EXPECT_EQ(rig.shared.ProgressShown, 1);
    // ReplyMarker equals the six user-file title frames sent, including the one that names no
    // record.
    EXPECT_EQ(rig.titles.ReplyMarker, 6);
}

TEST(TitleReception, ControlBytesOfUserFileNamesBecomeBlanks)
{
    ReadRig rig;
    UfnFile ufn(rig.shared.DataDir);
    // Each name holds a control byte: CR, LF, NUL, TAB, 1Fh, and CR LF together.
    const QByteArray names[] = {"C\rR", "L\nF", QByteArray("N\0L", 3), "T\tB", "U\x1fS", "\r\n"};
    std::vector<QByteArray> frames;
    // Name i goes to record i + 1 through the single bit 1 << i.
    for (int i = 0; i < 6; ++i)
        frames.push_back(titleFrame(TITLE_USER_FILE, uint8_t(1 << i), names[i]));
    answerWith(rig, frames);
    ASSERT_TRUE(read(rig, READ_USER_FILE_NAMES, 8, ufn.path()));
    // Each control byte becomes one blank, so every name keeps its length.
    const QByteArray expected[] = {"C R", "L F", "N L", "T B", "U S", "  "};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(ufn.name(i + 1), expected[i]) << i + 1;
}

TEST(TitleReception, UserFileNamesFromTheChanger)
{
    ReadRig rig;
    UfnFile ufn(rig.shared.DataDir);
    // With no script, the simulator answers from its slot database. An empty name there is stored
    // as the default name for that record.
    EXPECT_TRUE(read(rig, READ_USER_FILE_NAMES, 8, ufn.path()));
    for (int n = 1; n <= 8; ++n) {
        const QByteArray name = rig.db().userFileNames[size_t(n - 1)];
        EXPECT_EQ(ufn.name(n), name.isEmpty() ? UfnFile::defaultName(n) : name) << n;
    }
    EXPECT_EQ(rig.ui.progressValue, 8);
}

TEST(TitleReception, AContinuedTextJoinsItsFirstBlock)
{
    ReadRig rig;
    // Track 5's second block is appended to its first. The record takes the attributes of the last
    // block: 160, 2 and 3.
    answerWith(rig, {
                        textFrame(1, TITLE_TRACK, 4, "Four"),
                        textFrame(1, TITLE_TRACK, 5, "ABC", 0x20, 0, 0),
                        textFrame(2, TITLE_TRACK, 5, "DEF", 0xA0, 2, 3),
                        textFrame(1, TITLE_ARTIST, 5, "Art"),
                    });
    const QString target = rig.programDir + "pgmtrack.txt";
    EXPECT_TRUE(read(rig, READ_ONE_DISC, 12, target, 5));
    EXPECT_EQ(linesOf(target), QList<QByteArray>({"#4", "Four", "32", "0", "0", "#5", "ABCDEF", "160", "2", "3",
                                                  "###5", "Art", "32", "0", "0"}));
}

TEST(TitleReception, TheEndMarkEndsTheStream)
{
    ReadRig rig;
    // Track 2's second block carries code 1, which acts as the end mark. Track 2 is stored as "*
    // NO TITLE *" with that block's attributes, and the frame for track 3 is never sent.
    answerWith(rig, {
                        textFrame(1, TITLE_DISC, 9, "Disc"),
                        textFrame(1, TITLE_TRACK, 1, "One"),
                        textFrame(1, TITLE_TRACK, 2, "Tw"),
                        textFrame(2, TITLE_TRACK, 2, code(1), 0x21, 1, 2),
                        textFrame(1, TITLE_TRACK, 3, "never sent"),
                    });
    const QString target = rig.programDir + "audiotmp.txt";
    EXPECT_TRUE(read(rig, READ_ONE_DISC, 3, target, 9));
    EXPECT_EQ(linesOf(target), QList<QByteArray>({"##9", "Disc", "32", "0", "0", "#1", "One", "32", "0", "0", "#2",
                                                  "* NO TITLE *", "33", "1", "2"}));
    // The end mark is answered with EOT, not ACK, and the PC waits for nothing more.
    const QStringList pc = rig.pcUnits();
    // The PC's last two units are ACK and EOT, and the last wire entry is the PC's, so the changer
    // sent nothing after the EOT.
    EXPECT_EQ(pc.mid(pc.size() - 2), QStringList({"06", "04"}));
    EXPECT_EQ(rig.peer().wire().back().fromPc, true);
    EXPECT_EQ(rig.titles.ReplyMarker, 2);
    rig.expectIdle();
}

TEST(TitleReception, AReportFrameInTheStreamFailsTheRead)
{
    ReadRig rig;
    // A status-report frame between two title frames fails the read: the target keeps its old
    // content, and the report is answered with EOT.
    answerWith(rig, {titleFrame(TITLE_DISC, 1, "A"), sim::makeFrame(Status_Report, rig.model().statusReportData()),
                     titleFrame(TITLE_DISC, 2, "B")});
    const QString target = rig.programDir + "alldisc.txt";
    ReadRig::writeFile(target, "kept");
    EXPECT_FALSE(read(rig, READ_ALL_DISC_TITLES, 400, target));
    rig.expectErrorBox(313, 319);
    EXPECT_EQ(ReadRig::fileContent(target), "kept");
    EXPECT_FALSE(rig.ui.progressOpen);
    rig.expectIdle();
    const QStringList pc = rig.pcUnits();
    EXPECT_EQ(pc.mid(pc.size() - 2), QStringList({"06", "04"})) << "the report is answered with EOT";
}

// Three bad checksums in a row are answered with NAK; a good frame starts the count again;
// a fourth in a row ends the read.
TEST(TitleReception, TheNakCountStartsAgainAfterAGoodFrame)
{
    const QByteArray a = titleFrame(TITLE_DISC, 1, "A");
    const QByteArray b = titleFrame(TITLE_DISC, 2, "B");
    struct Case {
        const char* name;
        std::vector<std::pair<QByteArray, int>> frames; // frame, bad sends before the good one
        int naks;
        bool done;
    };
    const std::vector<Case> cases = {
        {"three bad sends before each of two frames", {{a, 3}, {b, 3}}, 6, true},
        {"four bad sends of the second frame", {{a, 0}, {b, 4}}, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReadRig rig;
        // The script acknowledges the ENQ and the request. Each frame is then sent spoiled as many
        // times as its count says, at most four sends in all, each after the PC's ACK or NAK. The
        // good copy follows only when fewer than four sends were spoiled, and the changer then
        // sends EOT.
        std::vector<sim::ScriptStep> steps = {{sim::unitIs(sim::kENQ), {sim::control(sim::kACK)}},
                                              {sim::frameOfType(Command_Frame), {sim::control(sim::kACK)}}};
        for (const auto& [frame, bad] : c.frames) {
            for (int k = 0; k <= bad && k < 4; ++k)
                steps.push_back({sim::unitIs(k == 0 ? sim::kACK : sim::kNAK), {k < bad ? sim::spoilChecksum(frame) : frame}});
        }
        steps.push_back({sim::unitIs(sim::kACK), {sim::control(sim::kEOT)}});
        rig.peer().script(steps);
        const QString target = rig.programDir + "alldisc.txt";
        const bool ok = read(rig, READ_ALL_DISC_TITLES, 2, target);
        // In the first case there are three NAKs before each frame, six in all, and the read
        // completes. In the second case the fourth bad copy of b gets EOT instead of a fourth NAK,
        // so only three NAKs are sent.
        EXPECT_EQ(rig.pcUnits().filter("15").size(), c.naks);
        EXPECT_EQ(ok, c.done);
        if (c.done) {
            EXPECT_EQ(linesOf(target), QList<QByteArray>({"##1", "A", "32", "0", "0", "##2", "B", "32", "0", "0"}));
            EXPECT_TRUE(rig.ui.of(Kind::Error).empty());
        } else {
            EXPECT_EQ(rig.pcUnits().back(), "04");
            rig.expectErrorBox(313, 319);
            // A failed read leaves no target file when none existed before.
            EXPECT_FALSE(QFile::exists(target));
        }
        rig.expectIdle();
    }
}

TEST(TitleReception, OneDiscsTitlesFromTheChanger)
{
    ReadRig rig;
    // The expected file is built from the slot database: the disc title, the artist and a "#0"
    // record, then one record for each of the 15 tracks.
    const sim::Slot& s = rig.db().slot(12); // a CD of 15 tracks with all its titles
    ASSERT_EQ(s.lastTrack, 15);
    const QString target = rig.programDir + "texttmp.txt";
    EXPECT_TRUE(read(rig, READ_ONE_DISC, 15, target, 12));
    const QList<QByteArray> attrs = {QByteArray::number(s.media), QByteArray::number(s.userFile),
                                     QByteArray::number(s.musicType)};
    // The track records begin with "#0", which carries the disc title.
    QList<QByteArray> expected = QList<QByteArray>{"##12", "Album 12"} + attrs + QList<QByteArray>{"###12", "Artist 12"}
                                 + attrs + QList<QByteArray>{"#0", "Album 12"} + attrs;
    for (int t = 1; t <= 15; ++t)
        expected += QList<QByteArray>{"#" + QByteArray::number(t), "Song 12-" + QByteArray::number(t)} + attrs;
    EXPECT_EQ(linesOf(target), expected);
    const auto progress = rig.ui.of(Kind::Progress);
    ASSERT_EQ(progress.size(), 1u);
    EXPECT_EQ(progress[0].message, messageText(321));
    EXPECT_EQ(progress[0].arg, 15);
    // The progress maximum is 21 while the box was opened with 15, and the value reaches 15.
    EXPECT_EQ(rig.ui.progressMaximum, 21);
    EXPECT_EQ(rig.ui.progressValue, 15);
}

TEST(TitleReception, AOneDiscStreamOfTextFramesCutByTheEndMark)
{
    ReadRig rig;
    // With 10-byte text blocks, the long title spans several frames. The file stops at track 3 of
    // 5, which has no title, so tracks 4 and 5 never appear.
    sim::Slot cd = sim::Slot::audioCd(5, "A title longer than one block", "Someone");
    cd.trackTitles = {{1, "First"}, {2, "Second"}};
    rig.db().slot(40) = cd;
    rig.db().textFrames = true;
    rig.db().textBlockBytes = 10;
    rig.db().endMark = true;
    const QString target = rig.programDir + "texttmp.txt";
    EXPECT_TRUE(read(rig, READ_ONE_DISC, 5, target, 40));
    EXPECT_EQ(linesOf(target), QList<QByteArray>({"##40", "A title longer than one block", "32", "0", "0", "###40",
                                                  "Someone", "32", "0", "0", "#0", "A title longer than one block",
                                                  "32", "0", "0", "#1", "First", "32", "0", "0", "#2",
                                                  "Second", "32", "0", "0", "#3", "* NO TITLE *", "32", "0", "0"}));
}

// In silent mode the read opens no box and leaves a box of its caller's open.
TEST(TitleReception, SilentModeLeavesTheCallersBox)
{
    ReadRig rig;
    // ProgressShown 2 and an open box at 3 of 40 stand for a caller that already shows progress.
    // The read must keep that box's value and maximum, but it clears ProgressShown to 0.
    rig.shared.SilentMode = 1;
    rig.shared.ProgressShown = 2;
    rig.ui.Show_Progress_Dialog("Read ALL DISCS", "run", 40, 3);
    EXPECT_TRUE(read(rig, READ_ONE_DISC, 15, rig.programDir + "texttmp.txt", 12));
    EXPECT_EQ(rig.ui.of(Kind::Progress).size(), 1u);
    EXPECT_TRUE(rig.ui.progressOpen);
    EXPECT_EQ(rig.ui.progressValue, 3);
    EXPECT_EQ(rig.ui.progressMaximum, 40);
    EXPECT_EQ(rig.shared.ProgressShown, 0);

    // A failure does not close it either.
    rig.peer().faults.silent = true;
    // With the changer silent, the read fails and still leaves the caller's box open.
    EXPECT_FALSE(read(rig, READ_ONE_DISC, 15, rig.programDir + "texttmp.txt", 12));
    EXPECT_TRUE(rig.ui.progressOpen);
}

TEST(TitleReception, FailuresLeaveTheTargetAsItWas)
{
    struct Case {
        const char* name;
        std::function<void(ReadRig&)> fault;
        bool progressBox; // the request was taken before the failure
    };
    // Faults before the request is accepted open no progress box; faults after it open one. Every
    // case must close any box it opened and keep the target as it was.
    const std::vector<Case> cases = {
        {"no answer to ENQ", [](ReadRig& r) { r.peer().faults.silent = true; }, false},
        {"the request NAKed four times", [](ReadRig& r) { r.peer().faults.nakFrames = 4; }, false},
        {"no frame within 5 seconds",
         [](ReadRig& r) {
             // Only the ENQ and the request are acknowledged. The PC's ACK gets no answer, so no
             // frame ever arrives.
             r.peer().script({{sim::unitIs(sim::kENQ), {sim::control(sim::kACK)}},
                              {sim::frameOfType(Command_Frame), {sim::control(sim::kACK)}},
                              {sim::unitIs(sim::kACK), {}}});
         },
         true},
        {"a frame shorter than a title frame's header",
         [](ReadRig& r) { answerWith(r, {titleFrame(TITLE_DISC, 1, "A"), sim::makeFrame(Title_Frame, "\x01\x02\x03")}); },
         true},
        {"a text frame without its music-type byte",
         [](ReadRig& r) { answerWith(r, {sim::makeFrame(Text_Frame, QByteArray::fromHex("01 01 02 0100 20 00"))}); },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReadRig rig;
        c.fault(rig);
        const QString target = rig.programDir + "texttmp.txt";
        ReadRig::writeFile(target, "kept");
        // Disc 1 with 12 items.
        EXPECT_FALSE(read(rig, READ_ONE_DISC, 12, target, 1));
        rig.expectErrorBox(313, 319);
        EXPECT_EQ(rig.ui.of(Kind::Progress).size(), c.progressBox ? 1u : 0u);
        EXPECT_FALSE(rig.ui.progressOpen);
        EXPECT_EQ(ReadRig::fileContent(target), "kept");
        rig.expectIdle();
    }
}

// A target that cannot be written is a failed read, not a success; the box says why the
// file failed, not that the download did.
TEST(TitleReception, ATargetThatCannotBeWrittenFailsTheRead)
{
    ReadRig rig;
    // The folder in the path does not exist, so the target cannot be created.
    const QString target = rig.programDir + "missing/texttmp.txt";
    EXPECT_FALSE(read(rig, READ_ONE_DISC, 12, target, 1));
    const auto errors = rig.ui.of(Kind::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].message, "Cannot write " + target + ": the folder does not exist.");
    EXPECT_EQ(errors[0].caption, messageText(319));
    rig.expectIdle();

    // A caller that shows file failures itself gets the reason instead of a box.
    ReadRig quiet;
    QString why;
    LineClaim line = LineClaim::take(quiet.link, LineClaim::Use::Read);
    // Given a reason string, the read returns the reason there and opens no error box.
    EXPECT_FALSE(quiet.titles.Read_Changer_Text_to_File(line, request(READ_ONE_DISC, 12, 1), target, &why));
    EXPECT_EQ(why, "Cannot write " + target + ": the folder does not exist.");
    EXPECT_TRUE(quiet.ui.of(Kind::Error).empty());
}

namespace {

// Sets the changer's faults just before it sends frame k of the title stream.
void faultAtFrame(ReadRig& rig, int k, std::function<void(sim::Faults&)> set)
{
    // The count starts at -1, so ACKs before the request are ignored. The request frame, STX
    // followed by Command_Frame, sets it to 0, and each later single ACK from the PC adds one. At
    // k the faults are set. The count lives behind a shared pointer so the handler, once copied
    // into the peer, keeps it between calls.
    auto acks = std::make_shared<int>(-1);
    rig.peer().onWire = [&rig, k, acks, set](const sim::WireEntry& e) {
        // Only units sent by the PC are counted.
        if (!e.fromPc)
            return;
        if (uint8_t(e.unit.at(0)) == STX && uint8_t(e.unit.at(1)) == Command_Frame)
            *acks = 0;
        else if (*acks >= 0 && e.unit == QByteArray(1, char(ACK)) && ++*acks == k)
            set(rig.peer().faults);
    };
}

// The target's content afterwards; *ok whether the read went well.
QByteArray oneDiscRead(ReadRig& rig, const QString& target, bool* ok = nullptr)
{
    LineClaim line = LineClaim::take(rig.link, LineClaim::Use::Read);
    // Disc 12 with 15 items.
    const bool read = rig.titles.Read_Changer_Text_to_File(line, request(READ_ONE_DISC, 15, 12), target);
    if (ok)
        *ok = read;
    // The content is returned even after a failure, so tests can compare it with "kept".
    return ReadRig::fileContent(target);
}

} // namespace

// A frame the changer pauses in, or sends damaged (a wrong checksum, any bit of LEN
// flipped), is asked for again with NAK and the read goes on to every title; a frame that
// never comes whole fails the read after the NAKs, with its box.
TEST(TitleReception, ADamagedOrPausedFrameIsAskedAgain)
{
    const QString target = "texttmp.txt";
    QByteArray healthy;
    {
        // A fault-free read first gives the reference content that each recoverable case must
        // match.
        ReadRig rig;
        bool ok = false;
        healthy = oneDiscRead(rig, rig.programDir + target, &ok);
        ASSERT_TRUE(ok);
        ASSERT_TRUE(healthy.contains("Song 12-15"));
    }
    struct Case {
        std::string name;
        std::function<void(sim::Faults&)> fault;
        bool done;
    };
    std::vector<Case> cases = {
        {"a pause of 150 ms inside the frame", [](sim::Faults& f) { f.pausedFrames = 1; f.pauseMs = 150; }, true},
        {"a pause of 150 ms after its STX", [](sim::Faults& f) { f.pausedFrames = 1; f.pauseMs = 150; f.pauseAt = 1; }, true},
        {"a pause of 400 ms inside the frame", [](sim::Faults& f) { f.pausedFrames = 1; f.pauseMs = 400; }, true},
        {"a wrong checksum", [](sim::Faults& f) { f.badChecksums = 1; }, true},
        {"three wrong checksums", [](sim::Faults& f) { f.badChecksums = 3; }, true},
        {"the frame cut off every time", [](sim::Faults& f) { f.cutFrames = 4; }, false},
        {"a pause inside the frame every time", [](sim::Faults& f) { f.pausedFrames = 4; f.pauseMs = 150; }, false},
    };
    // Sixteen more cases each flip one bit of the 16-bit LEN once; each must be detected and
    // recovered from.
    for (int bit = 0; bit < 16; ++bit)
        cases.push_back({"LEN bit " + std::to_string(bit) + " flipped", [bit](sim::Faults& f) { f.lenFlips = 1; f.lenFlipBit = bit; }, true});
    for (const Case& c : cases) {
        // The fault is placed at the first, sixth and eighteenth point in the stream.
        for (const int k : {1, 6, 18}) {
            SCOPED_TRACE(c.name + " in frame " + std::to_string(k));
            ReadRig rig;
            faultAtFrame(rig, k, c.fault);
            ReadRig::writeFile(rig.programDir + target, "kept");
            bool ok = false;
            const QByteArray got = oneDiscRead(rig, rig.programDir + target, &ok);
            EXPECT_EQ(ok, c.done);
            if (c.done) {
                EXPECT_EQ(got, healthy);
                EXPECT_TRUE(rig.ui.of(Kind::Error).empty());
                EXPECT_GE(rig.pcUnits().filter("15").size(), 1);
            } else {
                // A frame that never arrives whole gets exactly three NAKs before the read gives
                // up and keeps the old file.
                EXPECT_EQ(rig.pcUnits().filter("15").size(), 3);
                rig.expectErrorBox(313, 319);
                EXPECT_EQ(got, "kept");
            }
            rig.expectIdle();
        }
    }
}

// The LEN low byte of a track's title frame damaged from 11h to 01h: the 04h inside the
// frame is no EOT of the changer; the frame is asked again and every track comes.
TEST(TitleReception, AnEotInsideAShortenedFrameIsNoEnd)
{
    ReadRig rig;
    sim::Slot cd = sim::Slot::audioCd(10, "Disc", "Band");
    for (int t = 1; t <= 10; ++t)
        cd.trackTitles[t] = "Track\x04" + QByteArray::number(t) + "xyzab"; // LEN 7 + 10 = 11h
    rig.db().slot(12) = cd;
    // The title bytes after the short frame include the 04h from the track titles. The read must
    // not take that byte as the changer's EOT.
    faultAtFrame(rig, 6, [](sim::Faults& f) { f.lenFlips = 1; f.lenFlipBit = 4; }); // 11h to 01h
    const QString target = rig.programDir + "audiotmp.txt";
    LineClaim line = LineClaim::take(rig.link, LineClaim::Use::Read);
    EXPECT_TRUE(rig.titles.Read_Changer_Text_to_File(line, request(READ_ONE_DISC, 10, 12), target));
    const QList<QByteArray> lines = linesOf(target);
    for (int t = 1; t <= 10; ++t)
        EXPECT_TRUE(lines.contains("#" + QByteArray::number(t))) << t;
    EXPECT_TRUE(rig.ui.of(Kind::Error).empty());
}

// Frame k of the 400-slot disc list on a misbehaving line: cut by a pause, with the changer
// reading the PC's answer late; stray bytes beside it; pauses of seconds. Each lost frame
// gets exactly one NAK, and the list holds every slot once with its own title.
TEST(TitleReception, EveryDiscTitleStoredOnceWhateverTheLine)
{
    struct Case {
        std::string name;
        std::function<void(sim::Faults&)> fault;
        int naks;
    };
    std::vector<Case> cases;
    // Twelve pause and answer-delay combinations, each expecting exactly one NAK.
    for (const int pause : {60, 100, 200})
        for (const int delay : {0, 40, 60, 100})
            cases.push_back({"a pause of " + std::to_string(pause) + " ms, the answer read after " + std::to_string(delay) + " ms",
                             [pause, delay](sim::Faults& f) {
                                 f.pausedFrames = 1;
                                 f.pauseMs = pause;
                                 f.answerDelayMs = delay;
                             },
                             1});
    // Pauses of seconds, with the answer read 40 ms late, also cost exactly one NAK.
    for (const int pause : {700, 2000})
        cases.push_back({"a pause of " + std::to_string(pause) + " ms", [pause](sim::Faults& f) {
                             f.pausedFrames = 1;
                             f.pauseMs = pause;
                             f.answerDelayMs = 40;
                         }, 1});
    // Stray bytes before or after a frame, sent with it or on their own, are dropped without any
    // NAK.
    for (const bool separate : {false, true}) {
        const std::string how = separate ? " in a read of its own" : " in the same read";
        cases.push_back({"a stray byte right before the frame" + how, [separate](sim::Faults& f) {
                             f.strayBefore = 1;
                             f.straySeparate = separate;
                         }, 0});
        cases.push_back({"a stray byte right after the frame" + how, [separate](sim::Faults& f) {
                             f.strayAfter = 1;
                             f.strayByte = 0x00;
                             f.straySeparate = separate;
                         }, 0});
    }
    for (const Case& c : cases) {
        // The first, middle and last slots of the list.
        for (const int k : {1, 200, 400}) {
            SCOPED_TRACE(c.name + ", frame " + std::to_string(k));
            ReadRig rig;
            faultAtFrame(rig, k, c.fault);
            const QString target = rig.programDir + "alldisc.txt";
            EXPECT_TRUE(read(rig, READ_ALL_DISC_TITLES, 400, target));
            EXPECT_EQ(ReadRig::fileContent(target), expectedAllDisc(rig.db()));
            EXPECT_EQ(rig.pcUnits().filter("15").size(), c.naks);
            EXPECT_TRUE(rig.ui.of(Kind::Error).empty());
            rig.expectIdle();
        }
    }
}

namespace {

// A disc list of six slots whose fourth frame holds 04h as its item byte ("MP3 Disc 4").
struct Slot4List {
    std::vector<QByteArray> frames;
    QByteArray stored;
    // Slot 4 is "MP3 Disc 4" with media 0x22, and the others are "Disc n" with 0x20. stored is the
    // exact file the read must write, with media in decimal (34 or 32) and then 0 and 0.
    Slot4List()
    {
        for (int n = 1; n <= 6; ++n) {
            const QByteArray title = (n == 4 ? "MP3 Disc " : "Disc ") + QByteArray::number(n);
            const uint8_t media = n == 4 ? 0x22 : 0x20;
            frames.push_back(titleFrame(TITLE_DISC, n, title, media));
            stored += "##" + QByteArray::number(n) + "\r\n" + title + "\r\n" + QByteArray::number(media) + "\r\n0\r\n0\r\n";
        }
    }
};

// Arms `set` when the PC has answered the changer's frame 3 (so it hits slot 4's frame), and
// `afterNak` when the PC first sends NAK.
void atSlot4(ReadRig& rig, std::function<void(sim::Faults&)> set, std::function<void(sim::Faults&)> afterNak = {})
{
    // A count of 4 arms the fault at slot 4's frame.
    faultAtFrame(rig, 4, std::move(set));
    if (!afterNak)
        return;
    // The handler faultAtFrame installed is wrapped so both run. The done flag makes afterNak fire
    // only at the first NAK.
    auto inner = rig.peer().onWire;
    rig.peer().onWire = [&rig, inner, afterNak, done = std::make_shared<bool>(false)](const sim::WireEntry& e) {
        inner(e);
        if (e.fromPc && e.unit == QByteArray(1, char(NAK)) && !std::exchange(*done, true))
            afterNak(rig.peer().faults);
    };
}

} // namespace

// Slot 4's frame cut by a pause after each of its bytes and asked again with NAK, with the
// changer reading the answer late and the PC waking late: no byte of the cut frame's rest
// (its item byte is 04h) is the changer's EOT. The list is whole, or the read fails with its
// box and the old list stays; never a list written short. Each read ends within its bound.
TEST(TitleReception, AFrameHolding04hCutAtAnyByteEndsWholeOrFails)
{
    const Slot4List list;
    const QByteArray slot4 = list.frames[3];
    // Byte 6 of slot 4's frame is 04h; the cut points below run across it.
    ASSERT_EQ(uint8_t(slot4.at(6)), 0x04);
    // How late the changer reads the PC's answer, and how often the PC wakes, in microseconds.
    struct Load {
        int answerDelayMs;
        qint64 pcWakeUs;
    };
    int whole = 0, failed = 0;
    // The loops cover three pauses, three loads, every cut position in the frame and four
    // positions of a second pause in the rest.
    for (const int pause : {60, 400, 2000})
        for (const Load load : {Load{0, 0}, Load{90, 30'000}, Load{90, 120'000}})
            for (int at = 1; at < slot4.size(); ++at)
                for (const int restAt : {0, 1, 2, 3}) { // and again inside its rest
                SCOPED_TRACE(QStringLiteral("pause %1 ms after byte %2 and after %5 of the rest, answer read %3 ms late, "
                                            "PC waking every %4 us")
                                 .arg(pause).arg(at).arg(load.answerDelayMs).arg(load.pcWakeUs).arg(restAt).toStdString());
                ReadRig rig;
                rig.sim.line().setByteTimeUs(1146);
                rig.sim.line().setPcWakeUs(load.pcWakeUs);
                answerWith(rig, list.frames);
                atSlot4(rig, [=](sim::Faults& f) {
                    f.pausedFrames = 1;
                    f.pauseMs = pause;
                    f.pauseAt = at;
                    f.restPauseAt = restAt;
                    // A restAt of 0 means no second pause.
                    f.restPauseMs = restAt > 0 ? pause : 0;
                    f.answerDelayMs = load.answerDelayMs;
                });
                const QString target = rig.programDir + "alldisc.txt";
                ReadRig::writeFile(target, "old list");
                const qint64 start = rig.sim.nowMs();
                const bool done = read(rig, READ_ALL_DISC_TITLES, 400, target);
                // Each read must end within 40 s of simulated time.
                EXPECT_LT(rig.sim.nowMs() - start, 40'000);
                if (done) {
                    ++whole;
                    EXPECT_EQ(ReadRig::fileContent(target), list.stored);
                    EXPECT_TRUE(rig.ui.of(Kind::Error).empty());
                } else {
                    ++failed;
                    EXPECT_EQ(ReadRig::fileContent(target), "old list");
                    rig.expectErrorBox(313, 319);
                }
                rig.expectIdle();
                }
    // The changer's own timing never makes such a read fail.
    EXPECT_EQ(failed, 0);
    // At least one combination must complete, so the test cannot pass with nothing read.
    EXPECT_GT(whole, 0);
}

// Between the PC's NAK of a cut slot 4 and the changer's frame sent again, one stray byte
// (05h, which is also ENQ, or 41h), alone or with the next bytes: it is dropped and the frame
// sent again is taken; the list is exact. A changer that answers the NAK with EOT ends the
// read with its box, and the old list stays.
TEST(TitleReception, AStrayByteAfterTheNakIsDroppedAndAnEotFailsTheRead)
{
    const Slot4List list;
    struct Cut {
        const char* name;
        std::function<void(sim::Faults&)> fault;
    };
    const Cut cuts[] = {
        {"cut off, no rest", [](sim::Faults& f) { f.cutFrames = 1; }},
        {"paused after 6 bytes", [](sim::Faults& f) { f.pausedFrames = 1; f.pauseMs = 400; f.pauseAt = 6; }},
        {"paused after its STX", [](sim::Faults& f) { f.pausedFrames = 1; f.pauseMs = 400; f.pauseAt = 1; }},
    };
    for (const Cut& cut : cuts)
        for (const uint8_t stray : {uint8_t(0x05), uint8_t(0x41)})
            for (const bool separate : {false, true})
                for (const bool after : {false, true}) {
                SCOPED_TRACE(QStringLiteral("%1, stray %2 %3 %4").arg(cut.name).arg(stray, 2, 16, QLatin1Char('0'))
                                 .arg(after ? "after the changer's next unit" : "before it")
                                 .arg(separate ? "alone" : "with its bytes").toStdString());
                ReadRig rig;
                rig.sim.line().setByteTimeUs(1146);
                answerWith(rig, list.frames);
                atSlot4(rig, cut.fault, [=](sim::Faults& f) {
                    (after ? f.strayAfter : f.strayBefore) = 1;
                    f.strayByte = stray;
                    f.straySeparate = separate;
                });
                const QString target = rig.programDir + "alldisc.txt";
                ReadRig::writeFile(target, "old list");
                // Every stray combination must still give the exact list and no error box.
                EXPECT_TRUE(read(rig, READ_ALL_DISC_TITLES, 400, target));
                EXPECT_EQ(ReadRig::fileContent(target), list.stored);
                EXPECT_TRUE(rig.ui.of(Kind::Error).empty());
                rig.expectIdle();
                }
    for (const Cut& cut : cuts) {
        SCOPED_TRACE(std::string(cut.name) + ", the NAK answered with EOT");
        ReadRig rig;
        rig.sim.line().setByteTimeUs(1146);
        answerWith(rig, list.frames);
        atSlot4(rig, [&cut](sim::Faults& f) {
            cut.fault(f);
            // The changer answers the PC's NAK with EOT instead of sending the frame again.
            f.eotForNaks = 1;
        });
        const QString target = rig.programDir + "alldisc.txt";
        ReadRig::writeFile(target, "old list");
        EXPECT_FALSE(read(rig, READ_ALL_DISC_TITLES, 400, target));
        EXPECT_EQ(ReadRig::fileContent(target), "old list");
        rig.expectErrorBox(313, 319);
        rig.expectIdle();
    }
}
