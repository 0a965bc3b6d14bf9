#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>

namespace tarvex {

class ChangerControlTab;
class ControlTabWindow;
class DiscReads;

// The Control tab's display of the changer's status: play mode with its random and repeat
// settings, the play state sentence, the disc and track in the player and the program
// step. It keeps a copy of each value as last shown and redraws only what differs, one
// kind of change per refresh, so a burst of reports is worked off over several ticks. In
// the random play modes a new track is shown only once it has stayed for a run of tmDelay.
class PlayStatusDisplay
{
public:
    PlayStatusDisplay(ControlTabWindow& window, ChangerControlTab& control, DiscReads& reads);
    ~PlayStatusDisplay();
    PlayStatusDisplay(const PlayStatusDisplay&) = delete;
    PlayStatusDisplay& operator=(const PlayStatusDisplay&) = delete;

    // The idle tick's refresh: true while something is left to draw or a track change waits
    // for its debounce, so the tick keeps running.
    bool Refresh_Status_Display();
    // Makes every cached value differ from the status, so the next refreshes redraw all.
    void Reset_Status_Cache();

    void Show_Play_Mode();
    void Show_Play_Status();
    void Select_Current_Track();
    void Show_Program_No();
    void Show_Play_Mode_Name(int16_t mode);
    void Enable_PGM_Button(int16_t mode);
    void Show_Current_Disc_No();
    void Show_Current_Track_No();
    void tmDelay_Timer();

    // The presentation of a newly loaded disc; nothing is presented while it is empty.
    std::function<void()> Show_Loaded_Disc;
    // The Edit tab's label of the disc in the player (lbTextDNO); empty while there is none.
    std::function<void(const QString&)> showEditDiscNo;

    // The values as last shown.
    struct Cache {
        int16_t LastKindGroup = 0;
        int16_t LastDiscKind = 0;
        int16_t LastTrackNo = 0;
        int16_t LastProgramStep = 0;
        int16_t LastMusicType = 0;
        int16_t LastStatusByte15 = 0;
        int16_t LastPlayMode = 0;
        int16_t LastRepeatMode = 0;
        int16_t LastPlayState = 0;
    };
    Cache cache;
    // A track change seen in a random mode waits for tmDelay.
    bool TrackDebounceArmed = false;

    static bool isRandomMode(int mode) { return mode == 1 || mode == 2 || mode == 6 || mode == 8; }
    // The play state sentence of lbPLAYINFO.
    static QString playStateText(int playState, int discKind);

private:
    // Step 5 and 6 of a refresh; true when something was drawn or waits.
    bool showDiscAndTrack(int16_t kindGroup);
    void showTrackChange();
    void setTrackWidgetsVisible(bool visible);

    ControlTabWindow& m_window;
    ChangerControlTab& m_control;
    DiscReads& m_reads;
};

} // namespace tarvex
