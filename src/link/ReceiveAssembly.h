#pragma once

#include <QByteArray>
#include <cstdint>

namespace tarvex {

// Turns the received byte stream into units (one control byte, or one whole frame) and
// hands one unit at a time over through the message slot. The receive side never writes
// into an occupied slot: a control byte is parked instead, a frame waits in the assembly.
class ReceiveAssembly {
public:
    // The longest unit the slot holds; a frame carries at most 250 data bytes.
    static constexpr int MaxUnitLen = 255;

    // Bytes received and not yet handed on, oldest first.
    QByteArray RxAssembly;
    // Length of the complete unit at the front of RxAssembly, 0 while none is complete.
    int16_t RxUnitLen = 0;
    // The message slot: the unit handed on and not yet taken; RxMsgLen 0 means free.
    QByteArray RxMsg;
    uint8_t RxMsgLen = 0;
    // A control byte that arrived while the slot was occupied.
    uint8_t PendingByte = 0;
    uint8_t PendingFlag = 0;

    // A receive event: appends the bytes and hands on a complete unit.
    void receive(const QByteArray& bytes);
    // The pump's first step: a parked byte goes into a free slot.
    void movePendingByte();
    // A consumer takes the unit in the slot, which frees it.
    QByteArray take();
    bool slotFull() const { return RxMsgLen != 0; }
    void clear();

private:
    void examine();
};

} // namespace tarvex
