#include "link/ReceiveAssembly.h"

#include "link/FrameCodec.h"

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
    if (resync_)
        seekResentFrame();
    if (!resync_)
        split();
    handOn();
}

void ReceiveAssembly::seekResentFrame()
{
    // Only a whole frame with a good checksum tells where the changer started again;
    // whatever stands before it is the late rest of the frame that was cut.
    for (qsizetype i = RxAssembly.indexOf(char(STX)); i >= 0; i = RxAssembly.indexOf(char(STX), i + 1)) {
        if (RxAssembly.size() - i < 5)
            break;
        const int len = unitByte(RxAssembly, int(i) + 3) + 256 * unitByte(RxAssembly, int(i) + 4);
        if (len + 5 > MaxUnitLen || RxAssembly.size() - i < len + 5)
            continue;
        const QByteArray candidate = RxAssembly.mid(i, len + 5);
        if (Check_Sum_Verify(candidate, int(candidate.size())) == 0) {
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
                dropAndSkip(true);
                return;
            }
            if (RxAssembly.size() < len + 5)
                return;
            unitLen = len + 5;
            // A damaged LEN makes a frame end inside itself: what follows is its rest.
            if (Check_Sum_Verify(RxAssembly, unitLen) != 0) {
                dropAndSkip(true);
                return;
            }
        } else {
            dropAndSkip(false);
            return;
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

void ReceiveAssembly::dropAndSkip(bool frameLost)
{
    RxAssembly.clear();
    skipping_ = true;
    frameLost_ = frameLost;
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

void ReceiveAssembly::lineQuiet()
{
    bool lost = frameLost_;
    bool resync = false;
    if (resync_ && RxAssembly.size() == 1 && isControlByte(uint8_t(RxAssembly.at(0)))) {
        // One control byte alone on the line is the changer's, not a frame's rest.
        queue(RxAssembly);
        RxAssembly.clear();
    } else if (resync_) {
        // The rest came, the frame sent again did not come whole.
        lost = lost || !RxAssembly.isEmpty();
        resync = RxAssembly.contains(char(STX));
    } else if (!RxAssembly.isEmpty() && uint8_t(RxAssembly.at(0)) == STX) {
        // Cut off: its rest may still come, behind it the frame again.
        lost = true;
        resync = true;
    }
    RxAssembly.clear();
    skipping_ = false;
    frameLost_ = false;
    resync_ = resync;
    if (lost)
        queue(QByteArray(1, char(STX)));
    handOn();
}

void ReceiveAssembly::pcSends(uint8_t firstByte)
{
    if (!resync_ || firstByte == NAK)
        return;
    resync_ = false;
    RxAssembly.clear();
}

void ReceiveAssembly::clear()
{
    *this = ReceiveAssembly{};
}

} // namespace tarvex
