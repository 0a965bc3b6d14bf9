#pragma once

#include "link/DiscTypes.h"

#include <QByteArray>

namespace tarvex {

// Fills values 2 to 5 of the record: computed from the rows of an audio CD, copied from
// the changer's id numbers for any other disc. Value 1 is left to the caller. Returns
// false, and leaves the record as it was, when the table cannot give an id whose four
// values each fit two hexadecimal digits: fewer than two rows, more than 255 rows, or a
// lead-out before the start of track 1.
[[nodiscard]] bool Make_DISC_ID(const TocTable& toc, DiscIdRecord& id, int mediaKind);

// The table of contents as the CDDB lookup takes it: the frame positions of tracks 1 to
// maxTno, then the lead-out, separated by blanks. Only the table and maxTno count. Empty
// when maxTno is below 1 or the table has fewer than maxTno + 1 rows.
QByteArray Make_TOC_String(const DiscIdRecord& id, const TocTable& toc, int minTno, int maxTno);

} // namespace tarvex
