/*
 * Checks the uploads that send disc titles, edited titles, user-file names and program lists from
 * the PC to a simulated changer, both on the wire and in what the changer stores. UploadRig builds
 * on ReadRig: it places a CD in slot 12, decodes the PC's title and command frames from the peer's
 * recorded units, and can inject a fault once the changer has taken the first data frame. Each
 * test builds a fresh rig, drives one upload, then checks the frames, the error or progress boxes,
 * the simulated database and that the link ends idle. Tests that make an upload fail usually
 * follow it with a second request, to show the link still works.
 */
#include "link/ProgramPlayFile.h"
#include "link/LineClaim.h"
#include "link/Uploads.h"
#include "platform/LineFile.h"
#include "platform/RecordFile.h"
#include "ReadRig.h"

#include <QDir>
#include <QRegularExpression>

#include <algorithm>

using namespace tarvex;
using test::answerWith;
using test::code;
using test::ReadRig;
using test::textFrame;
using test::titleFrame;
using Kind = test::RecordingLinkUi::Kind;
using sim::Slot;

namespace {

// A linked rig with the uploads; slot 12 is a two-track CD whose title memory is empty.
struct UploadRig : ReadRig {
    // Slot 12 starts as a two-track audio CD, so every disc-file test can target disc 12 without
    // setting up the slot again.
    UploadRig()
    {
        Slot cd = Slot::audioCd(2);
        // The user-file byte and music type set here are the 05h and 3 that appear in each title
        // frame of the file uploads, such as "1 12 20 05 3" in titlesSent(). Changing them changes
        // every expected frame in WhatATitleFileSends.
        cd.userFile = 0x05;
        cd.musicType = 3;
        db().slot(12) = cd;
    }

    // Writes the content to "DISC<n>.txt" in the data folder and returns the path. For disc 12
    // that is the same path the offline case in WithoutAChangerOrWithAnUnusableFileNothingIsSent
    // builds without writing, which is how that case gets a missing file.
    QString titleFile(int disc, const QByteArray& content)
    {
        const QString path = shared.DataDir + "DISC" + QString::number(disc) + ".txt";
        writeFile(path, content);
        return path;
    }

    // The title frames the PC sent, each as "kind item media userFile musicType 'text'".
    QStringList titlesSent()
    {
        // Running the simulation for 1 ms first delivers any unit still in flight, so the last
        // frame of an upload is counted too.
        sim.runForMs(1);
        QStringList out;
        for (const QByteArray& u : peer().unitsFromPc()) {
            // Byte 2 is the frame type; units of any other type, such as ENQ, ACK or EOT, are
            // skipped.
            if (sim::byteAt(u, 2) != Title_Frame)
                continue;
            // The length is stored low byte first: bytes 0Ah, 00h give 10. It counts the seven
            // bytes ahead of the text, so len - 7 is the text's size; a one-byte text such as
            // code(1) gives a length of 8.
            const int len = sim::byteAt(u, 3) + 256 * sim::byteAt(u, 4);
            out << QStringLiteral("%1 %2 %3 %4 %5 '%6'")
                       .arg(int(sim::byteAt(u, 6)))
                       .arg(sim::byteAt(u, 7) + 256 * sim::byteAt(u, 8))
                       .arg(int(sim::byteAt(u, 9)), 2, 16, QChar('0'))
                       .arg(int(sim::byteAt(u, 10)), 2, 16, QChar('0'))
                       .arg(int(sim::byteAt(u, 11)))
                       .arg(QString::fromLatin1(u.mid(11, len - 7).toHex(' ')));
        }
        return out;
    }
    // The command and sub-command of each request the PC sent, as "cc ss".
    QStringList requestsSent()
    {
        // As in titlesSent(), a final 1 ms of simulation makes sure the last request has reached
        // the wire.
        sim.runForMs(1);
        QStringList out;
        for (const QByteArray& u : peer().unitsFromPc())
            if (sim::byteAt(u, 2) == Command_Frame)
                out << sim::hexOf(u.mid(4, 2));
        return out;
    }
    // Time of the last unit the changer sent.
    qint64 lastChangerUnitMs() const
    {
        // Stays -1 when the changer sent nothing.
        qint64 at = -1;
        for (const sim::WireEntry& e : peer().wire())
            if (!e.fromPc)
                at = e.atMs;
        return at;
    }
    // Runs `fault` once the changer has taken the PC's first title (or program) frame.
    void afterFirstDataFrame(std::function<void(sim::Faults&)> fault)
    {
        // The flag lives in the mutable lambda, so std::exchange returns false once and true after
        // that: the fault fires on the first data frame only. Assigning the hook replaces any hook
        // set before.
        peer().onPcDataFrame = [this, fault, done = false](const QByteArray&) mutable {
            if (!std::exchange(done, true))
                fault(peer().faults);
        };
    }

    // Where the titles of the tests live: unit 1, the data folder, slot 12.
    DiscPlace place() const { return {1, shared.DataDir, 12}; }
    // What a permission or upload names: unit 1 and the rest as given.
    static RequestTarget target(int disc = 0, int first = 0, int total = 0, int userFile = 0, int musicType = 0)
    {
        // Each field is narrowed to int16_t, the width RequestTarget stores.
        RequestTarget t;
        t.unit = 1;
        t.discNo = int16_t(disc);
        t.firstItem = int16_t(first);
        t.itemTotal = int16_t(total);
        t.userFile = int16_t(userFile);
        t.musicType = int16_t(musicType);
        return t;
    }
    // The media kind the last request left for the title frames.
    void mediaLeft(int media) { test::RequestRegisters::frame(shared).FrameMedia = int16_t(media); }

    // Bases are built before members, so the link and titles of ReadRig already exist when uploads
    // takes them.
    Uploads uploads{link, titles};
};

// The text of a title frame as hex, the form titlesSent() gives.
QString hexText(const QByteArray& text)
{
    // Uses the same space-separated hex as the text part of titlesSent(), so expected strings can
    // be built from plain text.
    return QString::fromLatin1(text.toHex(' '));
}

// Keys and values sit on separate lines joined with CRLF. Later tests rely on that when they
// replace "DISC NO =\r\n12" to point the file at disc 1. The file names disc 12, tracks 1 to 2,
// two track titles and an artist.
const QByteArray kTwoTracks = crlf({"DISC ID =", "0b025603", "DISC NO =", "12", "MIN TNO =", " 1 ", "MAX TNO =", " 2 ",
                                    "Disc Title =", "Blue", "Track Title =", "One", "Two", "Artist =", "Me"});

} // namespace

