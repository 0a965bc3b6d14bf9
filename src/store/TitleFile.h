#pragma once

#include "store/DataFolder.h"
#include "store/DiscIdText.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace tarvex {

// A disc title file ("DISC" + slot number + ".txt" in the data folder): its names, its
// keys, the one reading rule, its writer and what each reader takes from it.

// ---- Names ---------------------------------------------------------------------------

// The highest slot number of any changer; only numbers from 1 to this go into file names.
constexpr int kMaxSlotNo = 400;
constexpr bool isSlotNumber(int n)
{
    return n >= 1 && n <= kMaxSlotNo;
}

// File names in the data folder (dataDir ends in "/"). Each is empty when its number is
// not a slot number or its id is not 8 hexadecimal digits, so nothing else ever becomes
// part of a path.
QString titleFilePath(const DataFolder& dataDir, int discNo);     // "DISC12.txt"
QString setAsideFilePath(const DataFolder& dataDir, int discNo);  // "DISC12.tmp"
QString stashFilePath(const DataFolder& dataDir, const QByteArray& idText); // "t0b025603._xt"
// The stash of one disc among those that share the id: sig, 8 hexadecimal digits, tells it
// by its table of contents ("t0b025603_1a2b3c4d._xt"). Empty sig: the stash of the id alone
// (as stashes were kept before discs were told apart), whose disc is not known.
QString stashFilePath(const DataFolder& dataDir, const QByteArray& idText, const QByteArray& sig);
// The set-aside name beside a title file's path: its extension turned into "tmp".
QString setAsideFilePathOf(const QString& titlePath);
// What the slot held when its set-aside file was written ("DISC12.held"), beside it.
QString setAsideHolderPath(const DataFolder& dataDir, int discNo);
QString setAsideHolderPathOf(const QString& titlePath);

// ---- Keys ----------------------------------------------------------------------------

// Each key stands on a line of its own and compares equal only as a whole line, with
// case; its value is the line after it.
inline constexpr char kKeyDiscId[] = "DISC ID =";
inline constexpr char kKeyDiscNo[] = "DISC NO =";
inline constexpr char kKeyMinTno[] = "MIN TNO =";
inline constexpr char kKeyMaxTno[] = "MAX TNO =";
inline constexpr char kKeyMaxDir[] = "MAX DIR =";
inline constexpr char kKeyDiscTitle[] = "Disc Title =";
inline constexpr char kKeyTrackTitle[] = "Track Title =";
inline constexpr char kKeyTitleTitle[] = "Title Title =";
inline constexpr char kKeyArtist[] = "Artist =";
// The last line of a disc-text file into which no frame came; not the artist key.
inline constexpr char kSkeletonArtistKey[] = "ARTIST =";
// Read by the title upload only: the media kind byte of its frames. No writer writes it.
inline constexpr char kKeyMedia[] = "MEDIA =";

// How every reader of a title file reads it. A file laid out whole as the writer lays it
// (the header keys on their lines, the disc title, as many title lines as its range
// counts, the artist key and its value last) is read by place: each value is its line, whatever it reads like, so a
// title "Artist =" or "MAX TNO =" comes back as written. Any other file (one written by
// hand, or by a reader that got fewer titles than its range) is read by the key rule: a
// key line is never a value, and a value ends at the next key line, so a key with no
// value before the next key (an empty disc title, a file without track lines) reads as
// empty, never as the key's text.

// True for a line that is a key of a title file, in any letter case (so the capital
// "ARTIST =" that a disc-text file keeps when no text came counts too).
bool isTitleFileKey(QByteArrayView line);

// The longest line a title file keeps: more than an edit box takes (32,767 characters)
// and more than a disc's whole text can carry, so no value is ever cut on reading.
inline constexpr qsizetype kTitleFileMaxLine = 64 * 1024;

// The one parse of a title file: its lines (each cut to kTitleFileMaxLine on reading) and
// where each key stands. Every reader below is a view over it.
class TitleFileParse
{
public:
    explicit TitleFileParse(std::vector<QByteArray> lines);

