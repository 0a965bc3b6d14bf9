#include "link/ReceiveAssembly.h"

#include "link/FrameCodec.h"

#include <algorithm>

namespace tarvex {

namespace {

bool isControlByte(uint8_t b)
{
    return b == ENQ || b == ACK || b == NAK || b == EOT;
}

} // namespace

void ReceiveAssembly::receive(const QByteArray& bytes)
{
    // The rest of a damaged stretch: nothing in it can be trusted to start a unit.
    if (skipping_)
        return;
    RxAssembly += bytes;
    if (resync_ && !restPassed_) {
        // A cut frame's rest never starts as the frame did; when the frame itself starts
        // again, its rest is not coming.
        const qsizetype k = std::min<qsizetype>({RxAssembly.size(), lostHead_.size(), 2});
        const bool resendLike = k >= 1 && RxAssembly.left(k) == lostHead_.left(k);
        if (resendLike && k >= 2) {
            restPassed_ = true;
        } else if (!resendLike && owed_ > 0 && RxAssembly.size() >= owed_) {
            // The cut frame's rest is in; what follows it is the changer's next answer.
            RxAssembly.remove(0, owed_);
            restPassed_ = true;
        }
    }
    // Once the lost frame has gone by, a control byte is the changer's answer.
    if (resync_ && restPassed_ && !RxAssembly.isEmpty() && isControlByte(uint8_t(RxAssembly.at(0))))
        resync_ = false;
    if (resync_)
        seekResentFrame();
    if (!resync_)
        split();
    handOn();
}

void ReceiveAssembly::seekResentFrame()
{
    // Only a whole frame with a good checksum that fits the place the consumer waits at
    // tells where the changer started again; whatever stands before it belongs to the
    // frame that was lost (bytes of its own can make a good frame by chance).
    for (qsizetype i = RxAssembly.indexOf(char(STX)); i >= 0; i = RxAssembly.indexOf(char(STX), i + 1)) {
        if (RxAssembly.size() - i < 5)
            break;
        const int len = unitByte(RxAssembly, int(i) + 3) + 256 * unitByte(RxAssembly, int(i) + 4);
        if (len + 5 > MaxUnitLen || RxAssembly.size() - i < len + 5)
            continue;
        const QByteArray candidate = RxAssembly.mid(i, len + 5);
        if (Check_Sum_Verify(candidate, int(candidate.size())) == 0 && (!resendFits || resendFits(candidate))) {
            RxAssembly.remove(0, i);
            resync_ = false;
            return;
        }
    }
    // No frame is longer than the slot: older bytes can start none.
    if (RxAssembly.size() > 2 * MaxUnitLen)
        RxAssembly.remove(0, RxAssembly.size() - 2 * MaxUnitLen);
}

void ReceiveAssembly::split()
{
    while (!RxAssembly.isEmpty()) {
        const auto first = uint8_t(RxAssembly.at(0));
        int unitLen = 0;
        if (isControlByte(first)) {
            unitLen = 1;
        } else if (first == STX) {
            if (RxAssembly.size() < 4)
                return;
            const int len = unitByte(RxAssembly, 3) + 256 * unitByte(RxAssembly, 4);
            // Such a frame could never be handed on.
            if (len + 5 > MaxUnitLen) {
                skipDamagedFrame();
                return;
            }
            if (RxAssembly.size() < len + 5)
                return;
            unitLen = len + 5;
            // A damaged LEN makes a frame end inside itself: what follows is its rest.
            if (Check_Sum_Verify(RxAssembly, unitLen) != 0) {
                skipDamagedFrame();
                return;
            }
        } else {
            // A stray byte: it alone goes, the unit behind it stays.
            RxAssembly.remove(0, 1);
            continue;
        }
        queue(RxAssembly.left(unitLen));
        RxAssembly.remove(0, unitLen);
    }
}

void ReceiveAssembly::queue(const QByteArray& unit)
{
    queued_.push_back(unit);
    queuedBytes_ += int(unit.size());
    while (queuedBytes_ > MaxQueuedBytes) {
        queuedBytes_ -= int(queued_.front().size());
        queued_.pop_front();
    }
}

void ReceiveAssembly::skipDamagedFrame()
{
    RxAssembly.clear();
    skipping_ = true;
}

void ReceiveAssembly::handOn()
{
    if (slotFull() || queued_.empty())
        return;
    RxMsg = queued_.front();
    RxMsgLen = uint8_t(RxMsg.size());
    queuedBytes_ -= int(RxMsg.size());
    queued_.pop_front();
}

QByteArray ReceiveAssembly::take()
{
    QByteArray unit = RxMsg.left(RxMsgLen);
    RxMsgLen = 0;
    RxMsg.clear();
    handOn();
    return unit;
}

void ReceiveAssembly::giveBack(const QByteArray& unit)
{
    if (slotFull()) {
        queued_.push_front(RxMsg.left(RxMsgLen));
        queuedBytes_ += RxMsgLen;
    }
    RxMsg = unit;
    RxMsgLen = uint8_t(unit.size());
}

bool ReceiveAssembly::resendStarted() const
{
    // The frame sent again begins as the lost one did: STX, type and LEN.
    const qsizetype n = std::min<qsizetype>(lostHead_.size(), 4);
    if (n < 2)
        return false;
    for (qsizetype i = RxAssembly.indexOf(char(STX)); i >= 0; i = RxAssembly.indexOf(char(STX), i + 1)) {
        const qsizetype k = std::min(n, RxAssembly.size() - i);
        if (k >= 2 && RxAssembly.mid(i, k) == lostHead_.left(k))
            return true;
    }
    return false;
}

void ReceiveAssembly::lineQuiet()
{
    bool lost = false;
    if (skipping_) {
        // A damaged frame has gone by whole: the next bytes are the frame sent again.
        lost = true;
        restPassed_ = true;
        lostHead_.clear();
        owed_ = 0;
    } else if (resync_ && RxAssembly.size() == 1 && isControlByte(uint8_t(RxAssembly.at(0)))) {
        // One control byte alone on the line is the changer's, not a frame's rest (a rest
        // of one byte has been told by the cut frame's LEN).
        queue(RxAssembly);
        resync_ = false;
    } else if (resync_ && !RxAssembly.isEmpty()) {
        if (restPassed_ || resendStarted()) {
            // The frame sent again did not come whole: lost in its turn, if it began at all.
            const qsizetype at = RxAssembly.indexOf(char(STX));
            lost = at >= 0;
            if (lost) {
                const QByteArray resend = RxAssembly.mid(at);
                const int len = resend.size() >= 4 ? unitByte(resend, 3) + 256 * unitByte(resend, 4) : -1;
                restPassed_ = len >= 0 && resend.size() >= len + 5;
                lostHead_ = resend.left(4);
                owed_ = len >= 0 && !restPassed_ ? len + 5 - int(resend.size()) : 0;
            }
        } else {
            // The late rest of the cut frame; the frame sent again comes behind it.
            restPassed_ = true;
            owed_ = 0;
        }
    } else if (!resync_ && !RxAssembly.isEmpty() && uint8_t(RxAssembly.at(0)) == STX) {
        // Cut off: its rest may still come, behind it the frame again.
        lost = true;
        restPassed_ = false;
        lostHead_ = RxAssembly.left(4);
        owed_ = RxAssembly.size() >= 4 ? unitByte(RxAssembly, 3) + 256 * unitByte(RxAssembly, 4) + 5 - int(RxAssembly.size())
                                       : 0;
    }
    RxAssembly.clear();
    skipping_ = false;
    if (lost) {
        resync_ = true;
        queue(QByteArray(1, char(STX)));
    }
    handOn();
}

void ReceiveAssembly::pcSends(uint8_t firstByte)
{
    if (!resync_ || firstByte == NAK)
        return;
    resync_ = false;
    restPassed_ = false;
    lostHead_.clear();
    owed_ = 0;
    RxAssembly.clear();
}

void ReceiveAssembly::dropStaleAnswers()
{
    const auto stale = [](const QByteArray& u) { return u.size() == 1 && (uint8_t(u.at(0)) == ACK || uint8_t(u.at(0)) == NAK); };
    for (auto it = queued_.begin(); it != queued_.end();) {
        if (stale(*it)) {
            queuedBytes_ -= int(it->size());
            it = queued_.erase(it);
        } else {
            ++it;
        }
    }
    if (slotFull() && stale(RxMsg.left(RxMsgLen))) {
        RxMsgLen = 0;
        RxMsg.clear();
        handOn();
    }
}

void ReceiveAssembly::clear()
{
    *this = ReceiveAssembly{};
}

} // namespace tarvex