TEST(Uploads, ATitleFileFillsAnEmptyTitleMemory)
{
    UploadRig rig;
    // true means the upload finished; the boxes check shows that it raised no message either.
    EXPECT_TRUE(rig.uploads.Send_DISC_File_to_changer(rig.place(), rig.titleFile(12, kTwoTracks)));
    EXPECT_TRUE(rig.ui.boxes.empty());
    // The pre-send check, the permission, then the titles with the changer's user-file
    // byte 05h and music type 3, media 20h as the file names none.
    EXPECT_EQ(rig.requestsSent(), QStringList({"00 01", "80 00"}));
    const QStringList pc = rig.pcUnits();
    // The exact bytes of the pre-send check the PC sends for slot 12, which the test compares with
    // the PC's second unit.
    const QString check = sim::hexOf(sim::makeFrame(Command_Frame, QByteArray::fromHex("00 01 06 01 0c 00 00 00 00 00")));
    EXPECT_EQ(pc.mid(0, 2), QStringList({"05", check}));
    const std::vector<QByteArray> expected = {
        sim::makeFrame(Title_Frame, QByteArray::fromHex("01010c0020050342 6c7565")), // "Blue"
        sim::makeFrame(Title_Frame, QByteArray::fromHex("010201002005034f6e65")),   // "One"
        sim::makeFrame(Title_Frame, QByteArray::fromHex("01020200200503 54776f")),  // "Two"
        sim::makeFrame(Title_Frame, QByteArray::fromHex("01030c002005034d65")),     // "Me"
    };
    QStringList titles;
    // Title frames are the PC units whose hex starts with "02 FE".
    for (const QString& u : pc)
        if (u.startsWith("02 FE"))
            titles << u;
    // The assertion stops the test before the loop below can index past the end of the list.
    ASSERT_EQ(titles.size(), 4);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(titles[int(i)], sim::hexOf(expected[i])) << i;
    // The upload ends with the PC's EOT.
    EXPECT_EQ(pc.back(), "04");

    // What the changer took reads back through the title reception.
    const sim::Slot& slot = rig.db().slot(12);
    EXPECT_EQ(slot.title, "Blue");
    EXPECT_EQ(slot.artist, "Me");
    EXPECT_EQ(slot.trackTitles, (std::map<int, QByteArray>{{1, "One"}, {2, "Two"}}));
    // Reading the titles back through the title reception shows what the changer stored, not only
    // what went out on the wire.
    const QString target = rig.programDir + "texttmp.txt";
    TitleRequest request;
    request.unit = 1;
    request.discNo = 12;
    request.itemTotal = 2;
    rig.titles.Read_Changer_Text_to_File(rig.claim(), request, target);
    // Each title becomes five lines: marker, text, media, user file, music type. Media 20h appears
    // as 32 and user file 05h as 5.
    EXPECT_EQ(ReadRig::fileContent(target),
              crlf({"##12", "Blue", "32", "5", "3", "###12", "Me", "32", "5", "3", "#0", "Blue", "32", "5", "3",
                    "#1", "One", "32", "5", "3", "#2", "Two", "32", "5", "3"}));
    rig.expectIdle();
    // The busy pointer set for the upload must be cleared on success as well.
    EXPECT_FALSE(rig.ui.busyPointer);
}

TEST(Uploads, ATitleMemoryThatHoldsATitleIsLeftAlone)
{
    UploadRig rig;
    // ReadRig's default database gives slot 1 a title, and the assertion guards that precondition.
    const QByteArray before = rig.db().slot(1).title;
    ASSERT_FALSE(before.isEmpty());
    rig.uploads.Send_DISC_File_to_changer(rig.place(), 
        rig.titleFile(1, QByteArray(kTwoTracks).replace("DISC NO =\r\n12", "DISC NO =\r\n1")));
    // Only the pre-send check goes out. When it finds a title, no permission request and no title
    // frame follow.
    EXPECT_EQ(rig.requestsSent(), QStringList({"00 01"}));
    EXPECT_TRUE(rig.titlesSent().isEmpty());
    EXPECT_EQ(rig.db().slot(1).title, before);
    EXPECT_TRUE(rig.ui.boxes.empty());
    rig.expectIdle();
}

