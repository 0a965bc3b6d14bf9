#pragma once

#include "link/DiscTypes.h"

#include <QString>

#include <cstdint>

namespace tarvex {

class ChangerLink;

// The requests with which the PC learns about one disc in the changer (its id and table
// of contents, its track range or DVD title and chapter counts, its user-file byte and
// music type) and reads the changer's program. Each is one request with reply, run inside
// the caller's claim of the line with the request parameters the caller has filled
// (FrameDiscNo, FrameUnit). Afterwards CommResult is 0 when the outputs are valid and 255
// when the read failed; a failed read has shown its error box, except a disc id the PC
// cannot decode, which fails silently. On failure the outputs hold whatever the read had
// already stored and must not be used.
class DiscReads {
public:
    explicit DiscReads(ChangerLink& link);

    // An audio CD (media kind And 32h = 20h): the table of contents with the first and
    // last track. Any other disc: the changer's four id numbers in toc.idNumbers; first
    // and last track are left alone. mediaKind = the disc's media kind byte.
    void Read_DISC_ID_TOC(TocTable& toc, int16_t& firstTrack, int16_t& lastTrack, int16_t& mediaKind);

    // A CD or VCD: 1, first track, last track. A DVD: the number of titles, 1, and the
    // chapter count of the current title CurTitleNo (0 counts as 1 and is set to 1).
    // An MP3 disc: 1, 1, the highest track. Sends the group, item and data kind that the
    // previous request left.
    void Read_MinMax_TNO(int16_t& groups, int16_t& lowest, int16_t& highest, int16_t& mediaKind);

    // Bit i set: the disc belongs to user file i + 1.
    void Read_UF_Byte(uint8_t& userFile);
    void Read_Music_Type(uint8_t& musicType);

    // Replaces the program-play file "temppgm.txt" of the data folder with the changer's
    // program, one record a step (no steps: no file). A failed read leaves the file as it
    // was. The file holds at most 32 steps: a longer program keeps its first 32, and the
    // error box tells the user once the exchange is over.
    void Read_PGM_List();

private:
    ChangerLink& link_;
};

// What the program read tells the user when the changer's program is longer than the file holds.
QString programStepsDroppedText(int steps);

} // namespace tarvex
