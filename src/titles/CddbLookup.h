#pragma once

#include "frame/CddbClient.h"
#include "link/DiscTypes.h"
#include "link/Shared.h"

#include <QByteArray>
#include <QString>

#include <functional>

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
    // sendDiscFile uploads a title file into the changer (Send_DISC_File_to_changer).
    CddbLookup(Shared& shared, LinkUi& ui, CddbClient& client, CddbDialogs& dialogs,
               std::function<void(const QString& path)> sendDiscFile);

    // 0 titles found, written and uploaded; 255 nothing found, no candidate taken, or the
    // titles could not be written; 1 several candidates announced but none delivered;
    // LookupFailed when the server could not be asked or gave no usable answer: a box
    // with the reason, the title file stays, the disc is not added to the past-lookup list.
    int Web_search_CDDB(const DiscIdRecord& id, const TocTable& toc, int minTno, int maxTno);
    // The same for a sequence that took its data folder when it began: the title file, the
    // stash and the past-lookup list are written there, whatever unit the changer reports
    // meanwhile.
    int Web_search_CDDB(const DiscIdRecord& id, const TocTable& toc, int minTno, int maxTno, const QString& dataDir);
    // The same for Read ALL DISCS: holds FormBusy, returns 255 at once when the run was
    // cancelled (also while it waits for the server: the late answer is dropped, nothing
    // is written or recorded), keeps CddbTocString, its box closes itself after 3 seconds, no upload is
    // tried without a changer, and the title file stays when nothing was found.
    int Web_search_CDDB_IN_ALL(const DiscIdRecord& id, const TocTable& toc, int minTno, int maxTno,
                               const QString& dataDir = {});
    static constexpr int LookupFailed = 2;

    // Submit Changes: the title file of the disc CddbDisc belongs to, in the folder it was
    // looked up in, from CddbDisc (the old one stashed), uploaded into the changer. False
    // with *why when it cannot be written.
    bool storeEditedRecord(QString* why);
    // The same record kept in the stash under its disc's id instead, for a slot that no
    // longer holds the disc; *kept gets the stash file.
    bool keepEditedRecord(QString* kept, QString* why);

    // Writes the disc's title file from CddbDisc (replaced whole). False, with *error, when
    // the disc number is no slot or the file cannot be written.
    // CddbDisc in the title file layout for disc id.
    QByteArray recordFileContent(const DiscIdRecord& id, int minTno, int maxTno) const;
    [[nodiscard]] bool Write_DISC_File_from_CDDB(const DiscIdRecord& id, int minTno, int maxTno,
                                                 QString* error = nullptr, const QString& dataDir = {});

    CddbClient& client() { return client_; }
    CddbDialogs& dialogs() { return dialogs_; }
    LinkUi& ui() { return ui_; }
    Shared& shared() { return shared_; }

    CddbDiscRecord CddbDisc;     // the record of the last successful lookup (or Update Info)
    QByteArray CddbTocString;    // the TOC string of the last single-disc lookup
    int32_t CddbDialogResult = 0; // the answer of the last dialog opened from the CDDB menu
    int CddbState = 0;           // 1 while a lookup runs, 0 titles written, 255 nothing found
    // The disc CddbDisc belongs to, and the disc of CddbTocString: what an edited record is
    // written for.
    CddbLookupInputs CddbDiscInputs;
    CddbLookupInputs CddbTocInputs;
    // The data folder each of those discs was looked up in: a submission writes its record
    // there, whatever folder the program uses by then.
    QString CddbDiscDir;
    QString CddbTocDir;

private:
    int search(const DiscIdRecord& id, const TocTable& toc, int minTno, int maxTno, bool inAll, QString dataDir);
    // Stashes the old title file and writes and uploads the new one in dataDir; false with *why.
    bool takeRecord(const CddbLookupInputs& inputs, bool inAll, const QString& dataDir, QString* why);
    void notFound(const DiscIdRecord& id, const QString& why, bool inAll);
    void lookupFailed(const DiscIdRecord& id, const QString& why, bool inAll);

    Shared& shared_;
    LinkUi& ui_;
    CddbClient& client_;
    CddbDialogs& dialogs_;
    std::function<void(const QString&)> sendDiscFile_;
    bool searching_ = false;
};

} // namespace tarvex
