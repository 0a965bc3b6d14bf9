/*
 * Builds the frames the PC sends to the changer and computes their checksums. Each builder starts
 * with frameHead (STX, type, LEN low, LEN high), appends its data fields in a fixed order and ends
 * with finish, which adds the checksum byte. The helpers number bytes from 1, so byte 1 is STX and
 * the sum starts at byte 2, the type. Make_Check_Sum picks the byte that brings the
 * type-through-checksum sum to 0 modulo 256, and Check_Sum_Verify returns that sum for a received
 * frame. The text helpers blank the bytes the changer does not store and give the placeholder
 * titles.
 */
#include "link/FrameCodec.h"

namespace tarvex {

namespace {

// Starts a frame: STX, type, LEN low, LEN high; the caller appends data and finish().
QByteArray frameHead(uint8_t type, int len)
{
    QByteArray f;
    // LEN counts only the data bytes, so the whole frame is four head bytes, LEN data bytes and
    // one checksum byte.
    f.reserve(len + 5);
    f.append(char(STX));
    f.append(char(type));
    // Little-endian length: for example, 300 is sent as 2Ch then 01h.
    f.append(char(len % 256));
    f.append(char(len / 256));
    return f;
}

QByteArray finish(QByteArray f)
{
    // f.size() as the count covers every byte after STX, including the last data byte.
    f.append(char(Make_Check_Sum(f, f.size())));
    return f;
}

void append16(QByteArray& f, int16_t v)
{
    const auto u = uint16_t(v);
    f.append(char(u % 256));
    f.append(char(u / 256));
}

void append8(QByteArray& f, int16_t v)
{
    f.append(char(uint8_t(v)));
}

} // namespace

uint8_t Make_Check_Sum(const QByteArray& buffer, int count)
{
    // unitByte is 1-based here, so STX (byte 1) is left out of the sum.
    unsigned sum = 0;
    for (int i = 2; i <= count; ++i)
        sum += unitByte(buffer, i);
    // For example, bytes summing to 1F3h leave F3h (243), and 256 - 243 gives 0Dh. A sum that is
    // already a multiple of 256 gives 0, not 256, because of the outer % 256.
    return uint8_t((256 - sum % 256) % 256);
}

uint8_t Check_Sum_Verify(const QByteArray& buffer, int length)
{
    unsigned sum = 0;
    for (int i = 2; i <= length; ++i)
        sum += unitByte(buffer, i);
    // Over a whole received frame, including its checksum byte, a correct frame yields 0.
    return uint8_t(sum % 256);
}

QByteArray buildCommandFrame(const FrameParams& p, uint8_t cmd, uint8_t sub)
{
    // The 10 data bytes are cmd, sub, DataKind, unit, disc number (2 bytes), group, item number (2
    // bytes) and a closing 0.
    QByteArray f = frameHead(Command_Frame, 10);
    f.append(char(cmd));
    f.append(char(sub));
    f.append(char(p.DataKind));
    append8(f, p.FrameUnit);
    append16(f, p.FrameDiscNo);
    append8(f, p.FrameGroupNo);
    append16(f, p.FrameItemNo);
    f.append('\0');
    return finish(f);
}

// Bytes 0-31 and 127-159 become blanks, while 160 and above are kept. For example, a tab (09h) is
// sent as 20h.
QByteArray changerStoredText(QByteArray text)
{
    for (char& ch : text) {
        const auto b = uint8_t(ch);
        if (b < 32 || (b >= 127 && b <= 159))
            ch = ' ';
    }
    return text;
}

QByteArray buildTitleFrame(const FrameParams& p)
{
    QByteArray text = changerStoredText(p.TitleText);
    if (text.isEmpty())
        text = QByteArray(1, '\x01');
    QByteArray f = frameHead(Title_Frame, int(text.size()) + 7);
    append8(f, p.FrameUnit);
    f.append(char(p.DataKind));
    const bool discItem = p.DataKind == TITLE_DISC || p.DataKind == TITLE_ARTIST;
    // Disc and artist titles carry the disc number in the number field; every other kind carries
    // the item number.
    append16(f, discItem ? p.FrameDiscNo : p.FrameItemNo);
    append8(f, p.FrameMedia);
    append8(f, p.FrameUserFile);
    append8(f, p.FrameMusicType);
    f.append(text);
    return finish(f);
}

QByteArray buildKeyFrame(int16_t unit, int16_t group, int16_t code)
{
    QByteArray f = frameHead(Key_Frame, 3);
    append8(f, unit);
    append8(f, group);
    append8(f, code);
    return finish(f);
}

QByteArray buildPlayFrame(int16_t unit, int16_t disc, int16_t group, int16_t track, const PlayRequestKind& kind)
{
    QByteArray f = frameHead(Play_Frame, 10);
    append8(f, unit);
    append16(f, disc);
    append8(f, group);
    append16(f, track);
    append8(f, kind.mode);
    append8(f, kind.optionA);
    append8(f, kind.optionB);
    append8(f, kind.optionC);
    return finish(f);
}

QByteArray buildPgmListFrame(int16_t unit, const std::vector<ProgramStep>& steps)
{
    const int n = int(steps.size());
    // Each step takes 4 bytes (disc as 2 bytes, group, track), plus the unit byte and the step
    // count byte.
    QByteArray f = frameHead(PGM_List_Frame, 4 * n + 2);
    append8(f, unit);
    append8(f, int16_t(n));
    for (const ProgramStep& s : steps) {
        append16(f, s.disc);
        append8(f, s.group);
        append8(f, s.track);
    }
    return finish(f);
}

QByteArray buildIdFrame(const QByteArray& text)
{
    QByteArray f = frameHead(ID_Frame, int(text.size()));
    f.append(text);
    return finish(f);
}

bool isTitlePlaceholder(const QByteArray& text)
{
    return text == "* NO NAME *" || text == "* NO TITLE *";
}

QByteArray titlePlaceholder(uint8_t kind)
{
    return kind == TITLE_ARTIST ? QByteArray("* NO NAME *") : QByteArray("* NO TITLE *");
}

} // namespace tarvex
