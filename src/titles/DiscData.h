#pragma once

#include "store/DataFolder.h"
#include "link/DiscTypes.h"
#include "store/DiscDataFile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace tarvex {

class FileReplaces;
class LinkUi;

// Replaces the block of disc K (value 1 of the record) in the data folder's
// "discdata.txt" by a new one built from the arguments, written at the end of the file;
// creates the file when it is missing. The rewrite is atomic: on false (*error says why)
// the old file is as it was. A run that writes many blocks passes one rewriter to every
// write, so that no write reads the file again or passes over all of it.
[[nodiscard]] bool Write_DISCDATA(const DataFolder& dataDir, const DiscIdRecord& id, const TocTable& toc, int minTno,
                                  int maxTno, int userFileByte, int musicType, int mediaKind,
                                  QString* error = nullptr, DiscDataRewriter* rewriter = nullptr);

// Reads the block of the disc whose number is value 1 of the record from the disc data
// file at path: values 2 to 5, the track range, the media kind and, for an audio CD, a
// new table of contents. Sets value 1 to 0 when the block is missing or incomplete (also
// when a value is not a number, an id value lies outside 0 to 255, the track range
// outside 0 to 99, or a TRACK line does not hold three numbers between bars). The block
// is the one the disc data file's parse finds for the disc, as for every reader. Outputs
// whose section was not read keep the values they had; once a key is missing, the
// sections after it are not read either.
void Get_DISCDATA_Record(const QString& path, DiscIdRecord& id, TocTable& toc, int16_t& minTno, int16_t& maxTno,
                         int16_t& mediaKind);
// The same from the file parsed once by a caller that looks up many discs.
void Get_DISCDATA_Record(const DiscDataParse& file, DiscIdRecord& id, TocTable& toc, int16_t& minTno,
                         int16_t& maxTno, int16_t& mediaKind);
// The same from the lines of the disc's block as read (nullopt: the file could not be read).
void Get_DISCDATA_Record(std::optional<std::vector<QByteArray>> block, DiscIdRecord& id, TocTable& toc,
                         int16_t& minTno, int16_t& maxTno, int16_t& mediaKind);

// The Edit tab's save: writes the user-file byte and the music-type code of the disc into
// its block of "discdata.txt", and its disc title into its line of the disc list file
// "tempdisc.txt". A missing disc data file is told with message 409, a block without its
// "UFILE_" and "MTYPE_" keys with message 408 (information box, caption " ", OK), once the
// files are written; then the disc data file is left as it was and the disc list is still
// updated. A missing disc list is left missing. False, with *error, when a file could not
// be read or written; that file is then as it was.
// A value not given (never read from the changer nor set by the user) keeps its line; with
// neither the disc data file is not touched.
[[nodiscard]] bool Update_DISCDATA_TMPFile_DISC(const DataFolder& dataDir, int discNo, std::optional<int> userFileByte,
                                                std::optional<int> musicType, const QByteArray& discTitle, LinkUi& ui,
                                                QString* error = nullptr);
// The same in the save's two phases: the two files' new contents are staged in files after
// what the caller staged there (so that all cost the disk one commit); then callersFiles
// replaces the caller's files and only when it returns true are the two files replaced.
// False, with *error, when callersFiles or a file of the update failed.
[[nodiscard]] bool Update_DISCDATA_TMPFile_DISC(const DataFolder& dataDir, int discNo, std::optional<int> userFileByte,
                                                std::optional<int> musicType, const QByteArray& discTitle, LinkUi& ui,
                                                FileReplaces& files,
                                                const std::function<bool(QString* error)>& callersFiles,
                                                QString* error = nullptr);

} // namespace tarvex
