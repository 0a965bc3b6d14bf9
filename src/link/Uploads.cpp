#include "link/Uploads.h"

#include "link/ChangerLink.h"
#include "link/TitleReception.h"
#include "platform/LineFile.h"
#include "platform/Messages.h"
#include "store/TitleFile.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace tarvex {

namespace {

// The changer's title memory keeps 20 track titles a disc.
constexpr int MaxTrackTitles = 20;
// A title from a title file goes out cut to 25 characters.
constexpr int TitleFileCut = 25;
constexpr int MediaWhenMissing = 0x20;

// What the upload takes from a disc title file.
struct TitleFileTitles {
    std::optional<int> discNo;
    int firstItem = 1; // the item of the first track line
    int lastItem = 0;  // the track limit of the upload
    int media = MediaWhenMissing;
    QByteArray discTitle;
    std::vector<std::optional<QByteArray>> tracks;
    QByteArray artist;
};

std::optional<TitleFileTitles> titlesForUpload(const QString& path)
{
    const auto parse = readTitleFile(path);
    if (!parse)
        return std::nullopt;
    const TitleFileForUpload read = titleFileForUpload(*parse);
    TitleFileTitles t;
    t.discNo = read.discNo;
    const int media = read.media.value_or(MediaWhenMissing);
    t.media = media >= 0 && media <= 255 ? media : MediaWhenMissing;
    t.firstItem = read.firstItem;
    t.lastItem = read.lastItem;
    t.discTitle = read.discTitle ? read.discTitle->left(TitleFileCut) : QByteArray(" ");
    for (const QByteArray& track : read.tracks)
        t.tracks.push_back(track.left(TitleFileCut));
    t.artist = read.artist.left(TitleFileCut);
    return t;
}

// A progress box one write opened; only that box is ever closed again, so a box of a
// caller's own stays.
class OwnProgressBox {
public:
    explicit OwnProgressBox(LinkUi& ui) : ui_(ui) {}
    void opened() { open_ = true; }
    void setValue(int value)
    {
        if (open_)
            ui_.setProgressValue(value);
    }
    void close()
    {
        if (std::exchange(open_, false))
            ui_.Close_Progress_Dialog();
    }

private:
    LinkUi& ui_;
    bool open_ = false;
};

// The end of a write once its frames are sent (or one failed): the box closes as the EOT
// goes out, and a failure anywhere runs the failure end with the write's own message.
bool finishWrite(ChangerLink& link, bool framesSent, OwnProgressBox& box, int message, int caption)
{
    box.close();
    if (framesSent && link.Close_With_Eot())
        return true;
    link.Failure_End(message, caption);
    return false;
}

} // namespace

Uploads::Uploads(ChangerLink& link, TitleReception& titles) : link_(link), titles_(titles) {}

// ---- The upload of a title file ---------------------------------------------------------

bool Uploads::Send_DISC_File_to_changer(const DiscPlace& place, const QString& path,
                                        std::optional<uint8_t> mediaKind)
{
    Shared& s = link_.shared();
    if (s.TarminalState == TARMINAL_OFFLINE) {
        link_.Comm_Error_Report(messageText(362), messageText(363));
        return false;
    }
    const auto file = titlesForUpload(path);
    if (!file || !file->discNo || *file->discNo < 1 || *file->discNo > s.MaxDiscNo) {
        titleFileUnusable();
        return false;
    }

    FrameParams& f = s.frame;
    const auto fill = [&](uint8_t userFile, uint8_t musicType) {
        // The unit the titles were found for, whatever unit reported since.
        f.FrameUnit = place.unit;
        f.FrameDiscNo = int16_t(*file->discNo);
        f.FrameItemNo = 0;
        f.ItemTotal = int16_t(file->lastItem);
        f.FrameUserFile = userFile;
        f.FrameMusicType = musicType;
        f.DataKind = READ_ONE_DISC;
    };
    uint8_t userFile = 0;
    uint8_t musicType = 0;
    int16_t status = 0;
    {
        const LineClaim claim = LineClaim::take(link_, LineClaim::Use::Read);
        fill(0, 0);
        status = Check_text_before_send(claim, f.FrameDiscNo, userFile, musicType);
    }
    // Anything but 1: the changer already holds a title for the disc, which stays, or its
    // titles could not be read (the box has said so): they may be the user's own.
    if (status != 1)
        return status != PreSendCheckFailed;

    const LineClaim claim = LineClaim::take(link_, LineClaim::Use::Read);
    fill(userFile, musicType);
    const std::optional<bool> allowed = link_.Check_Title_Input(claim);
    if (!allowed)
        return false;
    if (!*allowed)
        return true;
    fill(userFile, musicType);
    f.FrameMedia = int16_t(mediaKind.value_or(uint8_t(file->media)));
    return Execute_send_text_to_changer(path);
}

