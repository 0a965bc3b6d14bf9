// The exchange steps of the PC's requests, their failure ends, and the command
// transactions built on them.

#include "link/ChangerLink.h"

#include "platform/Messages.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace tarvex {

namespace {
// How long the changer may take to start each reply frame. Send_Request arms it, and so does each
// further block in Request_With_Reply.
constexpr int ReplyFrameMs = 5000;
} // namespace

// Abandons the exchange from the PC side: it sends EOT and marks the result 255, so Failure_End
// drains the line. It returns false so that bool steps can end with `return giveUp();`.
bool ChangerLink::giveUp()
{
    Send_EOT();
    shared_.CommResult = 255;
    return false;
}

// Waits in the event loop until the receiver holds a unit or the reply time counts as expired.
// When nothing arrived, the RxUnit comes back as constructed, with no bytes. Otherwise its kind is
// set to lost-frame mark, a one-byte control unit, or a frame.
RxUnit ChangerLink::Wait_Unit()
{
    // A reply time that ran out while a frame was still arriving is judged on the line:
    // the frame completes, or the gap ends it.
    const auto expired = [this] {
        // ReplyTimeout == -1 marks the reply timer as run out. A frame still being assembled gets
        // LateFrameGraceMs more, counted from replyExpiredAtMs_.
        return ReplyTimeout == -1
            && (!rx.awaitingGap() || platform_.nowMs() - replyExpiredAtMs_ >= LateFrameGraceMs);
    };
    platform_.waitUntil([&] { return rx.slotFull() || expired(); });
    RxUnit unit;
    if (!rx.slotFull())
        return unit;
    unit.bytes = rx.take();
    unit.kind = ReceiveAssembly::isLostFrameMark(unit.bytes) ? RxUnit::LostFrame
        : unit.bytes.size() == 1                             ? RxUnit::Control
                                                             : RxUnit::Frame;
    return unit;
}

// Bids for the line with ENQ. With tries = 3, three ENQs go out, and only the third timeout calls
// giveUp. An EOT from the changer is ACKed and returns false without setting CommResult. Any other
// unit is ignored and the wait goes on.
bool ChangerLink::Open_Exchange(int tries)
{
    Send_ENQ();
    Retry = 1;
    for (;;) {
        const RxUnit u = Wait_Unit();
        if (u.timedOut()) {
            if (Retry >= tries) {
                return giveUp();
            }
            ++Retry;
            Send_ENQ();
        } else if (u.is(ACK)) {
            return true;
        } else if (u.is(EOT)) {
            Send_ACK();
            return false;
        }
    }
}

// Sends the frame until ACK. A NAK counts like a timeout and resends the whole frame, up to
// `tries` sends in all. An EOT is ACKed and returns false.
bool ChangerLink::Send_Until_Ack(const std::function<void()>& sendFrame, int tries)
{
    sendFrame();
    Retry = 1;
    for (;;) {
        const RxUnit u = Wait_Unit();
        if (u.timedOut() || u.is(NAK)) {
            if (Retry >= tries) {
                return giveUp();
            }
            ++Retry;
            sendFrame();
        } else if (u.is(ACK)) {
            return true;
        } else if (u.is(EOT)) {
            Send_ACK();
            return false;
        }
    }
}

bool ChangerLink::Send_Request(CommandCode command)
{
    if (!Send_Until_Ack([&] { Send_Command_Frame(command.cmd, command.sub); }))
        return false;
    // Once the changer has ACKed the command, the PC sends an ACK of its own and arms the timer
    // for the first reply frame.
    Send_ACK();
    Start_ErrTM(ReplyFrameMs);
    return true;
}

bool ChangerLink::Receive_Reply_Frame(uint8_t type, int minLength, QByteArray& frame)
{
    // ChangerEot and Failed both come back as false here.
    return Await_Reply_Frame({{type, minLength}}, frame) == FrameWait::Frame;
}

bool ChangerLink::changerGaveUp(const RxUnit& u)
{
    // No frame asked again starts with ENQ: the changer did not hear the NAK, gave its
    // transfer up and wants to report. It is answered once this exchange is over. A stray
    // 05h has the frame asked again right behind it: it is dropped.
    if (!u.is(ENQ) || Retry <= 1 || frameFollowsWithin(LineGapMs))
        return false;
    rx.giveBack(u.bytes);
    changerGaveUp_ = true;
    shared_.CommResult = 255;
    return true;
}

