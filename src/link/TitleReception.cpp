#include "link/TitleReception.h"

#include "link/ChangerLink.h"
#include "link/TitleBlock.h"
#include "platform/AtomicFile.h"
#include "platform/Messages.h"
#include "platform/SharedProcs.h"

#include <algorithm>

namespace tarvex {

namespace {

// Least whole lengths: up to the music-type code, and the checksum.
constexpr int TitleFrameLength = 12;
constexpr int TextFrameLength = 13;
// A one-disc read counts a disc title, up to 20 track titles and the artist.
constexpr int OneDiscItems = 21;
// The changer keeps at most this many track titles per disc.
constexpr int TrackTitlesKept = 20;
// How often the progress bar follows a read.
constexpr qint64 ProgressRefreshMs = 250;

// Where a frame stands in its stream: kind, item and block. Title and text frames carry
// kind and item one byte apart; a title of no kind known by its item is told by its bytes.
struct Place {
    bool text;
    int kind;
    int item;
    int block;
};
Place placeOf(const QByteArray& f)
{
    const bool text = unitByte(f, 2) == Text_Frame;
    const int at = text ? 1 : 0;
    return {text, unitByte(f, 6 + at), unitByte(f, 7 + at) + 256 * unitByte(f, 8 + at), text ? unitByte(f, 5) : 1};
}
QByteArray identityOf(const QByteArray& f)
{
    const Place p = placeOf(f);
    const bool byItem = (p.kind >= TITLE_DISC && p.kind <= TITLE_ARTIST) || (!p.text && p.kind == TITLE_USER_FILE);
    if (!byItem)
        return f;
    return QByteArray::number(p.text) + ':' + QByteArray::number(p.kind) + ':' + QByteArray::number(p.item) + ':'
        + QByteArray::number(p.block);
}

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
    QByteArray lastTaken;
    const auto repeats = [&](const QByteArray& f) { return !lastTaken.isEmpty() && identityOf(f) == lastTaken; };
    const auto fitsHere = [&](const QByteArray& f) { return repeats(f) || !rules.fits || rules.fits(f); };
    for (;;) {
        QByteArray f;
        const auto wait = rules.textFramesOnly
            ? link_.Await_Reply_Frame({{Text_Frame, TextFrameLength}}, f, true, fitsHere)
            : link_.Await_Reply_Frame({{Text_Frame, TextFrameLength}, {Title_Frame, TitleFrameLength}}, f, false,
                                      fitsHere);
        if (wait == ChangerLink::FrameWait::Failed)
            return Stream::Failed;
        if (wait == ChangerLink::FrameWait::ChangerEot)
            break; // answered with ACK
        if (repeats(f)) {
            // Our ACK went astray and the changer sent the frame again: stored once.
            link_.Send_ACK();
            link_.Start_ErrTM(rules.nextFrameMs);
            continue;
        }
        if (!fitsHere(f)) {
            // An item skipped or out of its order: the stream is not the memory's.
            link_.Send_EOT();
            s.CommResult = 255;
            return Stream::Failed;
        }
        if (take(f)) {
            link_.Send_EOT();
            break;
        }
        lastTaken = identityOf(f);
        link_.Send_ACK();
        link_.Start_ErrTM(rules.nextFrameMs);
        if (acknowledged)
            acknowledged();
    }
    s.Operation = OP_NONE;
    s.TarminalState = TARMINAL_FREE;
    return Stream::Ended;
}

bool TitleReception::Read_Changer_Text_to_File(const LineClaim& claim, const TitleRequest& request,
                                               const QString& target, QString* writeError, int firstTrack)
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
    readToFile(target, writeError, firstTrack);
    return s.CommResult == 0;
}

