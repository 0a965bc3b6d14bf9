/*
 * Fills the editable disc number box from the data folder's disc list file and judges typed disc
 * numbers against it. Create_cmbDNO_List creates a missing file before listing it, and
 * Check_DNO_in_List checks against the items that refill left.
 */
#include "titles/DiscNumberBox.h"

#include "platform/AtomicFile.h"
#include "platform/LineFile.h"
#include "store/DataFiles.h"
#include "titles/DiscListFile.h"

#include <QFileInfo>

namespace tarvex {

DiscNumberBox::DiscNumberBox(Shared& shared, QWidget* parent) : ListCombo(parent), m_shared(shared)
{
    setEditable(true);
    // What is typed is the number loaded: the items are right-aligned numbers, and an inline
    // completion would turn "13" into "130".
    setCompleter(nullptr);
    setInsertPolicy(QComboBox::NoInsert);
}

bool DiscNumberBox::Create_cmbDNO_List(const DataFolder& dataDir, QString* error)
{
    // Taken before the clear, so the same slot can be selected again after the refill.
    const QByteArray remembered = text();
    clearItems();

    bool ok = true;
    const QString path = discListPath(dataDir);
    std::optional<std::vector<DiscListRecord>> records;
    if (QFileInfo::exists(path)) {
        // A failed read leaves records empty, so the box stays empty and false is returned.
        records = readDiscList(path, error);
        ok = records.has_value();
    } else {
        records.emplace();
        for (int n = 1; n <= m_shared.MaxDiscNo; ++n)
            records->push_back(unknownDiscRecord(n));
        // The items are added even when this write fails; only the result tells.
        ok = writeFileAtomic(path, discListContent(*records), error);
    }
    if (records) {
        for (const DiscListRecord& r : *records)
            addItem(slotColumns(r.line1));
    }

    if (!remembered.isEmpty()) {
        for (int i = 0; i < count(); ++i) {
            if (item(i) == remembered) {
                setListIndex(i);
                break;
            }
        }
    }
    return ok;
}

int16_t DiscNumberBox::Check_DNO_in_List(int n) const
{
    // Offline, outside changer mode 1 or with no items, nothing is checked: any n, even one out of
    // range, gets 0.
    if (m_shared.TarminalState == TARMINAL_OFFLINE || m_shared.status.ChangerMode != 1 || count() == 0)
        return 0;
    for (int i = 0; i < count(); ++i) {
        if (parseNumber(item(i)) == n)
            return 0;
    }
    return 255;
}

} // namespace tarvex
