/*
 * Holds the simulated changer's 400 slots, its user-file names and its program, and builds each
 * reply to a read as a list of whole frames made with makeFrame. serveSlotDatabase binds six reply
 * methods to sub-codes of command 00h. The disc-based replies give an empty list for an empty or
 * out-of-range slot. Title streams come out as title frames or as numbered text blocks, depending
 * on textFrames, and discTextReads decides when a disc's own text is sent instead. storeUpload
 * takes the PC's title and program frames back into memory, and titleMemoryText and
 * loadTitleMemory turn the titles into a line-based text file and back.
 */
#include "sim/SlotDatabase.h"

#include "sim/ChangerPeer.h"
#include "sim/SimFrames.h"

#include <QList>

#include <algorithm>
#include <cctype>
#include <limits>
#include <optional>

namespace tarvex::sim {

namespace {

// Frame types of the changer's replies.
constexpr uint8_t kTnoReply = 0x04;
constexpr uint8_t kDiscIdReply = 0x06;
constexpr uint8_t kUserFileReply = 0x07;
constexpr uint8_t kMusicTypeReply = 0x08;
constexpr uint8_t kPgmListFrame = 0x0D;
constexpr uint8_t kTextFrame = 0xFD;
constexpr uint8_t kTitleFrame = 0xFE;

// Title kinds.
constexpr uint8_t kDiscTitle = 1;
// Kind bytes that follow the unit in title and text frames, and that storeUpload checks.
constexpr uint8_t kTrackTitle = 2;
constexpr uint8_t kArtist = 3;
constexpr uint8_t kUserFileName = 6;

// One-byte texts.
constexpr uint8_t kNoDisc = 0;
// A text of exactly one byte with one of these values means no disc (00h) or no title (01h), not a
// real text.
constexpr uint8_t kNoTitle = 1;

// The title memory holds up to 20 track titles a disc.
constexpr int kTrackTitles = 20;
// DVD titles whose chapter counts fit one track range reply.
constexpr int kTitlesPerBlock = 76;
// The longest text of one title frame (LEN at most 250).
constexpr int kTitleFrameText = 243;

// The mask 32h ignores the text bit 80h and bit 0, so 20h CD, 21h VCD and A0h CD with text count
// as audio CDs, while 22h MP3 and the DVDs (masked 10h) do not.
bool isAudioCd(uint8_t media)
{
    return (media & 0x32) == 0x20;
}

// Packs two decimal digits into one byte for v from 0 to 99, so 59 gives 59h.
uint8_t bcd(int v)
{
    return uint8_t(((v / 10) << 4) | (v % 10));
}

// Writes the value little-endian, low byte first, as LEN is written, and keeps only its low 16
// bits.
void put16(QByteArray& d, int v)
{
    d.append(char(v & 0xFF));
    d.append(char((v >> 8) & 0xFF));
}

// Unit and disc, the start of most replies.
QByteArray unitAndDisc(const Request& r)
{
    QByteArray d;
    d.append(char(r.unit));
    put16(d, r.disc);
    return d;
}

} // namespace

Slot Slot::audioCd(int tracks, QByteArray title, QByteArray artist)
{
    Slot s;
    s.loaded = true;
    s.media = 0x20;
    s.firstTrack = 1;
    s.lastTrack = uint8_t(tracks);
    // About an hour in all, the tracks a little longer one after the other; the first
    // starts at 0:02.00.
    std::vector<std::array<uint8_t, 3>> starts;
    // Positions are counted in CD frames, 75 per second, starting from 150 (0:02.00).
    int frames = 2 * 75;
    const int seconds = tracks > 0 ? 3600 / tracks : 0;
    for (int t = 1; t <= tracks; ++t) {
        starts.push_back({uint8_t(frames / 4500), uint8_t(frames / 75 % 60), uint8_t(frames % 75)});
        // Example with 12 tracks: seconds is 300, so track 2 starts at 150 + 301*75 + 5 = 22730
        // frames, which is 5:03.05. Here 5 * t % 75 parses as (5*t) % 75.
        frames += (seconds + t % 7) * 75 + 5 * t % 75;
    }
    // After the loop, frames is the lead-out, which goes first in toc, so toc has tracks + 1 rows.
    // Zero tracks leave only a lead-out at 0:02.00.
    s.toc.push_back({uint8_t(frames / 4500), uint8_t(frames / 75 % 60), uint8_t(frames % 75)});
    s.toc.insert(s.toc.end(), starts.begin(), starts.end());
    s.title = std::move(title);
    s.artist = std::move(artist);
    return s;
}

Slot Slot::dvd(QByteArray idDigits, std::vector<uint16_t> chapters, QByteArray title)
{
    Slot s;
    s.loaded = true;
    s.media = 0x11;
    s.idDigits = std::move(idDigits);
    s.chapters = std::move(chapters);
    s.title = std::move(title);
    return s;
}

Slot Slot::mp3(QByteArray idDigits, uint16_t tracks, QByteArray title)
{
    Slot s;
    s.loaded = true;
    s.media = 0x22;
    s.idDigits = std::move(idDigits);
    s.mp3Tracks = tracks;
    s.title = std::move(title);
    return s;
}

SlotDatabase SlotDatabase::sample()
{
    SlotDatabase db;
    for (int n = 1; n <= SlotCount; ++n) {
        const QByteArray number = QByteArray::number(n);
        const QByteArray id = number.rightJustified(8, '0');
        Slot s;
        // The last digit of the slot number picks the disc: 0 leaves the slot empty, 3 a DVD, 5 a
        // CD without titles, 7 an MP3 disc, and any other digit a titled CD of 3 to 17 tracks.
        switch (n % 10) {
        case 0:
            break; // empty
        case 3:
            s = Slot::dvd(id, {uint16_t(n % 30 + 1), 12, 3}, "Film " + number);
            break;
        case 5:
            s = Slot::audioCd(n % 15 + 3); // no titles in the changer
            break;
        case 7:
            s = Slot::mp3(id, uint16_t(100 + n), "Collection " + number);
            break;
        default:
            s = Slot::audioCd(n % 15 + 3, "Album " + number, "Artist " + number);
            for (int t = 1; t <= s.lastTrack && t <= kTrackTitles; ++t)
                s.trackTitles[t] = "Song " + number + "-" + QByteArray::number(t);
            break;
        }
        // Empty slots get a user-file byte too. Slot 30 gets 1 << 6 = 64, and slot 12 gets 16 with
        // music type 2.
        s.userFile = uint8_t(n % 3 == 0 ? 1 << (n % 8) : 0);
        s.musicType = uint8_t(s.loaded ? n % 5 : 0);
        db.slot(n) = std::move(s);
    }
    // Only even indices get a name, so names 1, 3, 5 and 7 are set and 2, 4, 6 and 8 stay empty.
    for (int i = 0; i < UserFileCount; ++i)
        db.userFileNames[size_t(i)] = i % 2 == 0 ? "Favourites " + QByteArray::number(i + 1) : QByteArray();
    // Each step is disc, group and track.
    db.program = {{5, 0, 12}, {123, 1, 3}};
    return db;
}

SlotDatabase SlotDatabase::sampleWithDiscText()
{
    SlotDatabase db = sample();
    const auto cd = [&db](int n, int tracks, const QByteArray& title, const QByteArray& artist) {
        // Each replaced CD starts from a fresh slot, with an empty title memory and music type 0,
        // and keeps only the sample slot's user-file byte. Media A0h is an audio CD with the text
        // bit set.
        Slot s = Slot::audioCd(tracks);
        s.media = 0xA0;
        s.discText.title = title;
        for (int t = 1; t <= tracks; ++t)
            s.discText.items[t] = title + " track " + QByteArray::number(t);
        s.discText.artist = artist;
        s.userFile = db.slot(n).userFile;
        db.slot(n) = std::move(s);
    };
    cd(2, 9, "Text Album 2", "Text Artist 2");
    cd(4, 12, "Text Album 4", "Text Artist 4");
    Slot dvd = Slot::dvd("00000006", {14, 6, 2});
    dvd.media = 0x91;
    // endMarkAfter 0 matches none of the items, which start at 1, so this disc's text stream ends
    // with the artist.
    dvd.discText = {"Text Film 6", {{1, "Main feature"}, {2, "Making of"}, {3, "Trailer"}}, "Text Director 6", 0};
    db.slot(6) = std::move(dvd);
    // Every read of a disc with text gets the text, however often the program asks.
    db.discTextReads = std::numeric_limits<int>::max();
    return db;
}

Slot& SlotDatabase::slot(int n)
{
    // Slots are numbered from 1. at() throws std::out_of_range for any n outside 1 to 400, 0
    // included.
    return slots_.at(size_t(n - 1));
}

const Slot& SlotDatabase::slot(int n) const
{
    return slots_.at(size_t(n - 1));
}

const Slot* SlotDatabase::loadedSlot(int n) const
{
    // The range is tested before slot() is called, so a bad number gives null here instead of an
    // exception.
    if (n < 1 || n > SlotCount || !slot(n).loaded)
        return nullptr;
    return &slot(n);
}

std::vector<QByteArray> SlotDatabase::discIdReply(const Request& r) const
{
    const Slot* s = loadedSlot(r.disc);
    if (!s)
        return {};
    QByteArray first;
    first.append('\x01');
    first += unitAndDisc(r);
    first.append(char(s->media));
    if (!isAudioCd(s->media)) {
        first.append(QByteArray(4, '\0'));
        // Pads with '0' on the right or cuts to exactly eight digits, so "123" becomes "12300000".
        first += s->idDigits.leftJustified(8, '0', true);
        return {makeFrame(kDiscIdReply, first)};
    }
    first.append(char(s->firstTrack));
    first.append(char(s->lastTrack));
    QByteArray second;
    second.append('\x02');
    for (size_t row = 0; row < s->toc.size(); ++row) {
        // Rows past triplesPerIdBlock go to the second block, which starts with block number 02h.
        // With the default 81, a full first block holds 7 + 81*3 = 250 data bytes. A 12-track CD
        // has 13 rows and needs only one block.
        QByteArray& block = int(row) < triplesPerIdBlock ? first : second;
        for (uint8_t v : s->toc[row])
            block.append(char(bcd(v)));
    }
    std::vector<QByteArray> frames{makeFrame(kDiscIdReply, first)};
    // The second block is sent only when at least one row went in after its block number.
    if (second.size() > 1)
        frames.push_back(makeFrame(kDiscIdReply, second));
    return frames;
}

std::vector<QByteArray> SlotDatabase::trackRangeReply(const Request& r) const
{
    const Slot* s = loadedSlot(r.disc);
    if (!s)
        return {};
    QByteArray d;
    d.append('\x01');
    d += unitAndDisc(r);
    d.append(char(s->media));
    // For a DVD, a count byte capped at 255 is followed by at most 76 two-byte chapter counts, so
    // the count can be higher than the number of entries listed.
    if ((s->media & 0x32) == 0x10) {
        d.append(char(std::min<size_t>(s->chapters.size(), 255)));
        for (size_t t = 0; t < s->chapters.size() && t < kTitlesPerBlock; ++t)
            put16(d, s->chapters[t]);
    } else if ((s->media & 0x32) == 0x22) {
        // For an MP3 disc, the range starts at 1 and the highest track follows as two bytes.
        d.append('\x01');
        put16(d, s->mp3Tracks);
    } else {
        d.append(char(s->firstTrack));
        d.append(char(s->lastTrack));
    }
    return {makeFrame(kTnoReply, d)};
}

std::vector<QByteArray> SlotDatabase::userFileReply(const Request& r) const
{
    const Slot* s = loadedSlot(r.disc);
    if (!s)
        return {};
    return {makeFrame(kUserFileReply, unitAndDisc(r) + char(s->userFile))};
}

std::vector<QByteArray> SlotDatabase::musicTypeReply(const Request& r) const
{
    const Slot* s = loadedSlot(r.disc);
    if (!s)
        return {};
    return {makeFrame(kMusicTypeReply, unitAndDisc(r) + char(s->musicType))};
}

std::vector<QByteArray> SlotDatabase::programReply(const Request& r) const
{
    QByteArray d;
    d.append(char(r.unit));
    // The program is sent for any disc number. Each step takes four bytes after the count, so the
    // sample's two steps make 10 data bytes.
    d.append(char(program.size()));
    for (const Step& step : program) {
        put16(d, step.disc);
        d.append(char(step.group));
        d.append(char(step.track));
    }
    return {makeFrame(kPgmListFrame, d)};
}

void SlotDatabase::title(std::vector<QByteArray>& out, uint8_t unit, uint8_t kind, int item, const Slot& s,
                         const QByteArray& text) const
{
    // An empty slot shows the one byte 00h, and a loaded slot without this text shows 01h. So
    // shown is never empty and always yields at least one frame.
    const QByteArray shown = s.loaded ? (text.isEmpty() ? QByteArray(1, char(kNoTitle)) : text)
                                      : QByteArray(1, char(kNoDisc));
    // The five attribute bytes are the item (little-endian), the media (0 for an empty slot), the
    // user-file byte and the music type.
    QByteArray attributes;
    put16(attributes, item);
    attributes.append(char(s.loaded ? s.media : 0));
    attributes.append(char(s.userFile));
    attributes.append(char(s.musicType));
    // User-file names always go out as title frames. A title frame carries unit, kind, the
    // attributes and at most 243 text bytes, so LEN stays at 2 + 5 + 243 = 250.
    if (!textFrames || kind == kUserFileName) {
        QByteArray d;
        d.append(char(unit));
        d.append(char(kind));
        out.push_back(makeFrame(kTitleFrame, d + attributes + shown.left(kTitleFrameText)));
        return;
    }
    textBlocks(out, unit, kind, attributes, shown);
}

void SlotDatabase::textBlocks(std::vector<QByteArray>& out, uint8_t unit, uint8_t kind, const QByteArray& attributes,
                              const QByteArray& text) const
{
    // Cuts the text into pieces of textBlockBytes, one text frame each, and an empty text gives no
    // frame. Example: 90 bytes at 40 per block give blocks 1, 2, 3 of 40, 40 and 10 bytes, or 1,
    // 2, 2 with continuationBlock 2.
    for (int at = 0, block = 1; at < text.size(); at += textBlockBytes, ++block) {
        QByteArray d;
        d.append(char(block > 1 && continuationBlock > 0 ? continuationBlock : block));
        d.append(char(unit));
        d.append(char(kind));
        out.push_back(makeFrame(kTextFrame, d + attributes + text.mid(at, textBlockBytes)));
    }
}

std::vector<QByteArray> SlotDatabase::discTextStream(const Request& r, const Slot& s) const
{
    std::vector<QByteArray> out;
    // These are always text frames, whatever textFrames says. The attributes carry the slot's
    // media with its text bit, and the disc number for the disc title and artist.
    const auto attributes = [&](int item) {
        QByteArray a;
        put16(a, item);
        a.append(char(s.media));
        a.append(char(s.userFile));
        a.append(char(s.musicType));
        return a;
    };
    const Slot::OwnText& t = s.discText;
    textBlocks(out, r.unit, kDiscTitle, attributes(r.disc), t.title);
    // Items go out in ascending number, the order the map keeps.
    for (const auto& [item, text] : t.items) {
        textBlocks(out, r.unit, kTrackTitle, attributes(item), text);
        // The end mark is block 02h holding the one byte 01h. The stream stops there, so the
        // artist is not sent.
        if (item == t.endMarkAfter) {
            QByteArray d;
            d.append('\x02');
            d.append(char(r.unit));
            d.append(char(kTrackTitle));
            out.push_back(makeFrame(kTextFrame, d + attributes(item) + char(kNoTitle)));
            return out;
        }
    }
    textBlocks(out, r.unit, kArtist, attributes(r.disc), t.artist);
    return out;
}

std::vector<QByteArray> SlotDatabase::titleStream(const Request& r) const
{
    std::vector<QByteArray> out;
    switch (r.dataKind) {
    case 1:
        // Each of the 400 slots gives one title, and empty slots give the 00h text.
        for (int n = 1; n <= SlotCount; ++n)
            title(out, r.unit, kDiscTitle, n, slot(n), slot(n).title);
        break;
    case 5: {
        // A loaded slot with default media 20h and zero bytes, so an empty name shows as 01h
        // rather than 00h.
        Slot names;
        names.loaded = true;
        for (int i = 0; i < UserFileCount; ++i)
            title(out, r.unit, kUserFileName, 1 << i, names, userFileNames[size_t(i)]);
        break;
    }
    case 6: {
        if (r.disc < 1 || r.disc > SlotCount)
            break;
        const Slot& s = slot(r.disc);
        // discTextReads is mutable so this const read can count it down. Each one-disc read of a
        // disc with text uses up one.
        if (discTextReads > 0 && s.loaded && (s.media & 0x80)) {
            --discTextReads;
            return discTextStream(r, s);
        }
        title(out, r.unit, kDiscTitle, r.disc, s, s.title);
        // An empty slot ends after its disc title, which carries 00h.
        if (!s.loaded)
            break;
        title(out, r.unit, kArtist, r.disc, s, s.artist);
        int first = 1;
        int last = 0;
        if (isAudioCd(s.media)) {
            first = s.firstTrack;
            last = s.lastTrack;
        } else if ((s.media & 0x32) == 0x10) {
            // A DVD's title memory holds the chapters of the title asked for, from 1.
            const size_t title = std::clamp<size_t>(r.group, 1, std::max<size_t>(1, s.chapters.size()));
            // r.group picks the DVD title, clamped to the titles present. With no chapter list,
            // one track title is sent.
            last = s.chapters.empty() ? 1 : int(s.chapters[title - 1]);
        } else {
            // MP3 discs and any other media that are neither CD nor DVD send tracks 1 to
            // mp3Tracks.
            last = s.mp3Tracks;
        }
        // At most 20 track titles go out, so an MP3 disc of 107 tracks gives tracks 1 to 20.
        last = std::min(last, first + kTrackTitles - 1);
        // The changer's track records begin with "#0", which carries the disc's title;
        // the PC's program panel lists the disc's tracks only after it.
        title(out, r.unit, kTrackTitle, 0, s, s.title);
        for (int t = first; t <= last; ++t) {
            const auto it = s.trackTitles.find(t);
            // A track without a stored title goes out with the text 01h.
            const QByteArray text = it == s.trackTitles.end() ? QByteArray() : it->second;
            title(out, r.unit, kTrackTitle, t, s, text);
            if (textFrames && endMark && text.isEmpty()) {
                // The end mark: block 2 of the same title with the one byte 01h.
                QByteArray mark = out.back();
                // mid(5, size - 6) drops STX, type, LEN, the old block byte and the checksum,
                // leaving unit, kind, attributes and the 01h text. Prefixing 2 rebuilds this data
                // as block 2, and the loop then stops.
                mark = makeFrame(kTextFrame, char(2) + mark.mid(5, mark.size() - 6));
                out.push_back(mark);
                break;
            }
        }
        break;
    }
    default:
        break;
    }
    return out;
}

void SlotDatabase::storeUpload(const QByteArray& frame)
{
    // Only a frame exactly LEN + 5 bytes long is taken, and its checksum is not checked here.
    const int len = byteAt(frame, 3) + 256 * byteAt(frame, 4);
    if (frame.size() != len + 5)
        return;
    if (byteAt(frame, 2) == kPgmListFrame && len >= 2) {
        // The count in byte 6 is trusted only as far as LEN allows. LEN 10 holds at most (10 - 2)
        // / 4 = 2 steps, at bytes 7 and 11. The old program is cleared even when no step fits.
        const int steps = std::min(int(byteAt(frame, 6)), (len - 2) / 4);
        program.clear();
        for (int k = 0; k < steps; ++k) {
            const int at = 7 + 4 * k;
            program.push_back({uint16_t(byteAt(frame, at) + 256 * byteAt(frame, at + 1)), byteAt(frame, at + 2),
                               byteAt(frame, at + 3)});
        }
        return;
    }
    if (byteAt(frame, 2) != kTitleFrame || len < 8)
        return;
    // Counting bytes from 1: byte 5 is the unit, 6 the kind, 7-8 the item, 9 the media, 10 the
    // user-file byte and 11 the music type. The LEN - 7 text bytes start at byte 12.
    const uint8_t kind = byteAt(frame, 6);
    const int item = byteAt(frame, 7) + 256 * byteAt(frame, 8);
    QByteArray text = frame.mid(11, len - 7);
    if (text == QByteArray(1, char(kNoTitle)))
        text.clear();
    if (kind == kUserFileName) {
        // Only an item that is exactly one bit names a user file, and any other item stores
        // nothing.
        for (int i = 0; i < UserFileCount; ++i)
            if (item == 1 << i)
                userFileNames[size_t(i)] = text;
        return;
    }
    // A track title goes to the disc of the latest disc title or artist frame. Before any such
    // frame, uploadDisc_ is 0 and the frame is dropped.
    if (kind == kDiscTitle || kind == kArtist)
        uploadDisc_ = item;
    if (uploadDisc_ < 1 || uploadDisc_ > SlotCount)
        return;
    Slot& s = slot(uploadDisc_);
    // For any kind other than a user-file name, both bytes are rewritten when the disc is in
    // range, even for a kind that stores no text.
    s.userFile = byteAt(frame, 10);
    s.musicType = byteAt(frame, 11);
    if (kind == kDiscTitle)
        s.title = text;
    else if (kind == kArtist)
        s.artist = text;
    else if (kind == kTrackTitle)
        s.trackTitles[item] = text;
}

namespace {

constexpr char kMemoryHeader[] = "tarvexplus changer simulator title memory 1";

// A text as hex digits, "-" when empty, so that any byte fits on a line.
QByteArray field(const QByteArray& text)
{
    // toHex writes lower-case hex with no blanks, so a title with spaces cannot split the line,
    // and "-" keeps an empty text from becoming an empty field.
    return text.isEmpty() ? QByteArray("-") : text.toHex();
}

std::optional<QByteArray> unfield(const QByteArray& f)
{
    if (f == "-")
        return QByteArray();
    // An empty field, an odd length or a non-hex character makes the line damaged.
    if (f.isEmpty() || f.size() % 2 != 0)
        return std::nullopt;
    for (const char c : f) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
    }
    return QByteArray::fromHex(f);
}

std::optional<int> number(const QByteArray& f, int low, int high)
{
    bool ok = false;
    // toInt reads decimal only, and a value outside [low, high] counts as a failure.
    const int v = f.toInt(&ok);
    return ok && v >= low && v <= high ? std::optional<int>(v) : std::nullopt;
}

} // namespace

