// The serial port, the receive assembly, the reply timer and the control-byte senders.

#include "link/ChangerLink.h"

#include "platform/Messages.h"

#include <algorithm>

namespace tarvex {

ChangerLink::ChangerLink(Platform& platform, Shared& shared, LinkUi& ui)
    : TmWait(platform, QStringLiteral("TmWait"), 2),
      ErrTM(platform, QStringLiteral("ErrTM"), 0, true),
      TM232c(platform, QStringLiteral("TM232c"), 2),
      tmReConnect(platform, QStringLiteral("tmReConnect"), 13000, true),
      tmTocOK(platform, QStringLiteral("tmTocOK"), 0, true),
      tmDelay2(platform, QStringLiteral("tmDelay2"), 10000, true),
      tmDelay(platform, QStringLiteral("tmDelay"), 500, true),
      tmLineGap(platform, QStringLiteral("tmLineGap"), LineGapMs, true),
      tmFollowUnit(platform, QStringLiteral("tmFollowUnit"), FollowUnitDelayMs, true),
      tmOutgoing(platform, QStringLiteral("tmOutgoing"), 2),
      tmSpareAnswer(platform, QStringLiteral("tmSpareAnswer"), SpareAnswerMs, true),
      tmRepeatQuiet(platform, QStringLiteral("tmRepeatQuiet"), RepeatQuietMs, true),
      platform_(platform),
      shared_(shared),
      ui_(ui),
      port_(platform.createSerialPort())
{
    port_->onReceive = [this] { RS232C_OnComm(CommEvent::Receive); };
    port_->onLineState = [this] { RS232C_OnComm(CommEvent::LineState); };
    port_->onError = [this](SerialError e) { RS232C_OnComm(CommEvent::Error, e); };
    TmWait.onTick = [this] { TmWait_Timer(); };
    ErrTM.onTick = [this] { ErrTM_Timer(); };
    tmReConnect.onTick = [this] { tmReConnect_Timer(); };
    tmTocOK.onTick = [this] { tmTocOK_Timer(); };
    tmDelay2.onTick = [this] { tmDelay2_Timer(); };
    tmLineGap.onTick = [this] { tmLineGap_Timer(); };
    tmOutgoing.onTick = [this] { tmOutgoing_Timer(); };
    tmRepeatQuiet.onTick = [this] { tmRepeatQuiet_Timer(); };
    tmFollowUnit.onTick = [this] {
        if (reportRunning_ || exchangeRunning_ || rx.slotFull() || rx.awaitingGap())
            tmFollowUnit.restart();
        else
            followDataFolder();
    };
}

ChangerLink::~ChangerLink()
{
    port_->onReceive = nullptr;
    port_->onLineState = nullptr;
    port_->onError = nullptr;
    port_->close();
}

int16_t ChangerLink::Rs232cINIT(int port)
{
    if (port_->isOpen())
        port_->close();
    // Nothing half-received on the old port may be taken for the new one.
    rx.clear();
    tmLineGap.stop();
    QString reason;
    if (!port_->open(port, &reason)) {
        ui_.showPlatformMessage(messageText(366) + QLatin1Char('\r') + messageText(367), messageText(368),
                                LinkUi::Icon::Information);
        return 1;
    }
    return 0;
}

int16_t ChangerLink::Send_RS232C_Data(const QByteArray& buffer)
{
    if (port_->outBufferCount() != 0)
        return 2550;
    Put_RS232C_Output(buffer);
    return 0;
}

void ChangerLink::Put_RS232C_Output(const QByteArray& buffer)
{
    port_->write(buffer);
}

void ChangerLink::transmit(const QByteArray& buffer)
{
    if (!buffer.isEmpty())
        rx.pcSends(uint8_t(buffer.at(0)));
    // An answer that reached the port before this frame leaves answers something before it,
    // also one the port holds unread (a doubled ACK a byte behind the first).
    if (!buffer.isEmpty() && uint8_t(buffer.at(0)) == STX) {
        if (const QByteArray early = port_->fetchArrived(); !early.isEmpty())
            assemble(early);
    }
    rx.dropStaleAnswers();
    expectRest();
    // Whatever went before leaves first. A port that stays stuck is not waited for
    // forever: the bytes are queued behind it, and the reply timer ends the step.
    if (Send_RS232C_Data(buffer) == 2550) {
        port_->drain(OutputDrainLimitMs);
        Put_RS232C_Output(buffer);
    }
    // The PC's own ACK or NAK asks for no answer: only a unit that does is watched going out.
    const bool asksAnswer = !buffer.isEmpty() && uint8_t(buffer.at(0)) != ACK && uint8_t(buffer.at(0)) != NAK;
    if (asksAnswer && port_->bytesNotSent() > 0)
        tmOutgoing.start();
}

void ChangerLink::letSpareAnswersPass()
{
    tmSpareAnswer.start();
    platform_.waitUntil([this] { return !tmSpareAnswer.enabled(); });
}

void ChangerLink::tmOutgoing_Timer()
{
    // While the unit is going out, an ACK or NAK that arrives answers something before it:
    // what has come is read now, before the unit has left, so it is known as such.
    const QByteArray arrived = port_->fetchArrived();
    if (!arrived.isEmpty()) {
        assemble(arrived);
        handOn();
    }
    if (port_->bytesNotSent() == 0)
        tmOutgoing.stop();
}

void ChangerLink::Start_ErrTM(int ms)
{
    ErrTM.stop();
    ErrTM.setInterval(ms);
    ReplyTimeout = 0;
    ErrTM.start();
}

void ChangerLink::ErrTM_Timer()
{
    ErrTM.stop();
    // A busy PC wakes late: bytes the port holds answered in time.
    const QByteArray late = port_->fetchArrived();
    if (!late.isEmpty()) {
        assemble(late);
        wakePump();
    }
    if (ReplyTimeout == 0) {
        ReplyTimeout = -1;
        replyExpiredAtMs_ = platform_.nowMs();
    }
}

void ChangerLink::sendControl(uint8_t byte, int replyMs)
{
    TxBuf = QByteArray(1, char(byte));
    transmit(TxBuf);
    Start_ErrTM(replyMs);
}

void ChangerLink::Ack_Stream_Frame()
{
    if (platform_.nowMs() - lastByteAtMs_ >= LateAnswerMs) {
        if (const QByteArray early = port_->fetchArrived(); !early.isEmpty())
            assemble(early);
    }
    frameBeforeAck_ = rx.holdsFrameBytes();
    frameSinceAck_ = false;
    quietAfterAck_ = false;
    Send_ACK();
    tmRepeatQuiet.restart();
}

void ChangerLink::tmRepeatQuiet_Timer()
{
    tmRepeatQuiet.stop();
    // Bytes the event loop has not reported yet came before this tick.
    if (const QByteArray late = port_->fetchArrived(); !late.isEmpty()) {
        assemble(late);
        wakePump();
    }
    if (!frameSinceAck_)
        quietAfterAck_ = true;
}

void ChangerLink::Send_ENQ()
{
    sendControl(ENQ, 100);
    shared_.CommResult = 0;
}

void ChangerLink::Send_ACK()
{
    sendControl(ACK, 200);
}

void ChangerLink::Send_NAK()
{
    sendControl(NAK, NakReplyMs);
}

void ChangerLink::Send_EOT()
{
    sendControl(EOT, 200);
}

void ChangerLink::RS232C_OnComm(CommEvent event, SerialError error)
{
    switch (event) {
    case CommEvent::Receive:
        receiveEvent();
        return;
    case CommEvent::LineState:
        lineStateEvent();
        return;
    case CommEvent::Error:
        fatalPortError(error);
        return;
    }
}

void ChangerLink::receiveEvent()
{
    received(port_->readAll());
}

void ChangerLink::received(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return;
    assemble(bytes);
    handOn();
}

void ChangerLink::assemble(const QByteArray& bytes)
{
    rx.receive(bytes);
    if (bytes.contains(char(STX)))
        frameSinceAck_ = true;
    // The changer answers a unit of ours only once it has all of it: an ACK or NAK that
    // comes while ours is still going out (also from the kernel's queue) answers
    // something before it.
    const bool mayAnswer = bytes.contains(char(ACK)) || bytes.contains(char(NAK));
    if (mayAnswer && port_->bytesNotSent() > 0)
        rx.dropStaleAnswers();
    lastByteAtMs_ = platform_.nowMs();
    expectRest();
    // The gap is measured from the last byte; the timer is not rearmed for every byte (a
    // byte a millisecond), its tick looks how long the line has been quiet.
    if (!rx.awaitingGap())
        tmLineGap.stop();
    else if (!tmLineGap.enabled())
        armLineGap(LineGapMs);
}

void ChangerLink::expectRest()
{
    // Half a frame is of no use: the port may wake us once its LEN, then its rest, is there.
    int need = 1;
    const QByteArray& a = rx.RxAssembly;
    if (!rx.skipping() && !rx.awaitingResend() && !a.isEmpty() && uint8_t(a.at(0)) == STX)
        need = a.size() < 4 ? 4 - int(a.size()) : std::max(1, unitByte(a, 3) + 256 * unitByte(a, 4) + 5 - int(a.size()));
    port_->expectBytes(need);
}

void ChangerLink::armLineGap(int ms)
{
    tmLineGap.setInterval(ms);
    tmLineGap.start();
}

void ChangerLink::wakePump()
{
    // An exchange or a report takes its units from its own wait; the pump serves only the
    // decoder on an idle line.
    if (rx.slotFull() && !exchangeRunning_ && !reportRunning_)
        TmWait.start();
}

void ChangerLink::tmLineGap_Timer()
{
    const qint64 quietMs = platform_.nowMs() - lastByteAtMs_;
    if (quietMs < LineGapMs) {
        armLineGap(int(LineGapMs - quietMs));
        return;
    }
    // Bytes the event loop has not reported yet mean the line was not quiet. The pump
    // hands on what they complete: a wait inside this tick would hold the next gap up.
    const QByteArray late = port_->fetchArrived();
    if (!late.isEmpty()) {
        assemble(late);
        wakePump();
        return;
    }
    rx.lineQuiet();
    expectRest();
    // A lost frame's mark goes to whoever waits. On an idle line the decoder drops it at
    // once (no wait), so the changer's next unit is read afresh.
    if (rx.slotFull() && ReceiveAssembly::isLostFrameMark(rx.RxMsg.left(rx.RxMsgLen)) && !exchangeRunning_
        && !reportRunning_)
        Input_data();
    wakePump();
}

void ChangerLink::handOn()
{
    if (!rx.slotFull())
        return;
    // An exchange that waits for the unit takes it when this event is over; with none,
    // the report decoder takes it as soon as the receive event is over (it waits for the
    // rest of the changer's transfer, which a receive event must never do).
    if (exchangeRunning_ || reportRunning_)
        return;
    platform_.runAfterEvent([this, alive = std::weak_ptr<bool>(alive_)] {
        if (alive.expired())
            return;
        Input_data();
        // The pump sleeps while the slot is empty, so an idle program does not wake 500
        // times a second for nothing.
        wakePump();
    });
}

void ChangerLink::lineStateEvent()
{
    if (ending_)
        return;
    if (shared_.LinkEstablished) {
        ending_ = true;
        ui_.showPlatformMessage(messageText(339), messageText(338), LinkUi::Icon::None);
        ui_.terminate();
        return;
    }
    tmReConnect.start();
}

void ChangerLink::fatalPortError(SerialError error)
{
    // A second event while the box is open (or after it) is not handled again.
    if (ending_)
        return;
    ending_ = true;
    int message = 348;
    switch (error) {
    case SerialError::Break: message = 340; break;
    case SerialError::Frame: message = 343; break;
    case SerialError::Overrun: message = 344; break;
    case SerialError::ReceiveOverflow: message = 345; break;
    case SerialError::Parity: message = 346; break;
    case SerialError::TransmitFull: message = 347; break;
    case SerialError::Other: message = 348; break;
    }
    ui_.showPlatformMessage(messageText(message), messageText(338), LinkUi::Icon::None);
    ui_.terminate();
}

void ChangerLink::TmWait_Timer()
{
    // A unit the decoder could not take when it came (the line was in use) goes to it as
    // soon as it can.
    Input_data();
    if (!rx.slotFull())
        TmWait.stop();
}

} // namespace tarvex
