// The link start, the reconnection timer and the ownership of the serial line.

#include "link/ChangerIds.h"
#include "link/ChangerLink.h"

#include "platform/Messages.h"

namespace tarvex {

namespace {
constexpr int LinkStartTries = 10;
constexpr int ChangerIdWaitMs = 3000;
} // namespace

void ChangerLink::RS232C_Changer_INIT()
{
    bool linked = false;
    {
        ExchangeScope scope(*this);
        linked = linkStartExchange();
        // The drain runs only after a failure that left CommResult at 255, and it runs inside the
        // exchange scope; the error box comes after the scope has closed.
        if (!linked && shared_.CommResult == 255)
            Drain();
    }
    if (!linked)
        Changer_INIT_Error();
}

// Steps 1 to 7 of the link start; false leads to the failure end, which drains first when
// CommResult is 255.
bool ChangerLink::linkStartExchange()
{
    // LinkUp stays 0 during the attempt: only the run to the final EOT sets it to 1, and
    // Changer_INIT_Error sets it to 255.
    shared_.LinkUp = 0;
    shared_.CommResult = 0;
    Send_ENQ();
    Retry = 1;
    for (;;) {
        const RxUnit u = Wait_Unit();
        if (u.is(ACK))
            break;
        if (u.is(EOT)) {
            Send_ACK();
            return false;
        }
        // Retry counts the ENQs sent, so at most ten go out; after the tenth, a timeout ends
        // quietly with false and any other answer goes through giveUp.
        if (Retry >= LinkStartTries)
            return u.timedOut() ? false : giveUp();
        ++Retry;
        Send_ENQ();
    }

    // Only a control byte answers the identification frame; anything else is dropped.
    Send_PC_ID_Frame();
    Retry = 1;
    for (;;) {
        const RxUnit u = Wait_Unit();
        if (u.isFrame() || u.lostFrame())
            continue;
        if (u.is(ACK))
            break;
        if (u.is(EOT)) {
            Send_ACK();
            return false;
        }
        if (Retry >= LinkStartTries)
            return giveUp();
        ++Retry;
        Send_PC_ID_Frame();
    }

    // The changer's own identification frame; only a frame answers here.
    Retry = 1;
    Start_ErrTM(ChangerIdWaitMs);
    for (;;) {
        const RxUnit u = Wait_Unit();
        if (u.timedOut())
            return giveUp();
        if (u.badFrame()) {
            // Retry starts at 1, so three bad frames each get a NAK and the fourth gives up.
            if (Retry >= 4)
                return giveUp();
            ++Retry;
            // While resynchronising, the receiver then accepts only a resent frame whose type byte
            // is ID_Frame.
            rx.resendFits = [](const QByteArray& f) { return unitByte(f, 2) == ID_Frame; };
            Send_NAK();
            continue;
        }
        if (changerGaveUp(u))
            return false;
        if (!u.isFrame())
            continue;
        if (u.at(1) != STX || u.type() != ID_Frame)
            return giveUp();
        // The text lies between the four header bytes and the checksum byte at the end: in a
        // 20-byte frame it is bytes 5 to 19.
        if (u.bytes.mid(4, u.bytes.size() - 5) != QByteArray(ChangerIdentText))
            return giveUp();
        Send_ACK();
        shared_.MaxDiscNo = 400;
        break;
    }

    // The changer closes with EOT; other units are ignored here, and only a timeout gives up.
    for (;;) {
        const RxUnit u = Wait_Unit();
        if (u.timedOut())
            return giveUp();
        if (u.is(EOT))
            break;
    }
    Send_ACK();
    shared_.LinkUp = 1;
    shared_.CommResult = 0;
    shared_.TarminalState = TARMINAL_FREE;
    TM232c.start();
    shared_.status.ChangerMode = 0;
    return true;
}

void ChangerLink::Changer_INIT_Error()
{
    ui_.Show_Info_Dialog(messageText(336) + QStringLiteral("\r\n") + messageText(460), messageText(337), 0);
    shared_.LinkUp = 255;
    shared_.TarminalState = TARMINAL_OFFLINE;
    // MaxDiscNo falls back to 200; only a good link start raises it to 400.
    shared_.MaxDiscNo = 200;
    ReplyTimeout = 0;
}

void ChangerLink::tmReConnect_Timer()
{
    // The timer stops itself, so each tick makes one attempt; a busy line restarts it for one more
    // interval.
    tmReConnect.stop();
    if (shared_.LinkEstablished)
        return;
    // A tick that falls inside another exchange or an owned line cannot start a link start
    // there; it tries again one interval later.
    if (exchangeRunning_ || reportRunning_
        || (shared_.TarminalState != TARMINAL_FREE && shared_.TarminalState != TARMINAL_OFFLINE)) {
        tmReConnect.start();
        return;
    }
    RS232C_Changer_INIT();
    if (shared_.TarminalState == TARMINAL_FREE) {
        shared_.FirstRefreshPending = true;
        shared_.LinkEstablished = true;
        TM232c.start();
    }
}

void ChangerLink::tmTocOK_Timer()
{
    tmTocOK.stop();
}

bool ChangerLink::waitWithTocTimer(int intervalMs, const std::function<bool()>& done, int periods)
{
    // With periods 3 and intervalMs 1000, the wait ends when done() holds or after the third tick,
    // about three seconds.
    int period = 1;
    tmTocOK.setInterval(intervalMs);
    tmTocOK.start();
    platform_.waitUntil([&] {
        if (done())
            return true;
        if (!tmTocOK.enabled()) {
            if (period >= periods)
                return true;
            ++period;
            tmTocOK.start();
        }
        return false;
    });
    // done() is asked again because the wait also ends when the periods run out.
    const bool held = done();
    tmTocOK.stop();
    return held;
}

bool ChangerLink::Tarminal_Base_check()
{
    if (shared_.TarminalState != TARMINAL_FREE || exchangeRunning_ || reportRunning_)
        return false;
    TM232c.stop();
    return true;
}

bool ChangerLink::lineFreeForHandler() const
{
    return shared_.TarminalState == TARMINAL_FREE && !exchangeRunning_ && !reportRunning_
        && platform_.waitDepth() == 0;
}

bool ChangerLink::sequenceMayStart() const
{
    if (shared_.FormBusy)
        return false;
    // Offline, a sequence may start without a free line, but only outside any nested wait.
    if (shared_.TarminalState == TARMINAL_OFFLINE)
        return platform_.waitDepth() == 0;
    return lineFreeForHandler();
}

bool ChangerLink::waitForFreeLine()
{
    // The claim's holder runs below this caller and cannot go on before it returns.
    if (exchangeRunning_ || reportRunning_ || (claimsHeld_ > 0 && platform_.waitDepth() > claimDepth_))
        return false;
    const auto free = [this] {
        return shared_.TarminalState == TARMINAL_FREE && !exchangeRunning_ && !reportRunning_;
    };
    // The wait also ends when the system goes offline, and the line then counts as not free.
    platform_.waitUntil([&] { return shared_.TarminalState == TARMINAL_OFFLINE || free(); });
    return free();
}

void ChangerLink::takeLine(int16_t owner)
{
    // Only the first of nested claims records the wait depth that waitForFreeLine later compares
    // against.
    if (claimsHeld_++ == 0)
        claimDepth_ = platform_.waitDepth();
    ui_.setBusyPointer(true);
    TM232c.stop();
    // Only a good link start brings the system back from offline.
    if (shared_.TarminalState != TARMINAL_OFFLINE)
        shared_.TarminalState = owner;
}

void ChangerLink::releaseLine()
{
    --claimsHeld_;
    ui_.setBusyPointer(false);
    TM232c.start();
    if (shared_.TarminalState != TARMINAL_OFFLINE)
        shared_.TarminalState = TARMINAL_FREE;
}

} // namespace tarvex