void TitleReception::readToFile(const QString& target, QString* writeError, int firstTrack)
{
    ChangerLink::ExchangeScope scope(link_);
    Shared& s = link_.shared();
    LinkUi& ui = link_.ui();
    const uint8_t dataKind = s.frame.DataKind;
    // Only a box this read opened is closed again: in silent mode a box of the caller's
    // own (Read ALL DISCS) may be showing.
    bool boxOpened = false;
    TitleBlock block(dataKind == READ_USER_FILE_NAMES    ? TitleBlock::Layout::UserFileNames
                     : dataKind == READ_ALL_DISC_TITLES ? TitleBlock::Layout::DiscTitles
                                                        : TitleBlock::Layout::Lines);

    bool endMark = false;
    bool titleFrameSeen = false;
    bool noDisc = false;
    int lastTrack = 0;
    // The disc list comes slot by slot from 1; a disc's tracks come in order, from the
    // record 0 (the changer's whole-disc record) or the first track.
    int lastSlot = 0;
    int lastTrackItem = -1;
    TitleStreamRules rules;
    rules.fits = [&](const QByteArray& f) {
        const Place p = placeOf(f);
        const bool continues = p.block != 1;
        if (dataKind == READ_ALL_DISC_TITLES && (p.kind == TITLE_DISC || (p.kind == 0 && !p.text)))
            return p.kind == 0 || (continues ? p.item == lastSlot : p.item == lastSlot + 1);
        if (dataKind == READ_ONE_DISC && p.kind == TITLE_TRACK) {
            if (continues)
                return p.item == lastTrackItem;
            if (lastTrackItem > 0)
                return p.item == lastTrackItem + 1;
            if (lastTrackItem < 0 && p.item == 0)
                return true;
            return firstTrack > 0 ? p.item == firstTrack : p.item > 0;
        }
        return true;
    };
    const auto take = [&](const QByteArray& f) {
        const Place p = placeOf(f);
        if (p.block == 1 && dataKind == READ_ALL_DISC_TITLES && (p.kind == TITLE_DISC || (p.kind == 0 && !p.text)))
            lastSlot = p.kind == TITLE_DISC ? p.item : lastSlot + 1;
        if (p.block == 1 && dataKind == READ_ONE_DISC && p.kind == TITLE_TRACK)
            lastTrackItem = p.item;
        // Title frames carry kind and item one byte earlier than text frames.
        const int at = unitByte(f, 2) == Text_Frame ? 1 : 0;
        if (unitByte(f, 6 + at) == 2)
            lastTrack = std::max(lastTrack, unitByte(f, 7 + at) + 256 * unitByte(f, 8 + at));
        if (unitByte(f, 6 + at) == 1 && unitByte(f, 3) == 8 + at && unitByte(f, 12 + at) == 0)
            noDisc = true;
        if (unitByte(f, 2) == Text_Frame) {
            if (block.Store_Text_Frame(f) == 255)
                return endMark = true;
            ReplyMarker = int16_t(unitByte(f, 8) + 256 * unitByte(f, 9));
        } else {
            block.Store_Title_Frame(f);
            titleFrameSeen = true;
            if (dataKind == READ_USER_FILE_NAMES)
                ReplyMarker = Top_Bit_Number(unitByte(f, 7));
            else if (dataKind == READ_ALL_DISC_TITLES && unitByte(f, 6) == 0)
                ReplyMarker = int16_t(block.lastItem()); // a title without marks stands for its place
            else
                ReplyMarker = int16_t(unitByte(f, 7) + 256 * unitByte(f, 8));
        }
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
    if (Receive_Title_Stream(take, [&] { boxOpened = openProgressBox(dataKind); }, rules, [&] { showProgress(false); })
        == Stream::Failed) {
        Read_Changer_Text_Error(dataKind, boxOpened);
        return;
    }

    if (boxOpened) {
        if (ReplyMarker != -1)
            showProgress(true);
        ui.Close_Progress_Dialog();
    }
    if (ReplyMarker == -1) {
        if (dataKind == READ_ALL_DISC_TITLES) {
            s.status.CurDiscNo = 0;
            s.status.CurTrackNo = 0;
            s.CommResult = 255;
            return;
        }
        Read_Changer_Text_Error(dataKind, false);
        return;
    }
    // Every disc title ends with the last slot; a stream the changer closed before it is
    // cut short, and a short list would pass for the changer's whole title memory.
    if (dataKind == READ_ALL_DISC_TITLES && !endMark && ReplyMarker < s.frame.ItemTotal) {
        Read_Changer_Text_Error(dataKind, false);
        return;
    }
    const int lastExpected = std::min<int>(s.frame.ItemTotal, firstTrack + TrackTitlesKept - 1);
    if (dataKind == READ_ONE_DISC && firstTrack > 0 && !endMark && !noDisc && lastTrack < lastExpected) {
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
