#pragma once

#include <QByteArray>
#include <cstdint>
#include <deque>

namespace tarvex {

// Turns the received byte stream into units (one control byte, or one whole frame) and
// hands one unit at a time over through the message slot. Nothing the port delivers is
// thrown away while the stream makes sense: units that complete while the slot is
// occupied queue up in arrival order, and the next one moves into the slot as soon as a
// consumer frees it.
//
// Where the stream stops making sense (a first byte that starts no unit, a frame longer
// than the slot holds) the receive side drops what it has and skips until the line goes
// quiet, so no byte in the rest of a damaged frame is read as a control byte. A frame
// whose bytes stop coming is dropped when the line goes quiet. Quiet means a gap with no
// byte that no healthy line shows; the owner measures it and calls lineQuiet().
class ReceiveAssembly {
public:
    // The longest unit the slot holds; a frame carries at most 250 data bytes.
    static constexpr int MaxUnitLen = 255;
    // Complete units waiting for the slot are bounded; a changer answers in lockstep, so
    // only a flood that nothing takes ever reaches this.
    static constexpr int MaxQueuedBytes = 16 * 1024;

    // Bytes of the unit being assembled (or being skipped), oldest first.
    QByteArray RxAssembly;
    // The message slot: the unit handed on and not yet taken; RxMsgLen 0 means free.
    QByteArray RxMsg;
    uint8_t RxMsgLen = 0;

    // A receive event: appends the bytes, splits off every complete unit and hands the
    // first one on when the slot is free.
    void receive(const QByteArray& bytes);
    // A consumer takes the unit in the slot, which frees it; the next queued unit moves in.
    QByteArray take();
    bool slotFull() const { return RxMsgLen != 0; }
    // The line has been quiet for the gap: an unfinished frame is dropped and skipping ends.
    void lineQuiet();
    // True while only a quiet line can move things on: a frame is half received, or the
    // rest of a damaged one is being skipped.
    bool awaitingGap() const { return skipping_ || !RxAssembly.isEmpty(); }
    bool skipping() const { return skipping_; }
    // Complete units behind the one in the slot.
    int queuedUnits() const { return int(queued_.size()); }
    void clear();

private:
    void split();
    void dropAndSkip();
    void handOn();

    std::deque<QByteArray> queued_;
    int queuedBytes_ = 0;
    bool skipping_ = false;
};

} // namespace tarvex
