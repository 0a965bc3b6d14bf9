#pragma once

#include "store/DataFolder.h"
#include "link/DiscTypes.h"
#include "store/TitleFile.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace tarvex {

// 1 when there is no file at path, 5 when the file carries the record's id (in either
// case), 0 otherwise (also when the file cannot be read). *read, when given, gets the file
// as read.
int Check_DISC_File_ID(const QString& path, const DiscIdRecord& id, std::optional<TitleFileParse>* read = nullptr);

// Moves the title file at path into the stash of the data folder under the id it carries,
// replacing an older stash of that id; a stash of that id written after the file is kept
// and the file removed instead (kept edits are never replaced by an older file). A file without a valid id is set aside as
// "tnoid" + number + "._xt" in the data folder instead. No file at path: nothing to do.
// False, with the file left where it was, when it cannot be read or moved.
// Whether the title file at `path` carries the id of a disc other than `id`; a file without
// an id carries none.
bool holdsOtherDiscTitles(const QString& path, const DiscIdRecord& id);
[[nodiscard]] bool Stash_DISC_File(const DataFolder& dataDir, const QString& path, QString* error = nullptr);
// Where the stash keeps titles of the id text: its stash file, or for a text that is no
// id a "tnoid" file of its own.
QString stashTarget(const DataFolder& dataDir, const QByteArray& idText);
// Keeps a title file's content in the stash under the id text (replacing an older stash of
// that id), for titles that may no longer go into their slot; *kept gets the file written.
[[nodiscard]] bool keepInStash(const DataFolder& dataDir, const QByteArray& idText, const QByteArray& content,
                               QString* kept, QString* error = nullptr);

// Brings the stash of the record's id back as the title file of slot value 1, with that
// slot number after "DISC NO =" and every other byte as stashed; the stash is then
// removed. A title file already in the slot that carries another id is stashed first; one
// that carries this id and was written after the stash is newer and stays (result 255).
// Returns 0 when restored (with *error set if the stash could not be removed), 255 when
// not: the stash holds nothing for the id, or a file could not be read or written (then
// *error says why and no titles are lost).
int Restore_DISC_File(const DataFolder& dataDir, const DiscIdRecord& id, QString* error = nullptr);

// Turns the set-aside title file at path into the title file of slot value 1: the values
// after "DISC ID =", "MIN TNO =" and "MAX TNO =" become the record's id in lower case and
// minTno and maxTno as digits (a DVD file has no track range and keeps its title count);
// the rest is copied as it is. Any title file of the slot is replaced and the set-aside
// file removed. No file at path: nothing to do. False, with *error, when a file cannot be
// read, written or removed.
[[nodiscard]] bool Convert_DISC_File(const DataFolder& dataDir, const QString& path, const DiscIdRecord& id,
                                     int minTno, int maxTno, QString* error = nullptr);

// Whether the slot of the record (value 1) holds titles of this disc: its title file
// carries the disc's id, or the disc's stashed titles could be brought back into it. A run
// that fills titles from the disc's text or a lookup leaves such a slot alone, so what the
// user wrote survives any number of runs.
bool keepsOwnTitles(const DataFolder& dataDir, const DiscIdRecord& id);

} // namespace tarvex
