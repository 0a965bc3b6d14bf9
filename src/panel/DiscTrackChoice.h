#pragma once

#include "store/DataFolder.h"
#include "link/LineClaim.h"
#include "platform/Timer.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace tarvex {

class ChangerLink;
class ControlTab;
class ListCombo;
struct Shared;
struct PanelState;

// Playing a chosen disc or track from the Control tab: by title in the disc and track lists,
// or by number in txtDISC and txtTRACK. A choice sends one play request inside an AUDIO
// bracket; a disc chosen in the list also locks the window until the new disc is ready.
// Browsing the lists with the arrow keys plays nothing; Enter or a mouse choice does. A
// choice that finds the serial line owned is dropped: the user chooses again.
class DiscTrackChoice
{
public:
    struct Hooks {
        // The input lock of a disc choice (PlaybackKeys::Access_inhibit).
        std::function<void(int16_t interval)> Access_inhibit;
        // The changer's current disc and track back into the number boxes.
        std::function<void()> Show_Current_Disc_No;
        std::function<void()> Show_Current_Track_No;
        // The Edit tab's label of the disc in the player (lbTextDNO).
        std::function<void(const QString&)> showEditDiscNo;
    };

    // Connects the lists' click handlers and the keys and focus of the lists, their overlays
    // and the number boxes.
    DiscTrackChoice(ChangerLink& link, ControlTab& tab, PanelState& state, Hooks hooks);
    ~DiscTrackChoice();
    DiscTrackChoice(const DiscTrackChoice&) = delete;
    DiscTrackChoice& operator=(const DiscTrackChoice&) = delete;

    void cmbDTTL_Click();
    void cmbTTTL_Click();

    // Key codes: 13 Enter, 37 Left, 38 Up, 39 Right, 40 Down. Each returns true when the
    // key goes on to the control, false when it is dropped.
    bool cmbDTTL_KeyDown(int keyCode);
    bool cmbTTTL_KeyDown(int keyCode);
    void cmbDTTL_GotFocus() {}
    void cmbTTTL_GotFocus();
    bool txtDTTL_KeyDown(int keyCode);
    bool txtTTTL_KeyDown(int keyCode);
    void txtDTTL_LostFocus();

    void txtDISC_GotFocus();
    void txtTRACK_GotFocus();
    // A typed character; true when the box takes it. 8 Backspace, 13 Enter.
    bool txtDISC_KeyPress(int character);
    bool txtTRACK_KeyPress(int character);
    // Enter plays the number typed.
    void txtDISC_KeyDown(int keyCode);
    void txtTRACK_KeyDown(int keyCode);
    void txtTRACK_LostFocus() { EnableTM_Timer(); }

    void Restart_EnableTM(int16_t interval);
    void EnableTM_Timer();

    // The track a disc starts with: line 5 of its record in the data folder's disc list
    // file (the group count), or 1 when the disc is not listed.
    static int16_t startTrackOf(const DataFolder& dataDir, int16_t discNo);

    // The number last taken from txtDISC or txtTRACK.
    int16_t EnteredNo = 0;
    // Puts the changer's current disc and track back into the number boxes.
    Timer EnableTM;

    static constexpr int DiscDigits = 3;
    static constexpr int TrackDigits = 2;

private:
    class KeyFilter;

    bool listKeyDown(int keyCode, bool discList);
    // Moves the selection of a list by step items without playing.
    void browse(ListCombo& list, int step);
    // Selects the track in the player in the track list, without playing.
    void selectPlayingTrack();
    bool overlayKeyDown(int keyCode, bool discList);
    bool numberKeyPress(int character, bool disc);
    void numberGotFocus(bool disc);
    // The line for a choice: free, and no exchange waiting below this handler; refused
    // otherwise.
    LineClaim claimLine();
    // One play request under the choice's claim, which ends with it.
    void playRequest(LineClaim claim, int16_t disc, int16_t group, int16_t& track);
    void showDiscNo(const QString& text);

    ChangerLink& m_link;
    Shared& m_shared;
    ControlTab& m_tab;
    PanelState& m_state;
    Hooks m_hooks;
    std::unique_ptr<KeyFilter> m_filter;
};

} // namespace tarvex
