#pragma once

#include <QByteArray>

#include <optional>
#include <vector>

namespace tarvex {

// Keys of a disc title file ("DISC" + slot number + ".txt" in the data folder). Each key
// stands on a line of its own and compares equal only as a whole line, with case; its
// value is the line after it.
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

} // namespace tarvex
