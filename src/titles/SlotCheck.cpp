#include "titles/SlotCheck.h"

#include "store/DataFiles.h"
#include "titles/DiscData.h"

#include <QFileInfo>

namespace tarvex {

namespace {

bool hasId(const DiscIdRecord& disc)
{
    return disc.value(2) || disc.value(3) || disc.value(4) || disc.value(5);
}

} // namespace

SlotCheck checkSlot(const QString& dataDir, const DiscIdRecord& disc)
{
    SlotCheck check;
    const int n = disc.value(1);
    const QString path = discDataPath(dataDir);
    // Every road that puts another disc in a slot writes its block: without the file
    // nothing says the slot changed.
    check.holds = true;
    if (!QFileInfo::exists(path))
        return check;
    check.found.value(1) = int16_t(n);
    TocTable toc;
    int16_t minTno = 1, maxTno = 1, kind = 0;
    Get_DISCDATA_Record(path, check.found, toc, minTno, maxTno, kind);
    if (check.found.value(1) == 0)
        check.found = DiscIdRecord{};
    for (int i = 2; i <= 5; ++i)
        check.holds = check.holds && check.found.value(i) == disc.value(i);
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
        text += QStringLiteral("\rThe %1 titles are kept in %2.").arg(whose, QFileInfo(keptPath).fileName());
    return text;
}

} // namespace tarvex