    const std::vector<QByteArray>& lines() const { return m_lines; }

    // Position of the first line equal to key; nullopt without it.
    std::optional<size_t> keyLine(const char* key) const;
    bool has(const char* key) const { return keyLine(key).has_value(); }

    // The value of key: the line after it. nullopt when the key is missing or is the last
    // line; empty when a key line follows it.
    std::optional<QByteArray> value(const char* key) const;
    // The same, but nullopt also when a key line follows: the file holds no value of its own.
    std::optional<QByteArray> ownValue(const char* key) const;
    // The value lines of key (the track titles): the lines after it up to the next key line
    // or the end of the file; none when the key is missing.
    std::vector<QByteArray> values(const char* key) const;

    // The one DVD rule: the file's title key is "Title Title =" and it has no "Track Title
    // ="; a file with neither key is a DVD's when it has "MAX DIR =" and no "MIN TNO =".
    bool dvd() const;

    // Whether the file is laid out as the writer lays it, and so read by place.
    bool byPlace() const { return m_byPlace; }

private:
    bool placeKeys();
    bool isKeyAt(size_t i) const;

    std::vector<QByteArray> m_lines;
    std::array<std::optional<size_t>, 10> m_keyAt;
    bool m_byPlace = false;
};

// The slot's title file read and parsed; nullopt (with *error) when it is missing or
// cannot be read.
std::optional<TitleFileParse> readTitleFile(const QString& path, QString* error = nullptr);

// The disc title, as every list shows it: the value of "Disc Title =", empty when a key
// line follows it or the file ends there; nullopt when the file has no such key (the
// caller keeps its own title then). Cut to kListTitleBytes, the longest title a frame of
// the changer carries: no list or disc list line holds more.
std::optional<QByteArray> titleFileDiscTitle(const TitleFileParse& file);
// The same from the slot's title file; nullopt also when there is no file or it cannot be
// read.
std::optional<QByteArray> titleFileDiscTitle(const DataFolder& dataDir, int discNo);
inline constexpr qsizetype kListTitleBytes = 248;

// The id a title file carries: the line after its first "DISC ID =", lower-cased.
std::optional<QByteArray> titleFileId(const TitleFileParse& file);
// Whether the file carries idLower: the line after its first "DISC ID =" in either case,
// or the one after that exactly, where some writers left it.
bool titleFileCarriesId(const TitleFileParse& file, const QByteArray& idLower);

// ---- Writer --------------------------------------------------------------------------

// What a title file holds. The id stands as its writer cases it.
struct DiscTitleFile {
    QByteArray discId;
    int discNo = 0;
    bool dvd = false;   // "MAX DIR =" with titleCount instead of the track range,
                        // "Title Title =" instead of "Track Title ="
    int minTno = 1;
    int maxTno = 1;
    int titleCount = 0;
    QByteArray discTitle;
    std::vector<QByteArray> titles;
    QByteArray artist;

    // A disc-text read writes what came, and no more: without a disc title "Disc Title ="
    // is followed directly by the title key; after the titles stands the artist (Whole),
    // the artist key alone (KeyOnly: a track or an end mark came, no artist), nothing
    // (None: only the disc title came), or the skeleton's capital "ARTIST =" (Skeleton: no
    // frame came at all). The Edit tab and the CDDB writer write every line.
    bool hasDiscTitle = true;
    enum class Ending { Whole, KeyOnly, None, Skeleton } ending = Ending::Whole;
};
// Track range and title count as " 1 " (printed, the Edit tab and the CDDB writer) or
// "1" (plain, the disc-text readers). The slot number is always plain.
enum class NumberForm { Printed, Plain };

// The lines before "Disc Title =": id, slot number and track range (or title count).
std::vector<QByteArray> titleFileHeader(const DiscTitleFile& file, NumberForm form);
// The key of the title lines: "Title Title =" for a DVD, else "Track Title =".
const char* titleFileTrackKey(bool dvd);

