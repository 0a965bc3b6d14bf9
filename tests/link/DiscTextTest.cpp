/*
 * Tests the disc text loaders, which ask the changer for a disc's CD-TEXT or DVD text, merge the
 * frames that come back into a title file in the data folder, and then upload that file into the
 * changer's title memory. TextRig extends ReadRig with two text discs and hooks the stash and
 * Open_Track_Title callbacks, so each test can see what was moved aside and what was shown. The
 * whole-load tests check the written file, the request frames on the wire, the slot's title memory
 * and the boxes. cdMerge drives DiscTextFile directly to pin down how single frames merge into
 * lines. In these tests a load returns 0 when it wrote a file and 255 when it did not.
 */
#include "link/DiscText.h"
#include "link/Uploads.h"
#include "ReadRig.h"

#include <QFileInfo>

using namespace tarvex;
using test::code;
using test::ReadRig;
using test::textFrame;
using Kind = test::RecordingLinkUi::Kind;
using sim::Slot;

namespace {

// Builds a disc id whose first value is the disc number, which the file writes as DISC NO; the
// other four values come out in every header as DISC ID = 0b025603.
DiscIdRecord discId(int disc)
{
    DiscIdRecord id;
    id.values = {int16_t(disc), 0x0b, 0x02, 0x56, 0x03};
    return id;
}

// Media kind bytes with the 0x80 bit set; TheTextBitDecidesOverBytesOf127AndAbove shows that when
// that bit is clear, bytes from 0x7F up in a multi-byte text become '?', as 0x20 and 0x11 do
// there.
constexpr uint8_t CdWithText = 0xA0;
constexpr uint8_t DvdWithText = 0x91;

// A linked rig with the disc text loaders. Slot 12 is a two-track CD with CD-TEXT whose
// title memory is empty; slot 13 a DVD of two titles with DVD text. The stash moves a
// title file aside as the title store would; Open_Track_Title is recorded.
struct TextRig : ReadRig {
    TextRig()
    {
        Slot cd = Slot::audioCd(2);
        cd.media = CdWithText;
        cd.discText = {"Blue", {{1, "One"}, {2, "Two"}}, "Me", 0};
        db().slot(12) = cd;
        Slot dvd = Slot::dvd("00000013", {10, 4});
        dvd.media = DvdWithText;
        dvd.discText = {"Film", {{1, "Main"}, {2, "Extras"}}, "Studio", 0};
        db().slot(13) = dvd;
        db().discTextReads = 1;
        // The stash records the old file's bytes and then deletes it. With stashWorks false it
        // reports failure and leaves the file in place, and the loader then gives up with an error
        // box.
        text.Stash_DISC_File = [this](const DiscPlace&, const QString& path, const DiscIdRecord&) {
            stashed << fileContent(path);
            // The short circuit matters: when stashWorks is false, remove is never called, so the
            // old title file survives for the test to compare.
            return stashWorks && QFile::remove(path);
        };
        // Records each path the loader opens, so tests can check that a successful load shows the
        // new title file and a failed one shows nothing.
        text.Open_Track_Title = [this](const QString& path) { shown << path; };
    }
    // Unit 1 and the rig's data folder.
    DiscPlace place() const { return {1, shared.DataDir}; }
    // DataDir is joined without a separator, so it must already end in one; disc 12 gives DataDir
    // followed by DISC12.txt.
    QString titlePath(int disc) const { return shared.DataDir + "DISC" + QString::number(disc) + ".txt"; }
    // Keeps only the PC's units whose hex starts with 02 03, which include the text request and
    // the upload's requests, and drops single control units such as ENQ, ACK and EOT.
    QStringList requestsSent()
    {
        QStringList out;
        for (const QString& u : pcUnits())
            if (u.startsWith("02 03"))
                out << u;
        return out;
    }

