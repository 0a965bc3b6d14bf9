#include "titles/CddbLookup.h"

#include "frame/CddbDialogs.h"
#include "frame/FieldText.h"
#include "link/LinkUi.h"
#include "link/Shared.h"
#include "platform/AtomicFile.h"
#include "platform/Messages.h"
#include "titles/DiscId.h"
#include "titles/PastList.h"
#include "titles/TitleFiles.h"

#include <QDialog>
#include <QScopedValueRollback>

#include <algorithm>

namespace tarvex {

CddbLookup::CddbLookup(Shared& shared, LinkUi& ui, CddbClient& client, CddbDialogs& dialogs,
                       SendDiscFile sendDiscFile)
    : shared_(shared), ui_(ui), client_(client), dialogs_(dialogs), sendDiscFile_(std::move(sendDiscFile))
{
}

int CddbLookup::Web_search_CDDB(const DiscPlace& place, const DiscIdRecord& id, const TocTable& toc, int minTno,
                                int maxTno)
{
    return search(place, id, toc, minTno, maxTno, false);
}

int CddbLookup::Web_search_CDDB_IN_ALL(const DiscPlace& place, const DiscIdRecord& id, const TocTable& toc,
                                       int minTno, int maxTno)
{
    const FormBusyScope busy(shared_.FormBusy);
    return search(place, id, toc, minTno, maxTno, true);
}

int CddbLookup::search(const DiscPlace& place, const DiscIdRecord& id, const TocTable& toc, int minTno, int maxTno,
                       bool inAll)
{
    // place is the disc's unit and folder as its sequence began: a report of another unit
    // while the lookup waits switches the program's folder, never this disc's files.
    // The window stays usable while a lookup waits; a lookup asked for meanwhile waits for
    // nothing and touches nothing of the one that runs.
    if (searching_) {
        ui_.Show_Error_Dialog(QStringLiteral("Another CDDB lookup is still waiting for the server."),
                              messageText(360) + QString::number(id.value(1)), inAll ? 3 : 0);
        return LookupFailed;
    }
    const QScopedValueRollback<bool> searching(searching_, true);
    ui_.setBusyPointer(true);
    CddbState = 1;
    const QByteArray tocString = Make_TOC_String(id, toc, minTno, maxTno);
    if (inAll && !shared_.AllReadContinue) {
        ui_.setBusyPointer(false);
        CddbState = 0;
        return 255;
    }
    if (!inAll) {
        CddbTocString = tocString;
        shared_.CddbDiscLoaded = 0;
    }

    // The progress box's Cancel of Read ALL DISCS ends the wait for the server; what the
    // server says later is dropped, and nothing of the disc is touched.
    struct CancelCheck {
        CddbClient& client;
        ~CancelCheck() { client.setCancelCheck({}); }
    } cancelCheck{client_};
    // A single-disc lookup shows that it waits, in a small box with a Cancel of its own.
    bool userCancelled = false;
    if (inAll)
        client_.setCancelCheck([this] { return !shared_.AllReadContinue; });
    else
        client_.setCancelCheck([&userCancelled] { return userCancelled; });
    const auto waiting = [&](const auto& call) {
        std::unique_ptr<QDialog> box;
        if (!inAll)
            box = dialogs_.openWaitBox(QStringLiteral("Looking disc %1 up in the CDDB database ...").arg(id.value(1)),
                                       [&userCancelled] { userCancelled = true; });
        return call();
    };
    const auto givenUp = [&] {
        ui_.setBusyPointer(false);
        CddbState = 0;
        return 255;
    };

    shared_.CddbLookupStatus = 1;
    const CddbQueryAnswer answer = waiting([&] { return client_.lookupByToc(tocString); });
    if (answer.cancelled || userCancelled)
        return givenUp();
    shared_.CddbLookupStatus = answer.status;
    const CddbLookupInputs inputs{id, int16_t(minTno), int16_t(maxTno), toc};

    // Why the server could not answer; it decides nothing about the disc.
    QString serverError = answer.error;
    QString why;
    std::optional<CddbDiscRecord> found;
    bool decided = true;
    if (!serverError.isEmpty()) {
        decided = false;
    } else if (answer.status == CddbQueryAnswer::Several) {
        if (answer.candidates.empty()) {
            decided = false; // CddbState stays 1
        } else {
            const int chosen = dialogs_.chooseCandidate(answer.candidates);
            if (chosen >= 0 && std::size_t(chosen) < answer.candidates.size()
                && answer.candidates[std::size_t(chosen)].hasIdentity()) {
                CddbDiscRecord full;
                const bool read = waiting([&] {
                    return client_.readFullRecord(answer.candidates[std::size_t(chosen)], full, &serverError);
                });
                if ((inAll && !shared_.AllReadContinue) || userCancelled)
                    return givenUp();
                if (read)
                    found = full;
                else
                    decided = false;
            }
        }
    } else if (answer.status == CddbQueryAnswer::OneMatch) {
        found = answer.match;
    }
    if (!serverError.isEmpty()) {
        lookupFailed(id, serverError, inAll);
    } else if (decided && found) {
        // A record the title file cannot take is refused: the titles, the record of the
        // last lookup (with a change pending for it) and the past-lookup list stay as they were.
        const CddbDiscRecord before = CddbDisc;
        CddbDisc = *found;
        if (takeRecord(inputs, inAll, place, &why)) {
            CddbDiscTaken = CddbDisc;
            CddbDiscInputs = inputs;
            CddbDiscPlace = place;
            CddbState = 0;
            tellWhatWasNotKept(id, inAll);
        } else {
            CddbDisc = before;
            lookupFailed(id, why, inAll);
        }
    } else if (decided) {
        notFound(id, inAll);
    }

    shared_.CddbDiscLoaded = int16_t(shared_.CddbLookupStatus);
    ui_.setBusyPointer(false);
    // A lookup the server could not answer found out nothing: the disc stays to be looked
    // up, and the menu keeps acting on the last lookup that ran to its end.
    if (CddbState != LookupFailed) {
        shared_.CddbLastLookup = inputs;
        if (!inAll) {
            CddbTocInputs = inputs;
            CddbTocPlace = place;
        }
        if (Check_Past_List(place.folder, id) == 0 && !Add_Past_List(place.folder, id, &why))
            ui_.Show_Error_Dialog(why, messageText(360) + QString::number(id.value(1)), inAll ? 3 : 0);
    }
    const int result = CddbState;
    CddbState = 0;
    return result;
}

namespace {

// Only audio CDs are looked up: their tables tell them apart.
QByteArray lookedUpSignature(const CddbLookupInputs& inputs)
{
    return discSignature(inputs.CddbToc, 0x20);
}

} // namespace

bool CddbLookup::takeRecord(const CddbLookupInputs& inputs, bool inAll, const DiscPlace& place, QString* why)
{
    const DataFolder& dataDir = place.folder;
    const DiscIdRecord& id = inputs.CddbDiscInfo;
    const QString path = titleFilePath(dataDir, id.value(1));
    // A record the title file cannot give back as it came changes nothing.
    const DiscTitleFile record = recordFile(id, inputs.CddbMinTno, inputs.CddbMaxTno);
    const auto tooLong = [](const QByteArray& text) { return text.size() > kTitleFileMaxLine; };
    if (tooLong(record.discTitle) || tooLong(record.artist)
        || std::any_of(record.titles.begin(), record.titles.end(), tooLong)) {
        if (why)
            *why = QStringLiteral("A title of the CDDB record is longer than the %1 characters (64 KB) a title file "
                                  "keeps: the record is not used.")
                       .arg(kTitleFileMaxLine);
        return false;
    }
    if (!titleFileReadsBack(record, titleFileContent(record, NumberForm::Printed), why))
        return false;
    // The old titles must be safe in the stash before the file is replaced; once the new
    // file is in place, older kept titles of this disc from this slot give way to it.
    const QByteArray sig = lookedUpSignature(inputs);
    if (!Stash_DISC_File(dataDir, path, id, sig, why))
        return false;
    if (!Write_DISC_File_from_CDDB(dataDir, id, inputs.CddbMinTno, inputs.CddbMaxTno, why))
        return false;
    supersedeStashes(dataDir, id, sig);
    if (sendDiscFile_ && !(inAll && shared_.TarminalState == TARMINAL_OFFLINE))
        sendDiscFile_(place, path);
    return true;
}

bool CddbLookup::storeEditedRecord(const DiscPlace& place, QString* why)
{
    return takeRecord(CddbDiscInputs, false, place, why);
}

bool CddbLookup::keepEditedRecord(const DiscPlace& place, QString* kept, QString* why)
{
    const CddbLookupInputs& in = CddbDiscInputs;
    return keepInStash(place.folder, discIdTextLower(in.CddbDiscInfo), lookedUpSignature(in),
                       recordFileContent(in.CddbDiscInfo, in.CddbMinTno, in.CddbMaxTno), kept, why);
}

void CddbLookup::notFound(const DiscIdRecord& id, bool inAll)
{
    // Nothing found replaces nothing: the slot's title file stays where it is, for the
    // form to show.
    ui_.Show_Error_Dialog(QStringLiteral("Title Data is not found"), messageText(360) + QString::number(id.value(1)),
                          inAll ? 3 : 0);
    CddbState = 255;
}

void CddbLookup::tellWhatWasNotKept(const DiscIdRecord& id, bool inAll)
{
    QStringList notes;
    if (!CddbDisc.replaced.isEmpty())
        notes << QStringLiteral("The title file cannot keep %1 of the CDDB record (it keeps the 8-bit code page): "
                                "the titles were stored with \"?\" in their place.")
                     .arg(quotedCharacters(CddbDisc.replaced));
    if (CddbDisc.byteOrderMarkDropped)
        notes << QStringLiteral("A byte-order mark before a title of the CDDB record was dropped.");
    if (notes.isEmpty())
        return;
    const QString caption = messageText(360) + QString::number(id.value(1));
    // Read ALL DISCS goes on by itself: its box closes as its other boxes do.
    if (inAll)
        ui_.Show_Error_Dialog(notes.join(u'\r'), caption, 3);
    else
        ui_.Show_Info_Dialog(notes.join(u'\r'), caption, 0);
}

void CddbLookup::lookupFailed(const DiscIdRecord& id, const QString& why, bool inAll)
{
    ui_.Show_Error_Dialog(why, messageText(360) + QString::number(id.value(1)), inAll ? 3 : 0);
    CddbState = LookupFailed;
}

bool CddbLookup::Write_DISC_File_from_CDDB(const DataFolder& dataDir, const DiscIdRecord& id, int minTno, int maxTno,
                                           QString* error)
{
    const QString path = titleFilePath(dataDir, id.value(1));
    if (path.isEmpty()) {
        if (error)
            *error = QStringLiteral("Disc number %1 is not a slot of the changer.").arg(id.value(1));
        return false;
    }
    return writeFileAtomic(path, recordFileContent(id, minTno, maxTno), error);
}

QByteArray CddbLookup::recordFileContent(const DiscIdRecord& id, int minTno, int maxTno) const
{
    return titleFileContent(recordFile(id, minTno, maxTno), NumberForm::Printed);
}

DiscTitleFile CddbLookup::recordFile(const DiscIdRecord& id, int minTno, int maxTno) const
{
    DiscTitleFile file;
    file.discId = discIdTextLower(id);
    file.discNo = id.value(1);
    file.minTno = minTno;
    file.maxTno = maxTno;
    file.discTitle = CddbDisc.title;
    file.titles = CddbDisc.trackTitles;
    file.artist = CddbDisc.artist;
    return file;
}

} // namespace tarvex