TEST(Uploads, WhatThePreSendCheckMakesOfTheChangersTitles)
{
    // One row per changer answer to the pre-send check: the frames returned, the expected status,
    // the user file and music type it should report, and whether an error box is expected.
    struct Case {
        const char* name;
        std::vector<QByteArray> frames;
        int16_t status;
        uint8_t userFile;
        uint8_t musicType;
        bool box;
    };
    // A status of 1 means only title codes came back, 255 means a text was found, and a
    // one-character title returns its own character code ('A'). Where a track frame is given, the
    // expected user file and music type are that frame's.
    const std::vector<Case> cases = {
        {"no title codes only",
         {titleFrame(TITLE_DISC, 12, code(1)), titleFrame(TITLE_ARTIST, 12, code(1)),
          titleFrame(TITLE_TRACK, 1, code(1), 0x20, 0x81, 4)},
         1, 0x81, 4, false},
        {"an empty slot", {titleFrame(TITLE_DISC, 12, code(0), 0, 0, 0)}, 1, 0, 0, false},
        {"one title text", {titleFrame(TITLE_DISC, 12, code(1)), titleFrame(TITLE_TRACK, 1, "Song", 0x20, 2, 5)},
         255, 2, 5, false},
        {"a one-character title", {titleFrame(TITLE_DISC, 12, "A")}, 'A', 0, 0, false},
        {"text frames", {textFrame(1, TITLE_DISC, 12, code(1), 0x20, 8, 9)}, 1, 8, 9, false},
        {"a text frame with text", {textFrame(1, TITLE_DISC, 12, "Blue")}, 255, 0, 0, false},
        {"nothing in the stream", {}, Uploads::PreSendCheckFailed, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UploadRig rig;
        answerWith(rig, c.frames);
        LineClaim line = LineClaim::take(rig.link, LineClaim::Use::Read);
        // 77 is a sentinel, so the outputs are shown to be written by the check.
        uint8_t userFile = 77, musicType = 77;
        EXPECT_EQ(rig.uploads.Check_text_before_send(line, 12, userFile, musicType), c.status);
        // With no frame answered, the outputs are not compared; only the status and the 313/314
        // box are.
        if (!c.frames.empty()) {
            EXPECT_EQ(userFile, c.userFile);
            EXPECT_EQ(musicType, c.musicType);
        }
        if (c.box)
            rig.expectErrorBox(313, 314);
        else
            EXPECT_TRUE(rig.ui.boxes.empty());
        rig.expectIdle();
    }
}

TEST(Uploads, TheEndMarkEndsThePreSendCheck)
{
    UploadRig rig;
    // The third frame carries the end mark (first argument 2), and the fourth must never be read.
    answerWith(rig, {textFrame(1, TITLE_DISC, 12, code(1)), textFrame(1, TITLE_TRACK, 1, code(1), 0x20, 1, 2),
                     textFrame(2, TITLE_TRACK, 1, code(1), 0x20, 3, 4), textFrame(1, TITLE_TRACK, 2, "never sent")});
    uint8_t userFile = 0, musicType = 0;
    LineClaim line = LineClaim::take(rig.link, LineClaim::Use::Read);
    EXPECT_EQ(rig.uploads.Check_text_before_send(line, 12, userFile, musicType), 1);
    // The user file and music type come from the frame that carries the end mark.
    EXPECT_EQ(userFile, 3);
    EXPECT_EQ(musicType, 4);
    const QStringList pc = rig.pcUnits();
    // The PC closes with EOT instead of acknowledging the end-mark frame, which the 1 + 2 count of
    // ACKs below confirms.
    EXPECT_EQ(pc.back(), "04");
    EXPECT_EQ(pc.count("06"), 1 + 2); // the request's ACK and one a frame before the mark
    rig.expectIdle();
}

TEST(Uploads, AFailedPreSendCheckSendsNothing)
{
    UploadRig rig;
    // Error boxes take simulated time, so any late traffic from the failed check would show up in
    // the wire log.
    rig.ui.errorBoxesTakeTheirTime = true;
    // The changer ignores the first four ENQs, so the pre-send check never gets its line.
    rig.peer().faults.ignoreEnq = 4;
    // Slot 1 holds titles (typed on the changer, say) that the check could not read.
    const sim::Slot before = rig.db().slot(1);
    ASSERT_FALSE(before.title.isEmpty());
    const bool sent = rig.uploads.Send_DISC_File_to_changer(rig.place(), 
        rig.titleFile(1, QByteArray(kTwoTracks).replace("DISC NO =\r\n12", "DISC NO =\r\n1")));
    rig.expectErrorBox(313, 314);
    // No command frame at all, not even the check, and the titles already in slot 1 stay
    // untouched.
    EXPECT_TRUE(rig.requestsSent().isEmpty());
    EXPECT_TRUE(rig.titlesSent().isEmpty());
    EXPECT_EQ(rig.db().slot(1).title, before.title);
    EXPECT_EQ(rig.db().slot(1).trackTitles, before.trackTitles);
    EXPECT_EQ(rig.db().slot(1).artist, before.artist);
    EXPECT_FALSE(sent);
    rig.expectIdle();

    // The next upload, with the changer answering, works.
    rig.peer().faults = {};
    EXPECT_TRUE(rig.uploads.Send_DISC_File_to_changer(rig.place(), rig.titleFile(12, kTwoTracks)));
    EXPECT_EQ(rig.db().slot(12).title, "Blue");
}

TEST(Uploads, AFileOfKeysOnlyLeavesTheTitleMemoryEmptyForTheNextUpload)
{
    // A disc-text read that received no frame: the skeleton.
    UploadRig rig;
    // No titles follow the keys, so no track frames go out. The disc and artist go out as code 1,
    // which leaves the title memory empty.
    rig.uploads.Send_DISC_File_to_changer(rig.place(), 
        rig.titleFile(12, crlf({"DISC ID =", "0b025603", "DISC NO =", "12", "MIN TNO =", "1", "MAX TNO =", "2",
                                "Disc Title =", "Track Title =", "ARTIST ="})));
    EXPECT_EQ(rig.titlesSent(), QStringList({"1 12 20 05 3 '01'", "3 12 20 05 3 '01'"}));
    EXPECT_TRUE(rig.db().slot(12).title.isEmpty());
    EXPECT_TRUE(rig.db().slot(12).trackTitles.empty());

    // The titles found later still fill the memory.
    rig.uploads.Send_DISC_File_to_changer(rig.place(), rig.titleFile(12, kTwoTracks));
    EXPECT_EQ(rig.db().slot(12).title, "Blue");
    EXPECT_EQ(rig.db().slot(12).trackTitles, (std::map<int, QByteArray>{{1, "One"}, {2, "Two"}}));
    EXPECT_EQ(rig.db().slot(12).artist, "Me");
}

TEST(Uploads, NothingIsSentWhenTheChangerRefusesTitles)
{
    UploadRig rig;
    // With these permission bits the changer refuses titles. The permission request still goes
    // out, but no title follows and no box is shown.
    rig.model().permissions = 0x06;
    rig.uploads.Send_DISC_File_to_changer(rig.place(), rig.titleFile(12, kTwoTracks));
    EXPECT_EQ(rig.requestsSent(), QStringList({"00 01", "80 00"}));
    EXPECT_TRUE(rig.titlesSent().isEmpty());
    EXPECT_TRUE(rig.db().slot(12).title.isEmpty());
    EXPECT_TRUE(rig.ui.boxes.empty());
    rig.expectIdle();
}

TEST(Uploads, WithoutAChangerOrWithAnUnusableFileNothingIsSent)
{
    struct Case {
        const char* name;
        bool offline;
        // Message and caption are the ids of the expected error box: 362/363 when the changer is
        // offline, 364/365 for an unusable file.
        QByteArray content; // empty: no file
        int message, caption;
    };
    const std::vector<Case> cases = {
        {"no changer (the file is not even read)", true, {}, 362, 363},
        {"no title file", false, {}, 364, 365},
        {"no disc number", false, crlf({"Disc Title =", "x"}), 364, 365},
        {"a disc number past the slots", false, crlf({"DISC NO =", "401", "Disc Title =", "x"}), 364, 365},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UploadRig rig;
        if (c.offline)
            rig.shared.TarminalState = TARMINAL_OFFLINE;
        // An empty content means no file is written, so the path names a file that does not exist.
        const QString path = c.content.isEmpty() ? rig.shared.DataDir + "DISC12.txt" : rig.titleFile(12, c.content);
        EXPECT_FALSE(rig.uploads.Send_DISC_File_to_changer(rig.place(), path));
        rig.expectErrorBox(c.message, c.caption);
        EXPECT_TRUE(rig.pcUnits().isEmpty());
        // A refused upload leaves the terminal state as it found it: still offline, or back to
        // free.
        EXPECT_EQ(rig.shared.TarminalState, c.offline ? TARMINAL_OFFLINE : TARMINAL_FREE);
    }
}

TEST(Uploads, WhatATitleFileSends)
{
    const QByteArray thirty = "Thirty characters of a title.";
    std::vector<QByteArray> twentyFive;
    for (int t = 1; t <= 25; ++t)
        twentyFive.push_back("Track " + QByteArray::number(t));
    // Builds a title file for disc 12 from the header lines plus the given lines, each ended with
    // CRLF.
    const auto file = [](std::initializer_list<QByteArray> tail) {
        QByteArray out = crlf({"DISC ID =", "0b025603", "DISC NO =", "12"});
        for (const QByteArray& l : tail)
            out += l + "\r\n";
        return out;
    };
    // MAX TNO is 25 but only tracks 1 to 20 are expected, so this file tests the 20-track limit.
    QByteArray tracks25 = file({"MAX TNO =", "25", "Disc Title =", "D", "Track Title ="});
    for (const QByteArray& t : twentyFive)
        tracks25 += t + "\r\n";
    tracks25 += crlf({"Artist =", "A"});

    struct Case {
        const char* name;
        QByteArray content;
        QStringList frames; // "kind item 'text'" with media in between where it matters
    };
    // Builds one expected title string, with user file 05 and music type 3 from slot 12 and media
    // 20h unless the case gives another.
    const auto t = [](int kind, int item, const QByteArray& text, const char* media = "20") {
        return QStringLiteral("%1 %2 %3 05 3 '%4'").arg(kind).arg(item).arg(QString::fromLatin1(media), hexText(text));
    };
    QStringList first20;
    // Kind 1 is the disc title and kind 3 the artist, both with the disc number as item. Kind 2
    // entries are tracks numbered from 1.
    first20 << t(1, 12, "D");
    for (int i = 1; i <= 20; ++i)
        first20 << t(2, i, twentyFive[size_t(i - 1)]);
    first20 << t(3, 12, "A");

    // Each case gives a file and the exact list of title frames it must send. "MEDIA = 17" is
    // decimal and goes out as 11h. Placeholder texts go out as code 1. MIN TNO sets the first
    // track number, and MAX TNO drops any extra lines. A key ends the track list whatever its
    // case. An artist key followed directly by a key sends code 1.
    const std::vector<Case> cases = {
        {"a long disc title is cut to 25, no artist key sends 01h",
         file({"MAX TNO =", "1", "Disc Title =", thirty, "Track Title =", "One"}),
         {t(1, 12, thirty.left(25)), t(2, 1, "One"), t(3, 12, code(1))}},
        {"no disc title key sends a blank, an empty artist 01h",
         file({"MAX TNO =", "1", "Track Title =", "One", "Artist =", ""}),
         {t(1, 12, " "), t(2, 1, "One"), t(3, 12, code(1))}},
        {"25 tracks send 1 to 20", tracks25, first20},
        {"MAX TNO 0 still sends track 1",
         file({"MAX TNO =", "0", "Disc Title =", "D", "Track Title =", "One", "Two", "Artist =", "A"}),
         {t(1, 12, "D"), t(2, 1, "One"), t(3, 12, "A")}},
        {"the media byte of the file",
         file({"MAX TNO =", "1", "MEDIA =", "17", "Disc Title =", "D", "Track Title =", "One", "Artist =", "A"}),
         {t(1, 12, "D", "11"), t(2, 1, "One", "11"), t(3, 12, "A", "11")}},
        {"fewer track lines than tracks: the artist key is no title",
         file({"MAX TNO =", "5", "Disc Title =", "D", "Track Title =", "One", "Artist =", "A"}),
         {t(1, 12, "D"), t(2, 1, "One"), t(3, 12, "A")}},
        {"a placeholder goes out empty",
         file({"MAX TNO =", "1", "Disc Title =", "* NO TITLE *", "Track Title =", "* NO TITLE *", "Artist =",
               "* NO NAME *"}),
         {t(1, 12, code(1)), t(2, 1, code(1)), t(3, 12, code(1))}},
        {"no track key sends no track", file({"MAX TNO =", "1", "Disc Title =", "D", "Artist =", "A"}),
         {t(1, 12, "D"), t(3, 12, "A")}},
        {"a DVD's titles from 1", file({"MAX DIR =", "3", "Disc Title =", "D", "Title Title =", "x", "y", "Artist =", "A"}),
         {t(1, 12, "D"), t(2, 1, "x"), t(2, 2, "y"), t(3, 12, "A")}},
        {"the first track line is MIN TNO's",
         file({"MIN TNO =", " 3 ", "MAX TNO =", " 5 ", "Disc Title =", "D", "Track Title =", "Three", "Four", "Five",
               "Six", "Artist =", "A"}),
         {t(1, 12, "D"), t(2, 3, "Three"), t(2, 4, "Four"), t(2, 5, "Five"), t(3, 12, "A")}},
        {"an empty disc title before the track key",
         file({"MAX TNO =", "2", "Disc Title =", "Track Title =", "One", "Two", "Artist ="}),
         {t(1, 12, code(1)), t(2, 1, "One"), t(2, 2, "Two"), t(3, 12, code(1))}},
        {"the tracks end at any key, in any case",
         file({"MAX TNO =", "3", "Disc Title =", "D", "Track Title =", "One", "ARTIST =", "x", "DISC ID =", "y"}),
         {t(1, 12, "D"), t(2, 1, "One"), t(3, 12, code(1))}},
        {"an artist key followed by a key",
         file({"MAX TNO =", "1", "Disc Title =", "D", "Track Title =", "One", "Artist =", "MEDIA =", "17"}),
         {t(1, 12, "D", "11"), t(2, 1, "One", "11"), t(3, 12, code(1), "11")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UploadRig rig;
        EXPECT_TRUE(rig.uploads.Send_DISC_File_to_changer(rig.place(), rig.titleFile(12, c.content)));
        EXPECT_EQ(rig.titlesSent(), c.frames);
    }
}

TEST(Uploads, AChangerThatNaksOrFallsSilentMidUpload)
{
    // fails is the expected result of the upload. trackSends is how often the first track frame
    // went out. endPattern is the PC's last units, space-separated.
    struct Case {
        const char* name;
        std::function<void(sim::Faults&)> fault;
        bool fails;
        int trackSends;      // sends of the first track frame
        QString endPattern;  // the PC's last units
    };
    // Three NAKs still succeed on the fourth send, but a fourth NAK or silence fails after four
    // sends. A missing ACK for the final EOT repeats the EOT four times after the track frame went
    // out once.
    const std::vector<Case> cases = {
        {"three NAKs, then ACK", [](sim::Faults& f) { f.nakFrames = 3; }, false, 4, "04"},
        {"four NAKs", [](sim::Faults& f) { f.nakFrames = 4; }, true, 4, "04"},
        {"silence", [](sim::Faults& f) { f.silent = true; }, true, 4, "04"},
        {"no ACK for the final EOT", [](sim::Faults& f) { f.noAckForEot = 1; }, true, 1, "04 04 04 04"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UploadRig rig;
        rig.afterFirstDataFrame(c.fault);
        const bool sent = rig.uploads.Send_DISC_File_to_changer(rig.place(), rig.titleFile(12, kTwoTracks));
        EXPECT_EQ(sent, !c.fails);
        const QStringList titles = rig.titlesSent();
        // titles.value(1) is the first track frame. Counting its copies gives the number of sends,
        // which is 0 if fewer than two titles went out.
        EXPECT_EQ(titles.count(titles.value(1)), c.trackSends);
        const QStringList pc = rig.pcUnits();
        // n is the number of units in the pattern, so only the tail of the PC's units is compared.
        const int n = int(c.endPattern.split(' ').size());
        EXPECT_EQ(pc.mid(pc.size() - n).join(' '), c.endPattern);
        if (c.fails) {
            rig.expectErrorBox(364, 365);
        } else {
            EXPECT_TRUE(rig.ui.boxes.empty());
            // On success the artist, the last title, reached the changer despite the NAKs.
            EXPECT_EQ(rig.db().slot(12).artist, "Me");
        }
        rig.expectIdle();

        // The next request works.
        rig.peer().faults = {};
        // The hook is cleared along with the faults, so the read that follows is not hit by the
        // fault again.
        rig.peer().onPcDataFrame = nullptr;
        LineClaim line = LineClaim::take(rig.link, LineClaim::Use::Read);
        // The read returns slot 12's user-file byte 05h, which shows the line was released and the
        // changer answers again.
        EXPECT_EQ(rig.reads.Read_UF_Byte(line, 1, 12), std::optional<uint8_t>(0x05));
    }
}

TEST(Uploads, TheSilentChangerIsGivenFourSendsOfSevenSeconds)
{
    UploadRig rig;
    // Silence after the first data frame makes the track frame the one that is repeated.
    rig.afterFirstDataFrame([](sim::Faults& f) { f.silent = true; });
    rig.uploads.Send_DISC_File_to_changer(rig.place(), rig.titleFile(12, kTwoTracks));
    std::vector<qint64> sends;
    for (const sim::WireEntry& e : rig.peer().wire())
        if (e.fromPc && sim::byteAt(e.unit, 2) == Title_Frame && sim::byteAt(e.unit, 6) == TITLE_TRACK)
            sends.push_back(e.atMs);
    ASSERT_EQ(sends.size(), 4u);
    // Four sends leave three gaps, each 7000 ms, so the upload gives up 21 s after the first send
    // of the track frame.
    for (size_t i = 1; i < sends.size(); ++i)
        EXPECT_EQ(sends[i] - sends[i - 1], 7000);
}

TEST(Uploads, TheSettlePauseHoldsTheBracketFiveSecondsAndLetsReportsIn)
{
    UploadRig rig;
    // 500 ms is the delay timer's interval before the upload, and the pause after it must not
    // leave a different value unnoticed.
    EXPECT_EQ(rig.link.tmDelay.interval(), 500);
    // While the changer stores the titles it reports another disc.
    rig.peer().onPcDataFrame = [&rig](const QByteArray& frame) {
        // The report is scheduled 1.5 s after the artist frame arrives, so it lands inside the
        // settle pause that follows the upload.
        if (sim::byteAt(frame, 6) == TITLE_ARTIST)
            rig.sim.scheduleMs(1500, [&rig] {
                rig.model().disc = 77;
                rig.peer().sendStatusReport();
            });
    };
    EXPECT_TRUE(rig.uploads.Send_DISC_File_to_changer(rig.place(), rig.titleFile(12, kTwoTracks)));
    // The changer's ACK to the PC's EOT.
    qint64 finalAck = -1;
    const auto& wire = rig.peer().wire();
    // Finds the first changer ACK that directly follows a PC EOT; the pause is measured from it.
    for (size_t i = 1; i < wire.size() && finalAck < 0; ++i)
        if (!wire[i].fromPc && wire[i].unit == "\x06" && wire[i - 1].fromPc && wire[i - 1].unit == "\x04")
            finalAck = wire[i].atMs;
    ASSERT_GE(finalAck, 0);
    const qint64 settled = rig.sim.nowMs() - finalAck;
    // The upload returns 5000 to 5005 ms after that ACK. The status report that came in during the
    // pause has updated CurDiscNo to 77.
    EXPECT_GE(settled, 5000);
    EXPECT_LE(settled, 5005);
    EXPECT_EQ(rig.shared.status.CurDiscNo, 77);
    EXPECT_EQ(rig.link.tmDelay.interval(), 5000);
    // The timer keeps the 5000 ms interval but is left stopped.
    EXPECT_FALSE(rig.link.tmDelay.enabled());
    rig.expectIdle();
}

// A handler that asks to wait for the line inside the settle pause runs above the upload
// that holds it: it is refused at once instead of waiting for an owner that cannot go on.
TEST(Uploads, AWaitForTheLineInsideTheSettleIsRefusedAtOnce)
{
    UploadRig rig;
    bool asked = false;
    rig.peer().onPcDataFrame = [&](const QByteArray& frame) {
        if (sim::byteAt(frame, 6) == TITLE_ARTIST)
            rig.sim.scheduleMs(1500, [&] {
                const qint64 start = rig.sim.nowMs();
                // The wait comes from a handler that runs inside the upload's settle pause, while
                // the upload still holds the line.
                const LineClaim claim = LineClaim::wait(rig.link, LineClaim::Use::Audio);
                asked = true;
                EXPECT_FALSE(claim);
                // Simulated time does not move, so the refusal comes at once rather than after a
                // timeout.
                EXPECT_EQ(rig.sim.nowMs(), start);
            });
    };
    const qint64 start = rig.sim.nowMs();
    EXPECT_TRUE(rig.uploads.Send_DISC_File_to_changer(rig.place(), rig.titleFile(12, kTwoTracks)));
    EXPECT_TRUE(asked);
    // The upload still ends well within 10 s, so the refused wait did not stretch the pause.
    EXPECT_LT(rig.sim.nowMs() - start, 10000);
    rig.expectIdle();
}

TEST(Uploads, EditedTitlesWithTheirProgressBox)
{
    UploadRig rig;
    rig.db().slot(7) = Slot::audioCd(5);
    // Media 20h is left in the request registers, and the edited frames take their media from
    // there.
    rig.mediaLeft(0x20);
    std::vector<int> values;
    rig.ui.onBox = [&](const test::RecordingLinkUi::Box& b) {
        // The progress box opens right after the disc title frame, which is still in TxBuf when
        // the box appears.
        if (b.kind == Kind::Progress) { // right after the disc title frame went out
            EXPECT_EQ(sim::byteAt(rig.link.TxBuf, 6), TITLE_DISC);
        }
    };
    // Records the progress value as each data frame reaches the changer.
    rig.peer().onPcDataFrame = [&](const QByteArray&) { values.push_back(rig.ui.progressValue); };
    LineClaim line = LineClaim::take(rig.link, LineClaim::Use::Title);
    // Target slot 7, first track 3, item total 5, user file 81h, music type 9. Three track rows go
    // out as items 3 to 5, and the empty artist goes out as code 1.
    EXPECT_TRUE(rig.uploads.Execute_send_edit_text_to_changer(line, UploadRig::target(7, 3, 5, 0x81, 9),
                                                              {"Blue Train", {"Three", "Four", "Five"}, ""}));
    line.release();

    const auto t = [](int kind, int item, const QByteArray& text) {
        return QStringLiteral("%1 %2 20 81 9 '%3'").arg(kind).arg(item).arg(hexText(text));
    };
    EXPECT_EQ(rig.titlesSent(),
              QStringList({t(1, 7, "Blue Train"), t(2, 3, "Three"), t(2, 4, "Four"), t(2, 5, "Five"), t(3, 7, code(1))}));
    const auto progress = rig.ui.of(Kind::Progress);
    ASSERT_EQ(progress.size(), 1u);
    EXPECT_EQ(progress[0].message, messageText(412));
    EXPECT_EQ(progress[0].caption, messageText(365));
    EXPECT_EQ(progress[0].arg, 5);
    // Progress is 0 for the disc title, then the item number of each track (3, 4, 5), and stays at
    // 5 for the artist.
    EXPECT_EQ(values, (std::vector<int>{0, 3, 4, 5, 5}));
    EXPECT_FALSE(rig.ui.progressOpen);
    // ProgressShown stays 1 after the box has closed.
    EXPECT_EQ(rig.shared.ProgressShown, 1);

    const sim::Slot& slot = rig.db().slot(7);
    EXPECT_EQ(slot.title, "Blue Train");
    EXPECT_EQ(slot.trackTitles, (std::map<int, QByteArray>{{3, "Three"}, {4, "Four"}, {5, "Five"}}));
    // The changer stores the user file and music type of the request, not those slot 7 had before.
    EXPECT_EQ(slot.userFile, 0x81);
    EXPECT_EQ(slot.musicType, 9);
    rig.expectIdle();
}

TEST(Uploads, WhichEditedTrackRowsGoOut)
{
    struct Case {
        const char* name;
        int first, total;
        int rows;
        std::vector<int> items;
        // Rows with an empty text are not sent, and the changer keeps their old titles.
        std::vector<int> keptRows = {}; // rows without a text: the changer keeps their titles
    };
    const auto range = [](int from, int to) {
        std::vector<int> v;
        for (int i = from; i <= to; ++i)
            v.push_back(i);
        return v;
    };
    // Items run from first up to the item total, at most 20 and no further than the rows given.
    // The first row goes out even when the total is below it, as in the 4, 0 case.
    const std::vector<Case> cases = {
        {"25 rows: 20 go out", 1, 25, 25, range(1, 20)},
        {"rows past the last track stay", 1, 2, 5, range(1, 2)},
        {"the first row always goes out", 4, 0, 3, {4}},
        {"rows from track 10", 10, 30, 25, range(10, 29)},
        {"rows 2 and 4 without a text are passed over", 1, 5, 5, {1, 3, 5}, {2, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UploadRig rig;
        EditTitles titles{"D", {}, "A"};
        // Rows listed in keptRows get an empty text and all others "Row <n>", so the sent items
        // show which rows were skipped.
        for (int r = 1; r <= c.rows; ++r) {
            if (std::find(c.keptRows.begin(), c.keptRows.end(), r) != c.keptRows.end())
                titles.trackTitles.emplace_back();
            else
                titles.trackTitles.push_back("Row " + QByteArray::number(r));
        }
        EXPECT_TRUE(
            rig.uploads.Execute_send_edit_text_to_changer(rig.claim(), UploadRig::target(12, c.first, c.total), titles));
        std::vector<int> items;
        for (const QByteArray& u : rig.peer().unitsFromPc())
            if (sim::byteAt(u, 2) == Title_Frame && sim::byteAt(u, 6) == TITLE_TRACK)
                items.push_back(sim::byteAt(u, 7) + 256 * sim::byteAt(u, 8));
        EXPECT_EQ(items, c.items);
    }
}

TEST(Uploads, AnEditedTextLongerThanAFrameIsCut)
{
    UploadRig rig;
    const QByteArray longTitle(300, 'x');
    EXPECT_TRUE(rig.uploads.Execute_send_edit_text_to_changer(rig.claim(), UploadRig::target(12, 1, 1),
                                                              {longTitle, {"One"}, "A"}));
    // Unit 0 is the PC's ENQ, so unit 1 is the first frame, which the assertion checks is a title
    // frame.
    const QByteArray first = rig.peer().unitsFromPc().at(1);
    ASSERT_EQ(sim::byteAt(first, 2), Title_Frame);
    // The length is capped at 255, and the checksum is still valid for the cut frame.
    EXPECT_EQ(sim::byteAt(first, 3) + 256 * sim::byteAt(first, 4), 255);
    EXPECT_TRUE(sim::frameChecksumOk(first));
    // 255 minus the seven bytes ahead of the text leaves 248 bytes of the title.
    EXPECT_EQ(rig.db().slot(12).title, longTitle.left(248));
}

TEST(Uploads, AFailedEditUploadClosesOnlyItsOwnBox)
{
    for (const bool silentMode : {false, true}) {
        SCOPED_TRACE(silentMode ? "silent mode, a box of the caller's own" : "its own box");
        UploadRig rig;
        rig.shared.SilentMode = silentMode ? 1 : 0;
        // In silent mode the caller has its own progress box open, which the failed upload must
        // leave open.
        if (silentMode)
            rig.ui.Show_Progress_Dialog("Read ALL DISCS", "", 400, 17);
        // Four NAKs on the first data frame make the upload fail.
        rig.afterFirstDataFrame([](sim::Faults& f) { f.nakFrames = 4; });
        EXPECT_FALSE(rig.uploads.Execute_send_edit_text_to_changer(rig.claim(), UploadRig::target(12, 1, 2),
                                                                   {"D", {"One", "Two"}, "A"}));
        rig.expectErrorBox(364, 365);
        EXPECT_EQ(rig.ui.progressOpen, silentMode);
        // One progress box in both modes: in silent mode that is the caller's, so the upload
        // opened none of its own.
        EXPECT_EQ(rig.ui.count(Kind::Progress), 1);
        // ProgressShown is 1 only when the upload opened its own box.
        EXPECT_EQ(rig.shared.ProgressShown, silentMode ? 0 : 1);
        rig.expectIdle();
    }
}

TEST(Uploads, UserFileNamesRoundTrip)
{
    UploadRig rig;
    const QByteArray twentyFour = "A name of twenty-four ch";
    ASSERT_EQ(twentyFour.size(), 24);
    // The third name is empty and the fourth is 24 bytes, longer than the 20 the changer takes.
    const UfnFile::Names names = {"Jazz", "Rock", "", twentyFour, "Five", "Six", "Seven", "Eight"};
    // The names go out with the editor's user-file byte and music type, and the media kind
    // the last request left.
    rig.mediaLeft(0x11);
    int listed = 0;
    rig.uploads.UFN_to_List = [&] { ++listed; };
    std::vector<int> values;
    rig.peer().onPcDataFrame = [&](const QByteArray&) { values.push_back(rig.ui.progressValue); };
    LineClaim line = LineClaim::take(rig.link, LineClaim::Use::Title);
    // A target with no disc gives user file 22h and music type 7 for every name frame.
    EXPECT_TRUE(rig.uploads.Execute_send_UFN_to_changer(line, UploadRig::target(0, 0, 0, 0x22, 7), names, rig.shared.DataDir));
    line.release();

    QStringList expected;
    for (int n = 1; n <= 8; ++n) {
        const QByteArray text = names[size_t(n - 1)].isEmpty() ? code(1) : names[size_t(n - 1)].left(20);
        // Kind 6 frames use a bit mask as item: name 4 goes out with item 1 << 3 = 8. Names are
        // cut to 20 bytes, and an empty name goes out as code 1.
        expected << QStringLiteral("6 %1 11 22 7 '%2'").arg(1 << (n - 1)).arg(hexText(text));
    }
    EXPECT_EQ(rig.titlesSent(), expected);
    // The list refresh runs once, after a successful upload.
    EXPECT_EQ(listed, 1);

    UfnFile ufn(rig.shared.DataDir);
    // The empty name is stored as "USER FILE 3". The 24-byte name is kept whole in the file even
    // though only 20 bytes went out.
    EXPECT_EQ(ufn.name(3), "USER FILE 3");
    EXPECT_EQ(ufn.name(4), twentyFour);
    EXPECT_EQ(ufn.name(8), "Eight");
    // Eight records of 128 bytes give a file of 1024 bytes.
    EXPECT_EQ(QFileInfo(ufn.path()).size(), 8 * 128);

    const auto progress = rig.ui.of(Kind::Progress);
    ASSERT_EQ(progress.size(), 1u);
    EXPECT_EQ(progress[0].message, messageText(416));
    EXPECT_EQ(progress[0].caption, messageText(417));
    EXPECT_EQ(progress[0].arg, 8);
    // Progress counts the names one by one, from 1 before the first name frame to 8 before the
    // last.
    EXPECT_EQ(values, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_FALSE(rig.ui.progressOpen);
    EXPECT_EQ(rig.shared.ProgressShown, 1);

    // Read back from the changer: the names it keeps, cut to 20.
    const QString readBack = rig.programDir + "ufnread.txt";
    LineClaim line2 = LineClaim::take(rig.link, LineClaim::Use::Read);
    TitleRequest request;
    request.unit = 1;
    request.dataKind = READ_USER_FILE_NAMES;
    rig.titles.Read_Changer_Text_to_File(line2, request, readBack);
    for (int n = 1; n <= 8; ++n) {
        const QByteArray name = names[size_t(n - 1)];
        // A missing record reads as "?", which matches no expected name.
        EXPECT_EQ(RecordFile(readBack).read(n).value_or("?"), name.isEmpty() ? "USER FILE 3" : name.left(20)) << n;
    }
    rig.expectIdle();
}

TEST(Uploads, AFailedUserFileNameUploadKeepsTheFile)
{
    UploadRig rig;
    UfnFile ufn(rig.shared.DataDir);
    // Resetting the names gives a known file to compare against after the failure.
    ASSERT_TRUE(ufn.resetNames());
    const QByteArray before = ReadRig::fileContent(ufn.path());
    int listed = 0;
    rig.uploads.UFN_to_List = [&] { ++listed; };
    // Every send of the first name frame is NAKed, so the upload fails there.
    rig.afterFirstDataFrame([](sim::Faults& f) { f.nakFrames = 4; });
    EXPECT_FALSE(rig.uploads.Execute_send_UFN_to_changer(
        rig.claim(LineClaim::Use::Title), UploadRig::target(),
        {"One", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight"}, rig.shared.DataDir));
    rig.expectErrorBox(418, 417);
    EXPECT_EQ(ReadRig::fileContent(ufn.path()), before);
    // On failure the file is unchanged and the list is not refreshed.
    EXPECT_EQ(listed, 0);
    EXPECT_FALSE(rig.ui.progressOpen);
    rig.expectIdle();
}

// A changer that answers every frame with two ACKs on a 9600-baud line, and NAKs the eighth
// name each time: the spare ACK comes while the next name is still going out and answers
// nothing of it, so the upload fails with its box and "ufn.txt" is not written.
TEST(Uploads, ASpareAckNeverAnswersTheNextName)
{
    UploadRig rig;
    // A slower line makes the spare ACK still arrive while the next name is going out.
    rig.sim.line().setByteTimeUs(1146);
    UfnFile ufn(rig.shared.DataDir);
    ASSERT_TRUE(ufn.resetNames());
    const QByteArray before = ReadRig::fileContent(ufn.path());
    const QByteArray eighthBefore = rig.db().userFileNames[7];
    // 100 doubled ACKs cover every frame of the upload.
    rig.peer().faults.doubledAcks = 100;
    // After the seventh name is taken, four NAKs are armed, so each send of the eighth name is
    // refused.
    rig.peer().onPcDataFrame = [&rig, taken = 0](const QByteArray&) mutable {
        if (++taken == 7)
            rig.peer().faults.nakFrames = 4;
    };
    const UfnFile::Names names = {"One", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight"};
    EXPECT_FALSE(
        rig.uploads.Execute_send_UFN_to_changer(rig.claim(LineClaim::Use::Title), UploadRig::target(), names, rig.shared.DataDir));
    rig.expectErrorBox(418, 417);
    EXPECT_EQ(ReadRig::fileContent(ufn.path()), before);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(rig.db().userFileNames[size_t(i)], names[size_t(i)]);
    // The seven names taken are stored on the changer; the eighth keeps the name it had before.
    EXPECT_EQ(rig.db().userFileNames[7], eighthBefore);
    // The eighth name went out four times, each answered by the changer's NAK.
    EXPECT_EQ(rig.pcUnits().filter(QRegularExpression("^02 FE .* 45 69 67 68 74 [0-9A-F]{2}$")).size(), 4);
    rig.expectIdle();
}

TEST(Uploads, NamesTheChangerTookButTheFileCouldNotStore)
{
    UploadRig rig;
    // A folder with the file's name makes writing "ufn.txt" fail after the changer has taken the
    // names.
    ASSERT_TRUE(QDir().mkpath(rig.shared.DataDir + "ufn.txt")); // a folder where the file belongs
    int listed = 0;
    rig.uploads.UFN_to_List = [&] { ++listed; };
    const bool sent = rig.uploads.Execute_send_UFN_to_changer(
        rig.claim(LineClaim::Use::Title), UploadRig::target(),
        {"One", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight"}, rig.shared.DataDir);
    EXPECT_EQ(rig.db().userFileNames[0], "One");
    const auto boxes = rig.ui.of(Kind::Error);
    ASSERT_EQ(boxes.size(), 1u);
    // The error box names the file that could not be written and uses the upload's caption.
    EXPECT_TRUE(boxes[0].message.contains("ufn.txt")) << boxes[0].message.toStdString();
    EXPECT_EQ(boxes[0].caption, messageText(417));
    // Although the changer holds the names, the upload reports false and does not refresh the
    // list.
    EXPECT_FALSE(sent);
    EXPECT_EQ(listed, 0);
    rig.expectIdle();
}

TEST(Uploads, TheProgramRoundTrip)
{
    UploadRig rig;
    const QString pgm = programPlayFilePath(rig.shared.DataDir);
    // Each record is disc, group and track. Disc 300 needs more than one byte, which the check of
    // record 1 covers.
    const std::vector<QByteArray> records = {programRecordText(5, 0, 12), programRecordText(300, 2, 7),
                                             programRecordText(12, 0, 1)};
    ASSERT_TRUE(writeProgramPlayFile(pgm, records));
    // The step count tells the upload how many records to send, here all three.
    rig.shared.PgsStepCount = 3;
    LineClaim line = LineClaim::take(rig.link, LineClaim::Use::Audio);
    EXPECT_TRUE(rig.uploads.Execute_send_PGM_to_changer(line, UploadRig::target(), rig.shared.DataDir));
    // The upload leaves operation 2 in the request registers.
    EXPECT_EQ(test::RequestRegisters::operation(rig.shared), 2);
    // No settle pause: the upload ends with the changer's ACK.
    EXPECT_LE(rig.sim.nowMs() - rig.lastChangerUnitMs(), 5);
    EXPECT_EQ(rig.link.tmDelay.interval(), 500);
    line.release();
    ASSERT_EQ(rig.db().program.size(), 3u);
    EXPECT_EQ(rig.db().program[1].disc, 300);
    EXPECT_EQ(rig.db().program[1].group, 2);
    EXPECT_EQ(rig.db().program[1].track, 7);

    // Deleting the file first means the read that follows has to write it back from the changer's
    // memory.
    ASSERT_TRUE(deleteProgramPlayFile(pgm));
    LineClaim line2 = LineClaim::take(rig.link, LineClaim::Use::Audio);
    rig.reads.Read_PGM_List(line2, rig.place());
    line2.release();
    // The records read back equal the ones sent.
    EXPECT_EQ(readProgramPlayFile(pgm), records);

    // CLEAR: an empty program.
    rig.shared.PgsStepCount = 0;
    EXPECT_TRUE(rig.uploads.Execute_send_PGM_to_changer(rig.claim(LineClaim::Use::Audio), UploadRig::target(),
                                                          rig.shared.DataDir));
    EXPECT_TRUE(rig.db().program.empty());
    EXPECT_TRUE(rig.ui.boxes.empty());
}

TEST(Uploads, AFailedProgramUploadShowsNothing)
{
    UploadRig rig;
    rig.shared.PgsStepCount = 0;
    // A nonzero reply byte before the call shows that the failed upload resets it to 0.
    rig.shared.PgsReplyByte = 4;
    rig.peer().faults.silent = true;
    LineClaim line = LineClaim::take(rig.link, LineClaim::Use::Audio);
    EXPECT_FALSE(rig.uploads.Execute_send_PGM_to_changer(line, UploadRig::target(), rig.shared.DataDir));
    EXPECT_EQ(rig.shared.PgsReplyByte, 0);
    // A failed program upload raises no box and stops the exchange; the terminal state stays the
    // audio state of the claim.
    EXPECT_EQ(rig.shared.TarminalState, TARMINAL_AUDIO);
    EXPECT_EQ(test::RequestRegisters::operation(rig.shared), 2);
    EXPECT_TRUE(rig.ui.boxes.empty());
    EXPECT_FALSE(rig.link.exchangeRunning());
    line.release();

    // Clearing the faults shows that the next program upload succeeds.
    rig.peer().faults = {};
    rig.shared.PgsStepCount = 0;
    EXPECT_TRUE(rig.uploads.Execute_send_PGM_to_changer(rig.claim(LineClaim::Use::Audio), UploadRig::target(),
                                                          rig.shared.DataDir));
}

TEST(Uploads, TheChangersEotForTheUploadsEnqIsAFailureThatDrains)
{
    UploadRig rig;
    // The changer answers the upload's ENQ with EOT once.
    rig.peer().faults.eotForEnq = 1;
    const bool sent =
        rig.uploads.Execute_send_edit_text_to_changer(rig.claim(LineClaim::Use::Title), UploadRig::target(12, 1, 1),
                                                      {"D", {"One"}, "A"});
    // The PC sends only its ENQ and an ACK for the changer's EOT; no frame follows.
    EXPECT_EQ(rig.pcUnits(), QStringList({"05", "06"}));
    rig.expectErrorBox(364, 365);
    // The box follows the wait for one more unit after the PC's ACK.
    EXPECT_EQ(rig.ui.of(Kind::Error)[0].atMs - rig.peer().wire().back().atMs, 200);
    EXPECT_FALSE(sent);
    // No frame went out, so the progress box, which opens after the disc title frame, never
    // opened.
    EXPECT_EQ(rig.ui.count(Kind::Progress), 0);
    rig.expectIdle();
}