    // The media kind byte of each title frame the PC sent.
    std::vector<int> titleFrameMedia()
    {
        // One more ms lets the PC's last unit reach the simulated changer before its received
        // units are read.
        sim.runForMs(1);
        std::vector<int> media;
        for (const QByteArray& u : peer().unitsFromPc())
            if (sim::byteAt(u, 2) == Title_Frame)
                media.push_back(sim::byteAt(u, 9));
        return media;
    }

    // text is declared after uploads because members are built in declaration order, so uploads
    // already exists when text is given it.
    Uploads uploads{link, titles};
    DiscText text{link, titles, uploads, programDir.chopped(1)};
    QList<QByteArray> stashed;
    bool stashWorks = true;
    QStringList shown;
};

// What a full load of slot 12 writes: a header with the id, disc number and track range, then each
// key line followed by its value lines, all joined with CR LF.
const QByteArray kTwoTrackFile = crlf({"DISC ID =", "0b025603", "DISC NO =", "12", "MIN TNO =", "1", "MAX TNO =", "2",
                                       "Disc Title =", "Blue", "Track Title =", "One", "Two", "Artist =", "Me"});

// A merge of frames into a CD file of tracks 1 to `last`, as its lines after the header.
QByteArray cdMerge(const std::vector<QByteArray>& frames, int last, uint8_t codeByte = 0x20)
{
    // Starts from an empty CD file for disc 5 covering tracks 1 to last. The default code byte
    // 0x20 lacks the text bit, so multi-byte texts lose their high bytes unless a case passes
    // another byte.
    DiscTextFile f = DiscTextFile::cd(discId(5), 1, last);
    for (const QByteArray& frame : frames)
        f.Store_CD_TEXT_Frame(frame, codeByte, int16_t(last));
    // The header every disc 5 file must start with; checking it here lets each case compare only
    // the merged lines after it.
    const QByteArray header = crlf({"DISC ID =", "0b025603", "DISC NO =", "5", "MIN TNO =", "1", "MAX TNO =",
                                    QByteArray::number(last)});
    const QByteArray content = f.content();
    EXPECT_TRUE(content.startsWith(header));
    return content.mid(header.size());
}

} // namespace

TEST(DiscText, CdTextBecomesTheTitleFileAndFillsTheEmptyTitleMemory)
{
    TextRig rig;
    rig.shared.status.UnitNo = 1;
    test::RequestRegisters::frame(rig.shared).FrameUnit = 9; // what an earlier request left
    // The request below names unit 1 from place() rather than the 9 left in FrameUnit, so the
    // loader sets the unit itself instead of reusing the register.
    EXPECT_EQ(rig.text.CD_TEXT_load_Not_CDDB(rig.place(), discId(12), 1, 2, CdWithText), 0);

    EXPECT_EQ(ReadRig::fileContent(rig.titlePath(12)), kTwoTrackFile);
    // Once its content has become the title file, the temporary text file is removed.
    EXPECT_FALSE(QFileInfo::exists(rig.text.textFilePath()));
    // No title file existed before the load, so nothing needed stashing.
    EXPECT_TRUE(rig.stashed.isEmpty());
    EXPECT_EQ(rig.shown, QStringList{rig.titlePath(12)});
    EXPECT_TRUE(rig.ui.boxes.empty());
    // The text request for unit 1, disc 12, group 0, item 0, kind 6; then the upload's
    // pre-send check and permission.
    const QStringList requests = rig.requestsSent();
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests[0],
              sim::hexOf(sim::makeFrame(Command_Frame, QByteArray::fromHex("00 01 06 01 0c 00 00 00 00 00"))));
    // The upload took the file into the title memory.
    const Slot& slot = rig.db().slot(12);
    EXPECT_EQ(slot.title, "Blue");
    EXPECT_EQ(slot.trackTitles, (std::map<int, QByteArray>{{1, "One"}, {2, "Two"}}));
    EXPECT_EQ(slot.artist, "Me");
    rig.expectIdle();
    // Neither the read nor the upload leaves the busy pointer set.
    EXPECT_FALSE(rig.ui.busyPointer);
}

