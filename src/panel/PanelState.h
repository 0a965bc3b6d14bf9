#pragma once

#include <cstdint>

namespace tarvex {

// The Control tab's own variables, shared by its disc and track lists, the play status
// display and the choice of discs and tracks. One object per main window.
struct PanelState {
    // Position in cmbDTTL of the disc in the player.
    int16_t CurDiscIndex = 0;
    // The track range of the title file last read into cmbTTTL.
    int16_t ShownMinTno = 0;
    int16_t ShownMaxTno = 0;
    // Set just before the program selects a disc or track list item; the list's click
    // handler clears it and sends nothing.
    bool SuppressListClick = false;
    // The last play mode the play status display took over (255 after its cache reset).
    int16_t ShownPlayMode = 0;
    // The play mode at which the disc lists were last reloaded (254 after the cache reset).
    int16_t ListReloadPlayMode = 0;
    // The disc the Control tab last presented; a disc in the player that differs from it
    // is presented anew (0 after the cache reset).
    int16_t ShownDiscNo = 0;
    // The disc and track last chosen on the Control tab, or shown as the one in the player.
    int16_t SelectedDiscNo = 0;
    int16_t SelectedTrackNo = 0;
};

} // namespace tarvex
