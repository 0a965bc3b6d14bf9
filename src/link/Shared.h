#pragma once

#include <QByteArray>
#include <cstdint>

namespace tarvex {

// Who owns the serial line.
enum TarminalStateValue : int16_t {
    TARMINAL_FREE = 0,
    TARMINAL_TITLE = 1,   // Edit tab transfers
    TARMINAL_AUDIO = 2,   // Control tab requests
    TARMINAL_READ = 3,    // reports, disc-list and text reads, Read ALL DISCS, title file uploads
    TARMINAL_OFFLINE = 4, // no changer
};

// Bits of Shared::PanelFlags.
enum PanelFlag : int16_t {
    PANEL_EDIT_READY = 1,     // the Edit tab has been set up
    PANEL_CONTROL_READY = 2,  // the Control tab has been set up
    PANEL_UFEDIT_OPEN = 16,   // the user-file-name editor is open
    PANEL_PGM_OPEN = 32,      // the program panel is open
};

// The changer's state as its reports tell it.
struct ChangerStatus {
    int16_t unit = 255;
    int16_t disc = 0;
    int16_t group = 0;      // group or DVD title
    int16_t track = 0;
    int16_t pgmStep = 0;
    uint8_t media = 0;      // media kind byte
    uint8_t discReady = 0;
    uint8_t playState = 0;
    uint8_t playMode = 0;
    uint8_t repeat = 0;
    int16_t ChangerMode = 0;
};

// Variables every subsystem shares. One object per running system, owned by the main
// window (or a test) and passed by reference; fields are added by the subsystem that
// specifies them.
struct Shared {
    ChangerStatus status;

    int16_t TarminalState = TARMINAL_FREE;
    uint8_t LinkUp = 0;         // 0 before/during the link start, 1 linked, 255 failed
    int16_t MaxDiscNo = 200;    // 400 after a good link start
    uint8_t CommResult = 0;     // 0 done, 255 failed
    int16_t Operation = 0;      // code of the running transaction, 0 when idle
    int16_t ProgressShown = 0;  // 0 none, 1 user-file-name read or upload, 2 title read
    bool ModeChangePending = false;
    int16_t CddbLookupStatus = 1;
    bool AllReadContinue = false;
    bool LinkEstablished = false;
    bool FirstRefreshPending = false;
    bool FormBusy = false;

    // Which parts of the main window are set up or open (PANEL_* bits).
    int16_t PanelFlags = 0;
    // The Edit tab holds edits that were neither saved nor dropped.
    bool TextChanged = false;
    // The disc loaded on the Edit tab, 0 before the first load.
    int16_t EditDiscNo = 0;
};

} // namespace tarvex
