#pragma once

#include "link/DiscTypes.h"
#include "link/FrameCodec.h"
#include "link/Shared.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace tarvex {

class ChangerLink;
class LineClaim;

// The requests with which the PC learns about one disc in the changer (its id and table
// of contents, its track range or DVD title and chapter counts, its user-file byte and
// music type) and reads the changer's program. Each is one request with reply, run under
// the caller's held claim of the line for disc discNo of unit. Each returns whether the
// read went well (false, or nullopt, when it failed); a failed read has shown its error
// box, except a disc id the PC cannot decode, which fails silently. On failure the
// outputs hold whatever the read had already stored and must not be used.
class DiscReads {
public:
    explicit DiscReads(ChangerLink& link);

    // An audio CD (media kind And 32h = 20h): the table of contents with the first and
    // last track. Any other disc: the changer's four id numbers in toc.idNumbers; first
    // and last track are left alone. mediaKind = the disc's media kind byte.
    bool Read_DISC_ID_TOC(const LineClaim& claim, int16_t unit, int16_t discNo, TocTable& toc,
                          int16_t& firstTrack, int16_t& lastTrack, int16_t& mediaKind);

    // A CD or VCD: 1, first track, last track. A DVD: the number of titles, 1, and the
    // chapter count of the current title CurTitleNo (0 counts as 1 and is set to 1).
    // An MP3 disc: 1, 1, the highest track. Sends the group, item and data kind that the
    // previous request left.
    bool Read_MinMax_TNO(const LineClaim& claim, int16_t unit, int16_t discNo, int16_t& groups, int16_t& lowest,
                         int16_t& highest, int16_t& mediaKind);

    // Bit i set: the disc belongs to user file i + 1.
    std::optional<uint8_t> Read_UF_Byte(const LineClaim& claim, int16_t unit, int16_t discNo);
    std::optional<uint8_t> Read_Music_Type(const LineClaim& claim, int16_t unit, int16_t discNo);

    // Replaces the program-play file "temppgm.txt" of the data folder with the changer's
    // program, one record a step (no steps: no file). A failed read leaves the file as it
    // was. The file holds at most 32 steps: a longer program keeps its first 32, and the
    // error box tells the user once the exchange is over. Sends the disc and group that
    // the previous request left.
    // place: the unit asked and the folder whose program-play file takes the program.
    bool Read_PGM_List(const LineClaim& claim, const DiscPlace& place);

private:
    // The user-file, music-type and program reads ask with item, data kind and music type 0.
    void startPlainRead(OperationCode operation);
    // A read of one byte of disc discNo: byte 8 of the reply.
    std::optional<uint8_t> readDiscByte(const LineClaim& claim, int16_t unit, int16_t discNo,
                                        OperationCode operation, CommandCode command, uint8_t replyType, int message,
                                        int caption);

    ChangerLink& link_;
};

// What the program read tells the user when the changer's program is longer than the file holds.
QString programStepsDroppedText(int steps);

} // namespace tarvex