int16_t Uploads::Check_text_before_send(const LineClaim& claim, int16_t discNo, uint8_t& userFile,
                                        uint8_t& musicType)
{
    if (!ChangerLink::claimHeld(claim))
        return PreSendCheckFailed;
    FrameParams& f = link_.shared().frame;
    f.FrameDiscNo = discNo;
    f.FrameItemNo = 0;
    f.DataKind = READ_ONE_DISC;
    ChangerLink::ExchangeScope scope(link_);
    int16_t status = 1;
    const auto take = [&](const QByteArray& frame) {
        const bool endMark = Check_text_reply(frame, status, userFile, musicType, unitByte(frame, 2)) == 255;
        titles_.ReplyMarker = unitByte(frame, 7);
        return endMark;
    };
    if (titles_.Receive_Title_Stream(take) == TitleReception::Stream::Ended && titles_.ReplyMarker != -1)
        return status;
    // Check_text_Error.
    link_.Failure_End(313, 314);
    return PreSendCheckFailed;
}

int16_t Uploads::Check_text_reply(const QByteArray& frame, int16_t& status, uint8_t& userFile, uint8_t& musicType,
                                  uint8_t frameType)
{
    // A text frame carries its block number first, so its fields lie one byte further on.
    const int shift = frameType == Text_Frame ? 1 : 0;
    const int len = unitByte(frame, 3) + 256 * unitByte(frame, 4);
    int16_t result = 0;
    if (len != 8 + shift) {
        status = 255;
    } else {
        const uint8_t code = unitByte(frame, 12 + shift);
        status = int16_t(status | code);
        if (frameType == Text_Frame && code == 1 && unitByte(frame, 5) >= 2)
            result = 255;
    }
    userFile = unitByte(frame, 10 + shift);
    musicType = unitByte(frame, 11 + shift);
    return result;
}

void Uploads::titleFileUnusable()
{
    link_.Comm_Error_Report(messageText(364), messageText(365));
    link_.shared().CommResult = 255;
}

// ---- The writes ---------------------------------------------------------------------------

bool Uploads::openWrite()
{
    Shared& s = link_.shared();
    s.ProgressShown = 0;
    if (link_.Open_Exchange())
        return true;
    // Also after the changer's EOT: the failure end then drains.
    s.CommResult = 255;
    return false;
}

bool Uploads::sendTitle(uint8_t kind, const QByteArray& text, const std::function<void()>& afterSend)
{
    FrameParams& f = link_.shared().frame;
    f.DataKind = kind;
    if (!link_.Send_Until_Ack([&] {
            f.TitleText = text.left(MaxFrameText);
            link_.Send_Title_Frame();
            if (afterSend)
                afterSend();
        }))
        return false;
    link_.letSpareAnswersPass();
    return true;
}

bool Uploads::openProgressBox(int text, int caption, int maximum, int value)
{
    Shared& s = link_.shared();
    if (s.SilentMode == 1)
        return false;
    link_.ui().Show_Progress_Dialog(messageText(text), messageText(caption), maximum, value);
    s.ProgressShown = 1;
    return true;
}

void Uploads::settle()
{
    // The changer stores what it was sent; the next request waits until it has. Reports
    // may be answered meanwhile.
    Timer& delay = link_.tmDelay;
    delay.setInterval(SettleMs);
    delay.start();
    link_.platform().waitUntil([&delay] { return !delay.enabled(); });
}

bool Uploads::sendTracks(const std::vector<std::optional<QByteArray>>& texts,
                         const std::function<void(int item)>& onSend)
{
    // From the caller's FrameItemNo on, one text a track; the first always goes out. A
    // track without a text is passed over: the changer keeps its title.
    FrameParams& f = link_.shared().frame;
    for (size_t row = 0; row < texts.size() && row < MaxTrackTitles; ++row) {
        if (row > 0 && f.FrameItemNo > f.ItemTotal)
            break;
        const int item = f.FrameItemNo;
        if (texts[row] && !sendTitle(TITLE_TRACK, *texts[row], [&] {
                if (onSend)
                    onSend(item);
            }))
            return false;
        ++f.FrameItemNo;
    }
    return true;
}

