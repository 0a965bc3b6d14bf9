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
    split();
    handOn();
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
                dropAndSkip();
                return;
            }
            if (RxAssembly.size() < len + 5)
                return;
            unitLen = len + 5;
        } else {
            dropAndSkip();
            return;
        }
        queued_.push_back(RxAssembly.left(unitLen));
        queuedBytes_ += unitLen;
        RxAssembly.remove(0, unitLen);
    }
    while (queuedBytes_ > MaxQueuedBytes) {
        queuedBytes_ -= int(queued_.front().size());
        queued_.pop_front();
    }
}

void ReceiveAssembly::dropAndSkip()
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

void ReceiveAssembly::lineQuiet()
{
    RxAssembly.clear();
    skipping_ = false;
}

void ReceiveAssembly::clear()
{
    *this = ReceiveAssembly{};
}

} // namespace tarvex
