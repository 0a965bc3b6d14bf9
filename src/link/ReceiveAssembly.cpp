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
    if (resync_ && !restPassed_)
        followCutRest();
    if (skipping_)
        return;
    // Once the lost frame has gone by whole, a control byte is the changer's answer; behind
    // a rest that did not add up, only a quiet line tells one.
    if (resync_ && restPassed_ && !restDoubtful_ && !RxAssembly.isEmpty() && isControlByte(uint8_t(RxAssembly.at(0))))
        resync_ = false;
    if (resync_)
        seekResentFrame();
    if (!resync_)
        split();
    handOn();
}

int ReceiveAssembly::cutFrameLength() const
{
    // The cut frame's LEN, from its own bytes and, when it was cut before them, its rest's.
    const QByteArray head = (cut_ + RxAssembly).left(4);
    if (head.size() < 4)
        return -1;
    return unitByte(head, 3) + 256 * unitByte(head, 4) + 5;
}

bool ReceiveAssembly::startsAsCutFrame() const
{
    // A rest never starts as its frame did: its first byte is the frame's type (never STX)
    // when only the STX came, else a LEN or a later byte, and STX followed by the type can
    // be neither (a LEN's high byte is 0 and no frame is of type 02h). The frame sent
    // again starts with them.
    const qsizetype k = std::min<qsizetype>({RxAssembly.size(), cut_.size(), 2});
    return k >= 1 && RxAssembly.left(k) == cut_.left(k);
}

void ReceiveAssembly::followCutRest()
{
    if (!restBegun_ && !RxAssembly.isEmpty()) {
        if (startsAsCutFrame()) {
            // One byte alike says nothing yet when the cut frame had more than its STX.
            if (cut_.size() > 1 && RxAssembly.size() < 2 && !restCompletesCutFrame())
                return;
            if (!restCompletesCutFrame()) {
                restPassed_ = true; // the frame again: the rest is not coming
                return;
            }
        }
        restBegun_ = true;
    }
    if (!restBegun_)
        return;
    const int total = cutFrameLength();
    if (total < 0)
        return;
    if (total > MaxUnitLen || total <= cut_.size()) {
        // The cut frame's own LEN was damaged: how much of it is still to come is unknown.
        restPassed_ = true;
        restDoubtful_ = true;
        return;
    }
    const int owed = total - int(cut_.size());
    if (RxAssembly.size() < owed)
        return; // more of it is still to come, after a pause of its own perhaps
    restPassed_ = true;
    if (Check_Sum_Verify(cut_ + RxAssembly.left(owed), total) == 0) {
        RxAssembly.remove(0, owed);
        cut_.clear();
    } else {
        // A byte more or less came with it (a stray byte): what follows is judged whole.
        restDoubtful_ = true;
    }
}

bool ReceiveAssembly::restCompletesCutFrame() const
{
    const int total = cutFrameLength();
    if (total < 0 || total > MaxUnitLen || total <= cut_.size())
        return false;
    const int owed = total - int(cut_.size());
    return RxAssembly.size() >= owed && Check_Sum_Verify(cut_ + RxAssembly.left(owed), total) == 0;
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

void ReceiveAssembly::lineQuiet()
{
    bool lost = false;
    if (skipping_) {
        // A damaged frame has gone by whole: the next bytes are the frame sent again.
        lost = true;
        startResync({}, true);
    } else if (resync_ && !restPassed_ && restBegun_ && nakSent_) {
        // The changer paused inside the rest too: the rest of it is still owed, whatever
        // its bytes look like; the frame sent again comes behind it.
        handOn();
        return;
    } else if (resync_ && RxAssembly.size() == 1 && isControlByte(uint8_t(RxAssembly.at(0)))) {
        // One control byte alone on the line, with nothing asked again, is the changer's.
        queue(RxAssembly);
        resync_ = false;
    } else if (resync_ && !RxAssembly.isEmpty()) {
        const qsizetype at = RxAssembly.indexOf(char(STX));
        const QByteArray behind = at >= 0 ? RxAssembly.mid(at) : QByteArray();
        const int behindLen = behind.size() >= 4 ? unitByte(behind, 3) + 256 * unitByte(behind, 4) + 5 : -1;
        if (restPassed_ && !restDoubtful_ && behindLen > 0 && behindLen == behind.size()
            && Check_Sum_Verify(behind, behindLen) == 0) {
            // A whole frame behind a rest that added up is the changer's, even one the
            // consumer did not look for: it is handed on, never asked again without end.
            queue(behind);
            resync_ = false;
        } else if (restPassed_ || !restBegun_) {
            // The frame sent again did not come whole: lost in its turn, if it began at all.
            lost = at >= 0;
            if (lost)
                startResync(behind, behindLen > 0 && behind.size() >= behindLen);
        } else {
            // The late rest of the cut frame; the frame sent again comes behind it.
            restPassed_ = true;
        }
    } else if (!resync_ && !RxAssembly.isEmpty() && uint8_t(RxAssembly.at(0)) == STX) {
        // Cut off: its rest may still come, behind it the frame again.
        lost = true;
        startResync(RxAssembly, false);
    }
    RxAssembly.clear();
    skipping_ = false;
    restDoubtful_ = false;
    if (lost) {
        resync_ = true;
        queue(QByteArray(1, char(STX)));
    }
    handOn();
}

void ReceiveAssembly::startResync(const QByteArray& cut, bool whole)
{
    cut_ = whole ? QByteArray() : cut;
    restPassed_ = whole;
    restBegun_ = false;
    restDoubtful_ = false;
    nakSent_ = false;
}

void ReceiveAssembly::pcSends(uint8_t firstByte)
{
    if (!resync_)
        return;
    if (firstByte == NAK) {
        nakSent_ = true;
        return;
    }
    resync_ = false;
    startResync({}, false);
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

bool ReceiveAssembly::holdsFrameBytes() const
{
    const auto frame = [](const QByteArray& u) { return !u.isEmpty() && uint8_t(u.at(0)) == STX; };
    return (slotFull() && frame(RxMsg)) || std::any_of(queued_.begin(), queued_.end(), frame)
        || RxAssembly.contains(char(STX));
}

void ReceiveAssembly::clear()
{
    *this = ReceiveAssembly{};
}

} // namespace tarvex
