#pragma once

#include "link/Shared.h"
#include "panel/PanelState.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace tarvex {

class ControlTab;

// The Control tab's disc and track lists: the disc list and its two hidden lists from the
// disc list file, the loaded disc's titles and artist from its title file, the disc-kind
// filter and the list order.
class DiscTrackLists
{
public:
    // Connects the option buttons of the tab. The lists' click handlers stay the tab's
    // (until the choice of discs and tracks fills them, a run only clears SuppressListClick).
    DiscTrackLists(ControlTab& tab, Shared& shared, PanelState& state);

    // Refills cmbDTTL (every record in file order), cmbDTNS and cmbDTS from the data folder's
    // disc list file and selects the disc in the player, whose click sends nothing. False,
    // with *error, when the file could not be read: the lists are then empty.
    bool Open_TMPFile_DISC(const QString& dataDir, QString* error = nullptr);

    // Puts the title file's disc title into the disc lists' items of the disc in the player,
    // its track titles into cmbTTTL and its artist into txtArtistAUDIO. 255 when there is no
    // readable file at path (nothing changes), else 0.
    int16_t Open_Track_Title(const QString& path);

    // Reloads the disc lists the first time play mode 0 is shown after a status cache reset.
    void ALL_DTTL_READ(const QString& dataDir);

    // Position of disc n in list 0 (cmbDTTL), 1 (cmbDTNS) or 2 (cmbDTS); a disc that is not
    // listed gets a bare tag item, at the place it really takes. Any other list gives 0.
    int Find_Disc_List_Index(int16_t discNo, int list);

    // The option buttons' handlers: rebuild cmbDTTL for the filter and order.
    void optDiscSellect_Click(int index);
    void optStringSellect_Click(int index);

    // The kind group of a media kind byte ("32" CD and VCD, "16" DVD, "34" MP3).
    static int kindGroup(int mediaKind) { return mediaKind & 0x32; }
    // The highest track number a title file may give; beyond it the range is not believed.
    static constexpr int HighestTrackNo = 99;

private:
    void rebuildDiscList(int excludedGroup, bool byName);
    // Selects a disc list item from code; its click handler sends nothing.
    void selectQuietly(int index);

    ControlTab& m_tab;
    Shared& m_shared;
    PanelState& m_state;
};

} // namespace tarvex
