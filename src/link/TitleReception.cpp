#include "link/TitleReception.h"

#include "link/ChangerLink.h"
#include "link/TitleBlock.h"
#include "platform/AtomicFile.h"
#include "platform/Messages.h"
#include "platform/SharedProcs.h"

namespace tarvex {

namespace {

// Least whole lengths: up to the music-type code, and the checksum.
constexpr int TitleFrameLength = 12;
constexpr int TextFrameLength = 13;
// A one-disc read counts a disc title, up to 20 track titles and the artist.
constexpr int OneDiscItems = 21;
// How often the progress bar follows a read.
constexpr qint64 ProgressRefreshMs = 250;

} // namespace

TitleReception::TitleReception(ChangerLink& link) : link_(link) {}

bool TitleReception::openProgressBox(uint8_t dataKind)
{
    Shared& s = link_.shared();
    s.ProgressShown = 0;
    if (s.SilentMode == 1)
        return false;
    int text = 0;
    switch (dataKind) {
    case READ_ALL_DISC_TITLES:
        text = 320;
        s.ProgressShown = 2;
        break;
    case READ_USER_FILE_NAMES:
        text = 322;
        s.ProgressShown = 1;
        break;
    case READ_ONE_DISC:
        text = 321;
        s.ProgressShown = 2;
        break;
    default:
        return false;
    }
    link_.ui().Show_Progress_Dialog(messageText(text), messageText(319), s.frame.ItemTotal, 0);
    return true;
}

TitleReception::Stream TitleReception::Receive_Title_Stream(const std::function<bool(const QByteArray&)>& take,
                                                            const std::function<void()>& started,
                                                            const StreamRules& rules,
                                                            const std::function<void()>& acknowledged)
{
    Shared& s = link_.shared();
    s.Operation = OP_TEXT;
    if (!link_.Open_Exchange() || !link_.Send_Request(CMD_READ_TITLES))
        return Stream::Failed;
    ReplyMarker = -1;
    if (started)
        started();
    // The frame taken last, byte for byte: the changer sends it again only when it did not
    // hear the ACK, and then late (ChangerLink::RepeatQuietMs). Any other frame is new,
    // whatever its block number says, and so are the same bytes sent promptly after the
    // ACK (two equal blocks of one title).
    QByteArray lastTaken;
    for (;;) {
        QByteArray f;
        const auto wait = rules.textFramesOnly
            ? link_.Await_Reply_Frame({{Text_Frame, TextFrameLength}}, f, true)
            : link_.Await_Reply_Frame({{Text_Frame, TextFrameLength}, {Title_Frame, TitleFrameLength}}, f, false);
        if (wait == ChangerLink::FrameWait::Failed)
            return Stream::Failed;
        if (wait == ChangerLink::FrameWait::ChangerEot)
            break; // answered with ACK
        if (f == lastTaken && link_.repeatPossible()) {
            // Our ACK went astray and the changer sent the frame again: stored once.
            link_.Ack_Stream_Frame();
            link_.Start_ErrTM(rules.nextFrameMs);
            continue;
        }
        if (take(f)) {
            link_.Send_EOT();
            break;
        }
        lastTaken = f;
        link_.Ack_Stream_Frame();
        link_.Start_ErrTM(rules.nextFrameMs);
        if (acknowledged)
            acknowledged();
    }
    s.Operation = OP_NONE;
    s.TarminalState = TARMINAL_FREE;
    return Stream::Ended;
}

bool TitleReception::Read_Changer_Text_to_File(const LineClaim& claim, const TitleRequest& request,
                                               const QString& target, QString* writeError)
{
    if (!ChangerLink::claimHeld(claim))
        return false;
    Shared& s = link_.shared();
    FrameParams& f = s.frame;
    f.FrameUnit = request.unit;
    f.FrameDiscNo = request.discNo;
    f.FrameGroupNo = request.groupNo;
    f.FrameItemNo = 0;
    f.DataKind = request.dataKind;
    f.ItemTotal = request.itemTotal;
    readToFile(target, writeError);
    return s.CommResult == 0;
}

void TitleReception::readToFile(const QString& target, QString* writeError)
{
    ChangerLink::ExchangeScope scope(link_);
    Shared& s = link_.shared();
    LinkUi& ui = link_.ui();
    const uint8_t dataKind = s.frame.DataKind;
    // Only a box this read opened is closed again: in silent mode a box of the caller's
    // own (Read ALL DISCS) may be showing.
    bool boxOpened = false;
    TitleBlock block(dataKind == READ_USER_FILE_NAMES ? TitleBlock::Layout::UserFileNames : TitleBlock::Layout::Lines);

    // Whether any frame was stored: the item of the last one may read as -1 too.
    bool stored = false;
    bool titleFrameSeen = false;
    const auto take = [&](const QByteArray& f) {
        if (unitByte(f, 2) == Text_Frame) {
            if (block.Store_Text_Frame(f) == 255)
                return true;
            ReplyMarker = int16_t(unitByte(f, 8) + 256 * unitByte(f, 9));
        } else {
            block.Store_Title_Frame(f);
            titleFrameSeen = true;
            ReplyMarker = dataKind == READ_USER_FILE_NAMES ? int16_t(Top_Bit_Number(unitByte(f, 7)))
                                                           : int16_t(unitByte(f, 7) + 256 * unitByte(f, 8));
        }
        stored = true;
        return false;
    };
    // Painting the bar costs several times what a frame does: it follows the read a few
    // times a second and shows where the read ended.
    qint64 shownAtMs = 0;
    bool shown = false;
    const auto showProgress = [&](bool last) {
        const qint64 now = link_.platform().nowMs();
        if (!boxOpened || (!last && shown && now - shownAtMs < ProgressRefreshMs))
            return;
        shown = true;
        shownAtMs = now;
        if (dataKind == READ_ONE_DISC && titleFrameSeen)
            ui.setProgressMaximum(OneDiscItems);
        ui.setProgressValue(ReplyMarker);
    };
    if (Receive_Title_Stream(take, [&] { boxOpened = openProgressBox(dataKind); }, {}, [&] { showProgress(false); })
        == Stream::Failed) {
        Read_Changer_Text_Error(dataKind, boxOpened);
        return;
    }

    if (boxOpened) {
        if (stored)
            showProgress(true);
        ui.Close_Progress_Dialog();
    }
    if (!stored) {
        if (dataKind == READ_ALL_DISC_TITLES) {
            s.status.CurDiscNo = 0;
            s.status.CurTrackNo = 0;
            s.CommResult = 255;
            return;
        }
        Read_Changer_Text_Error(dataKind, false);
        return;
    }
    QString why;
    if (!block.empty() && !writeFileAtomic(target, block.content(), &why)) {
        // The exchange itself went well: the user hears why the file could not be written,
        // not of a download error.
        s.CommResult = 255;
        if (writeError)
            *writeError = why;
        else
            ui.Show_Error_Dialog(why, messageText(319), 0);
    }
}

void TitleReception::Read_Changer_Text_Error(uint8_t dataKind, bool boxOpened)
{
    if (boxOpened)
        link_.ui().Close_Progress_Dialog();
    if (dataKind == READ_USER_FILE_NAMES)
        link_.Failure_End(323, 319);
    else
        link_.Failure_End(313, 319);
}

} // namespace tarvex
