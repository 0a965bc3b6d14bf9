#pragma once

#include "link/DiscTypes.h"
#include "support/DataFolder.h"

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

inline tarvex::DiscIdRecord idOf(int discNo, std::array<int, 4> values)
{
    tarvex::DiscIdRecord id;
    id.values = {int16_t(discNo), int16_t(values[0]), int16_t(values[1]), int16_t(values[2]), int16_t(values[3])};
    return id;
}
