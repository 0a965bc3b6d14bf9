#pragma once

#include "link/FormBusy.h"
#include "link/LineClaim.h"
#include "platform/Timer.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <optional>

namespace tarvex {

class ChangerLink;
class ControlTab;
struct Shared;

// The Control tab's remote-control keys and the input lock of a disc choice.
//
// Each key press sends one key frame (key group 12, the changer's unit) under an AUDIO
// claim of the line; the changer's reaction comes later in its own reports. A press that finds the
// serial line owned, or a wait running below it, is dropped: the user presses again. The
// skip keys repeat while held (first after 1000 ms, then every 400 ms); the skip and search
// keys are ignored while the main window's tmContinue_disable runs (2000 ms after entering
// the Control tab).
class PlaybackKeys
{
public:
    // What the keys need of the main window.
    struct Hooks {
        // Enables or disables the window's whole content (picOrn), the menus excepted.
        std::function<void(bool enabled)> setMainContentEnabled;
        // Puts the Control tab's status line back to its resting text (tm_display_Timer).
        std::function<void()> tm_display_Timer;
    };

    // Connects the tab's keys. The main window's tmContinue_disable gets its tick handler
    // here; the window's tab switch starts it.
    PlaybackKeys(ChangerLink& link, ControlTab& tab, Timer& tmContinue_disable, Hooks hooks);
    ~PlaybackKeys();
    PlaybackKeys(const PlaybackKeys&) = delete;
    PlaybackKeys& operator=(const PlaybackKeys&) = delete;

    // ---- Keys ----------------------------------------------------------------------

    void cmdPlay_Click();
    void cmdStop_Click();
    void cmdPause_Click();
    void cmdRandom_Click();
    void cmdRepeat_Click();
    // Index 0 skip back, 1 skip forward, 2 search back, 3 search forward; any mouse button.
    void cmdContinueKEY_MouseDown(int Index);
    void cmdContinueKEY_MouseUp(int Index);

    void tmGoon_Timer();
    void tmContinue_disable_Timer();

    // Which skip key tmGoon repeats: 0 skip back, 1 skip forward.
    int16_t SkipRepeatForward = 0;
    Timer tmGoon;

    // ---- Input lock ------------------------------------------------------------------

    // Puts the lock on: FormBusy set (unless a sequence holds it already), the window
    // content disabled, the watchdog armed with the interval given (the disc choice gives
    // 15000 ms).
    void Access_inhibit(int16_t interval);
    // Takes the lock off: its own FormBusy mark ended, the watchdog stopped, the content
    // enabled.
    void Access_Enable();
    // The watchdog: every 500 ms while the disc is not ready; enables the content once it is.
    void tmNot_access_Timer();

    Timer tmNot_access;

private:
    // The click keys' sequence: FormBusy set while the frame goes out.
    void sendClickKey(int16_t code);
    // The line for a key: held when it is free and no wait runs below (the idle tick is
    // then stopped), refused otherwise.
    LineClaim claimLineForKey();
    // One key frame under the key's claim, which ends with it.
    void keyExchange(LineClaim claim, int16_t code);

    ChangerLink& m_link;
    Shared& m_shared;
    Timer& m_tmContinue_disable;
    Hooks m_hooks;
    // The input lock's busy mark, while it holds one.
    std::optional<FormBusyScope> m_lockBusy;
    // Ends the keys' connections with the keys.
    QObject m_receiver;
};

} // namespace tarvex
