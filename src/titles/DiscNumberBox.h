#pragma once

#include "link/Shared.h"
#include "platform/ListCombo.h"

#include <QString>

#include <cstdint>

namespace tarvex {

// The Edit tab's disc number box `cmbTextDno`: one item per record of the disc list file,
// the slot number right-aligned in three columns ("  7", " 42", "400"). The Edit tab puts
// it into its layout and fills onClick with its choice handler.
class DiscNumberBox : public ListCombo
{
    Q_OBJECT

public:
    explicit DiscNumberBox(Shared& shared, QWidget* parent = nullptr);

    // Refills the items from the data folder's disc list file, creating the file with an
    // "Unknown DISC" record for each slot 1 to MaxDiscNo when it is missing; then selects
    // the item equal to the text the box held before (running onClick once), or nothing.
    // False, with *error, when the file could not be read or created.
    bool Create_cmbDNO_List(const DataFolder& dataDir, QString* error = nullptr);

    // 0 when disc n may be loaded: no changer, changer mode not 1, an empty list or n one
    // of the items; 255 otherwise.
    int16_t Check_DNO_in_List(int n) const;

private:
    Shared& m_shared;
};

} // namespace tarvex
