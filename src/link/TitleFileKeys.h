#pragma once

#include <QByteArray>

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

// A line that is one of the keys, in any letter case (the skeleton of a disc text file
// ends with "ARTIST ="): it ends the values before it and is never a value itself.
inline bool isTitleFileKeyLine(const QByteArray& line)
{
    for (const char* key : {kKeyDiscId, kKeyDiscNo, kKeyMinTno, kKeyMaxTno, kKeyMaxDir, kKeyDiscTitle, kKeyTrackTitle,
                            kKeyTitleTitle, kKeyArtist, kKeyMedia}) {
        if (line.compare(key, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace tarvex
