/*
 * Tracks what each changer slot holds from two sources: the disc data file's block for the slot,
 * and a list of slots the changer reported empty. recordSlotsEmpty adds numbers to that list and
 * drops the slots' blocks, forgetSlotsEmpty takes numbers off it, and recordSlotDisc writes a
 * block. slotHolder and checkSlot look at the empty list before the block. sameDisc compares ids
 * by words 2 to 5, and signatures only when both are known.
 */
#include "titles/SlotCheck.h"

#include "platform/AtomicFile.h"
#include "platform/LineFile.h"
#include "store/DataFiles.h"
#include "store/DiscDataFile.h"
#include "platform/FileError.h"
#include "titles/DiscData.h"
#include "titles/DiscId.h"
#include "titles/TitleFiles.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <QFileInfo>

namespace tarvex {

namespace {

// True when any of words 2 to 5 is nonzero. Word 1 carries the slot number and is left out, so a
// record holding only a slot number has no id.
bool hasId(const DiscIdRecord& disc)
{
    return disc.value(2) || disc.value(3) || disc.value(4) || disc.value(5);
}

} // namespace

namespace {

// The numbers the changer reported empty since a disc was last recorded in them: their
// numbers, one a line, in "emptyslots.txt" of the data folder.
QString emptySlotsPath(const DataFolder& dataDir)
{
    return dataDir + QStringLiteral("emptyslots.txt");
}

std::vector<int> emptySlots(const DataFolder& dataDir)
{
    std::vector<int> numbers;
    // When readLines gives nothing, the list is empty. Lines that are not numbers, or not slot
    // numbers, are skipped rather than failing the read.
    const auto lines = readLines(emptySlotsPath(dataDir), nullptr, 64);
    if (!lines)
        return numbers;
    for (const QByteArray& line : *lines) {
        if (const auto n = parseNumber(line); n && isSlotNumber(*n))
            numbers.push_back(*n);
    }
    return numbers;
}

bool writeEmptySlots(const DataFolder& dataDir, std::vector<int> numbers, QString* error)
{
    // Sorted and without duplicates, so {7, 3, 7} is written as 3 then 7. An empty list deletes
    // the file instead of leaving an empty one.
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    if (numbers.empty()) {
        QFile file(emptySlotsPath(dataDir));
        if (file.exists() && !file.remove()) {
            setFileError(error, "Cannot delete", file.fileName(), file.errorString());
            return false;
        }
        return true;
    }
    LineWriter out;
    for (int n : numbers)
        out.line(plainNumber(n));
    return writeFileAtomic(emptySlotsPath(dataDir), out.content(), error);
}

} // namespace

bool slotReportedEmpty(const DataFolder& dataDir, int n)
{
    const std::vector<int> numbers = emptySlots(dataDir);
    return std::find(numbers.begin(), numbers.end(), n) != numbers.end();
}

bool forgetSlotEmpty(const DataFolder& dataDir, int n, QString* error)
{
    return forgetSlotsEmpty(dataDir, {n}, error);
}

bool forgetSlotsEmpty(const DataFolder& dataDir, const std::vector<int>& discs, QString* error)
{
    if (!QFileInfo::exists(emptySlotsPath(dataDir)))
        return true;
    std::vector<int> numbers = emptySlots(dataDir);
    const size_t before = numbers.size();
    numbers.erase(std::remove_if(numbers.begin(), numbers.end(),
                                 [&](int n) { return std::find(discs.begin(), discs.end(), n) != discs.end(); }),
                  numbers.end());
    // The file is rewritten only when a number was actually removed. Numbers not on the list leave
    // it untouched.
    return numbers.size() == before || writeEmptySlots(dataDir, std::move(numbers), error);
}

SlotHolder slotHolder(const DataFolder& dataDir, int n)
{
    SlotHolder holder;
    // A slot on the empty list counts as empty even while the disc data file still has a block for
    // it.
    if (slotReportedEmpty(dataDir, n)) {
        holder.state = SlotHolder::State::Empty;
        return holder;
    }
    const QString path = discDataPath(dataDir);
    if (!QFileInfo::exists(path))
        return holder;
    holder.id.value(1) = int16_t(n);
    TocTable toc;
    int16_t minTno = 1, maxTno = 1, kind = 0;
    Get_DISCDATA_Record(path, holder.id, toc, minTno, maxTno, kind);
    // The slot number is preset in word 1 so the read picks that slot's block. A zero there
    // afterwards means no block was found, and the id is cleared.
    if (holder.id.value(1) == 0) {
        holder.id = DiscIdRecord{};
        return holder;
    }
    holder.state = SlotHolder::State::Disc;
    holder.sig = discSignature(toc, kind);
    return holder;
}

// Unlike slotHolder, this reads the block alone and ignores the empty list.
DiscIdRecord slotRecord(const DataFolder& dataDir, int n)
{
    DiscIdRecord found;
    const QString path = discDataPath(dataDir);
    if (!QFileInfo::exists(path))
        return found;
    found.value(1) = int16_t(n);
    TocTable toc;
    int16_t minTno = 1, maxTno = 1, kind = 0;
    Get_DISCDATA_Record(path, found, toc, minTno, maxTno, kind);
    if (found.value(1) == 0)
        found = DiscIdRecord{};
    return found;
}

bool recordSlotDisc(const DataFolder& dataDir, const DiscIdRecord& id, const TocTable& toc, int minTno, int maxTno,
                    int mediaKind, QString* error)
{
    // A block of the same disc (its id and table) keeps the user-file byte and music type
    // saved into it.
    const SlotHolder now = slotHolder(dataDir, id.value(1));
    // For the same id with a matching signature the block is left as it is, rather than rewritten
    // with a zero user-file byte and music type.
    if (now.state == SlotHolder::State::Disc && sameDisc(now.id, now.sig, id, discSignature(toc, mediaKind)))
        return true;
    return Write_DISCDATA(dataDir, id, toc, minTno, maxTno, 0, 0, mediaKind, error);
}

bool recordSlotsEmpty(const DataFolder& dataDir, const std::vector<int>& discs, QString* error)
{
    if (discs.empty())
        return true;
    std::vector<int> empty = emptySlots(dataDir);
    const size_t before = empty.size();
    for (int n : discs) {
        // Numbers that are not slot numbers stay off the list. The block removal below still runs
        // for any number the disc data file has a block for.
        if (isSlotNumber(n) && std::find(empty.begin(), empty.end(), n) == empty.end())
            empty.push_back(n);
    }
    if (empty.size() != before && !writeEmptySlots(dataDir, std::move(empty), error))
        return false;
    const QString path = discDataPath(dataDir);
    if (!QFileInfo::exists(path))
        return true;
    // Read as every reader of the file reads it, so a block whose keys an editor cased
    // otherwise is found and removed too.
    auto content = readDiscDataContent(path, error);
    if (!content)
        return false;
    const DiscDataParse parse(*content);
    const std::vector<int> known = parse.discs();
    bool changed = false;
    for (int n : discs) {
        if (std::find(known.begin(), known.end(), n) == known.end())
            continue;
        *content = discDataWithBlock(*content, n, {});
        changed = true;
    }
    return !changed || writeFileAtomic(path, *content, error);
}

SlotCheck checkSlot(const DataFolder& dataDir, const DiscIdRecord& disc)
{
    SlotCheck check;
    check.empty = slotReportedEmpty(dataDir, disc.value(1));
    check.found = check.empty ? DiscIdRecord{} : slotRecord(dataDir, disc.value(1));
    // Empty signatures make sameDisc compare ids alone. A slot on the empty list never holds the
    // disc.
    check.holds = !check.empty && sameDisc(check.found, {}, disc, {});
    return check;
}

SlotCheck checkSlot(const DataFolder& dataDir, const DiscIdRecord& disc, const DiscDataSeen& seen,
                    const DiscIdRecord& atSeen)
{
    // While the disc data file is unchanged since it was seen and the slot is not on the empty
    // list, the record seen at load is taken instead of a fresh read. Otherwise the slot is read
    // again.
    if (!seen.unchanged(discDataPath(dataDir)) || slotReportedEmpty(dataDir, disc.value(1)))
        return checkSlot(dataDir, disc);
    SlotCheck check;
    check.found = atSeen;
    check.holds = sameDisc(atSeen, {}, disc, {});
    return check;
}

bool sameDisc(const DiscIdRecord& a, const QByteArray& aSig, const DiscIdRecord& b, const QByteArray& bSig)
{
    for (int i = 2; i <= 5; ++i) {
        if (a.value(i) != b.value(i))
            return false;
    }
    // After words 2 to 5 match, a signature counts only when both are known. An empty one on
    // either side matches any, so a disc whose signature was not worked out is judged by its id.
    return aSig.isEmpty() || bSig.isEmpty() || aSig == bSig;
}

QString slotChangedMessage(const SlotCheck& check, const DiscIdRecord& disc, const QString& whose,
                           const QString& keptPath)
{
    const int n = disc.value(1);
    // A found record with a zero word 1 means the disc data file had no block for the slot.
    const QString now = check.empty ? QStringLiteral("no disc (the changer reported it empty)")
                        : check.found.value(1) != 0
                            ? QStringLiteral("disc %1").arg(QString::fromLatin1(discIdTextLower(check.found)))
                            : QStringLiteral("no disc the PC knows");
    const QString was = hasId(disc) ? QStringLiteral("disc %1").arg(QString::fromLatin1(discIdTextLower(disc)))
                                    : QStringLiteral("the disc loaded before");
    QString text = QStringLiteral("Slot %1 now holds %2, no longer %3. Nothing of slot %1 was changed.")
                       .arg(n)
                       .arg(now, was);
    if (hasId(disc))
        text += QStringLiteral("\rThe %1 titles are kept under disc %2 and come back when that disc is loaded again.")
                    .arg(whose, QString::fromLatin1(discIdTextLower(disc)));
    else
        text += QStringLiteral("\rThe %1 titles are kept in the file %2.")
                    .arg(whose, QDir::toNativeSeparators(DataFolder::shownPath(QFileInfo(keptPath).absoluteFilePath())));
    return text;
}

} // namespace tarvex
