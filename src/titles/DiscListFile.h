#pragma once

#include "link/LineClaim.h"
#include "link/Shared.h"
#include "link/TitleReception.h"
#include "platform/LineFile.h"
#include "store/DiscList.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace tarvex {

class ChangerLink;
class DiscReads;
class TitleReception;

inline QString allDiscPath(const QString& programDir)
{
    return programDir + QStringLiteral("alldisc.txt");
}

// The changer's side of a rebuild; the changer link fills it. Every read returns whether
// it went well and shows its own failure box.
struct DiscListReads {
    // The READ claim of the line held around each read (the rebuild runs where the line
    // is the caller's to take).
    std::function<LineClaim()> claimLine;
    // Reads the block that request asks for into the file at target; a target that could
    // not be written after a good read says why in *writeError.
    std::function<bool(const LineClaim& claim, const TitleRequest& request, const QString& target,
                       QString* writeError)>
        Read_Changer_Text_to_File;
    // Group count, lowest and highest track and media kind of disc discNo.
    std::function<bool(const LineClaim& claim, int16_t unit, int16_t discNo, int16_t& groups, int16_t& minTno,
                       int16_t& maxTno, int16_t& kind)>
        Read_MinMax_TNO;
};

// What a rebuild from the changer came to: filesOk is false (with *error) when a file
// could not be read or written; listRead when the changer's list was read and written.
struct DiscListRefresh {
    bool filesOk = true;
    bool listRead = false;
    explicit operator bool() const { return filesOk; }
};

// The reads of the changer link behind a rebuild (the objects must outlive the result).
DiscListReads changerDiscListReads(ChangerLink& link, TitleReception& titles, DiscReads& discs);

// Builds the disc list file from the changer (changer mode 1) or from what the file
// already knows (mode 2, or after a failed read). The file is built whole in memory and
// replaced in one atomic write, so it never holds a half-built list. Folders end in "/".
class DiscListFile
{
public:
    DiscListFile(Shared& shared, DiscListReads reads);

    // Set when a refresh has read the disc titles from the changer; the mode pass clears it.
    bool DiscListLoaded = false;

    // Reads the user-file names (on the first refresh) and every slot's disc title from the
    // changer, the track range of the disc in the player, and rewrites the file: listRead
    // when it did; otherwise the file and DiscListLoaded are as they were. filesOk false,
    // with *error for the caller to show, when a file could not be read or written.
    DiscListRefresh Refresh_TMPFile_DISC(const DataFolder& dataDir, const QString& programDir, QString* error = nullptr);

    // The first four lines of each slot the changer reported in the program folder's
    // "alldisc.txt", in the order reported: a title file's "Disc Title =" replaces the
    // changer's title; slots above MaxDiscNo are dropped. nullopt (with *error) when the
    // file is missing or unreadable. *emptySlots gets the slots the changer reported empty.
    std::optional<std::vector<DiscListRecord>> Make_TMPFile_DISC(const DataFolder& dataDir, const QString& programDir,
                                                                 QString* error = nullptr,
                                                                 std::vector<int>* emptySlots = nullptr) const;

    // One record for each slot 1 to MaxDiscNo: the first four lines of the slot's record
    // when the file has one, else "Unknown DISC", then "1", "1", "99". A missing file stays
    // missing. Reads the user-file names on the first pass. False, with *error, when the
    // file could not be read or written; it is then as it was.
    bool Fill_TMPFile_DISC_Unknown(const DataFolder& dataDir, QString* error = nullptr);

private:
    void readUserFileNames(const DataFolder& dataDir);
    // Fills the request frame for a block of the changer's title memory.
    TitleRequest askForTitles(uint8_t dataKind, int16_t itemTotal) const;

    Shared& m_shared;
    DiscListReads m_reads;
};

} // namespace tarvex
