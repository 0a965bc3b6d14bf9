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
    RxAssembly += bytes;
    examine();
}

void ReceiveAssembly::examine()
{
    if (RxAssembly.isEmpty())
        return;
    const auto first = uint8_t(RxAssembly.at(0));
    if (isControlByte(first)) {
        RxUnitLen = 1;
    } else if (first == STX) {
        if (RxAssembly.size() < 4)
            return;
        const int len = unitByte(RxAssembly, 3) + 256 * unitByte(RxAssembly, 4);
        if (len + 5 > MaxUnitLen) {
            // Such a frame could never be handed on; dropping it at once keeps it from
            // swallowing the traffic behind it.
            RxAssembly.clear();
            return;
        }
        if (RxAssembly.size() < len + 5)
            return;
        RxUnitLen = int16_t(len + 5);
    } else {
        RxAssembly.clear();
        return;
    }

    if (RxMsgLen == 0) {
        RxMsg = RxAssembly.left(RxUnitLen);
        RxMsgLen = uint8_t(RxUnitLen);
        RxUnitLen = 0;
        RxAssembly.clear();
    } else if (RxUnitLen == 1) {
        PendingByte = first;
        PendingFlag = 1;
        RxUnitLen = 0;
        RxAssembly.clear();
    } else {
        // The frame waits for the next receive event after the slot is freed; whatever
        // comes behind it would be discarded then, so it is not kept.
        RxAssembly.truncate(RxUnitLen);
    }
}

void ReceiveAssembly::movePendingByte()
{
    if (RxMsgLen == 0 && PendingFlag == 1) {
        RxMsg = QByteArray(1, char(PendingByte));
        RxMsgLen = 1;
        PendingFlag = 0;
    }
}

QByteArray ReceiveAssembly::take()
{
    QByteArray unit = RxMsg.left(RxMsgLen);
    RxMsgLen = 0;
    RxMsg.clear();
    return unit;
}

void ReceiveAssembly::clear()
{
    *this = ReceiveAssembly{};
}

} // namespace tarvex
