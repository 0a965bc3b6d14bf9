#include "titles/SlotCheck.h"

#include "platform/AtomicFile.h"
#include "platform/LineFile.h"
#include "store/DataFiles.h"
#include "store/DiscDataFile.h"
#include "titles/DiscData.h"

#include <QDir>

#include <algorithm>
#include <QFileInfo>

namespace tarvex {

namespace {

bool hasId(const DiscIdRecord& disc)
{
    return disc.value(2) || disc.value(3) || disc.value(4) || disc.value(5);
}

bool sameId(const DiscIdRecord& a, const DiscIdRecord& b)
{
    for (int i = 2; i <= 5; ++i) {
        if (a.value(i) != b.value(i))
            return false;
    }
    return true;
}

} // namespace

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
    const DiscIdRecord now = slotRecord(dataDir, id.value(1));
    if (now.value(1) != 0 && sameId(now, id))
        return true;
    return Write_DISCDATA(dataDir, id, toc, minTno, maxTno, 0, 0, mediaKind, error);
}

bool recordSlotsEmpty(const DataFolder& dataDir, const std::vector<int>& discs, QString* error)
{
    const QString path = discDataPath(dataDir);
    if (discs.empty() || !QFileInfo::exists(path))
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
    check.found = slotRecord(dataDir, disc.value(1));
    check.holds = sameId(check.found, disc);
    return check;
}

QString slotChangedMessage(const SlotCheck& check, const DiscIdRecord& disc, const QString& whose,
                           const QString& keptPath)
{
    const int n = disc.value(1);
    const QString now = check.found.value(1) != 0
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