bool Uploads::Execute_send_text_to_changer(const QString& path)
{
    const auto file = titlesForUpload(path);
    if (!file) {
        titleFileUnusable();
        return false;
    }
    Shared& s = link_.shared();
    {
        ChangerLink::ExchangeScope scope(link_);
        const auto sendFirstTracks = [&] {
            s.frame.FrameItemNo = int16_t(file->firstItem);
            return sendTracks(file->tracks);
        };
        OwnProgressBox noBox(link_.ui());
        const bool sent = openWrite() && sendTitle(TITLE_DISC, file->discTitle) && sendFirstTracks()
            && sendTitle(TITLE_ARTIST, file->artist);
        // Execute_send_text_Error on failure.
        if (!finishWrite(link_, sent, noBox, 364, 365))
            return false;
    }
    s.CommResult = 0;
    settle();
    s.Operation = OP_NONE;
    return true;
}

bool Uploads::Execute_send_edit_text_to_changer(const LineClaim& claim, const RequestTarget& target,
                                                const EditTitles& titles)
{
    if (!ChangerLink::claimHeld(claim))
        return false;
    link_.shared().frame.aimAt(target);
    Shared& s = link_.shared();
    OwnProgressBox box(link_.ui());
    {
        ChangerLink::ExchangeScope scope(link_);
        bool boxTried = false;
        const auto openBox = [&] {
            if (!std::exchange(boxTried, true) && openProgressBox(412, 365, s.frame.ItemTotal, 0))
                box.opened();
        };
        const bool sent = openWrite() && sendTitle(TITLE_DISC, titles.discTitle, openBox)
            && sendTracks(titles.trackTitles, [&](int item) { box.setValue(item); })
            && sendTitle(TITLE_ARTIST, titles.artist);
        // Execute_send_edit_text_Error on failure.
        if (!finishWrite(link_, sent, box, 364, 365))
            return false;
    }
    s.CommResult = 0;
    settle();
    s.Operation = OP_NONE;
    return true;
}

bool Uploads::Execute_send_UFN_to_changer(const LineClaim& claim, const RequestTarget& target,
                                          const UfnFile::Names& names, const DataFolder& folder)
{
    if (!ChangerLink::claimHeld(claim))
        return false;
    link_.shared().frame.aimAt(target);
    Shared& s = link_.shared();
    FrameParams& f = s.frame;
    OwnProgressBox box(link_.ui());
    {
        ChangerLink::ExchangeScope scope(link_);
        bool ok = openWrite();
        if (ok && openProgressBox(416, 417, UfnFile::NameCount, 1))
            box.opened();
        // Each name goes to the user file of its bit: 1, 2, 4 ... 128.
        f.FrameItemNo = 1;
        for (int n = 1; ok && n <= UfnFile::NameCount; ++n) {
            box.setValue(n);
            ok = sendTitle(TITLE_USER_FILE, names[size_t(n - 1)].left(kUfnNameCut));
            if (ok)
                f.FrameItemNo = int16_t(f.FrameItemNo * 2);
        }
        // Execute_send_UFN_Error on failure: the file keeps the names it had.
        if (!finishWrite(link_, ok, box, 418, 417))
            return false;
    }
    s.CommResult = 0;
    s.Operation = OP_NONE;

    UfnFile::Names stored;
    for (int n = 1; n <= UfnFile::NameCount; ++n) {
        const QByteArray& name = names[size_t(n - 1)];
        stored[size_t(n - 1)] = name.isEmpty() ? UfnFile::defaultName(n) : name;
    }
    QString error;
    if (!UfnFile(folder).writeNames(stored, &error)) {
        // The changer has the names; the PC's copy could not follow.
        link_.Comm_Error_Report(error, messageText(417));
        s.CommResult = 255;
        return false;
    }
    if (UFN_to_List)
        UFN_to_List();
    return true;
}

bool Uploads::Execute_send_PGM_to_changer(const LineClaim& claim, const RequestTarget& target,
                                          const DataFolder& folder)
{
    if (!ChangerLink::claimHeld(claim))
        return false;
    link_.shared().frame.aimAt(target);
    Shared& s = link_.shared();
    s.Operation = OP_PROGRAM;
    ChangerLink::ExchangeScope scope(link_);
    const bool sent = openWrite() && link_.Send_Until_Ack([&] { link_.Send_PGM_List_Frame(s.PgsStepCount, folder); });
    if (sent)
        link_.letSpareAnswersPass();
    if (sent && link_.Close_With_Eot()) {
        s.CommResult = 0;
        return true;
    }
    // Execute_send_PGM_Error
    link_.Quiet_Failure_End();
    s.PgsReplyByte = 0;
    return false;
}

} // namespace tarvex
