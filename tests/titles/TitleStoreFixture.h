#pragma once

#include "link/DiscTypes.h"
#include "support/DataFolder.h"

#include <QByteArray>

#include <array>
#include <initializer_list>

// An audio CD's table: minutes, seconds, frames per row, the lead-out first.
inline tarvex::TocTable tocOf(std::initializer_list<tarvex::TocRow> rows)
{
    tarvex::TocTable toc;
    toc.rows = rows;
    return toc;
}

// Lead-out 10:00:00, track 1 at 00:02:00, track 2 at 04:30:10: id 0b025603.
inline const tarvex::TocTable kTwoTracks = tocOf({{10, 0, 0}, {0, 2, 0}, {4, 30, 10}});

// A title file of slot 12 as the Edit tab saves it, with a byte of the upper code page in
// a title and a blank-only artist, so that a copy that changes any byte shows.
inline const QByteArray kSlot12 = crlf({"DISC ID =", "0B025603", "DISC NO =", "12", "MIN TNO =", " 1 ", "MAX TNO =",
                                        " 2 ", "Disc Title =", "Caf\xE9 Songs", "Track Title =", "One", "", "Artist =", " "});

inline tarvex::DiscIdRecord idOf(int discNo, std::array<int, 4> values)
{
    tarvex::DiscIdRecord id;
    id.values = {int16_t(discNo), int16_t(values[0]), int16_t(values[1]), int16_t(values[2]), int16_t(values[3])};
    return id;
}
