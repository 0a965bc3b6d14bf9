/*
 * Keeps the simulated changer's state consistent as discs change and keys arrive, and packs that
 * state into the data bytes of its status and mode reports. setCurrentDisc and swapDisc take disc,
 * track, media and access from the slot database. trackRange reads the same slot to bound the skip
 * keys in applyKey. applyKey returns a bit set of Change values telling the caller which reports
 * to queue.
 */
#include "sim/ChangerModel.h"

#include "link/ChangerIds.h"

namespace tarvex::sim {

ChangerModel::ChangerModel() : idText(ChangerIdentText) {}

void ChangerModel::setCurrentDisc(int n)
{
    const Slot& s = database.slot(n);
    disc = uint16_t(n);
    group = 0;
    track = s.firstTrack;
    media = s.loaded ? s.media : 0;
    // Media masked with 0x30 equal to 0x10 gives access 2, any other loaded disc gives 1, and an
    // empty slot gives media 0 and access 0.
    access = s.loaded ? ((media & 0x30) == 0x10 ? 2 : 1) : 0;
}

void ChangerModel::swapDisc(int n, const Slot& slot)
{
    database.slot(n) = slot;
    // The current disc's state is reset only when the player holds slot n; otherwise only the
    // slot's contents change.
    if (disc == n)
        setCurrentDisc(n);
}

std::pair<int, int> ChangerModel::trackRange() const
{
    // A disc number outside the slots, or an empty slot, gives the empty range {1, 0}.
    if (disc < 1 || disc > SlotDatabase::SlotCount || !database.slot(disc).loaded)
        return {1, 0};
    const Slot& s = database.slot(disc);
    // The media byte is masked with 0x32, so 0x10 takes the chapter count, 0x22 the MP3 track
    // count, and anything else the slot's first and last track.
    switch (s.media & 0x32) {
    case 0x10: {
        if (s.chapters.empty())
            return {1, 0};
        // Group 0, or a group past the chapter list, falls back to the first title; with 2 titles,
        // group 3 reads chapters[0].
        const size_t title = group >= 1 && group <= s.chapters.size() ? group - 1u : 0u;
        return {1, s.chapters[title]};
    }
    case 0x22:
        return {1, s.mp3Tracks};
    default:
        return {s.firstTrack, s.lastTrack};
    }
}

QByteArray ChangerModel::statusReportData() const
{
    // Eleven bytes, with disc and track written low byte first; disc 300 goes out as 0x2C then
    // 0x01.
    QByteArray d;
    d.append(char(unit));
    d.append(char(disc & 0xFF));
    d.append(char(disc >> 8));
    d.append(char(group));
    d.append(char(track & 0xFF));
    d.append(char(track >> 8));
    d.append(char(programStep));
    d.append(char(media));
    d.append(char(access));
    d.append(char(musicType));
    d.append(char(byte15));
    return d;
}

QByteArray ChangerModel::modeReportData() const
{
    // Eight bytes; the third and the last are always zero.
    QByteArray d;
    d.append(char(unit));
    d.append(char(playState));
    d.append('\0');
    d.append(char(playMode));
    d.append(char(userFile));
    d.append(char(repeat));
    d.append(char(noPcControl));
    d.append('\0');
    return d;
}

int ChangerModel::applyKey(uint8_t code)
{
    switch (code) {
    case kKeyStop:
        playState = 0x40;
        return ModeChanged;
    case kKeyPause:
        playState = 0x80;
        return ModeChanged;
    case kKeyPlay:
        playState = 0x70;
        return ModeChanged;
    case kKeySearchBack:
        playState = 0xA0;
        return ModeChanged;
    case kKeySearchForward:
        playState = 0x90;
        return ModeChanged;
    case kKeySkipBack:
        // Skipping stays within the disc's tracks.
        if (track > trackRange().first)
            --track;
        return StatusChanged;
    case kKeySkipForward:
        if (track < trackRange().second)
            ++track;
        return StatusChanged;
    case kKeyRepeat:
        // Any nonzero repeat value turns repeat off.
        repeat = repeat ? 0 : 1;
        return ModeChanged;
    case kKeyRandom:
        return stepRandom() ? ModeChanged : None;
    default:
        return None;
    }
}

bool ChangerModel::stepRandom()
{
    // Modes 0 to 2 cycle 0, 1, 2, 0; modes 5 and 7 step up to 6 and 8, which step back down; every
    // other mode stays unchanged and reports no change.
    switch (playMode) {
    case 0: // track play: random on one disc, then over all discs, then off
    case 1:
        ++playMode;
        return true;
    case 2:
        playMode = 0;
        return true;
    case 5: // music type and user file play: random on and off
    case 7:
        ++playMode;
        return true;
    case 6:
    case 8:
        --playMode;
        return true;
    default: // program play and best selection have no random play
        return false;
    }
}

} // namespace tarvex::sim
