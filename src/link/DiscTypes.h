#pragma once

#include "store/DiscIdText.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarvex {

// A CD or VCD, with or without the text bit: the discs whose id the PC computes from
// the table of contents. DVDs and MP3 discs carry an id from the changer instead.
constexpr bool isAudioCd(int mediaKind)
{
    return (mediaKind & 0x32) == 0x20;
}

// One row of an audio CD's table of contents, as plain numbers (not BCD).
struct TocRow {
    uint8_t minutes = 0;
    uint8_t seconds = 0;
    uint8_t frames = 0;

    friend bool operator==(const TocRow&, const TocRow&) = default;
};

// What the disc id read delivers. For an audio CD the rows, numbered from 1: row 1 is
// the lead-out and row t + 1 the start of track t. For any other disc the changer's four
// id numbers; the media kind says which half counts.
struct TocTable {
    std::vector<TocRow> rows;
    std::array<uint8_t, 4> idNumbers{};

    int rowCount() const { return static_cast<int>(rows.size()); }
    TocRow& row(int r) { return rows.at(static_cast<std::size_t>(r - 1)); }
    const TocRow& row(int r) const { return rows.at(static_cast<std::size_t>(r - 1)); }

    friend bool operator==(const TocTable&, const TocTable&) = default;
};

} // namespace tarvex