ChangerLink::FrameWait ChangerLink::Await_Reply_Frame(std::initializer_list<ReplyFrameKind> kinds,
                                                      QByteArray& frame, bool dropOtherTypes)
{
    // Retry counts NAKs. Bad frames are NAKed while Retry goes 1 to 4, so the fourth bad frame in
    // a row fails the step.
    Retry = 1;
    // A frame lost here is sent again as the frame this step waits for.
    const std::vector<ReplyFrameKind> expected(kinds);
    const auto resendFits = [expected, dropOtherTypes](const QByteArray& f) {
        const auto kind = std::find_if(expected.begin(), expected.end(),
                                       [&](const ReplyFrameKind& k) { return k.type == unitByte(f, 2); });
        // The resent frame is checked by its type byte (byte 2) against the expected kinds and
        // their minimum lengths. With dropOtherTypes, any resent frame fits.
        return dropOtherTypes || (kind != expected.end() && f.size() >= kind->minLength);
    };
    for (;;) {
        const RxUnit u = Wait_Unit();
        if (u.timedOut()) {
            giveUp();
            return FrameWait::Failed;
        }
        if (u.is(EOT)) {
            Send_ACK();
            // A frame asked again is owed: an EOT in its place ends nothing normally, and
            // what was received so far is not all there is.
            return Retry > 1 ? FrameWait::Failed : FrameWait::ChangerEot;
        }
        if (changerGaveUp(u))
            return FrameWait::Failed;
        if (u.badFrame()) {
            if (Retry >= 4) {
                giveUp();
                return FrameWait::Failed;
            }
            ++Retry;
            // resendFits is set before each NAK, so the receiver judges the frame sent again.
            rx.resendFits = resendFits;
            Send_NAK();
            continue;
        }
        // Control units other than EOT and a give-up ENQ are skipped, as are lost-frame marks that
        // were not flagged bad.
        if (!u.isFrame())
            continue;
        // A frame shorter than its layout would be read past its end: a wrong frame.
        const auto kind = std::find_if(kinds.begin(), kinds.end(),
                                       [&](const ReplyFrameKind& k) { return k.type == u.type(); });
        if (dropOtherTypes && u.at(1) == STX && kind == kinds.end()) {
            // A whole STX frame of an unlisted type is skipped, and the NAK count starts over.
            Retry = 1;
            continue;
        }
        // A frame that is not STX-headed, has an unlisted type or is shorter than minLength ends
        // the exchange.
        if (u.at(1) != STX || kind == kinds.end() || u.bytes.size() < kind->minLength) {
            giveUp();
            return FrameWait::Failed;
        }
        frame = u.bytes;
        return FrameWait::Frame;
    }
}

bool ChangerLink::frameFollowsWithin(int ms)
{
    // A frame counts as begun when an STX heads the full slot, a unit is queued, or an STX is in
    // the assembly buffer.
    const auto frameBegun = [this] {
        return (rx.slotFull() && uint8_t(rx.RxMsg.at(0)) == STX) || rx.queuedUnits() > 0 || rx.RxAssembly.contains(char(STX));
    };
    if (frameBegun())
        return true;
    Timer limit(platform_, QStringLiteral("tmStrayByte"), ms, true);
    bool over = false;
    limit.onTick = [&] { over = true; };
    limit.start();
    // Stops at the limit, at a begun frame, or at any full slot.
    platform_.waitUntil([&] { return over || frameBegun() || rx.slotFull(); });
    // Bytes the event loop has not reported yet count as come.
    if (const QByteArray late = port_->fetchArrived(); !late.isEmpty())
        assemble(late);
    return frameBegun();
}

// After the last reply block is ACKed, waits for the changer's EOT and ACKs it. Each timeout sends
// the ACK again, up to four waits in all. Units other than EOT are ignored.
bool ChangerLink::Await_Changer_Eot()
{
    Retry = 1;
    for (;;) {
        const RxUnit u = Wait_Unit();
        if (u.timedOut()) {
            if (Retry >= 4) {
                return giveUp();
            }
            ++Retry;
            Send_ACK();
        } else if (u.is(EOT)) {
            Send_ACK();
            return true;
        }
    }
}

