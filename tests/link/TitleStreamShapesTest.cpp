// Streams a changer may send for each read of its title memory and for the disc text
// reads, built from the frame layouts and their rules: a text frame's block 1 starts a
// title and any other block number continues it; the end mark (code 1 in a block of 2 or
// more) ends the stream whatever item it names; title kinds 0 to 6 may come anywhere;
// items may be left out. What each leaves stored: no title lost, cut or stored twice, and
// no read fails.
#include "link/DiscText.h"
#include "link/UfnFile.h"
#include "link/Uploads.h"
#include "platform/RecordFile.h"
#include "ReadRig.h"

#include <QRegularExpression>

using namespace tarvex;
using test::answerWith;
using test::code;
using test::ReadRig;
using test::textFrame;
using test::titleFrame;
using Kind = test::RecordingLinkUi::Kind;
using Frames = std::vector<QByteArray>;

namespace {

// A record of a read's file: its header line (none for a title of no kind) and its text;
// the attribute lines are those the frames carry by default.
struct Rec {
    QByteArray header;
    QByteArray text;
};
using Recs = std::vector<Rec>;

QByteArray fileOf(const Recs& recs)
{
    QByteArray out;
    for (const Rec& r : recs) {
        if (!r.header.isEmpty())
            out += r.header + "\r\n";
        // The three lines after the text are the same for every record, because every frame built
        // by these helpers carries the default attributes.
        out += r.text + "\r\n32\r\n0\r\n0\r\n";
    }
    return out;
}

// Short form of an item number as decimal text, used both in title texts and in headers.
QByteArray n(int i)
{
    return QByteArray::number(i);
}

// The left operand is taken by value, so a chain like discs(1, 99) + Frames{...} + discs(101, 400)
// makes a new list in stream order and leaves its parts unchanged.
Frames operator+(Frames a, const Frames& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
Recs operator+(Recs a, const Recs& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Items first to last of one kind, each titled by its word and number, as frames and as
// the records they give.
std::pair<Frames, Recs> series(uint8_t kind, int first, int last)
{
    // A disc item gets the word "Disc " and the header mark "##". Any other kind gets "Song " and
    // "#", so a track item 3 becomes frame text "Song 3" with the record {"#3", "Song 3"}.
    const QByteArray word = kind == TITLE_DISC ? "Disc " : "Song ";
    const QByteArray marks = kind == TITLE_DISC ? "##" : "#";
    std::pair<Frames, Recs> out;
    // series(TITLE_DISC, 1, 2) gives the frames for "Disc 1" and "Disc 2" and the records {"##1",
    // "Disc 1"} and {"##2", "Disc 2"}. When first is greater than last, both lists are empty.
    for (int i = first; i <= last; ++i) {
        out.first.push_back(titleFrame(kind, i, word + n(i)));
        out.second.push_back({marks + n(i), word + n(i)});
    }
    return out;
}
// Each of these four helpers calls series again, so frames and records built from the same range
// always match item for item.
Frames discs(int first, int last)
{
    return series(TITLE_DISC, first, last).first;
}
Recs discRecs(int first, int last)
{
    return series(TITLE_DISC, first, last).second;
}
Frames tracks(int first, int last)
{
    return series(TITLE_TRACK, first, last).first;
}
Recs trackRecs(int first, int last)
{
    return series(TITLE_TRACK, first, last).second;
}

// A block-2 text frame whose content is code(1): the end mark from the rules above. The kind and
// item are passed through only so tests can check that what they name does not stop the stream
// from ending.
QByteArray endMark(uint8_t kind, int item)
{
    return textFrame(2, kind, item, code(1));
}

// The changer answers the first title request with `frames` and every later one with EOT;
// the PC's first ACK to each frame at a position of lostAcks (from 0) goes unheard, so the
// changer sends that frame again after its own wait.
void answerOnce(ReadRig& rig, Frames frames, const std::set<size_t>& lostAcks = {})
{
    // The handler is stored as a copy, so the list lives behind a shared pointer. std::exchange
    // hands the whole list out on the first request and leaves it empty, which makes every later
    // request get an empty answer.
    auto left = std::make_shared<Frames>(std::move(frames));
    rig.peer().setCommandHandler(0x00, 0x01, [left](const sim::Request&) { return std::exchange(*left, {}); });
    // The positions index into frames as given, counting from 0. Frame 2 of discs(1, 3) is the
    // frame for "Disc 3".
    rig.peer().faults.lostAckFrames = lostAcks;
}

// How the changer and the PC take their turns: the changer's fastest answer (an instant
// line), or a 9600-baud line with a loaded PC whose receive events come late.
struct Pace {
    // Shown in the failure trace so a failing case names its pace.
    const char* name;
    // Zero makes bytes cross the line instantly. 1146 is the time per byte that the table labels
    // as 9600 baud.
    qint64 byteTimeUs;
    // Zero lets the PC handle receive events at once. A non-zero value makes it react at that
    // interval instead.
    qint64 pcWakeUs;
};
// expectRead and expectTextRead run every case once at each of these three paces, each time in a
// fresh rig.
const Pace Paces[] = {{"the changer's fastest answer", 0, 0},
                      {"9600 baud, the PC waking every 30 ms", 1146, 30'000},
                      {"9600 baud, the PC waking every 150 ms", 1146, 150'000}};

// Set on a fresh rig before any traffic, so the whole exchange runs at this pace.
void pace(ReadRig& rig, const Pace& p)
{
    rig.sim.line().setByteTimeUs(p.byteTimeUs);
    rig.sim.line().setPcWakeUs(p.pcWakeUs);
}

// What one title read leaves behind, for expectRead to check.
struct Read {
    bool done = false;
    QByteArray stored;
    QStringList pcUnits;
    qsizetype framesSent = 0; // the changer's frames, those sent again included
};

// Runs one whole title read in its own rig: it sets the pace, queues the changer's answer, reads
// into the target, and then checks that no error box showed and the rig is idle.
Read readTitles(Frames frames, uint8_t dataKind, int16_t itemTotal, const std::set<size_t>& lostAcks, const Pace& p)
{
    ReadRig rig;
    pace(rig, p);
    answerOnce(rig, std::move(frames), lostAcks);
    // User-file names go to the UfnFile path under the data directory. Every other read kind
    // writes texttmp.txt in the program directory.
    const QString target = dataKind == READ_USER_FILE_NAMES ? UfnFile(rig.shared.DataDir).path()
                                                            : rig.programDir + "texttmp.txt";
    TitleRequest r;
    r.unit = 1;
    r.dataKind = dataKind;
    r.itemTotal = itemTotal;
    // Only a one-disc read names a disc, and it names disc 5. That is why the OneDisc frames use
    // item 5 for the disc and artist.
    r.discNo = dataKind == READ_ONE_DISC ? 5 : 0;
    Read out;
    {
        // The claim is scoped to this block, so it lives only for the read itself. The file and
        // the wire are inspected after the block ends.
        LineClaim line = LineClaim::take(rig.link, LineClaim::Use::Read);
        out.done = rig.titles.Read_Changer_Text_to_File(line, r, target);
    }
    // The file is read whether or not the read succeeded, so a case also shows what a failed read
    // left there.
    out.stored = ReadRig::fileContent(target);
    rig.sim.runForMs(20); // the PC's last unit crosses a paced line
    out.pcUnits = rig.pcUnits();
    // The changer's units are matched as hex text, and those starting with "02 " count as frames.
    // This count includes each frame sent again, which lets expectRead check how many resends
    // happened.
    out.framesSent = test::sentBy(rig.peer(), false).filter(QRegularExpression("^02 ")).size();
    EXPECT_TRUE(rig.ui.of(Kind::Error).empty());
    rig.expectIdle();
    return out;
}

// The read ends well with `stored` in its target and no box, at every pace; the PC's last
// unit is the EOT it answers an end mark with at once, or its ACK to the changer's EOT.
void expectRead(const std::string& name, const Frames& frames, const QByteArray& stored, bool byEndMark,
                uint8_t dataKind, int16_t itemTotal, const std::set<size_t>& lostAcks = {})
{
    for (const Pace& p : Paces) {
        SCOPED_TRACE(name + ", " + p.name);
        // Every pace gets its own rig inside readTitles, so no state carries over between paces.
        const Read r = readTitles(frames, dataKind, itemTotal, lostAcks, p);
        EXPECT_TRUE(r.done);
        EXPECT_EQ(r.stored, stored);
        // Each lost ACK adds exactly one resend. discs(1, 3) with lostAcks {1} must show four
        // frames sent, and the resent frame must not add a record.
        EXPECT_EQ(r.framesSent, qsizetype(frames.size() + lostAcks.size()));
        ASSERT_FALSE(r.pcUnits.isEmpty());
        // "04" is the PC's EOT sent straight after an end mark; "06" is its ACK to the changer's
        // EOT after the list ran out.
        EXPECT_EQ(r.pcUnits.last(), byEndMark ? "04" : "06");
    }
}

struct Shape {
    std::string name;
    Frames frames;
    Recs stored;
    // True when the stream ends on an end mark, so the PC's last unit must be EOT instead of ACK.
    bool endMark = false;
    std::set<size_t> lostAcks = {}; // frames (from 0) the changer sends again after a lost ACK
};

} // namespace

// The read of every disc title.
TEST(TitleStreamShapes, TheDiscList)
{
    // The case "1, 2, 2" shows that a repeated block number still continues the title: "Disc" + "
    // 1" + "00" is stored as "Disc 100". A record for slot 3 followed by an end mark naming slot 3
    // leaves "* NO TITLE *" for that slot. A resent frame is dropped, while an equal frame sent
    // separately is kept: "Disc " + "2" + "2" gives "Disc 22". A headerless title is stored with a
    // leading blank (" ##3"). Artists are kept, while user-file names and kind 4 are not. Slots
    // are stored in arrival order.
    const std::vector<Shape> shapes = {
        {"slot 100 in blocks numbered 1, 2, 2",
         discs(1, 99) + Frames{textFrame(1, TITLE_DISC, 100, "Disc"), textFrame(2, TITLE_DISC, 100, " 1"),
                               textFrame(2, TITLE_DISC, 100, "00")} + discs(101, 400),
         discRecs(1, 400)},
        {"slot 2 in blocks numbered 1, 2, 3",
         discs(1, 1) + Frames{textFrame(1, TITLE_DISC, 2, "Di"), textFrame(2, TITLE_DISC, 2, "sc"),
                              textFrame(3, TITLE_DISC, 2, " 2")} + discs(3, 3),
         discRecs(1, 3)},
        {"slots 1 to 200, then an end mark naming slot 201", discs(1, 200) + Frames{endMark(TITLE_DISC, 201)},
         discRecs(1, 200), true},
        {"an end mark naming the last slot", discs(1, 3) + Frames{endMark(TITLE_DISC, 3)},
         discRecs(1, 2) + Recs{{"##3", "* NO TITLE *"}}, true},
        {"the empty slot 7 left out", discs(1, 6) + discs(8, 400), discRecs(1, 6) + discRecs(8, 400)},
        {"the last slot left out", discs(1, 399), discRecs(1, 399)},
        {"a kind-0 frame between slots 99 and 100",
         discs(1, 99) + Frames{titleFrame(0, 0, "Loose")} + discs(100, 400),
         discRecs(1, 99) + Recs{{"", "Loose"}} + discRecs(100, 400)},
        {"a kind-0 frame sent again after a lost ACK",
         discs(1, 2) + Frames{titleFrame(0, 7, "Loose")} + discs(3, 3),
         discRecs(1, 2) + Recs{{"", "Loose"}} + discRecs(3, 3), false, {2}},
        {"two identical kind-0 frames in a row are two titles",
         discs(1, 2) + Frames{titleFrame(0, 7, "Loose"), titleFrame(0, 7, "Loose")} + discs(3, 3),
         discRecs(1, 2) + Recs{{"", "Loose"}, {"", "Loose"}} + discRecs(3, 3)},
        {"slot 55 in blocks 1, 2, 2 of \"Disc \", \"5\", \"5\"",
         discs(1, 54) + Frames{textFrame(1, TITLE_DISC, 55, "Disc "), textFrame(2, TITLE_DISC, 55, "5"),
                               textFrame(2, TITLE_DISC, 55, "5")} + discs(56, 60),
         discRecs(1, 60)},
        {"slot 2 in blocks 1, 2, 3, 3 of \"A\", \"BB\", \"CC\", \"CC\"",
         discs(1, 1) + Frames{textFrame(1, TITLE_DISC, 2, "A"), textFrame(2, TITLE_DISC, 2, "BB"),
                              textFrame(3, TITLE_DISC, 2, "CC"), textFrame(3, TITLE_DISC, 2, "CC")} + discs(3, 3),
         discRecs(1, 1) + Recs{{"##2", "ABBCCCC"}} + discRecs(3, 3)},
        {"an equal continuation sent again after a lost ACK",
         discs(1, 1) + Frames{textFrame(1, TITLE_DISC, 2, "Disc "), textFrame(2, TITLE_DISC, 2, "2"),
                              textFrame(2, TITLE_DISC, 2, "2")} + discs(3, 3),
         discRecs(1, 1) + Recs{{"##2", "Disc 22"}} + discRecs(3, 3), false, {2}},
        {"a title of no kind that reads like a header", discs(1, 1) + Frames{titleFrame(0, 0, "##3")} + discs(2, 2),
         discRecs(1, 1) + Recs{{"", " ##3"}} + discRecs(2, 2)},
        {"artists, user-file names and kind 4 among the slots",
         Frames{titleFrame(TITLE_ARTIST, 1, "Band")} + discs(1, 1)
             + Frames{titleFrame(TITLE_USER_FILE, 1, "Name"), titleFrame(4, 2, "Four")} + discs(2, 2),
         Recs{{"###1", "Band"}} + discRecs(1, 2)},
        {"slot 2 sent again after a lost ACK", discs(1, 3), discRecs(1, 3), false, {1}},
        {"slots out of their order", discs(3, 3) + discs(1, 2), discRecs(3, 3) + discRecs(1, 2)},
    };
    // Every disc-list case is read as all disc titles with a total of 400.
    for (const Shape& s : shapes)
        expectRead(s.name, s.frames, fileOf(s.stored), s.endMark, READ_ALL_DISC_TITLES, 400, s.lostAcks);
}

// The read of one disc's titles (also a DVD's: its chapters come as tracks from 1).
TEST(TitleStreamShapes, OneDisc)
{
    // Item 5 matches the discNo that readTitles sets for one-disc reads.
    const QByteArray disc = titleFrame(TITLE_DISC, 5, "Five");
    const QByteArray artist = titleFrame(TITLE_ARTIST, 5, "Band");
    const Recs discRec = {{"##5", "Five"}};
    const Recs artistRec = {{"###5", "Band"}};
    // With an end mark for track 15 after its blocks 1 and 2, the expected record is "* NO TITLE
    // *", not "Fifteen". Record 0 is stored as "#0". Headerless records come only from kind-0
    // title frames and from block-1 text frames of kinds 0 and 4. Continuations whose block 1
    // never came are dropped. A kind-0 end mark still ends the read. Trailing blanks are kept:
    // "Blanks  " plus two blocks of eight blanks gives "Blanks" and 18 blanks. A title frame can
    // be continued by a text frame's block 2.
    const std::vector<Shape> shapes = {
        {"track 3 in blocks numbered 1, 2, 2",
         Frames{disc} + tracks(1, 2)
             + Frames{textFrame(1, TITLE_TRACK, 3, "Track 3 "), textFrame(2, TITLE_TRACK, 3, "of Disc"),
                      textFrame(2, TITLE_TRACK, 3, " 5")} + tracks(4, 15) + Frames{artist},
         discRec + trackRecs(1, 2) + Recs{{"#3", "Track 3 of Disc 5"}} + trackRecs(4, 15) + artistRec},
        {"track 15 in blocks 1 and 2, then the end mark for track 15",
         Frames{disc} + tracks(1, 14)
             + Frames{textFrame(1, TITLE_TRACK, 15, "Fif"), textFrame(2, TITLE_TRACK, 15, "teen"),
                      endMark(TITLE_TRACK, 15)},
         discRec + trackRecs(1, 14) + Recs{{"#15", "* NO TITLE *"}}, true},
        {"tracks 1 to 15, then an end mark naming track 16", Frames{disc} + tracks(1, 15)
                                                                 + Frames{endMark(TITLE_TRACK, 16)},
         discRec + trackRecs(1, 15), true},
        {"track 7 left out", Frames{disc} + tracks(1, 6) + tracks(8, 15) + Frames{artist},
         discRec + trackRecs(1, 6) + trackRecs(8, 15) + artistRec},
        {"the last tracks left out", Frames{disc} + tracks(1, 10), discRec + trackRecs(1, 10)},
        {"the artist before the disc title", Frames{artist, disc} + tracks(1, 2), artistRec + discRec + trackRecs(1, 2)},
        {"record 0 and a DVD's chapters from 1", Frames{disc, titleFrame(TITLE_TRACK, 0, "Whole")} + tracks(1, 3),
         discRec + Recs{{"#0", "Whole"}} + trackRecs(1, 3)},
        {"kinds 0, 4 and 6 anywhere",
         Frames{titleFrame(0, 0, "Zero"), disc, titleFrame(4, 1, "Four"), textFrame(1, 4, 1, "Text four")}
             + tracks(1, 1) + Frames{titleFrame(TITLE_USER_FILE, 2, "Name"), textFrame(1, 0, 3, "Text zero")}
             + tracks(2, 2),
         Recs{{"", "Zero"}} + discRec + Recs{{"", "Text four"}} + trackRecs(1, 1) + Recs{{"", "Text zero"}}
             + trackRecs(2, 2)},
        {"continuations whose first block never came, of kinds 2, 0 and 4",
         Frames{disc} + tracks(1, 1)
             + Frames{textFrame(2, TITLE_TRACK, 2, "wo"), textFrame(2, 0, 0, "x"), textFrame(2, 4, 1, "y")}
             + tracks(3, 3),
         discRec + trackRecs(1, 1) + trackRecs(3, 3)},
        {"an end mark of kind 0 after the artist", Frames{disc} + tracks(1, 2) + Frames{artist, endMark(0, 0)},
         discRec + trackRecs(1, 2) + artistRec, true},
        {"a continuation sent again after a lost ACK",
         Frames{textFrame(1, TITLE_TRACK, 1, "On"), textFrame(2, TITLE_TRACK, 1, "e")} + tracks(2, 2),
         Recs{{"#1", "One"}} + trackRecs(2, 2), false, {1}},
        {"a track sent again after a lost ACK", tracks(1, 3), trackRecs(1, 3), false, {1}},
        {"track 3 in blocks 1, 2, 2 of \"Na \", \"na \", \"na \"",
         Frames{disc} + tracks(1, 2)
             + Frames{textFrame(1, TITLE_TRACK, 3, "Na "), textFrame(2, TITLE_TRACK, 3, "na "),
                      textFrame(2, TITLE_TRACK, 3, "na ")} + tracks(4, 14) + Frames{artist},
         discRec + trackRecs(1, 2) + Recs{{"#3", "Na na na "}} + trackRecs(4, 14) + artistRec},
        {"a title padded with blanks in blocks of 8, blocks 1, 2, 2",
         Frames{disc, textFrame(1, TITLE_TRACK, 1, "Blanks  "), textFrame(2, TITLE_TRACK, 1, "        "),
                textFrame(2, TITLE_TRACK, 1, "        ")} + tracks(2, 2),
         discRec + Recs{{"#1", "Blanks" + QByteArray(18, ' ')}} + trackRecs(2, 2)},
        {"track 1 in blocks 1, 2, 3, 3 of \"A\", \"BB\", \"CC\", \"CC\"",
         Frames{textFrame(1, TITLE_TRACK, 1, "A"), textFrame(2, TITLE_TRACK, 1, "BB"), textFrame(3, TITLE_TRACK, 1, "CC"),
                textFrame(3, TITLE_TRACK, 1, "CC")} + tracks(2, 2),
         Recs{{"#1", "ABBCCCC"}} + trackRecs(2, 2)},
        {"an equal block sent again after a lost ACK, then its twin",
         Frames{textFrame(1, TITLE_TRACK, 1, "Na "), textFrame(2, TITLE_TRACK, 1, "na "), textFrame(2, TITLE_TRACK, 1, "na ")}
             + tracks(2, 2),
         Recs{{"#1", "Na na na "}} + trackRecs(2, 2), false, {1, 2}},
        {"a title frame continued by text frames",
         Frames{titleFrame(TITLE_TRACK, 1, "Dou"), textFrame(2, TITLE_TRACK, 1, "ble")},
         Recs{{"#1", "Double"}}},
    };
    // Every one-disc case is read with a total of 15 items.
    for (const Shape& s : shapes)
        expectRead(s.name, s.frames, fileOf(s.stored), s.endMark, READ_ONE_DISC, 15, s.lostAcks);
}

// The read of the eight user-file names.
TEST(TitleStreamShapes, UserFileNames)
{
    // Names are numbered by single bits, so 1, 2, 4 and so on up to 128 are names one to eight. In
    // "name 3 left out", items 2, 1 and 8 give "A", "B", "", "D": each name is stored at its bit's
    // position rather than in arrival order, and the place for item 4 stays empty.
    const auto name = [](int bit, const QByteArray& text) { return titleFrame(TITLE_USER_FILE, bit, text); };
    struct NameShape {
        std::string name;
        Frames frames;
        // The expected name list in stored position order. RecordFile::encodeAll turns it into the
        // file's bytes.
        std::vector<QByteArray> stored;
        bool endMark = false;
        std::set<size_t> lostAcks = {};
    };
    const std::vector<NameShape> shapes = {
        {"names 1 to 8",
         {name(1, "A"), name(2, "B"), name(4, "C"), name(8, "D"), name(16, "E"), name(32, "F"), name(64, "G"),
          name(128, "H")},
         {"A", "B", "C", "D", "E", "F", "G", "H"}},
        {"out of order, name 3 left out", {name(2, "B"), name(1, "A"), name(8, "D")}, {"A", "B", "", "D"}},
        {"titles and texts among them",
         {titleFrame(TITLE_DISC, 1, "Disc"), name(1, "A"), textFrame(1, TITLE_USER_FILE, 2, "T"), name(2, "B")},
         {"A", "B"}},
        {"a name sent again after a lost ACK", {name(1, "A"), name(2, "B")}, {"A", "B"}, false, {0}},
        {"the end mark", {name(1, "A"), endMark(TITLE_USER_FILE, 2)}, {"A"}, true},
    };
    // Disc titles, text frames and the end mark's own item add nothing to the names file; only
    // user-file title frames are stored.
    for (const NameShape& s : shapes)
        expectRead(s.name, s.frames, RecordFile::encodeAll(s.stored), s.endMark, READ_USER_FILE_NAMES, 8, s.lostAcks);
}

namespace {

DiscIdRecord discId(int disc)
{
    DiscIdRecord id;
    // The first value is the disc number, which is 12 in every text case. The other values are the
    // same for every test.
    id.values = {int16_t(disc), 0x0b, 0x02, 0x56, 0x03};
    return id;
}

struct TextShape {
    std::string name;
    Frames frames;
    // Each line is taken without its CR. Blank lines stay in as empty entries.
    QList<QByteArray> lines; // after the key of the disc title
    bool endMark = false;
    std::set<size_t> lostAcks = {};
};

// Declared first so the loop over paces can be written above the single-pace check.
void expectTextReadAt(const TextShape& s, bool dvd, int items, const Pace& p);

// A disc text read of `frames` at every pace: the lines of the file after its header, and
// whether the end mark's box showed.
void expectTextRead(const TextShape& s, bool dvd, int items)
{
    for (const Pace& p : Paces)
        expectTextReadAt(s, dvd, items, p);
}

void expectTextReadAt(const TextShape& s, bool dvd, int items, const Pace& p)
{
    SCOPED_TRACE(s.name + ", " + p.name);
    ReadRig rig;
    pace(rig, p);
    Uploads uploads{rig.link, rig.titles};
    DiscText text{rig.link, rig.titles, uploads, rig.programDir.chopped(1)};
    answerOnce(rig, s.frames, s.lostAcks);
    QString path;
    {
        LineClaim line = LineClaim::take(rig.link, LineClaim::Use::Read);
        // A DVD read takes no argument in the position where the CD read passes 1; both reads get
        // the item count and 0xA0.
        path = dvd ? text.Read_DVD_TEXT(line, 1, discId(12), int16_t(items), 0xA0)
                   : text.Read_CD_TEXT(line, 1, discId(12), 1, int16_t(items), 0xA0);
    }
    ASSERT_FALSE(path.isEmpty());
    // The file is split on LF, so every line keeps its CR, which chopped(1) removes. If "Disc
    // Title =" is missing, indexOf returns -1 and the body stays empty, so the comparison fails.
    const QList<QByteArray> lines = ReadRig::fileContent(path).split('\n');
    QList<QByteArray> body;
    for (qsizetype i = lines.indexOf("Disc Title =\r"); i >= 0 && i < lines.size(); ++i)
        if (!lines[i].isEmpty())
            body << lines[i].chopped(1);
    EXPECT_EQ(body, s.lines);
    rig.sim.runForMs(20); // the PC's last unit crosses a paced line
    // Unlike a title read, a text read that ends on an end mark shows an error box, and the test
    // expects that exact box.
    if (s.endMark)
        rig.expectErrorBox(458, 358);
    else
        EXPECT_TRUE(rig.ui.of(Kind::Error).empty());
    // The same rule as for title reads applies: the PC sends EOT after an end mark and ACK after
    // the changer's EOT.
    EXPECT_EQ(rig.pcUnits().last(), s.endMark ? "04" : "06");
    rig.expectIdle();
}

} // namespace

// The CD-TEXT read, of a CD with tracks 1 to 3.
TEST(TitleStreamShapes, CdText)
{
    // The arguments are item, text and then block, with block defaulting to 1. For example, t(2,
    // "ack ", 2) is block 2 of track 2.
    const auto t = [](int item, const QByteArray& text, uint8_t block = 1) {
        return textFrame(block, TITLE_TRACK, item, text);
    };
    const QByteArray disc = textFrame(1, TITLE_DISC, 12, "Blue");
    const QByteArray artist = textFrame(1, TITLE_ARTIST, 12, "Me");
    // "Tr" + "ack " + "two" gives "Track two". An end mark naming track 4, past the last of 3,
    // fills nothing. Naming track 2 or track 1 fills every later track with "* NO TITLE *" and
    // keeps what was already received, so "Two" stays as track 1. A missing track leaves an empty
    // line. A missing artist leaves "Artist =" with nothing under it. Kinds 0, 4 and 6 and record
    // 0 add no line.
    const std::vector<TextShape> shapes = {
        {"track 2 in blocks numbered 1, 2, 2",
         {disc, t(1, "a"), t(2, "Tr"), t(2, "ack ", 2), t(2, "two", 2), t(3, "c"), artist},
         {"Disc Title =", "Blue", "Track Title =", "a", "Track two", "c", "Artist =", "Me"}},
        {"blocks numbered 1, 2, 3", {disc, t(1, "o"), t(1, "n", 2), t(1, "e", 3)},
         {"Disc Title =", "Blue", "Track Title =", "one", "Artist ="}},
        {"an end mark naming the track after the last", {disc, t(1, "a"), t(2, "b"), t(3, "c"), endMark(TITLE_TRACK, 4)},
         {"Disc Title =", "Blue", "Track Title =", "a", "b", "c", "Artist ="}, true},
        {"an end mark naming the next track", {disc, t(1, "a"), endMark(TITLE_TRACK, 2)},
         {"Disc Title =", "Blue", "Track Title =", "a", "* NO TITLE *", "* NO TITLE *", "Artist ="}, true},
        {"an end mark naming a track sent in blocks", {disc, t(1, "Tw"), t(1, "o", 2), endMark(TITLE_TRACK, 1)},
         {"Disc Title =", "Blue", "Track Title =", "Two", "* NO TITLE *", "* NO TITLE *", "Artist ="}, true},
        {"track 2 left out", {disc, t(1, "a"), t(3, "c"), artist},
         {"Disc Title =", "Blue", "Track Title =", "a", "", "c", "Artist =", "Me"}},
        {"the artist before the disc title", {artist, disc, t(1, "a")},
         {"Disc Title =", "Blue", "Track Title =", "a", "Artist =", "Me"}},
        {"kinds 0, 4 and 6 anywhere, and record 0",
         {textFrame(1, 0, 1, "x"), disc, t(0, "whole"), textFrame(1, 4, 1, "y"), t(1, "a"), textFrame(1, 6, 1, "z")},
         {"Disc Title =", "Blue", "Track Title =", "a", "Artist ="}},
        {"a track sent again after a lost ACK", {disc, t(1, "a"), t(2, "b")},
         {"Disc Title =", "Blue", "Track Title =", "a", "b", "Artist ="}, false, {1}},
        {"track 2 in blocks 1, 2, 2 of \"Na \", \"na \", \"na \"",
         {disc, t(1, "a"), t(2, "Na "), t(2, "na ", 2), t(2, "na ", 2), t(3, "c"), artist},
         {"Disc Title =", "Blue", "Track Title =", "a", "Na na na ", "c", "Artist =", "Me"}},
        {"track 1 in blocks 1, 2, 3, 3 of \"A\", \"BB\", \"CC\", \"CC\"",
         {disc, t(1, "A"), t(1, "BB", 2), t(1, "CC", 3), t(1, "CC", 3)},
         {"Disc Title =", "Blue", "Track Title =", "ABBCCCC", "Artist ="}},
        {"an equal block sent again after a lost ACK", {disc, t(1, "Na "), t(1, "na ", 2), t(1, "na ", 2)},
         {"Disc Title =", "Blue", "Track Title =", "Na na na ", "Artist ="}, false, {2}},
    };
    // Every CD case expects three tracks.
    for (const TextShape& s : shapes)
        expectTextRead(s, false, 3);
}

// The DVD text read, of a DVD of two titles.
TEST(TitleStreamShapes, DvdText)
{
    const auto t = [](int item, const QByteArray& text, uint8_t block = 1) {
        return textFrame(block, TITLE_TRACK, item, text);
    };
    const QByteArray disc = textFrame(1, TITLE_DISC, 13, "Film");
    // DVD files head their titles with "Title Title =". An end mark on the disc title fills both
    // titles with "* NO TITLE *", and the file then has no "Artist =" line. "X   " plus two blocks
    // of four blanks is kept as "X" and 11 blanks.
    const std::vector<TextShape> shapes = {
        {"title 1 in blocks numbered 1, 2, 2", {disc, t(1, "Ma"), t(1, "i", 2), t(1, "n", 2), t(2, "Extras")},
         {"Disc Title =", "Film", "Title Title =", "Main", "Extras", "Artist ="}},
        {"an end mark naming title 3 of 2", {disc, t(1, "Main"), t(2, "Extras"), endMark(TITLE_TRACK, 3)},
         {"Disc Title =", "Film", "Title Title =", "Main", "Extras", "Artist ="}, true},
        {"the disc title's end mark", {disc, endMark(TITLE_DISC, 13)},
         {"Disc Title =", "Film", "Title Title =", "* NO TITLE *", "* NO TITLE *"}, true},
        {"title 1 left out", {disc, t(2, "Extras")}, {"Disc Title =", "Film", "Title Title =", "", "Extras", "Artist ="}},
        {"a title sent again after a lost ACK", {disc, t(1, "Main"), t(2, "Extras")},
         {"Disc Title =", "Film", "Title Title =", "Main", "Extras", "Artist ="}, false, {1}},
        {"title 2 in blank blocks 1, 2, 2", {disc, t(1, "Main"), t(2, "X   "), t(2, "    ", 2), t(2, "    ", 2)},
         {"Disc Title =", "Film", "Title Title =", "Main", "X" + QByteArray(11, ' '), "Artist ="}},
    };
    // Every DVD case expects two titles.
    for (const TextShape& s : shapes)
        expectTextRead(s, true, 2);
}

// The changer did not hear the PC's NAK for a damaged frame: it gives its transfer up and
// asks to report (ENQ, up to four times 100 ms apart). No frame sent again starts with ENQ:
// the read fails at once with its box, and the report is answered at its first ENQ.
TEST(TitleStreamShapes, AChangerThatGaveUpAfterANakIsAnsweredAtOnce)
{
    ReadRig rig;
    // Only the byte time is set, so the PC reacts without the added wake delay.
    rig.sim.line().setByteTimeUs(1146);
    // One frame arrives damaged, and the changer does not hear the one NAK the PC sends for it.
    rig.peer().faults.badChecksums = 1;
    rig.peer().faults.deafNaks = 1;
    const QString target = rig.programDir + "alldisc.txt";
    // Written before the read so the test can show that the failed read leaves the old content in
    // place.
    ReadRig::writeFile(target, "kept");
    TitleRequest r;
    r.unit = 1;
    r.dataKind = READ_ALL_DISC_TITLES;
    r.itemTotal = 400;
    bool done = true;
    {
        LineClaim line = LineClaim::take(rig.link, LineClaim::Use::Read);
        done = rig.titles.Read_Changer_Text_to_File(line, r, target);
    }
    // One second covers the changer's up to four ENQs 100 ms apart and the status report after
    // them.
    rig.sim.runForMs(1000);
    EXPECT_FALSE(done);
    rig.expectErrorBox(313, 319);
    EXPECT_EQ(ReadRig::fileContent(target), "kept");

    // The wire is scanned in time order. Each mark is set only once the mark before it is set, so
    // the times follow the expected order. reportAt has no check that it is unset, so it takes the
    // last status report seen after the ACK.
    qint64 nakAt = -1, enqAt = -1, ackAt = -1, reportAt = -1, reportAckAt = -1;
    for (const sim::WireEntry& e : rig.peer().wire()) {
        // The value at position 1 is the byte the checks below take as the unit's kind.
        const uint8_t first = sim::byteAt(e.unit, 1);
        if (e.fromPc && first == NAK && nakAt < 0)
            nakAt = e.atMs;
        else if (!e.fromPc && first == ENQ && nakAt >= 0 && enqAt < 0)
            enqAt = e.atMs;
        else if (e.fromPc && first == ACK && enqAt >= 0 && ackAt < 0)
            ackAt = e.atMs;
        else if (!e.fromPc && first == STX && sim::byteAt(e.unit, 2) == Status_Report && ackAt >= 0)
            reportAt = e.atMs;
        else if (e.fromPc && first == ACK && reportAt >= 0 && reportAckAt < 0)
            reportAckAt = e.atMs;
    }
    ASSERT_GE(nakAt, 0);
    ASSERT_GE(enqAt, 0);
    ASSERT_GE(ackAt, 0) << "the changer's ENQ was never answered";
    // The PC must answer the first ENQ within 100 ms, before the changer's next ENQ.
    EXPECT_LT(ackAt - enqAt, 100) << "answered only after the changer asked again";
    ASSERT_GE(reportAt, 0);
    EXPECT_GE(reportAckAt, 0) << "the report was not taken";
    // One NAK, and no reply time waited out before the box.
    EXPECT_EQ(rig.pcUnits().filter("15").size(), 1);
    // The box must show less than 100 ms after the NAK, which means the PC did not wait out a
    // reply time before showing it.
    EXPECT_LT(rig.errorBoxes()[0].atMs - nakAt, 100);
    rig.expectIdle();
}
