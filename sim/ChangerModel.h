#pragma once

#include "sim/SlotDatabase.h"

#include <QByteArray>
#include <cstdint>
#include <utility>

namespace tarvex::sim {

// What the simulated changer is: its identity, the disc in the player and how it plays.
// The protocol peer reads and changes it; tests set it directly. Later parts of the
// simulator add the slots, the title memory and the program here.
struct ChangerModel {
    QByteArray idText;            // the changer's identification text

    // The slots with their discs and title memory, the user-file names and the program.
    SlotDatabase database = SlotDatabase::sample();

    // Status report fields.
    uint8_t unit = 1;
    uint16_t disc = 1;
    uint8_t group = 0;            // DVD title
    uint16_t track = 1;
    uint8_t programStep = 0;
    uint8_t media = 0x20;         // media kind byte of the disc in the player
    uint8_t access = 1;           // 0 not ready, 1 ready, 2 ready (DVD)
    uint8_t musicType = 0;
    uint8_t byte15 = 0;

    // Mode report fields.
    uint8_t playState = 0x40;     // stopped
    uint8_t playMode = 0;
    uint8_t userFile = 0;
    uint8_t repeat = 0;
    uint8_t noPcControl = 0;      // 0 the PC may drive the changer, 1 it may not

    // The changer mode the mode reports tell: 1 the PC may drive the changer, 2 it may not.
    int changerMode() const { return noPcControl + 1; }
    void setChangerMode(int mode) { noPcControl = mode == 2 ? 1 : 0; }
    // Puts disc n (1 to 400) in the player, ready, with its media kind.
    void setCurrentDisc(int n);
    // Another disc (or none) put into slot n by hand; when the player holds that slot it
    // now plays the new disc, as its next status report tells.
    void swapDisc(int n, const Slot& disc);
    // The first and last track of the disc in the player as its slot gives them (a DVD:
    // the chapters of its title); last below first when there is no disc.
    std::pair<int, int> trackRange() const;

    // A changer that stays in its play mode whatever the PC asks.
    bool keepsPlayMode = false;

    // Permission bits the changer gives: 1 titles, 2 user-file names, 4 program.
    uint8_t permissions = 0x07;
    // Time a disc takes to become ready after a play request; below 0 it never does.
    int loadDelayMs = 2000;

    ChangerModel();

    QByteArray statusReportData() const;
    QByteArray modeReportData() const;

    enum Change { None = 0, StatusChanged = 1, ModeChanged = 2 };
    // A key of key group 12; returns which reports the change calls for.
    int applyKey(uint8_t code);
    // The RANDOM key: the next play mode of its random cycle; false when the mode has none.
    bool stepRandom();
};

// Key codes the changer knows.
inline constexpr uint8_t kKeyStop = 17;
inline constexpr uint8_t kKeyPause = 18;
inline constexpr uint8_t kKeyPlay = 19;
inline constexpr uint8_t kKeySearchBack = 20;
inline constexpr uint8_t kKeySearchForward = 21;
inline constexpr uint8_t kKeySkipBack = 22;
inline constexpr uint8_t kKeySkipForward = 23;
inline constexpr uint8_t kKeyRepeat = 25;
inline constexpr uint8_t kKeyRandom = 79;

} // namespace tarvex::sim