// Ends a reply-less command: it sends EOT until ACK, up to four sends. On failure it marks 255 but
// sends no further EOT, unlike giveUp.
bool ChangerLink::Close_With_Eot()
{
    Send_EOT();
    Retry = 1;
    for (;;) {
        const RxUnit u = Wait_Unit();
        if (u.timedOut()) {
            if (Retry >= 4) {
                shared_.CommResult = 255;
                return false;
            }
            ++Retry;
            Send_EOT();
        } else if (u.is(ACK)) {
            return true;
        }
    }
}

void ChangerLink::Request_Success_End()
{
    shared_.CommResult = 0;
    shared_.TarminalState = TARMINAL_FREE;
    shared_.Operation = OP_NONE;
}

void ChangerLink::Drain()
{
    // A changer that gave the exchange up left nothing of it on the line: its next unit is
    // its own, for the report decoder.
    if (std::exchange(changerGaveUp_, false))
        return;
    // Takes one unit left over from the failed exchange, or waits out the reply time, so it is not
    // read as a report.
    Wait_Unit();
}

void ChangerLink::Failure_End(int message, int caption)
{
    // Only an exchange already marked failed is drained; the message and caption are message
    // numbers turned into text.
    if (shared_.CommResult == 255)
        Drain();
    // The exchange with the changer is over; reports may be answered while the box shows.
    exchangeEnded();
    Comm_Error_Report(messageText(message), messageText(caption));
    shared_.CommResult = 255;
}

void ChangerLink::Quiet_Failure_End()
{
    if (shared_.CommResult == 255)
        Drain();
    exchangeEnded();
    shared_.CommResult = 255;
}

void ChangerLink::Comm_Error_Report(const QString& message, const QString& caption)
{
    ui_.Show_Error_Dialog(message, caption, 3);
    // An offline terminal stays offline; any other state becomes free.
    if (shared_.TarminalState != TARMINAL_OFFLINE)
        shared_.TarminalState = TARMINAL_FREE;
    shared_.Operation = OP_NONE;
}

// A whole command transaction: it opens the exchange, sends the command and passes each reply
// frame to onReply. Accept ACKs and waits for the changer's EOT. AcceptMore ACKs and waits for
// another block. Reject gives up. Abort sends EOT, frees the shared state and returns Aborted
// without any error box. Failed is left to the caller's Failure_End.
ChangerLink::Outcome ChangerLink::Request_With_Reply(CommandCode command, uint8_t replyType, int minLength,
                                                     const std::function<ReplyAction(const QByteArray&)>& onReply)
{
    if (!Open_Exchange() || !Send_Request(command))
        return Outcome::Failed;
    for (;;) {
        QByteArray frame;
        if (!Receive_Reply_Frame(replyType, minLength, frame))
            return Outcome::Failed;
        const ReplyAction action = onReply(frame);
        if (action == ReplyAction::Accept) {
            Send_ACK();
            break;
        }
        if (action == ReplyAction::AcceptMore) {
            Send_ACK();
            // The next block is a whole frame again, not a control byte.
            Start_ErrTM(ReplyFrameMs);
        } else if (action == ReplyAction::Reject) {
            giveUp();
            return Outcome::Failed;
        } else if (action == ReplyAction::Abort) {
            Send_EOT();
            shared_.CommResult = 255;
            shared_.TarminalState = TARMINAL_FREE;
            shared_.Operation = OP_NONE;
            // Empties the receive slot, so a unit from the aborted exchange is not taken as the
            // start of the next one.
            rx.take();
            return Outcome::Aborted;
        }
    }
    if (!Await_Changer_Eot())
        return Outcome::Failed;
    Request_Success_End();
    return Outcome::Done;
}

// ---- Command transactions ------------------------------------------------------------

bool ChangerLink::claimHeld(const LineClaim& claim)
{
    // Debug builds stop here; release builds warn and refuse the request.
    Q_ASSERT_X(claim, "ChangerLink", "a request without a held claim of the line");
    if (!claim)
        qWarning("A request without a held claim of the line was dropped.");
    return bool(claim);
}

