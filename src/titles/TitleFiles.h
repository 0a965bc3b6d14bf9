#pragma once

#include "store/DataFolder.h"
#include "link/DiscTypes.h"
#include "store/TitleFile.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace tarvex {

// 1 when there is no file at path, 5 when the file carries the record's id (upper or lower
// case), 0 otherwise (also when the file cannot be read). *read, when given, gets the file
// as read.
int Check_DISC_File_ID(const QString& path, const DiscIdRecord& id, std::optional<TitleFileParse>* read = nullptr);

// What tells apart discs that share an id: the signature of the table of contents the
// disc data file keeps for an audio CD (media kind `kind`), 8 hexadecimal digits. Empty for
// any other disc, whose id is the changer's own and which is told by its id alone.
QByteArray discSignature(const TocTable& toc, int kind);

// Whether the title file at `path` carries the id of a disc other than `id`; a file without
// an id carries none.
bool holdsOtherDiscTitles(const QString& path, const DiscIdRecord& id);

// Moves the title file at path into the stash of the data folder under the id it carries,
// replacing an older stash of that disc; a stash of that disc written after the file is
// kept and the file removed instead (kept edits are never replaced by an older file). When
// the file carries the id of `owner` (the disc its slot holds; the first form knows none),
// the stash is that disc's alone (ownerSig, its signature; empty when not known); a file of
// another id goes to the stash of its id, whose disc is not known. A file without a valid id is set aside as
// "tnoid" + number + "._xt" in the data folder instead. No file at path: nothing to do.
// False, with the file left where it was, when it cannot be read or moved.
[[nodiscard]] bool Stash_DISC_File(const DataFolder& dataDir, const QString& path, QString* error = nullptr);
[[nodiscard]] bool Stash_DISC_File(const DataFolder& dataDir, const QString& path, const DiscIdRecord& owner,
                                   const QByteArray& ownerSig, QString* error = nullptr);
// Where the stash keeps titles of the id text (and signature): its stash file, or for a text
// that is no id a "tnoid" file of its own.
QString stashTarget(const DataFolder& dataDir, const QByteArray& idText, const QByteArray& sig = {});
// Keeps a title file's content in the stash of the disc (id text and signature), replacing
// an older stash of it, for titles that may no longer go into their slot; *kept gets the
// file written.
[[nodiscard]] bool keepInStash(const DataFolder& dataDir, const QByteArray& idText, const QByteArray& sig,
                               const QByteArray& content, QString* kept, QString* error = nullptr);

// Brings the stash of the disc (the record's id, sig its signature) back as the title file
// of slot value 1, with that slot number after "DISC NO =" and every other byte as stashed;
// the stash is then removed. Only the disc's own stash is taken, else the stash of its id
// whose disc is not known; a stash of another disc of the same id never is. A title file
// in the slot that carries another id is stashed first. One that carries this id holds the
// slot's own titles: only kept edits of this slot written after it replace it; a stash from
// another slot never does (it may be another disc's with the same table).
// Returns 0 when restored (with *error set if the stash could not be removed), 255 when
// not: nothing to restore, or a file could not be read or written (then *error says why
// and no titles are lost).
int Restore_DISC_File(const DataFolder& dataDir, const DiscIdRecord& id, const QByteArray& sig,
                      QString* error = nullptr);

// Once the title file of slot value 1 holds the disc's newest titles (written by a save, a
// lookup, a text read, a submission, a restore or a conversion), the older stashes of the
// disc kept from that slot are dropped: they would only bring older titles back.
void supersedeStashes(const DataFolder& dataDir, const DiscIdRecord& id, const QByteArray& sig);

// Turns the set-aside title file at path into the title file of slot value 1 (sig: the
// disc's signature) through the one writer: the record's id in lower case, minTno and
// maxTno as digits (a DVD file keeps its title count), every title of the set-aside file,
// missing track lines empty. Any title
// file of the slot is replaced and the set-aside file removed. No file at path: nothing to
// do. False, with *error and the set-aside file kept, when a file cannot be read, written or
// removed, or its titles would not read back from the new file.
[[nodiscard]] bool Convert_DISC_File(const DataFolder& dataDir, const QString& path, const DiscIdRecord& id,
                                     const QByteArray& sig, int minTno, int maxTno, QString* error = nullptr);

// ---- Set-aside files ("DISC" + n + ".tmp": titles saved while the disc's id was not known)

// What slot n held when its set-aside file was written: a disc of the slot record (its id,
// value 1 the slot, and signature), or no disc the PC knew (id all 0).
struct SetAsideHolder {
    DiscIdRecord id;
    QByteArray sig;
    bool disc() const;
};
// The record's bytes, written beside the set-aside file by the save that writes it.
QByteArray setAsideHolderContent(const SetAsideHolder& holder);
// The record of slot n's set-aside file; nullopt without one (a set-aside file written
// before they were kept, or none).
std::optional<SetAsideHolder> readSetAsideHolder(const DataFolder& dataDir, int n);
// Keeps slot n's set-aside titles for the disc they were written for, away from the slot:
// in that disc's stash (its id after "DISC ID ="), or for a disc without an id in a kept
// file of its own. *kept gets the file written. The set-aside file and its record are then
// removed. False, with *error and nothing removed, when a file could not be read or written.
[[nodiscard]] bool keepSetAside(const DataFolder& dataDir, int n, const SetAsideHolder& holder, QString* kept,
                                QString* error = nullptr);
// Removes the record of slot n's set-aside file.
void forgetSetAsideHolder(const DataFolder& dataDir, int n);

// Whether the slot of the record (value 1) holds titles of this disc: its title file
// carries the disc's id, or the disc's stashed titles could be brought back into it. A run
// that fills titles from the disc's text or a lookup leaves such a slot alone, so what the
// user wrote survives any number of runs.
bool keepsOwnTitles(const DataFolder& dataDir, const DiscIdRecord& id, const QByteArray& sig);

} // namespace tarvex
