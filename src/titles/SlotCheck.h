#pragma once

#include "store/DataFolder.h"
#include "link/DiscTypes.h"
#include "store/DiscDataFile.h"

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

// What slot n holds, as the PC last learned it: a disc (its id with value 1 = n and the
// signature of its table, empty for a disc told by its id alone), no disc the PC knows (no
// block: a disc whose id was never read), or nothing at all (the changer reported the slot
// empty since a disc was last recorded there). An empty slot is not a disc without an id.
struct SlotHolder {
    enum class State { Unknown, Empty, Disc } state = State::Unknown;
    DiscIdRecord id;
    QByteArray sig;
};
SlotHolder slotHolder(const DataFolder& dataDir, int n);
// Whether the changer reported slot n empty since a disc was last recorded there.
bool slotReportedEmpty(const DataFolder& dataDir, int n);
// A disc was recorded in slot n: it is no longer empty. False, with *error, when the record
// of empty slots could not be rewritten.
[[nodiscard]] bool forgetSlotEmpty(const DataFolder& dataDir, int n, QString* error = nullptr);
// The changer reported discs in these slots (their ids not read): none of them is empty.
[[nodiscard]] bool forgetSlotsEmpty(const DataFolder& dataDir, const std::vector<int>& discs,
                                    QString* error = nullptr);
// The slot of id.value(1) holds that disc: its block is written when the record names
// another disc (another id, or the same id with another table) or none; a block of the same
// disc keeps its saved values. False, with
// *error, when the file could not be written.
[[nodiscard]] bool recordSlotDisc(const DataFolder& dataDir, const DiscIdRecord& id, const TocTable& toc, int minTno,
                                  int maxTno, int mediaKind, QString* error = nullptr);
// The slots hold no disc: their blocks are removed (one rewrite, none when no block names
// them) and they are recorded empty. False, with *error, when a file could not be written.
[[nodiscard]] bool recordSlotsEmpty(const DataFolder& dataDir, const std::vector<int>& discs, QString* error = nullptr);

// Whether slot disc.value(1) still holds `disc`: the record gives the slot the disc's id
// (values 2 to 5), or, for a disc without an id, none. A slot whose disc is not known is
// not known to hold it, and a slot reported empty holds no disc, with an id or without.
// `found` is what the slot holds: its id with value 1 the slot, all 0 for none; `empty`
// whether it was reported empty.
struct SlotCheck {
    bool holds = false;
    DiscIdRecord found;
    bool empty = false;
};
SlotCheck checkSlot(const DataFolder& dataDir, const DiscIdRecord& disc);
// The same, with what a load learned: atSeen is what the record gave the slot while the disc
// data file stood as seen took it. While it stands so, and the slot was not reported empty
// since, the slot still holds atSeen and no block is read.
SlotCheck checkSlot(const DataFolder& dataDir, const DiscIdRecord& disc, const DiscDataSeen& seen,
                    const DiscIdRecord& atSeen);

// Whether two records name one disc: the same id (values 2 to 5), and the same signature
// where both are known (an empty one is not known).
bool sameDisc(const DiscIdRecord& a, const QByteArray& aSig, const DiscIdRecord& b, const QByteArray& bSig);

// What the user is told when the slot of `disc` no longer holds it: which disc it holds
// now, that nothing of the slot changed, and where the titles (`whose`: "edited", "sent")
// were kept (keptPath, a stash file).
QString slotChangedMessage(const SlotCheck& check, const DiscIdRecord& disc, const QString& whose,
                           const QString& keptPath);

} // namespace tarvex
