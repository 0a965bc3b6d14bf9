// The decoder of the changer's own reports: it answers a transfer the changer starts and
// copies the report's fields into the shared changer status.

#include "link/ChangerLink.h"

#include <QScopedValueRollback>

namespace tarvex {

namespace {

constexpr int ModeChangeDelayMs = 10000;
// A report shorter than its layout is acknowledged and not read.
constexpr int StatusReportMinLen = 16;
constexpr int ModeReportMinLen = 13;

struct Flag {
    explicit Flag(bool& f) : flag(f) { flag = true; }
    ~Flag() { flag = false; }
    bool& flag;
};

} // namespace

void ChangerLink::Input_data()
{
    // While an exchange of the PC runs, its units are its own, also with the line free. An
    // owner that holds the line outside an exchange (its error box, a settle pause) leaves
    // the changer's reports to the decoder, so the changer is answered whatever is open.
    if (!rx.slotFull() || shared_.TarminalState == TARMINAL_OFFLINE || exchangeRunning_ || reportRunning_)
        return;
    {
        Flag running(reportRunning_);
        answerTransfer();
    }
    wakePump();
    // Boxes the switch may show open only after the report, and its file work only once
    // the line rests: a report that comes meanwhile is answered like any other, at once.
    if (shared_.DataDirUnit != shared_.status.UnitNo)
        tmFollowUnit.restart();
}

void ChangerLink::answerTransfer()
{
    const QByteArray first = rx.take();
    // A frame lost on an idle line is no transfer: nothing is asked again.
    if (ReceiveAssembly::isLostFrameMark(first))
        rx.endResync();
    if (first.size() != 1 || uint8_t(first.at(0)) != ENQ) {
        if (first.size() == 1 && uint8_t(first.at(0)) == EOT)
            Send_ACK();
        return;
    }

    // Under an owner's claim the line stays the owner's.
    LineClaim claim;
    if (shared_.TarminalState == TARMINAL_FREE)
        claim = LineClaim::take(*this, LineClaim::Use::Read);
    Send_ACK();

    for (bool reportDone = false; !reportDone;) {
        const RxUnit u = Wait_Unit();
        if (u.timedOut()) {
            // Nothing is awaited any more: a cut report's rest that never ended is no
            // longer counted off.
            rx.endResync();
            claim.release();
            return;
        }
        if (u.badFrame()) {
            rx.resendFits = [](const QByteArray& f) {
                return unitByte(f, 2) == Status_Report || unitByte(f, 2) == Mode_Report;
            };
            Send_NAK();
            continue;
        }
        if (u.isFrame()) {
            if (u.at(1) != STX) {
                Send_NAK();
                continue;
            }
            if (u.type() == Status_Report)
                decodeStatusReport(u.bytes);
            else if (u.type() == Mode_Report)
                decodeModeReport(u.bytes);
            Send_ACK();
            reportDone = true;
        } else if (u.is(ENQ)) {
            Send_ACK();
        } else if (u.is(EOT)) {
            Send_ACK();
            claim.release();
            reportDone = true;
        }
    }

    for (;;) {
        const RxUnit u = Wait_Unit();
        if (u.timedOut()) {
            claim.release();
            return;
        }
        if (u.is(EOT))
            break;
    }
    Send_ACK();
    serialPort().drain(OutputDrainLimitMs);
}

void ChangerLink::followDataFolder()
{
    // A report answered inside the switch's box may name yet another unit: this loop
    // follows it once the box is over, never a switch inside a switch.
    if (followingUnit_)
        return;
    const QScopedValueRollback<bool> following(followingUnit_, true);
    while (shared_.DataDirUnit != shared_.status.UnitNo) {
        const int16_t unit = shared_.status.UnitNo;
        ui_.Change_Data_Folder(unit);
        shared_.DataDirUnit = unit;
    }
}

void ChangerLink::decodeStatusReport(const QByteArray& f)
{
    if (f.size() < StatusReportMinLen)
        return;
    ChangerStatus& s = shared_.status;
    const int track = unitByte(f, 9) + 256 * unitByte(f, 10);
    if (track > 999)
        return;
    s.CurTrackNo = int16_t(track);
    if (unitByte(f, 5) != s.UnitNo) {
        shared_.CddbLookupStatus = 1;
        s.DiscReady = 0;
        s.UnitNo = unitByte(f, 5);
    }
    const auto disc = int16_t(unitByte(f, 6) + 256 * unitByte(f, 7));
    if (disc != s.CurDiscNo) {
        shared_.CddbLookupStatus = 1;
        s.DiscReady = 0;
        s.CurDiscNo = disc;
    }
    s.CurTitleNo = unitByte(f, 8);
    s.CurProgramStep = unitByte(f, 11);
    s.DiscKind = unitByte(f, 12);
    const uint8_t access = unitByte(f, 13);
    if (access == 2) {
        // A DVD reports 2 when it can be read; for other discs 2 says nothing new.
        if ((s.DiscKind & 0x30) == 0x10)
            s.DiscReady = 1;
    } else {
        s.DiscReady = access;
    }
    s.PlayMusicType = unitByte(f, 14);
    s.StatusByte15 = unitByte(f, 15);
}

void ChangerLink::decodeModeReport(const QByteArray& f)
{
    if (f.size() < ModeReportMinLen)
        return;
    ChangerStatus& s = shared_.status;
    s.PlayState = unitByte(f, 6);
    s.PlayMode = unitByte(f, 8);
    s.PlayUserFile = unitByte(f, 9);
    s.RepeatMode = unitByte(f, 10);
    const int16_t mode = int16_t(unitByte(f, 11) + 1);
    if (mode == s.ChangerMode)
        return;
    if (s.ChangerMode == 0 && mode == 2) {
        tmDelay2.setInterval(ModeChangeDelayMs);
        tmDelay2.start();
    } else if (s.ChangerMode == 2) {
        tmDelay2.stop();
        tmDelay2.setInterval(ModeChangeDelayMs);
        tmDelay2.start();
    } else {
        tmDelay2.stop();
        shared_.ModeChangePending = true;
    }
    s.ChangerMode = mode;
    shared_.AllReadContinue = false;
}

void ChangerLink::tmDelay2_Timer()
{
    tmDelay2.stop();
    raiseModeChange();
}

void ChangerLink::raiseModeChange()
{
    shared_.ModeChangePending = true;
    // The idle tick sleeps while it has nothing to do; the end of a claim of the line
    // wakes it, a change raised outside one has to.
    if (shared_.LinkUp == 1 && shared_.TarminalState == TARMINAL_FREE)
        TM232c.start();
}

} // namespace tarvex
