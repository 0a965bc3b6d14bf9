#pragma once

#include "store/DataFolder.h"
#include "link/DiscTypes.h"

#include <QString>

#include <vector>

namespace tarvex {

// Which disc each slot holds, as the PC last learned it: the slot's block of the disc data
// file (its id), or none (no complete block). Every road that learns what a slot holds
// keeps it: the loads, Read ALL DISCS, the presentation of the disc in the player, and the
// changer's reports of an empty slot. Every road that writes a disc's files or title memory
// asks checkSlot first.

// The disc slot n holds: values 2 to 5 its id with value 1 = n, all 0 for none.
DiscIdRecord slotRecord(const DataFolder& dataDir, int n);
// The slot of id.value(1) holds that disc: its block is written when the record names
// another disc or none (a block of the same disc keeps its saved values). False, with
// *error, when the file could not be written.
[[nodiscard]] bool recordSlotDisc(const DataFolder& dataDir, const DiscIdRecord& id, const TocTable& toc, int minTno,
                                  int maxTno, int mediaKind, QString* error = nullptr);
// The slots hold no disc: their blocks are removed (one rewrite, none when no block names
// them). False, with *error, when the file could not be written.
[[nodiscard]] bool recordSlotsEmpty(const DataFolder& dataDir, const std::vector<int>& discs, QString* error = nullptr);

// Whether slot disc.value(1) still holds `disc`: the record gives the slot the disc's id
// (values 2 to 5), or, for a disc without an id, none. A slot whose disc is not known is
// not known to hold it. `found` is what the slot holds: its id with value 1 the slot, all 0
// for none.
struct SlotCheck {
    bool holds = false;
    DiscIdRecord found;
};
SlotCheck checkSlot(const DataFolder& dataDir, const DiscIdRecord& disc);

// What the user is told when the slot of `disc` no longer holds it: which disc it holds
// now, that nothing of the slot changed, and where the titles (`whose`: "edited", "sent")
// were kept (keptPath, a stash file).
QString slotChangedMessage(const SlotCheck& check, const DiscIdRecord& disc, const QString& whose,
                           const QString& keptPath);

} // namespace tarvex