// The file's bytes: CR LF after every line, control bytes inside a value turned to blanks.
// A file whose values would not read back as written (a disc-text read's that leaves out a
// value, or titles fewer than its range, with a title that reads like a key) is written
// whole instead, with the missing values and track lines empty.
QByteArray titleFileContent(const DiscTitleFile& file, NumberForm form);
// What titleFileContent writes of the file: the file itself when it reads back as written,
// else its whole form (every value line, missing tracks empty).
DiscTitleFile titleFileAsWritten(const DiscTitleFile& file);

// Whether every reader gets the file's disc title, titles and artist back from content
// exactly; a writer that cannot promise it says so rather than write the file.
bool titleFileReadsBack(const DiscTitleFile& file, const QByteArray& content);
// The same, with the message a writer shows when it does not.
bool titleFileReadsBack(const DiscTitleFile& file, const QByteArray& content, QString* error);

// A title file's lines, each with its own line end, so that a rewrite changes only the
// values it sets and keeps every other byte.
class TitleFileRewrite
{
public:
    explicit TitleFileRewrite(const QByteArray& content);

    // Sets the line after the first key line of the header (the lines before the titles,
    // so a title that reads like a key is never taken for one). A key on the last line, or
    // followed by another key, gets its value line added: writing over the next key would
    // lose it, and the titles with the title key. Returns false when the header lacks the key.
    bool setValue(const char* key, const QByteArray& value);

    QByteArray content() const;

private:
    struct Line {
        QByteArray text;
        QByteArray end;
    };
    std::vector<Line> m_lines;
    int m_header = 0;
};

// ---- Readers -------------------------------------------------------------------------
// Each reader's own policy, beside its view; all take the keys, values and DVD rule of the
// one parse.

// What the Edit tab takes: track numbers within 0 to 99 (anything else 0, so a corrupt
// file cannot build a huge grid), a range never ending before it starts. A DVD's file
// counts its titles from 1 to its "MAX DIR =". A value that is missing or is a key line is
// absent, so the box keeps its text.
struct TitleFileForEdit {
    bool dvd = false;
    int16_t minTno = 0;
    int16_t maxTno = 0;
    std::optional<QByteArray> discTitle;
    std::vector<QByteArray> titles;
    std::optional<QByteArray> artist;
};
TitleFileForEdit titleFileForEdit(const TitleFileParse& file);

// What the title upload takes, uncut. A DVD's file counts its titles from 1 to its "MAX
// DIR ="; a CD's first title line is its "MIN TNO =". An empty disc title is sent empty.
struct TitleFileForUpload {
    std::optional<int> discNo;
    std::optional<int> media;
    bool dvd = false;
    int firstItem = 1;
    int lastItem = 0;
    std::optional<QByteArray> discTitle;
    std::vector<QByteArray> tracks;
    QByteArray artist;
};
TitleFileForUpload titleFileForUpload(const TitleFileParse& file);

// What the Control tab's lists take: the track range (1 when missing or outside 0 to
// highestTrackNo), the disc title by the rule of every list, the "Track Title =" lines (a
// DVD's file gives none, and its range stays 1 to 1) and the artist.
struct TitleFileForLists {
    int16_t minTno = 1;
    int16_t maxTno = 1;
    std::optional<QByteArray> discTitle;
    std::vector<QByteArray> titles;
    std::optional<QByteArray> artist;
};
TitleFileForLists titleFileForLists(const TitleFileParse& file, int highestTrackNo);

// What the program panel's track list takes: the number after "MAX TNO =" (absent when it
// is none) and the titles after "Track Title =", numbered from 1 whatever the first track;
// no titles without that key (a DVD's file).
struct TitleFileForProgram {
    std::optional<int16_t> maxTno;
    std::optional<std::vector<QByteArray>> titles;
};
TitleFileForProgram titleFileForProgram(const TitleFileParse& file);

} // namespace tarvex
