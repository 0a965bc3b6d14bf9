#pragma once

#include "link/ProgramPlayFile.h"
#include "link/Shared.h"

#include <QByteArray>
#include <cstdint>

namespace tarvex {

// Control bytes of the line.
inline constexpr uint8_t STX = 0x02;
inline constexpr uint8_t EOT = 0x04;
inline constexpr uint8_t ENQ = 0x05;
inline constexpr uint8_t ACK = 0x06;
inline constexpr uint8_t NAK = 0x15;

// Frame types.
inline constexpr uint8_t ID_Frame = 0x00;
inline constexpr uint8_t Command_Frame = 0x03;
inline constexpr uint8_t TNO_Reply = 0x04;
inline constexpr uint8_t DISC_ID_Reply = 0x06;
inline constexpr uint8_t User_File_Reply = 0x07;
inline constexpr uint8_t Music_Type_Reply = 0x08;
inline constexpr uint8_t Command_Status_Reply = 0x09;
inline constexpr uint8_t Key_Frame = 0x0A;
inline constexpr uint8_t Play_Frame = 0x0B;
inline constexpr uint8_t PGM_List_Frame = 0x0D;
inline constexpr uint8_t Status_Report = 0x12;
inline constexpr uint8_t Mode_Report = 0x13;
inline constexpr uint8_t Text_Frame = 0xFD;
inline constexpr uint8_t Title_Frame = 0xFE;

// The one-byte texts of a title or text frame that carries no text.
inline constexpr uint8_t CodeNoDisc = 0;
inline constexpr uint8_t CodeNoTitle = 1;

// Request commands (command byte, sub-command byte).
struct CommandCode {
    uint8_t cmd;
    uint8_t sub;
};
inline constexpr CommandCode CMD_READ_TITLES{0x00, 0x01};
inline constexpr CommandCode CMD_READ_TNO{0x00, 0x02};
inline constexpr CommandCode CMD_READ_DISC_ID{0x00, 0x04};
inline constexpr CommandCode CMD_READ_USER_FILE{0x00, 0x08};
inline constexpr CommandCode CMD_READ_MUSIC_TYPE{0x00, 0x10};
inline constexpr CommandCode CMD_READ_PGM{0x00, 0x20};
inline constexpr CommandCode CMD_SET_PGM{0x20, 0x00};
inline constexpr CommandCode CMD_SET_UFN{0x40, 0x00};
inline constexpr CommandCode CMD_SET_TITLE{0x80, 0x00};

// Keys; every key goes out in key group 12.
inline constexpr int16_t KEY_GROUP = 12;
inline constexpr int16_t KEY_STOP = 17;
inline constexpr int16_t KEY_PAUSE = 18;
inline constexpr int16_t KEY_PLAY = 19;
inline constexpr int16_t KEY_SEARCH_BACK = 20;
inline constexpr int16_t KEY_SEARCH_FORWARD = 21;
inline constexpr int16_t KEY_SKIP_BACK = 22;
inline constexpr int16_t KEY_SKIP_FORWARD = 23;
inline constexpr int16_t KEY_REPEAT = 25;
inline constexpr int16_t KEY_RANDOM = 79;

// Title kinds of a title frame.
inline constexpr uint8_t TITLE_DISC = 1;
inline constexpr uint8_t TITLE_TRACK = 2;
inline constexpr uint8_t TITLE_ARTIST = 3;
inline constexpr uint8_t TITLE_USER_FILE = 6;

// Byte n of a unit, counted from 1 as the frame layouts count; 0 past the end.
inline uint8_t unitByte(const QByteArray& unit, int n)
{
    return n >= 1 && n <= unit.size() ? uint8_t(unit.at(n - 1)) : 0;
}

// The byte that makes bytes 2 to count + 1 sum to a multiple of 256, for a frame whose
// bytes 2 to count are filled (the checksum's own place may be passed while it is 0).
uint8_t Make_Check_Sum(const QByteArray& buffer, int count);
// Sum of bytes 2 to length modulo 256: 0 means a valid frame (and a unit shorter than
// two bytes).
uint8_t Check_Sum_Verify(const QByteArray& buffer, int length);

// Whole frames as the PC sends them, checksum included.
QByteArray buildCommandFrame(const FrameParams& p, uint8_t cmd, uint8_t sub);
// Reads TitleText as it stands; the placeholder rule belongs to the sender.
QByteArray buildTitleFrame(const FrameParams& p);
// A title as the changer stores it from a title frame: a byte it cannot keep (a control
// byte, or one of 127 to 159) is a blank.
QByteArray changerStoredText(QByteArray text);
QByteArray buildKeyFrame(int16_t unit, int16_t group, int16_t code);

// Bytes 11 to 14 of a play frame: the play mode and three option bytes, which together
// tell the changer what kind of play request it gets.
struct PlayRequestKind {
    int16_t mode = 0;
    int16_t optionA = 0;
    int16_t optionB = 0;
    int16_t optionC = 0;

    // The user chose a disc or track on the Control tab: the play mode goes back as reported.
    static constexpr PlayRequestKind userChoice(int16_t playMode) { return {playMode, 0, 1, 0}; }
    // A disc reader loads a disc: Read ALL DISCS, the Edit tab's load and reload.
    static constexpr PlayRequestKind discLoad() { return {0, 0, 2, 0}; }
    // Every byte 0: leaves program or random play (the program CLEAR, the reload's first step).
    static constexpr PlayRequestKind clear() { return {}; }
};
QByteArray buildPlayFrame(int16_t unit, int16_t disc, int16_t group, int16_t track, const PlayRequestKind& kind);
QByteArray buildPgmListFrame(int16_t unit, const std::vector<ProgramStep>& steps);
QByteArray buildIdFrame(const QByteArray& text);

// "* NO NAME *" and "* NO TITLE *" are the PC's own placeholders and never go out.
bool isTitlePlaceholder(const QByteArray& text);
// The placeholder of a title the changer holds no text for: "* NO NAME *" for an artist.
QByteArray titlePlaceholder(uint8_t kind);

} // namespace tarvex