TEST(DiscText, DvdTextBecomesATitleFileWithItsTitles)
{
    TextRig rig;
    // The DVD loader takes a title count, here 2, instead of a first and last track.
    EXPECT_EQ(rig.text.DVD_TEXT_load_Not_CDDB(rig.place(), discId(13), 2, DvdWithText), 0);
    // A DVD file has MAX DIR where a CD file has MIN and MAX TNO, and a Title Title key where a CD
    // file has Track Title.
    EXPECT_EQ(ReadRig::fileContent(rig.titlePath(13)),
              crlf({"DISC ID =", "0b025603", "DISC NO =", "13", "MAX DIR =", "2", "Disc Title =", "Film",
                    "Title Title =", "Main", "Extras", "Artist =", "Studio"}));
    // The DVD's title count goes out as the group.
    EXPECT_EQ(rig.requestsSent().value(0),
              sim::hexOf(sim::makeFrame(Command_Frame, QByteArray::fromHex("00 01 06 01 0d 00 02 00 00 00"))));
    EXPECT_EQ(rig.shown, QStringList{rig.titlePath(13)});
    rig.expectIdle();
    // The upload took the titles into the title memory, each frame with the DVD's media kind.
    const Slot& slot = rig.db().slot(13);
    EXPECT_EQ(slot.title, "Film");
    EXPECT_EQ(slot.trackTitles, (std::map<int, QByteArray>{{1, "Main"}, {2, "Extras"}}));
    EXPECT_EQ(slot.artist, "Studio");
    // Four title frames went out, each carrying the media kind the loader was given; the CD test
    // below checks the same for 0xA0.
    EXPECT_EQ(rig.titleFrameMedia(), (std::vector<int>{DvdWithText, DvdWithText, DvdWithText, DvdWithText}));
}

TEST(DiscText, TheTitlesOfADiscFromTrackThreeGoToTracksThreeOn)
{
    TextRig rig;
    Slot cd = Slot::audioCd(4);
    cd.firstTrack = 3;
    cd.media = CdWithText;
    cd.discText = {"Late", {{3, "Three"}, {4, "Four"}}, "Me", 0};
    rig.db().slot(12) = cd;
    // With tracks 3 to 4, the header keeps 3 and 4 and the two texts land on tracks 3 and 4 of the
    // title memory, not on 1 and 2.
    EXPECT_EQ(rig.text.CD_TEXT_load_Not_CDDB(rig.place(), discId(12), 3, 4, CdWithText), 0);
    EXPECT_EQ(ReadRig::fileContent(rig.titlePath(12)),
              crlf({"DISC ID =", "0b025603", "DISC NO =", "12", "MIN TNO =", "3", "MAX TNO =", "4", "Disc Title =",
                    "Late", "Track Title =", "Three", "Four", "Artist =", "Me"}));
    EXPECT_EQ(rig.db().slot(12).trackTitles, (std::map<int, QByteArray>{{3, "Three"}, {4, "Four"}}));
    EXPECT_EQ(rig.titleFrameMedia(), (std::vector<int>{CdWithText, CdWithText, CdWithText, CdWithText}));
}

TEST(DiscText, AnOldTitleFileIsStashedBeforeItIsReplaced)
{
    TextRig rig;
    const QByteArray old = crlf({"DISC ID =", "12345678", "DISC NO =", "12", "Disc Title =", "Old"});
    ReadRig::writeFile(rig.titlePath(12), old);
    // The IN_ALL variant refuses while no Read ALL DISCS run is on, and the old file stays in
    // place for the second call to find.
    EXPECT_EQ(rig.text.CD_TEXT_load_Not_CDDB_IN_ALL(rig.place(), discId(12), 1, 2, CdWithText), 255); // no run
    rig.shared.AllReadContinue = true;
    // With the run flag on, the old file's bytes go to the stash before the new file takes its
    // place.
    EXPECT_EQ(rig.text.CD_TEXT_load_Not_CDDB_IN_ALL(rig.place(), discId(12), 1, 2, CdWithText), 0);
    EXPECT_EQ(rig.stashed, QList<QByteArray>{old});
    EXPECT_EQ(ReadRig::fileContent(rig.titlePath(12)), kTwoTrackFile);

    // A stash that fails keeps the old file and reads to nothing.
    TextRig refused;
    refused.stashWorks = false;
    ReadRig::writeFile(refused.titlePath(12), old);
    // The stash hook fails without removing the file, so the loader keeps it, removes its
    // temporary file, shows one error box and skips the upload.
    EXPECT_EQ(refused.text.CD_TEXT_load_Not_CDDB(refused.place(), discId(12), 1, 2, CdWithText), 255);
    EXPECT_EQ(ReadRig::fileContent(refused.titlePath(12)), old);
    EXPECT_FALSE(QFileInfo::exists(refused.text.textFilePath()));
    EXPECT_EQ(refused.ui.count(Kind::Error), 1);
    EXPECT_TRUE(refused.shown.isEmpty());
    // Only the text request went out; the upload never sent its check.
    EXPECT_EQ(refused.requestsSent().size(), 1); // no upload
    refused.expectIdle();
}