std::optional<uint8_t> ChangerLink::Execute_command_reply(const LineClaim& claim, CommandCode command,
                                                          const RequestTarget& target)
{
    if (!claimHeld(claim))
        return std::nullopt;
    ExchangeScope scope(*this);
    FrameParams& f = shared_.frame;
    f.aimAt(target);
    f.FrameCmd = command.cmd;
    f.FrameSub = command.sub;
    shared_.Operation = OP_COMMAND;
    uint8_t status = 0;
    const Outcome outcome = Request_With_Reply(command, Command_Status_Reply, 7, [&](const QByteArray& reply) {
        // The status is byte 6 of the Command_Status_Reply; the minimum length of 7 makes that
        // byte present.
        status = unitByte(reply, 6);
        return ReplyAction::Accept;
    });
    if (outcome == Outcome::Done)
        return status;
    // Command_reply_Error
    Failure_End(323, 415);
    return std::nullopt;
}

std::optional<bool> ChangerLink::Check_Title_Input(const LineClaim& claim)
{
    if (!claimHeld(claim))
        return std::nullopt;
    ExchangeScope scope(*this);
    shared_.Operation = OP_COMMAND;
    shared_.frame.FrameCmd = CMD_SET_TITLE.cmd;
    shared_.frame.FrameSub = CMD_SET_TITLE.sub;
    bool allowed = false;
    const Outcome outcome =
        Request_With_Reply(CMD_SET_TITLE, Command_Status_Reply, 7, [&](const QByteArray& reply) {
            // Title input is allowed when bit 0 of the status byte is set.
            allowed = (unitByte(reply, 6) & 1) != 0;
            return ReplyAction::Accept;
        });
    if (outcome == Outcome::Done)
        return allowed;
    // Check_Title_Input_Error
    Failure_End(434, 435);
    return std::nullopt;
}

// For commands the changer does not answer: the frame is sent until ACK, then the exchange is
// closed with EOT. The return mirrors CommResult, 0 or 255.
int16_t ChangerLink::oneWayCommand(const std::function<void()>& sendFrame)
{
    if (!Send_Until_Ack(sendFrame) || !Close_With_Eot())
        return 255;
    shared_.CommResult = 0;
    return 0;
}

bool ChangerLink::Play_Request(const LineClaim& claim, int16_t unit, int16_t disc, int16_t group, int16_t& track,
                               const PlayRequestKind& kind)
{
    if (!claimHeld(claim))
        return false;
    ExchangeScope scope(*this);
    shared_.frame.FrameUnit = unit;
    if (Open_Exchange()) {
        // Track 0 is sent as 1, and the caller's track is changed too, since it is passed by
        // reference.
        if (track == 0)
            track = 1;
        if (oneWayCommand([&] { Send_Play_Frame(disc, group, track, kind); }) == 0)
            return true;
    }
    // Play_Request_Error
    Failure_End(436, 437);
    return false;
}

bool ChangerLink::Play_Request_Quiet(const LineClaim& claim, int16_t unit, int16_t disc, int16_t group,
                                     int16_t track, const PlayRequestKind& kind)
{
    // Unlike Play_Request, a track of 0 is sent as it is, and a failure shows no box.
    if (!claimHeld(claim))
        return false;
    ExchangeScope scope(*this);
    shared_.frame.FrameUnit = unit;
    shared_.Operation = OP_COMMAND;
    if (Open_Exchange() && oneWayCommand([&] { Send_Play_Frame(disc, group, track, kind); }) == 0)
        return true;
    // Play_Request_Quiet_Error
    Quiet_Failure_End();
    return false;
}

bool ChangerLink::Key_Code_Output(const LineClaim& claim, int16_t unit, int16_t group, int16_t code)
{
    if (!claimHeld(claim))
        return false;
    ExchangeScope scope(*this);
    if (Open_Exchange() && oneWayCommand([&] { Send_Key_Frame(unit, group, code); }) == 0)
        return true;
    // Key_Code_Output_Error
    Failure_End(438, 439);
    return false;
}

} // namespace tarvex
