#pragma once

#include "frame/CddbClient.h"
#include "link/DiscTypes.h"
#include "link/Shared.h"
#include "store/TitleFile.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace tarvex {

class CddbDialogs;
class LinkUi;
struct Shared;

// Looks audio CDs up in the CDDB database. On success the disc's old title file goes into
// the stash, the new one is written from the record and uploaded into the changer; every
// disc id looked up is recorded in the past-lookup list. One lookup at a time (one asked
// for while another waits is refused); the client waits for the server in the event loop,
// and its time-out bounds each call whole. A single-disc lookup shows a small box with
// Cancel while it waits; Cancel gives the lookup up (255, nothing touched, no box).
class CddbLookup {
public:
    // sendDiscFile uploads a title file of a place into the changer of its unit
    // (Send_DISC_File_to_changer).
    using SendDiscFile = std::function<void(const DiscPlace& place, const QString& path)>;
    CddbLookup(Shared& shared, LinkUi& ui, CddbClient& client, CddbDialogs& dialogs, SendDiscFile sendDiscFile);

    // Looks the disc of place up: place is the unit and folder the calling sequence took
    // as it began; the title file, the stash, the past-lookup list and the upload go
    // there, whatever unit the changer reports meanwhile.
    // 0 titles found, written and uploaded; 255 nothing found, no candidate taken, or the
    // titles could not be written; 1 several candidates announced but none delivered;
    // LookupFailed when the server could not be asked or gave no usable answer: a box
    // with the reason, the title file stays, the disc is not added to the past-lookup list.
    int Web_search_CDDB(const DiscPlace& place, const DiscIdRecord& id, const TocTable& toc, int minTno, int maxTno);
    // The same for Read ALL DISCS: holds FormBusy, returns 255 at once when the run was
    // cancelled (also while it waits for the server: the late answer is dropped, nothing
    // is written or recorded), keeps CddbTocString, its box closes itself after 3 seconds, no upload is
    // tried without a changer, and the title file stays when nothing was found.
    int Web_search_CDDB_IN_ALL(const DiscPlace& place, const DiscIdRecord& id, const TocTable& toc, int minTno,
                               int maxTno);
    static constexpr int LookupFailed = 2;

    // Submit Changes: the title file of the disc CddbDisc belongs to, in the place's
    // folder, from CddbDisc (the old one stashed), uploaded into the place's unit. False
    // with *why when it cannot be written.
    bool storeEditedRecord(const DiscPlace& place, QString* why);
    // The same record kept in the stash of the place's folder under its disc's id instead,
    // for a slot that no longer holds the disc; *kept gets the stash file.
    bool keepEditedRecord(const DiscPlace& place, QString* kept, QString* why);

    // Writes the disc's title file from CddbDisc (replaced whole). False, with *error, when
    // the disc number is no slot or the file cannot be written.
    // CddbDisc in the title file layout for disc id.
    QByteArray recordFileContent(const DiscIdRecord& id, int minTno, int maxTno) const;
    DiscTitleFile recordFile(const DiscIdRecord& id, int minTno, int maxTno) const;
    [[nodiscard]] bool Write_DISC_File_from_CDDB(const DataFolder& dataDir, const DiscIdRecord& id, int minTno,
                                                 int maxTno, QString* error = nullptr);

    CddbClient& client() { return client_; }
    CddbDialogs& dialogs() { return dialogs_; }
    LinkUi& ui() { return ui_; }
    Shared& shared() { return shared_; }

    CddbDiscRecord CddbDisc;     // the record of the last successful lookup (or Update Info)
    // CddbDisc as the lookup took it, Update Info made it or the last submission sent it:
    // a change made in Update Info is pending while CddbDisc differs from it.
    CddbDiscRecord CddbDiscTaken;
    bool changePending() const { return CddbDisc != CddbDiscTaken; }
    QByteArray CddbTocString;    // the TOC string of the last single-disc lookup
    int32_t CddbDialogResult = 0; // the answer of the last dialog opened from the CDDB menu
    int CddbState = 0;           // 1 while a lookup runs, 0 titles written, 255 nothing found
    // The disc CddbDisc belongs to, and the disc of CddbTocString: what an edited record is
    // written for.
    CddbLookupInputs CddbDiscInputs;
    CddbLookupInputs CddbTocInputs;
    // The unit and data folder each of those discs was looked up in: a submission writes
    // its record there, whatever unit the program follows by then.
    std::optional<DiscPlace> CddbDiscPlace;
    std::optional<DiscPlace> CddbTocPlace;

private:
    int search(const DiscPlace& place, const DiscIdRecord& id, const TocTable& toc, int minTno, int maxTno,
               bool inAll);
    // Stashes the old title file and writes the new one in the place's folder and uploads
    // it into its unit; false with *why.
    bool takeRecord(const CddbLookupInputs& inputs, bool inAll, const DiscPlace& place, QString* why);
    void notFound(const DiscIdRecord& id, bool inAll);
    // Says once what of the record just stored the title file could not keep.
    void tellWhatWasNotKept(const DiscIdRecord& id, bool inAll);
    void lookupFailed(const DiscIdRecord& id, const QString& why, bool inAll);

    Shared& shared_;
    LinkUi& ui_;
    CddbClient& client_;
    CddbDialogs& dialogs_;
    SendDiscFile sendDiscFile_;
    bool searching_ = false;
};

} // namespace tarvex
