#pragma once

#include "link/DiscTypes.h"
#include "link/FormBusy.h"
#include "store/DataFolder.h"

#include <QByteArray>
#include <QString>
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

// The code of the running transaction (the link's Operation).
enum OperationCode : int16_t {
    OP_NONE = 0,
    OP_COMMAND = 1,     // permission requests, the quiet play request
    OP_PROGRAM = 2,     // the program upload
    OP_DISC_ID = 3,     // the disc id and table of contents read, the program read
    OP_TRACK_RANGE = 4, // the track range read
    OP_USER_FILE = 5,   // the user file byte read
    OP_MUSIC_TYPE = 6,  // the music type read
    OP_TEXT = 7,        // the title and text reads and the pre-send check
};

// Bits of Shared::PanelFlags.
enum PanelFlag : int16_t {
    PANEL_EDIT_READY = 1,     // the Edit tab has been set up
    PANEL_CONTROL_READY = 2,  // the Control tab has been set up
    PANEL_UFEDIT_OPEN = 16,   // the user-file-name editor is open
    PANEL_PGM_OPEN = 32,      // the program panel is open
};

// The changer's state as its reports tell it. Only the report decoder writes it from the
// reports; the start values are the main window's.
struct ChangerStatus {
    int16_t UnitNo = 255;
    int16_t CurDiscNo = 0;
    int16_t CurTitleNo = 0;     // group or DVD title
    int16_t CurTrackNo = 0;
    int16_t CurProgramStep = 0;
    int16_t DiscKind = 0;       // media kind byte
    int16_t DiscReady = 0;
    int16_t PlayMusicType = 0;
    int16_t StatusByte15 = 0;
    int16_t PlayState = 0;
    int16_t PlayMode = 0;
    int16_t PlayUserFile = 0;
    int16_t RepeatMode = 0;
    int16_t ChangerMode = 0;    // 0 none reported yet, 1 PC control, 2 no PC control
};

// Where a permission request or an upload of titles points: the unit and disc, the first
// and last item, and the user-file and music-type bytes that go with the titles.
struct RequestTarget {
    int16_t unit = 0;
    int16_t discNo = 0;
    int16_t firstItem = 0;
    int16_t itemTotal = 0;
    int16_t musicType = 0;
    int16_t userFile = 0;
    bool operator==(const RequestTarget&) const = default;
};

// Where a disc's titles live: the changer unit that holds the disc, the data folder of
// that unit and the slot. A sequence takes it when it starts and hands it to every file
// write, title permission request and upload it makes, so a report of another unit
// meanwhile moves none of them.
struct DiscPlace {
    int16_t unit;
    DataFolder folder;
    int16_t slot = 0;
    // The unit is one a frame can name: a report has told it (255 before any report).
    bool unitKnown() const { return unit != 255; }
};

// Parameters of the next request frame: the link's typed requests fill them from their
// arguments, the frame builders read them. A field a request does not name keeps what the
// last request left.
struct FrameParams {
    int16_t FrameUnit = 0;
    int16_t FrameDiscNo = 0;
    int16_t FrameGroupNo = 0;
    int16_t FrameItemNo = 0;
    int16_t FrameMedia = 0;
    int16_t FrameUserFile = 0;
    int16_t FrameMusicType = 0;
    uint8_t DataKind = 0;
    uint8_t FrameCmd = 0;
    uint8_t FrameSub = 0;
    int16_t ItemTotal = 0;
    QByteArray TitleText;       // 8-bit text, one byte per character

    // Points the next request at target.
    void aimAt(const RequestTarget& target)
    {
        FrameUnit = target.unit;
        FrameDiscNo = target.discNo;
        FrameItemNo = target.firstItem;
        ItemTotal = target.itemTotal;
        FrameMusicType = target.musicType;
        FrameUserFile = target.userFile;
    }
};

// The inputs of the last CDDB lookup that ran to its end, for the CDDB menu.
struct CddbLookupInputs {
    DiscIdRecord CddbDiscInfo;
    int16_t CddbMinTno = 0;
    int16_t CddbMaxTno = 0;
    TocTable CddbToc;
};

// Variables every subsystem shares. One object per running system, owned by the main
// window (or a test) and passed by reference; fields are added by the subsystem that
// specifies them.
class ChangerLink;
class DiscReads;
class DiscText;
class TitleReception;
class Uploads;
namespace test {
struct RequestRegisters;
}

struct Shared {
    ChangerStatus status;

    // The data folder of the current unit: the configuration's value, which the main
    // window copies here at its load and after each switch of the data folder. Sequences
    // take it once, through place(), when they start.
    DataFolder DataDir = DataFolder(QStringLiteral("data/"));
    // The unit the data folder was chosen for; 255 until the first report.
    int16_t DataDirUnit = 255;

    int16_t TarminalState = TARMINAL_FREE;
    int16_t LinkUp = 0;         // 0 before/during the link start, 1 linked, 255 failed
    int16_t MaxDiscNo = 200;    // 400 after a good link start
    int16_t ProgressShown = 0;  // 0 none, 1 user-file-name read or upload, 2 title read
    // The configuration's "SILENT =": 1 keeps title, text and name transfers without a
    // progress box. The main window copies it at its load and after the options dialog.
    int16_t SilentMode = 0;
    bool ModeChangePending = false;
    // 1 before a lookup (and on every new disc or unit); after one the client's answer:
    // 2 several candidates, 3 one match, anything else nothing found.
    int32_t CddbLookupStatus = 1;
    // The answer of the last lookup for the disc shown, 0 while none has answered; the CDDB
    // menu's disc items are enabled while it is not 0.
    int16_t CddbDiscLoaded = 0;
    CddbLookupInputs CddbLastLookup;
    bool AllReadContinue = false;
    bool LinkEstablished = false;
    bool FirstRefreshPending = false;
    BusyMark FormBusy;

    // The place of slot on the current unit, for a sequence that starts now.
    DiscPlace place(int16_t slot = 0) const { return {status.UnitNo, DataDir, slot}; }

    // The program panel's step count and the changer's last permission byte for a program.
    int16_t PgsStepCount = 0;
    int16_t PgsReplyByte = 0;

    // Which parts of the main window are set up or open (PANEL_* bits).
    int16_t PanelFlags = 0;

private:
    // The request registers belong to the changer link: the rest of the program passes a
    // request's values to its typed call and gets the result back from it.
    friend class ChangerLink;
    friend class DiscReads;
    friend class DiscText;
    friend class TitleReception;
    friend class Uploads;
    friend struct test::RequestRegisters; // the link's own tests

    FrameParams frame;
    int16_t CommResult = 0;     // 0 done, 255 failed
    OperationCode Operation = OP_NONE; // the running transaction, OP_NONE when idle
};

} // namespace tarvex