TEST(DiscText, AFailedReadLeavesTheTitleFileUntouched)
{
    struct Case {
        const char* name;
        std::function<void(TextRig&)> fault;
    };
    // Each case breaks a different step of the text exchange. Every one must keep the old title
    // file, delete the stale temporary file, stash and show nothing, and raise box 357 with
    // caption 358.
    const std::vector<Case> cases = {
        {"no answer", [](TextRig& r) { r.peer().faults.silent = true; }},
        {"EOT for the ENQ", [](TextRig& r) { r.peer().faults.eotForEnq = 1; }},
        {"four bad checksums", [](TextRig& r) { r.peer().faults.badChecksums = 4; }},
        {"a frame shorter than its layout",
         [](TextRig& r) { test::answerWith(r, {sim::makeFrame(Text_Frame, QByteArray::fromHex("01 01 02 01"))}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextRig rig;
        const QByteArray old = crlf({"DISC ID =", "0b025603", "Disc Title =", "Kept"});
        ReadRig::writeFile(rig.titlePath(12), old);
        // A leftover temporary file must be removed even when the read fails.
        ReadRig::writeFile(rig.text.textFilePath(), "stale");
        c.fault(rig);
        EXPECT_EQ(rig.text.CD_TEXT_load_Not_CDDB(rig.place(), discId(12), 1, 2, CdWithText), 255);
        EXPECT_EQ(ReadRig::fileContent(rig.titlePath(12)), old);
        EXPECT_FALSE(QFileInfo::exists(rig.text.textFilePath()));
        EXPECT_TRUE(rig.stashed.isEmpty());
        EXPECT_TRUE(rig.shown.isEmpty());
        rig.expectErrorBox(357, 358);
        // At most the text request was sent; with no answer to ENQ it is never sent at all.
        EXPECT_LE(rig.requestsSent().size(), 1); // no upload
        EXPECT_TRUE(rig.db().slot(12).title.isEmpty());
        // Three seconds let any retries and drains finish before the rig is checked idle.
        rig.sim.runForMs(3000);
        rig.expectIdle();
    }
}

TEST(DiscText, AStreamWithoutFramesGivesTheSkeleton)
{
    TextRig rig;
    const QByteArray old = crlf({"DISC ID =", "0b025603", "Disc Title =", "Old"});
    ReadRig::writeFile(rig.titlePath(12), old);
    // The changer answers the request with EOT in place of any text frame.
    rig.peer().faults.eotInsteadOfReply = 1;
    // A stream with no frames still counts as success: the old file is stashed and replaced by the
    // skeleton, whose artist key is spelled ARTIST = rather than Artist =.
    EXPECT_EQ(rig.text.CD_TEXT_load_Not_CDDB(rig.place(), discId(12), 1, 2, CdWithText), 0);
    EXPECT_EQ(ReadRig::fileContent(rig.titlePath(12)),
              crlf({"DISC ID =", "0b025603", "DISC NO =", "12", "MIN TNO =", "1", "MAX TNO =", "2", "Disc Title =",
                    "Track Title =", "ARTIST ="}));
    EXPECT_EQ(rig.stashed, QList<QByteArray>{old});
    EXPECT_EQ(rig.shown.size(), 1);
    EXPECT_TRUE(rig.ui.boxes.empty());
}

TEST(DiscText, TheEndMarkKeepsWhatCameAndFillsTheRest)
{
    TextRig rig;
    Slot cd = Slot::audioCd(5);
    cd.media = CdWithText;
    // The last field 3 puts the end mark after the third track's text, so with tracks 1 to 5 the
    // file gets A, B, C, two * NO TITLE * lines and an empty artist; Nobody never arrives.
    cd.discText = {"Five", {{1, "A"}, {2, "B"}, {3, "C"}}, "Nobody", 3};
    rig.db().slot(12) = cd;
    EXPECT_EQ(rig.text.CD_TEXT_load_Not_CDDB(rig.place(), discId(12), 1, 5, CdWithText), 0);
    EXPECT_EQ(ReadRig::fileContent(rig.titlePath(12)),
              crlf({"DISC ID =", "0b025603", "DISC NO =", "12", "MIN TNO =", "1", "MAX TNO =", "5", "Disc Title =",
                    "Five", "Track Title =", "A", "B", "C", "* NO TITLE *", "* NO TITLE *", "Artist ="}));
    // Even though the end mark raises box 458 with caption 358, the file is still written and
    // shown.
    rig.expectErrorBox(458, 358);
    EXPECT_EQ(rig.shown.size(), 1);
}

TEST(DiscText, HowFramesMergeIntoTheFile)
{
    struct Case {
        const char* name;
        std::vector<QByteArray> frames;
        int last;
        QByteArray lines;
    };
    // In these frames the second argument picks disc title (1), track title (2) or artist (3), and
    // the third picks the track. A first argument of 2 continues the text that 1 began. code(0)
    // and code(1) are one-byte codes, as the single-byte case shows.
    const std::vector<Case> cases = {
        {"no frame: the skeleton", {}, 2, crlf({"Disc Title =", "Track Title =", "ARTIST ="})},
        {"tracks only",
         {textFrame(1, 2, 1, "a"), textFrame(1, 2, 2, "b")},
         2,
         crlf({"Disc Title =", "Track Title =", "a", "b", "Artist ="})},
        {"a disc title only", {textFrame(1, 1, 5, "T")}, 2, crlf({"Disc Title =", "T", "Track Title ="})},
        {"the disc title's end mark",
         {textFrame(1, 1, 5, "T"), textFrame(2, 1, 5, code(1))},
         4,
         crlf({"Disc Title =", "T", "Track Title =", "* NO TITLE *", "* NO TITLE *", "* NO TITLE *",
               "* NO TITLE *"})},
        {"an artist without tracks",
         {textFrame(1, 1, 5, "T"), textFrame(1, 3, 5, "Me")},
         2,
         crlf({"Disc Title =", "T", "Track Title =", "Artist =", "Me"})},
        {"continued texts",
         {textFrame(1, 1, 5, "AB"), textFrame(2, 1, 5, "CD"), textFrame(1, 2, 1, "x"), textFrame(2, 2, 1, "y"),
          textFrame(1, 3, 5, "M"), textFrame(2, 3, 5, "N")},
         1,
         crlf({"Disc Title =", "ABCD", "Track Title =", "xy", "Artist =", "MN"})},
        {"single-byte codes",
         {textFrame(1, 1, 5, code(0)), textFrame(1, 2, 1, code(1)), textFrame(1, 2, 2, "Q"),
          textFrame(1, 3, 5, code(1))},
         2,
         crlf({"Disc Title =", "* NO DISC *", "Track Title =", "* NO TITLE *", "Q", "Artist =", "* NO NAME *"})},
        {"out of order: nothing written is lost",
         {textFrame(1, 2, 2, "two"), textFrame(1, 2, 1, "one"), textFrame(1, 3, 5, "Me"), textFrame(1, 1, 5, "T")},
         2,
         crlf({"Disc Title =", "T", "Track Title =", "one", "two", "Artist =", "Me"})},
        {"a gap, a track 0 and a kind 4 change nothing else",
         {textFrame(1, 2, 0, "zero"), textFrame(1, 2, 2, "two"), textFrame(1, 4, 1, "what")},
         2,
         crlf({"Disc Title =", "Track Title =", "", "two", "Artist ="})},
        {"a text with CR LF stays one line",
         {textFrame(1, 2, 1, "a\r\nb")},
         1,
         crlf({"Disc Title =", "Track Title =", "a  b", "Artist ="})},
    };
    // The case name goes into the failure message, so a mismatch names the merge rule that broke.
    for (const Case& c : cases)
        EXPECT_EQ(cdMerge(c.frames, c.last), c.lines) << c.name;
}

TEST(DiscText, TheTextBitDecidesOverBytesOf127AndAbove)
{
    struct Case {
        uint8_t codeByte;
        QByteArray text;
        QByteArray kept;
    };
    // For E9 7E 7F FF under 0x20 only 7E survives: 0x7F and above become '?'. With 0xA0 or 0x91
    // every byte is kept, and a one-byte text is never changed.
    const std::vector<Case> cases = {
        {0xA0, "\xE9\x7E\x7F\xFF", "\xE9\x7E\x7F\xFF"}, // an audio CD with text keeps every byte
        {0x20, "\xE9\x7E\x7F\xFF", "?\x7E??"},          // without the text bit
        {0x91, "\x80x", "\x80x"},                        // a DVD with text
        {0x11, "\x80x", "?x"},
        {0x20, "\xE9", "\xE9"}, // a single-byte text is taken unchanged
    };
    for (const Case& c : cases) {
        const QByteArray lines = cdMerge({textFrame(1, 2, 1, c.text)}, 1, c.codeByte);
        EXPECT_EQ(lines, crlf({"Disc Title =", "Track Title =", c.kept, "Artist ="})) << int(c.codeByte);
    }
    // The end mark reports itself.
    DiscTextFile f = DiscTextFile::dvd(discId(3), 2);
    // Store_DVD_TEXT_Frame returns 0 for an ordinary frame and 255 for the end mark, and the end
    // mark fills title 2 with * NO TITLE *.
    EXPECT_EQ(f.Store_DVD_TEXT_Frame(textFrame(1, 2, 1, "a"), 0x91, 2), 0);
    EXPECT_EQ(f.Store_DVD_TEXT_Frame(textFrame(2, 2, 1, code(1)), 0x91, 2), 255);
    EXPECT_EQ(f.content(), crlf({"DISC ID =", "0b025603", "DISC NO =", "3", "MAX DIR =", "2", "Disc Title =",
                                 "Title Title =", "a", "* NO TITLE *", "Artist ="}));
}

TEST(DiscText, ACdWaitsTenSecondsForEachNextFrameADvdFive)
{
    for (const bool dvd : {false, true}) {
        SCOPED_TRACE(dvd ? "DVD" : "CD");
        TextRig rig;
        // The changer falls silent once it has sent its first text frame.
        rig.peer().onWire = [&rig](const sim::WireEntry& e) {
            if (!e.fromPc && sim::byteAt(e.unit, 2) == Text_Frame)
                rig.peer().faults.silent = true;
        };
        const int16_t result = dvd ? rig.text.DVD_TEXT_load_Not_CDDB(rig.place(), discId(13), 2, DvdWithText)
                                   : rig.text.CD_TEXT_load_Not_CDDB(rig.place(), discId(12), 1, 2, CdWithText);
        EXPECT_EQ(result, 255);
        // Timing starts from the first ACK the PC sends; the second loop moves it to the last ACK
        // before the EOT, which is the one answering the text frame.
        qint64 ackAt = -1;
        qint64 eotAt = -1;
        for (const sim::WireEntry& e : rig.peer().wire()) {
            if (e.fromPc && e.unit == sim::control(sim::kACK) && ackAt < 0 && eotAt < 0)
                ackAt = e.atMs; // the request's ACK
            if (e.fromPc && e.unit == sim::control(sim::kEOT) && eotAt < 0)
                eotAt = e.atMs;
        }
        // The last ACK before the EOT answered the frame.
        for (const sim::WireEntry& e : rig.peer().wire())
            if (e.fromPc && e.unit == sim::control(sim::kACK) && e.atMs < eotAt)
                ackAt = e.atMs;
        // The gap from that ACK to the PC's EOT is the wait for a next frame: 10,000 ms for a CD
        // and 5,000 ms for a DVD.
        EXPECT_EQ(eotAt - ackAt, dvd ? 5000 : 10000);
        // A read that times out after its first frame writes no title file.
        EXPECT_FALSE(QFileInfo::exists(rig.titlePath(dvd ? 13 : 12)));
    }
}

TEST(DiscText, TheLoadersLeaveTheCallersProgressBoxAlone)
{
    TextRig rig;
    rig.shared.AllReadContinue = true;
    // The caller's box, as a run would open it, stands at 3 of 5.
    rig.ui.Show_Progress_Dialog("run", "ALL", 5, 3);
    test::RequestRegisters::frame(rig.shared).FrameUnit = 1; // the run's unit
    EXPECT_EQ(rig.text.CD_TEXT_load_Not_CDDB_IN_ALL(rig.place(), discId(12), 1, 2, CdWithText), 0);
    // The only progress box is the caller's, with its maximum and value unchanged, so the loader
    // neither opened nor stepped one.
    EXPECT_EQ(rig.ui.count(Kind::Progress), 1);
    EXPECT_TRUE(rig.ui.progressOpen);
    EXPECT_EQ(rig.ui.progressMaximum, 5);
    EXPECT_EQ(rig.ui.progressValue, 3);
    EXPECT_EQ(rig.shared.ProgressShown, 0);

    // A failed read closes no box either.
    rig.peer().faults.silent = true;
    rig.db().discTextReads = 1;
    // The silent changer makes the DVD load fail with 255, yet the caller's box stays open at 3.
    EXPECT_EQ(rig.text.DVD_TEXT_load_Not_CDDB_IN_ALL(rig.place(), discId(13), 2, DvdWithText), 255);
    EXPECT_TRUE(rig.ui.progressOpen);
    EXPECT_EQ(rig.ui.progressValue, 3);
}

TEST(DiscText, TheLoadersWaitForTheLineAndGiveUpWithoutAChangerOrARun)
{
    // Read ALL DISCS cancelled while the line was busy: nothing is read.
    TextRig rig;
    rig.shared.AllReadContinue = true;
    rig.shared.TarminalState = TARMINAL_AUDIO;
    // At 700 ms the run is cancelled and the line freed together. The loader, waiting on the busy
    // line, then finds no run and gives up.
    rig.sim.scheduleMs(700, [&rig] {
        rig.shared.AllReadContinue = false;
        rig.shared.TarminalState = TARMINAL_FREE;
    });
    EXPECT_EQ(rig.text.CD_TEXT_load_Not_CDDB_IN_ALL(rig.place(), discId(12), 1, 2, CdWithText), 255);
    // The call returns only once the line came free, at least 700 ms in, and by then it has sent
    // nothing.
    EXPECT_GE(rig.sim.nowMs() - rig.start, 700);
    EXPECT_TRUE(rig.pcUnits().isEmpty());

    // A line that comes free: the read follows.
    TextRig waits;
    waits.shared.TarminalState = TARMINAL_TITLE;
    // A line busy with titles delays the plain loader until 700 ms, after which it reads without
    // any run flag.
    waits.sim.scheduleMs(700, [&waits] { waits.shared.TarminalState = TARMINAL_FREE; });
    EXPECT_EQ(waits.text.CD_TEXT_load_Not_CDDB(waits.place(), discId(12), 1, 2, CdWithText), 0);
    EXPECT_EQ(ReadRig::fileContent(waits.titlePath(12)), kTwoTrackFile);

    // No changer, or no slot number: 255 at once.
    TextRig offline;
    offline.shared.TarminalState = TARMINAL_OFFLINE;
    EXPECT_EQ(offline.text.CD_TEXT_load_Not_CDDB(offline.place(), discId(12), 1, 2, CdWithText), 255);
    EXPECT_EQ(offline.text.DVD_TEXT_load_Not_CDDB(offline.place(), discId(401), 1, DvdWithText), 255);
    offline.shared.TarminalState = TARMINAL_FREE;
    // Even with the line free, disc number 0 fails at once, with no unit sent and no box.
    EXPECT_EQ(offline.text.CD_TEXT_load_Not_CDDB(offline.place(), discId(0), 1, 2, CdWithText), 255);
    EXPECT_TRUE(offline.pcUnits().isEmpty());
    EXPECT_TRUE(offline.ui.boxes.empty());
}

TEST(DiscText, AFrameOfAnotherTypeIsDroppedWithoutAnAnswer)
{
    TextRig rig;
    // After the request's ACK, the scripted changer answers one ACK with a title frame followed by
    // a text frame, and the next ACK with EOT.
    rig.peer().script({{sim::unitIs(sim::kENQ), {sim::control(sim::kACK)}},
                       {sim::frameOfType(Command_Frame), {sim::control(sim::kACK)}},
                       {sim::unitIs(sim::kACK), {test::titleFrame(TITLE_TRACK, 1, "memory"), textFrame(1, 2, 1, "a")}},
                       {sim::unitIs(sim::kACK), {sim::control(sim::kEOT)}}});
    // Read_CD_TEXT only reads: it returns the temporary text file's path and does no stash or
    // upload.
    const QString path = rig.text.Read_CD_TEXT(rig.claim(), 1, discId(12), 1, 1, CdWithText);
    EXPECT_EQ(path, rig.text.textFilePath());
    EXPECT_EQ(ReadRig::fileContent(path), crlf({"DISC ID =", "0b025603", "DISC NO =", "12", "MIN TNO =", "1",
                                                "MAX TNO =", "1", "Disc Title =", "Track Title =", "a", "Artist ="}));
    // ENQ, the request, its ACK, the text frame's ACK, the ACK of the changer's EOT.
    EXPECT_EQ(rig.pcUnits().mid(2), QStringList({"06", "06", "06"}));
    EXPECT_TRUE(rig.ui.boxes.empty());
    rig.expectIdle();
}

// A disc's text whose titles read like the title file's keys, one of them 5,000 bytes
// long: the file the loader writes gives every reader each title back as the disc had it.
TEST(DiscText, TitlesThatReadLikeKeysOrRunLongComeBackFromTheFile)
{
    TextRig rig;
    const QByteArray longTitle(5000, 'l');
    rig.db().slot(12).discText = {"Track Title =", {{1, "Artist ="}, {2, longTitle}}, "MEDIA =", 0};
    EXPECT_EQ(rig.text.CD_TEXT_load_Not_CDDB(rig.place(), discId(12), 1, 2, CdWithText), 0);
    const auto file = readTitleFile(rig.titlePath(12));
    ASSERT_TRUE(file);
    // The edit, upload and list readers must all get the same titles back, so none may take a
    // value line that reads like a key as a key.
    const TitleFileForEdit edit = titleFileForEdit(*file);
    EXPECT_EQ(edit.discTitle, QByteArray("Track Title ="));
    EXPECT_EQ(edit.titles, (std::vector<QByteArray>{"Artist =", longTitle}));
    EXPECT_EQ(edit.artist, QByteArray("MEDIA ="));
    EXPECT_EQ(titleFileForUpload(*file).tracks, edit.titles);
    // The artist value MEDIA = is read as an artist, not as a media line, so the upload finds no
    // media.
    EXPECT_EQ(titleFileForUpload(*file).media, std::nullopt);
    EXPECT_EQ(titleFileForLists(*file, 99).titles, edit.titles);
}
