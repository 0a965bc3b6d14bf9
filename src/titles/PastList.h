#pragma once

#include "store/DataFolder.h"
#include "link/DiscTypes.h"

#include <QString>

namespace tarvex {

// The list of disc ids already looked up in the CDDB database, "pastlist.lst" in the data
// folder: 10-byte records of a 2-byte little-endian length (8) and the id text in lower
// case. It only grows, without a limit on its records.

// Appends the record's id; the list is created when missing. False, with *error, when the
// id is not valid or the file cannot be written.
[[nodiscard]] bool Add_Past_List(const DataFolder& dataDir, const DiscIdRecord& id, QString* error = nullptr);

// 255 when the record's id is in the list, 0 when not or when there is no list. A partial
// record at the end is ignored.
int Check_Past_List(const DataFolder& dataDir, const DiscIdRecord& id);

} // namespace tarvex
