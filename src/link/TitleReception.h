#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>

namespace tarvex {

class ChangerLink;
class LineClaim;

// What the request of the changer's title memory asks for (FrameParams::DataKind).
inline constexpr uint8_t READ_ALL_DISC_TITLES = 1; // every slot's disc title
inline constexpr uint8_t READ_USER_FILE_NAMES = 5; // the eight user-file names
inline constexpr uint8_t READ_ONE_DISC = 6;        // one disc's titles

// What a read of the changer's title memory asks for: the data kind (above), the unit, the
// disc and group, and the progress maximum (the last item).
struct TitleRequest {
    int16_t unit = 0;
    uint8_t dataKind = READ_ONE_DISC;
    int16_t discNo = 0;
    int16_t groupNo = 0;
    int16_t itemTotal = 0;
};

// How a stream of the changer's title memory or of a disc's text is taken.
struct TitleStreamRules {
    bool textFramesOnly = false; // other frame types are dropped without an answer
    int nextFrameMs = 5000;      // the changer's time for each next frame
};

// Reads a block of the changer's title memory into a file: every disc title, the eight
// user-file names, or one disc's disc title, track titles and artist.
class TitleReception {
public:
    explicit TitleReception(ChangerLink& link);

    // Runs under the caller's held claim of the line, from item 0 of what `request` names.
    // Once the read has ended well, target (a full path) is replaced in one piece by what
    // the changer sent; a read that received nothing storable leaves it as it was.
    // True when the read ended normally, false when it failed: a failure leaves the
    // target untouched and shows the error box, except an all-disc-titles read that
    // received nothing before the changer's end, which fails silently with CurDiscNo and
    // CurTrackNo set to 0. Operation is 0 afterwards and, after a normal end, the line
    // already free. The progress box (unless SilentMode) is open during the read only.
    // A target that cannot be written after a good read fails too; why goes
    // to *writeError when given, else into an error box of its own (never the download
    // error's). Items the changer leaves out, in whatever order the rest comes, fail
    // nothing: the readers look each title up by its header.
    bool Read_Changer_Text_to_File(const LineClaim& claim, const TitleRequest& request, const QString& target,
                                   QString* writeError = nullptr);

    // The request of the changer's title memory that FrameParams describe, and the stream
    // of title and text frames that answers it; run by a caller that holds the line and an
    // ExchangeScope. `started` runs once the changer has taken the request. `take` gets
    // each frame (a Title_Frame of at least 12 bytes or a Text_Frame of at least 13) before
    // it is acknowledged and returns true for the end mark, which the PC answers with EOT.
    // Ended: the stream is over, Operation 0 and the line free; ReplyMarker is what `take`
    // left in it (-1 when no frame set it). Failed: the line is closed towards the changer
    // and the caller runs its failure end.
    // With `rules` a stream of text frames only: a frame of any other type is dropped
    // without an answer, and each acknowledged frame gives the changer nextFrameMs for
    // the next one. `acknowledged` runs after each ACK has gone out: what only shows the
    // progress (a progress bar takes tens of microseconds) never holds the answer up.
    // A frame that repeats the one taken last byte for byte, and began before the PC's ACK
    // went out or after the line stayed quiet for ChangerLink::RepeatQuietMs (the changer
    // did not hear the ACK), is acknowledged and dropped; every other frame is taken.
    enum class Stream { Ended, Failed };
    using StreamRules = TitleStreamRules;
    Stream Receive_Title_Stream(const std::function<bool(const QByteArray&)>& take,
                                const std::function<void()>& started = {}, const StreamRules& rules = {},
                                const std::function<void()>& acknowledged = {});

    // The item of the last frame taken, -1 before the first.
    int16_t ReplyMarker = -1;

private:
    void readToFile(const QString& target, QString* writeError);
    bool openProgressBox(uint8_t dataKind);
    void Read_Changer_Text_Error(uint8_t dataKind, bool boxOpened);

    ChangerLink& link_;
};

} // namespace tarvex
