#pragma once

#include "store/DiscIdText.h"

#include <QByteArray>
#include <QString>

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
QString titleFilePath(const QString& dataDir, int discNo);     // "DISC12.txt"
QString setAsideFilePath(const QString& dataDir, int discNo);  // "DISC12.tmp"
QString stashFilePath(const QString& dataDir, const QByteArray& idText); // "t0b025603._xt"
// The set-aside name beside a title file's path: its extension turned into "tmp".
QString setAsideFilePathOf(const QString& titlePath);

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
// Read by the title upload only: the media kind byte of its frames. No writer writes it.
inline constexpr char kKeyMedia[] = "MEDIA =";

// The one reading rule of every reader of a title file: a key line is never a value. A
// value ends at the next key line, so a key with no value before the next key (an empty
// disc title, a file without track lines) reads as empty, never as the key's text.

// True for a line that is a key of a title file, in any letter case (so the capital
// "ARTIST =" that a disc-text file keeps when no text came counts too).
bool isTitleFileKey(const QByteArray& line);

// Position of the first line equal to key; nullopt without it.
std::optional<size_t> titleFileKeyLine(const std::vector<QByteArray>& lines, const char* key);

// The value of key: the line after the first line equal to key. nullopt when the key is
// missing or is the last line; empty when a key line follows it.
std::optional<QByteArray> titleFileValue(const std::vector<QByteArray>& lines, const char* key);

// The value lines of key (the track titles): the lines after it up to the next key line or
// the end of the file; none when the key is missing.
std::vector<QByteArray> titleFileValues(const std::vector<QByteArray>& lines, const char* key);

// The disc title, as every list shows it: the value of "Disc Title =", empty when a key
// line follows it or the file ends there; nullopt when the file has no such key (the
// caller keeps its own title then).
std::optional<QByteArray> titleFileDiscTitle(const std::vector<QByteArray>& lines);
// The same from the slot's title file; nullopt also when there is no file or it cannot be
// read.
std::optional<QByteArray> titleFileDiscTitle(const QString& dataDir, int discNo);

// The id a title file carries: the line after its first "DISC ID =", lower-cased.
std::optional<QByteArray> titleFileId(const std::vector<QByteArray>& lines);
// Whether the file carries idLower: the line after its first "DISC ID =" in either case,
// or the one after that exactly, where some writers left it.
bool titleFileCarriesId(const std::vector<QByteArray>& lines, const QByteArray& idLower);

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
};

// Track range and title count as " 1 " (printed, the Edit tab and the CDDB writer) or
// "1" (plain, the disc-text readers). The slot number is always plain.
enum class NumberForm { Printed, Plain };

// The lines before "Disc Title =": id, slot number and track range (or title count).
std::vector<QByteArray> titleFileHeader(const DiscTitleFile& file, NumberForm form);
// The key of the title lines: "Title Title =" for a DVD, else "Track Title =".
const char* titleFileTrackKey(bool dvd);

// The file's bytes: CR LF after every line, control bytes inside a value turned to blanks.
QByteArray titleFileContent(const DiscTitleFile& file, NumberForm form);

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

// What the Edit tab takes: track numbers within 0 to 99 (anything else 0, so a corrupt
// file cannot build a huge grid), a range never ending before it starts. A DVD's file
// (no "MIN TNO =", a "MAX DIR =") counts its titles from 1 under "Title Title =". A value
// that is missing or is a key line is absent.
struct TitleFileForEdit {
    bool dvd = false;
    int16_t minTno = 0;
    int16_t maxTno = 0;
    std::optional<QByteArray> discTitle;
    std::vector<QByteArray> titles;
    std::optional<QByteArray> artist;
};
TitleFileForEdit titleFileForEdit(const std::vector<QByteArray>& lines);

// What the title upload takes, uncut. A DVD's file (no "Track Title =", a "Title Title =")
// counts its titles from 1 under "MAX DIR ="; a CD's first title line is its "MIN TNO =".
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
TitleFileForUpload titleFileForUpload(const std::vector<QByteArray>& lines);

// What the Control tab's lists take: the track range (1 when missing or outside 0 to
// highestTrackNo), the disc title by the rule of every list, the "Track Title =" lines and
// the artist.
struct TitleFileForLists {
    int16_t minTno = 1;
    int16_t maxTno = 1;
    std::optional<QByteArray> discTitle;
    std::vector<QByteArray> titles;
    std::optional<QByteArray> artist;
};
TitleFileForLists titleFileForLists(const std::vector<QByteArray>& lines, int highestTrackNo);

// What the program panel's track list takes. Keys and values alternate from the file's
// start: a key counts only on the place where a key is looked for. Titles are there only
// when "Track Title =" is found so; they end at a key line.
struct TitleFileForProgram {
    std::optional<int16_t> maxTno;
    std::optional<std::vector<QByteArray>> titles;
};
TitleFileForProgram titleFileForProgram(const std::vector<QByteArray>& lines);

} // namespace tarvex
