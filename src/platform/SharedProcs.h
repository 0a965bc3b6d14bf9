#pragma once

#include <QByteArray>

#include <cstdint>

namespace tarvex {

// The disc number tag that leads disc list items, program steps and disc list
// lines: the number right-aligned in three columns between brackets, then a
// blank ("[  7] ", "[ 42] ", "[400] "; wider numbers widen the tag).
QByteArray Bracket_Number(int16_t n);

// Upper-case hexadecimal without leading zeros, with a "0" in front of any
// value below 16 (negatives too: -1 gives "0FFFF").
QByteArray Hex2(int16_t n);

// A BCD byte from a table of contents; only the low byte of v counts, and
// digits above 9 are taken as they are (1Ah gives 20).
int16_t BCD_to_Decimal(int v);

// Position of the highest set bit counted from 1 at bit 0; 0 for no bit.
int16_t Top_Bit_Number(uint8_t b);

} // namespace tarvex
