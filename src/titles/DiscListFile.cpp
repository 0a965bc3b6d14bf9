/*
 * Builds the disc list file from the changer's reports. Refresh_TMPFile_DISC claims the line and
 * has the changer write its disc titles to a scratch file in the program folder. It then turns
 * them into records through Make_TMPFile_DISC, stores which slots are empty or held, fills in the
 * track range of the loaded disc and writes the list atomically. Fill_TMPFile_DISC_Unknown instead
 * rebuilds the list from its own old contents, with one record per slot. Both read the user file
 * names first while FirstRefreshPending is set, and every changer read goes through the
 * DiscListReads given at construction.
 */
#include "titles/DiscListFile.h"

#include "link/ChangerLink.h"
#include "link/ChangerTextFile.h"
#include "link/DiscReads.h"
#include "link/TitleReception.h"
#include "link/UfnFile.h"
#include "platform/AtomicFile.h"
#include "platform/LineFile.h"
#include "platform/SharedProcs.h"
#include "store/DataFiles.h"
#include "store/TitleFile.h"
#include "titles/SlotCheck.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <map>

namespace tarvex {

namespace {

// Gives line i of an entry, or missing when the changer sent fewer lines, so a short entry takes
// the record's default values.
QByteArray lineAt(const std::vector<QByteArray>& lines, size_t i, const QByteArray& missing)
{
    return i < lines.size() ? lines[i] : missing;
}

// Replaces the whole list file in one step; on false, *error says why.
bool writeDiscList(const DataFolder& dataDir, const std::vector<DiscListRecord>& records, QString* error)
{
    return writeFileAtomic(discListPath(dataDir), discListContent(records), error);
}

} // namespace

// The lambdas hold link, titles and discs by reference, so all three must outlive every
// DiscListFile given these reads.
DiscListReads changerDiscListReads(ChangerLink& link, TitleReception& titles, DiscReads& discs)
{
    DiscListReads r;
    r.claimLine = [&link] { return LineClaim::take(link, LineClaim::Use::Read); };
    r.Read_Changer_Text_to_File = [&titles](const LineClaim& claim, const TitleRequest& request,
                                            const QString& target, QString* writeError) {
        return titles.Read_Changer_Text_to_File(claim, request, target, writeError);
    };
    r.Read_MinMax_TNO = [&discs](const LineClaim& claim, int16_t unit, int16_t discNo, int16_t& groups,
                                 int16_t& minTno, int16_t& maxTno, int16_t& kind) {
        return discs.Read_MinMax_TNO(claim, unit, discNo, groups, minTno, maxTno, kind);
    };
    return r;
}

DiscListFile::DiscListFile(Shared& shared, DiscListReads reads) : m_shared(shared), m_reads(std::move(reads)) {}

// Each request goes to the unit held in the shared status at the time of the call.
TitleRequest DiscListFile::askForTitles(uint8_t dataKind, int16_t itemTotal) const
{
    TitleRequest request;
    request.unit = m_shared.status.UnitNo;
    request.dataKind = dataKind;
    request.itemTotal = itemTotal;
    return request;
}

// The read's result is not checked, so a failed read does not stop the refresh or the fill that
// called it.
void DiscListFile::readUserFileNames(const DataFolder& dataDir)
{
    const LineClaim claim = m_reads.claimLine();
    m_reads.Read_Changer_Text_to_File(claim, askForTitles(READ_USER_FILE_NAMES, UfnFile::NameCount),
                                      UfnFile(dataDir).path(), nullptr);
}

DiscListRefresh DiscListFile::Refresh_TMPFile_DISC(const DataFolder& dataDir, const QString& programDir, QString* error)
{
    // Keeps FormBusy set for the whole refresh, across every return below.
    const FormBusyScope busy(m_shared.FormBusy);

    if (m_shared.FirstRefreshPending)
        readUserFileNames(dataDir);

    QString writeError;
    bool read = false;
    {
        // The line is claimed in its own scope so that it is released before the files are parsed
        // and written; the range read below claims it again.
        const LineClaim claim = m_reads.claimLine();
        read = m_reads.Read_Changer_Text_to_File(claim, askForTitles(READ_ALL_DISC_TITLES, m_shared.MaxDiscNo),
                                                 allDiscPath(programDir), &writeError);
    }
    if (!read) {
        // A read that went well but could not be stored is a file failure for the caller to show.
        if (writeError.isEmpty())
            return {};
        if (error)
            *error = writeError;
        return {false, false};
    }

    std::vector<int> empty;
    // Collects into empty the slots the changer reports as holding no disc.
    auto records = Make_TMPFile_DISC(dataDir, programDir, error, &empty);
    // The scratch file is removed whether or not it parsed.
    QFile::remove(allDiscPath(programDir));
    // A read that reports success but left no block is a failed read.
    if (!records)
        return {false, false};
    // The slots the changer reports empty hold no disc the PC knows any more; those it
    // reports with a disc hold one, if not yet known.
    std::vector<int> held;
    for (const DiscListRecord& r : *records) {
        // A line whose slot column is not a number counts as slot 0.
        const int n = parseNumber(slotColumns(r.line1)).value_or(0);
        if (std::find(empty.begin(), empty.end(), n) == empty.end())
            held.push_back(n);
    }
    // If either slot list cannot be stored, the list file is not replaced.
    if (!recordSlotsEmpty(dataDir, empty, error) || !forgetSlotsEmpty(dataDir, held, error))
        return {false, false};

    const ChangerStatus& status = m_shared.status;
    for (DiscListRecord& r : *records) {
        const int16_t n = int16_t(parseNumber(slotColumns(r.line1)).value_or(0));
        // Only the loaded, ready disc gets its range from the changer. For example, with CurDiscNo
        // 3 and DiscReady 1, slot 3 is asked, and every other slot gets "1" for its groups and
        // both track numbers.
        if (n == status.CurDiscNo && status.CurDiscNo <= m_shared.MaxDiscNo && status.DiscReady == 1) {
            int16_t groups = 0, minTno = 0, maxTno = 0, kind = 0;
            bool rangeRead = false;
            {
                const LineClaim claim = m_reads.claimLine();
                rangeRead = m_reads.Read_MinMax_TNO(claim, status.UnitNo, n, groups, minTno, maxTno, kind);
            }
            // A failed range leaves the list still worth having: it falls back to 1 to 99.
            if (rangeRead) {
                r.groups = plainNumber(groups);
                r.minTno = plainNumber(minTno);
                r.maxTno = plainNumber(maxTno);
            }
        } else {
            r.groups = r.minTno = r.maxTno = "1";
        }
    }

    if (!writeDiscList(dataDir, *records, error))
        return {false, false};
    // Set only once the write has succeeded.
    DiscListLoaded = true;
    return {true, true};
}

std::optional<std::vector<DiscListRecord>> DiscListFile::Make_TMPFile_DISC(const DataFolder& dataDir,
                                                                          const QString& programDir,
                                                                          QString* error,
                                                                          std::vector<int>* emptySlots) const
{
    const auto lines = readLines(allDiscPath(programDir), error);
    if (!lines)
        return std::nullopt;

    // Only "##" records are disc titles; track ("#") and artist ("###") records are passed over.
    std::vector<DiscListRecord> records;
    const DiscListRecord defaults;
    for (const ChangerText::Entry& e : ChangerText::entries(*lines)) {
        const int n = e.number;
        // Other kinds, and numbers outside 1 to MaxDiscNo, are dropped; a slot reported twice
        // gives two records.
        if (e.kind != ChangerText::Kind::DiscTitle || n < 1 || n > m_shared.MaxDiscNo)
            continue;
        DiscListRecord r;
        // The changer's text for a slot without a disc, with no media kind.
        if (emptySlots && lineAt(e.lines, 0, QByteArray()) == "* NO DISC *" && lineAt(e.lines, 1, QByteArray()) == "0")
            emptySlots->push_back(n);
        // A title from the slot's title file wins over the changer's text.
        const QByteArray title = titleFileDiscTitle(dataDir, n).value_or(lineAt(e.lines, 0, QByteArray()));
        r.line1 = discListLine1(n, title);
        r.mediaKind = lineAt(e.lines, 1, defaults.mediaKind);
        r.userFile = lineAt(e.lines, 2, defaults.userFile);
        r.musicType = lineAt(e.lines, 3, defaults.musicType);
        records.push_back(std::move(r));
    }
    return records;
}

bool DiscListFile::Fill_TMPFile_DISC_Unknown(const DataFolder& dataDir, QString* error)
{
    bool ok = true;
    const QString path = discListPath(dataDir);
    // With no list file, nothing is written and the result stays true.
    if (QFileInfo::exists(path)) {
        if (const auto old = readDiscList(path, error)) {
            // The first record of each slot's tag, as a search from the start would find it.
            std::map<QByteArray, const DiscListRecord*> firstOf;
            for (const DiscListRecord& r : *old)
                firstOf.emplace(r.line1.left(6), &r);
            std::vector<DiscListRecord> records;
            // One record per slot from 1 to MaxDiscNo: old records for other slots are dropped,
            // and slots without one keep the unknown-disc record.
            for (int n = 1; n <= m_shared.MaxDiscNo; ++n) {
                DiscListRecord r = unknownDiscRecord(n);
                const auto found = firstOf.find(Bracket_Number(int16_t(n)));
                if (found != firstOf.end()) {
                    const DiscListRecord& known = *found->second;
                    r.line1 = cutDiscListLine1(known.line1);
                    r.mediaKind = known.mediaKind;
                    r.userFile = known.userFile;
                    r.musicType = known.musicType;
                }
                records.push_back(std::move(r));
            }
            ok = writeDiscList(dataDir, records, error);
        } else {
            ok = false;
        }
    }
    // Runs even when the list could not be read or written.
    if (m_shared.FirstRefreshPending)
        readUserFileNames(dataDir);
    return ok;
}

} // namespace tarvex