// The file holds the header, eight U lines, one D line for each of the 400 slots, and a T line for
// each stored track title in ascending track order. Slot 15 of the sample writes "D 15 128 0 - -".
// Media, tracks and disc text are not written.
QByteArray SlotDatabase::titleMemoryText() const
{
    QByteArray out = QByteArray(kMemoryHeader) + '\n';
    for (int i = 0; i < UserFileCount; ++i)
        out += "U " + QByteArray::number(i + 1) + ' ' + field(userFileNames[size_t(i)]) + '\n';
    for (int n = 1; n <= SlotCount; ++n) {
        const Slot& s = slot(n);
        out += "D " + QByteArray::number(n) + ' ' + QByteArray::number(s.userFile) + ' '
               + QByteArray::number(s.musicType) + ' ' + field(s.title) + ' ' + field(s.artist) + '\n';
        for (const auto& [track, text] : s.trackTitles)
            out += "T " + QByteArray::number(n) + ' ' + QByteArray::number(track) + ' ' + field(text) + '\n';
    }
    return out;
}

bool SlotDatabase::loadTitleMemory(const QByteArray& text, QString* why)
{
    // The lines are applied to a copy with its titles cleared, so a damaged file leaves *this
    // unchanged. User-file bytes and music types of slots without a D line keep their current
    // values. why is written only on failure and must then point to a string.
    SlotDatabase read = *this;
    read.clearTitleMemory();
    const QList<QByteArray> lines = text.split('\n');
    if (lines.isEmpty() || lines.first() != kMemoryHeader) {
        *why = QStringLiteral("it is not a title memory file of this simulator");
        return false;
    }
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines.at(i);
        // Only the empty piece after the final newline is allowed, and an empty line anywhere else
        // is damaged.
        if (line.isEmpty() && i == lines.size() - 1)
            break;
        const QList<QByteArray> f = line.split(' ');
        bool ok = false;
        if (f.size() == 3 && f[0] == "U") {
            const auto index = number(f[1], 1, UserFileCount);
            const auto name = unfield(f[2]);
            // A later line for the same name, slot or track overwrites an earlier one.
            if ((ok = index && name))
                read.userFileNames[size_t(*index - 1)] = *name;
        } else if (f.size() == 6 && f[0] == "D") {
            const auto n = number(f[1], 1, SlotCount);
            const auto userFile = number(f[2], 0, 255);
            const auto musicType = number(f[3], 0, 255);
            const auto title = unfield(f[4]);
            const auto artist = unfield(f[5]);
            if ((ok = n && userFile && musicType && title && artist)) {
                Slot& s = read.slot(*n);
                s.userFile = uint8_t(*userFile);
                s.musicType = uint8_t(*musicType);
                s.title = *title;
                s.artist = *artist;
            }
        } else if (f.size() == 4 && f[0] == "T") {
            const auto n = number(f[1], 1, SlotCount);
            const auto track = number(f[2], 1, 65535);
            const auto title = unfield(f[3]);
            if ((ok = n && track && title))
                read.slot(*n).trackTitles[*track] = *title;
        }
        if (!ok) {
            *why = QStringLiteral("line %1 is damaged").arg(i + 1);
            return false;
        }
    }
    *this = std::move(read);
    return true;
}

void SlotDatabase::clearTitleMemory()
{
    // Media, disc text, user-file bytes, music types and the program stay as they are.
    for (Slot& s : slots_) {
        s.title.clear();
        s.artist.clear();
        s.trackTitles.clear();
    }
    for (QByteArray& name : userFileNames)
        name.clear();
}

void serveSlotDatabase(ChangerPeer& peer, const SlotDatabase& db)
{
    // Each handler holds db by reference along with the member pointer, and answers command 00h
    // with its sub-code by calling that member on db.
    const auto serve = [&peer, &db](uint8_t sub, std::vector<QByteArray> (SlotDatabase::*reply)(const Request&) const) {
        peer.setCommandHandler(0x00, sub, [&db, reply](const Request& r) { return (db.*reply)(r); });
    };
    serve(0x01, &SlotDatabase::titleStream);
    serve(0x02, &SlotDatabase::trackRangeReply);
    serve(0x04, &SlotDatabase::discIdReply);
    serve(0x08, &SlotDatabase::userFileReply);
    serve(0x10, &SlotDatabase::musicTypeReply);
    serve(0x20, &SlotDatabase::programReply);
}

} // namespace tarvex::sim
