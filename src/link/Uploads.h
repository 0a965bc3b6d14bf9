#pragma once

#include "link/UfnFile.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace tarvex {

// The characters of a user-file name the changer keeps: an upload sends no more.
inline constexpr int kUfnNameCut = 20;

class ChangerLink;
class LineClaim;
class TitleReception;
class DataFolder;
struct DiscPlace;
struct RequestTarget;

// The changer side of the Edit tab as its save uploads it: the texts of TxtDTitle2, of
// column 2 of the title grid (row 1 first; none for a track whose title in the changer
// stays as it is) and of txtArtist2, one byte per character.
struct EditTitles {
    QByteArray discTitle;
    std::vector<std::optional<QByteArray>> trackTitles;
    QByteArray artist;
};

// The writes into the changer's memory: a disc's titles from its title file or from the
// Edit tab, the eight user-file names and the program list. Each write opens with ENQ,
// sends its frames one by one until each is acknowledged and closes with EOT, under the
// caller's held claim of the line, and returns whether the changer took everything. The
// title frames carry the media kind the last request left. A failed write closes
// the line towards the changer and shows its error box (the program upload shows none);
// the next request starts afresh.
class Uploads {
public:
    Uploads(ChangerLink& link, TitleReception& titles);

    // Fills the changer's title memory of the place's unit for the disc of the title file
    // at path (the place's title file, just written), when the
    // memory holds no title for it and the changer allows it. Takes and gives back the
    // line itself (TARMINAL_READ) without waiting for it: the caller calls it with the
    // line free. Offline it shows 362/363 and reads nothing. A title file that cannot be
    // read, or names no slot, shows 364/365 and sends nothing; so does a title memory
    // that cannot be read (313/314), which may hold titles typed on the changer.
    // mediaKind: the disc's media kind byte for the frames, when the caller knows it;
    // else the file's "MEDIA =", else 20h.
    // False when something failed: offline, the file, or a request (its box has said so);
    // true also when the title memory already held a title or the changer refused it.
    bool Send_DISC_File_to_changer(const DiscPlace& place, const QString& path,
                                   std::optional<uint8_t> mediaKind = std::nullopt);

    // Reads what the changer's title memory holds for disc discNo (data kind 6, from item
    // 0; unit and group as the last request left them): 1 when it holds no title, else
    // another value (255 for a title text). userFile and musicType come from the last reply
    // frame. A failed read shows 313/314 and returns PreSendCheckFailed.
    int16_t Check_text_before_send(const LineClaim& claim, int16_t discNo, uint8_t& userFile, uint8_t& musicType);
    // A successful read ORs its codes into 1, so it never gives 0.
    static constexpr int16_t PreSendCheckFailed = 0;
    // One reply frame of that read (frameType FEh or FDh): ORs its single-byte code into
    // status or sets 255 for a text; 255 when the frame is the end mark, else 0.
    static int16_t Check_text_reply(const QByteArray& frame, int16_t& status, uint8_t& userFile,
                                    uint8_t& musicType, uint8_t frameType);

    // The Edit tab's save, after its CMD_SET_TITLE permission, under its title claim, for
    // target (its first item the grid's first track, its item total the last). Texts go
    // out as they are, cut only to the longest text a frame carries; the track titles from
    // the first item on while the row is at most 20 and the item at most the item total
    // (row 1 always, when given; a track without a text is passed over, and keeps its title in the changer). Progress box 412/365 unless SilentMode. Success holds the
    // caller's claim for the 5000 ms settle pause.
    bool Execute_send_edit_text_to_changer(const LineClaim& claim, const RequestTarget& target,
                                           const EditTitles& titles);

    // The user-file-name editor's UPDATE, after its CMD_SET_UFN permission, under its claim,
    // with the unit, user-file byte and music type of target (disc, item and item total
    // 0): the first 20 characters of each name go out; once the changer has taken all
    // eight, records 1 to 8 of "ufn.txt" in folder (the unit's) get the whole names ("USER FILE n" for an empty
    // one) and UFN_to_List runs. Progress box 416/417 unless SilentMode. False also when
    // the file could not be written.
    bool Execute_send_UFN_to_changer(const LineClaim& claim, const RequestTarget& target,
                                     const UfnFile::Names& names, const DataFolder& folder);

    // The program panel's SET or CLEAR, after its CMD_SET_PGM permission, under its claim,
    // for the unit of target: one program frame with PgsStepCount steps from the
    // program-play file in folder (the unit's). The running transaction stays the program's afterwards. A failure
    // shows nothing, sets PgsReplyByte to 0 and leaves TarminalState to the caller.
    bool Execute_send_PGM_to_changer(const LineClaim& claim, const RequestTarget& target, const DataFolder& folder);

    // Runs when the user-file names have been stored: the editor's refresh of its list.
    std::function<void()> UFN_to_List;

    // The settle pause after a title upload; tmDelay keeps this interval afterwards.
    static constexpr int SettleMs = 5000;
    // The longest text a title frame carries: LEN, at most 255, is the text and 7 bytes.
    static constexpr int MaxFrameText = 248;

private:
    // The disc title, up to 20 track titles (the first track line as item MIN TNO, a DVD's
    // from 1; at most ItemTotal, the first always) and the artist of the title file, each
    // cut to 25 characters; a key line is never sent as a title. For FrameDiscNo with
    // FrameMedia, FrameUserFile and FrameMusicType as Send_DISC_File_to_changer set them.
    // Success holds the claim of the line for the 5000 ms settle pause.
    bool Execute_send_text_to_changer(const QString& path);
    bool openWrite();
    bool sendTitle(uint8_t kind, const QByteArray& text, const std::function<void()>& afterSend = {});
    bool sendTracks(const std::vector<std::optional<QByteArray>>& texts,
                    const std::function<void(int item)>& onSend = {});
    bool openProgressBox(int text, int caption, int maximum, int value);
    void settle();
    void titleFileUnusable();

    ChangerLink& link_;
    TitleReception& titles_;
};

} // namespace tarvex
