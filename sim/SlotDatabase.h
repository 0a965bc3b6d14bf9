#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <map>
#include <vector>

namespace tarvex::sim {

class ChangerPeer;
struct Request;

// One slot of the changer: the disc in it and what the title memory holds for it.
struct Slot {
    bool loaded = false;   // a disc is in the slot
    uint8_t media = 0x20;  // media kind byte: 10h DVD-Audio, 11h DVD-Video, 20h CD, 21h VCD, 22h MP3, +80h text

    // An audio CD (media And 32h = 20h): its track range and table of contents, each row
    // minutes, seconds and frames: the lead-out first, then the start of every track.
    uint8_t firstTrack = 1;
    uint8_t lastTrack = 0;
    std::vector<std::array<uint8_t, 3>> toc;

    // Any other disc: its id as the eight ASCII digits the changer sends.
    QByteArray idDigits;
    // A DVD: the chapter count of each title. An MP3 disc: its highest track.
    std::vector<uint16_t> chapters;
    uint16_t mp3Tracks = 0;

    uint8_t userFile = 0;  // bit i: the disc belongs to user file i + 1
    uint8_t musicType = 0;

    // Loading: how long the disc takes to become ready after a play request (below 0: the
    // changer's usual time), or a disc that never becomes ready.
    int loadDelayMs = -1;
    bool neverReady = false;

    // The title memory; an empty text is a title the changer does not hold.
    QByteArray title;
    QByteArray artist;
    std::map<int, QByteArray> trackTitles; // by track number

    // The text the disc itself carries (CD-TEXT, or DVD text by DVD title), which the
    // changer reads from the disc; it counts only with the text bit (80h) in media.
    struct OwnText {
        QByteArray title;
        std::map<int, QByteArray> items; // by track or DVD title number
        QByteArray artist;
        int endMarkAfter = 0;            // the text stops with the end mark after this item
    };
    OwnText discText;

    // An audio CD of `tracks` tracks from track 1, each a few minutes long.
    static Slot audioCd(int tracks, QByteArray title = {}, QByteArray artist = {});
    // A DVD-Video with these chapter counts per title.
    static Slot dvd(QByteArray idDigits, std::vector<uint16_t> chapters, QByteArray title = {});
    static Slot mp3(QByteArray idDigits, uint16_t tracks, QByteArray title = {});
};

// What the changer holds: 400 slots, the eight user-file names and the program, and the
// replies it makes from them: disc ids and tables of contents, track ranges, user-file
// bytes, music types, the program list and the streams of its title memory.
class SlotDatabase {
public:
    static constexpr int SlotCount = 400;
    static constexpr int UserFileCount = 8;

    // Every slot empty, no names, no program.
    SlotDatabase() = default;
    // A fixed mix of CDs with and without titles, DVDs, MP3 discs and empty slots.
    static SlotDatabase sample();
    // The sample with a few discs that carry text of their own and nothing in the title
    // memory: CDs with CD-TEXT in slots 2 and 4, a DVD with text in slot 6. Every read of
    // their titles is answered from that text. The standalone simulator serves this one.
    static SlotDatabase sampleWithDiscText();

    // Slots 1 to 400.
    Slot& slot(int n);
    const Slot& slot(int n) const;

    std::array<QByteArray, UserFileCount> userFileNames; // empty: no name

    struct Step {
        uint16_t disc = 0;
        uint8_t group = 0;
        uint8_t track = 0;
    };
    std::vector<Step> program;

    // How the changer cuts its replies.
    int triplesPerIdBlock = 81;   // more triples go out in a second disc id block
    bool textFrames = false;      // titles as text frames in blocks, not as title frames
    int textBlockBytes = 40;      // text bytes in one text frame block
    int continuationBlock = 0;    // 0: blocks numbered 1, 2, 3 ...; else every block after
                                  // the first carries this number
    bool endMark = false;         // a one-disc stream of text frames stops at the first
                                  // track without a title, with the end mark
    // The PC asks for a disc's own text and for its titles in the title memory with the
    // same request: the next n one-disc reads of a disc with text are answered from the
    // disc's text, in text frames (disc title, items ascending, artist), the others from
    // the title memory.
    mutable int discTextReads = 0;

    // The reply frames to a request, whole; none: the changer answers EOT.
    std::vector<QByteArray> discIdReply(const Request& r) const;
    std::vector<QByteArray> trackRangeReply(const Request& r) const;
    std::vector<QByteArray> userFileReply(const Request& r) const;
    std::vector<QByteArray> musicTypeReply(const Request& r) const;
    std::vector<QByteArray> programReply(const Request& r) const;
    // Data kind 1 every disc title, 5 the user-file names, 6 the titles of one disc.
    std::vector<QByteArray> titleStream(const Request& r) const;

    // Takes a title frame or the program frame of the PC into memory. A track title goes
    // to the disc of the last disc title or artist, as the PC sends them in that order;
    // the disc's user-file byte and music type come with every disc, track and artist
    // frame. The one-byte text 01h is the empty title.
    void storeUpload(const QByteArray& frame);

    // The title memory (every slot's titles, artist, user-file byte and music type, and the
    // user-file names) as the text of a file, and back. A text that is not such a file
    // changes nothing and gives false with the reason in *why.
    QByteArray titleMemoryText() const;
    bool loadTitleMemory(const QByteArray& text, QString* why);
    // Forgets every title, artist and user-file name.
    void clearTitleMemory();

private:
    const Slot* loadedSlot(int n) const;
    // The frames of one title: a title frame, or text frames in blocks.
    void title(std::vector<QByteArray>& out, uint8_t unit, uint8_t kind, int item, const Slot& s,
               const QByteArray& text) const;
    void textBlocks(std::vector<QByteArray>& out, uint8_t unit, uint8_t kind, const QByteArray& attributes,
                    const QByteArray& text) const;
    std::vector<QByteArray> discTextStream(const Request& r, const Slot& s) const;

    std::array<Slot, SlotCount> slots_{};
    int uploadDisc_ = 0; // the disc the PC's title frames are for
};

// Lets the peer answer the reads from the database (which must outlive the peer).
void serveSlotDatabase(ChangerPeer& peer, const SlotDatabase& db);

} // namespace tarvex::sim
