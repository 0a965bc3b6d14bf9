#pragma once

#include "link/DiscTypes.h"

#include <QString>

namespace tarvex {

// Whether slot disc.value(1) still holds `disc`: the disc data file gives the slot the
// disc's id (values 2 to 5), or, for a disc without an id, no complete block; without a
// disc data file nothing says it changed. `found` is what the slot holds: the block's id with value 1 the slot, all 0 for
// none. Every road that writes a disc's files or title memory asks this first: a Read ALL
// DISCS run or a disc presented on the Control tab may have put another disc in the slot.
struct SlotCheck {
    bool holds = false;
    DiscIdRecord found;
};
SlotCheck checkSlot(const QString& dataDir, const DiscIdRecord& disc);

// What the user is told when the slot of `disc` no longer holds it: which disc it holds
// now, that nothing of the slot changed, and where the titles (`whose`: "edited", "sent")
// were kept (keptPath, a stash file).
QString slotChangedMessage(const SlotCheck& check, const DiscIdRecord& disc, const QString& whose,
                           const QString& keptPath);

} // namespace tarvex
