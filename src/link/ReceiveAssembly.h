#pragma once

#include <QByteArray>
#include <cstdint>
#include <deque>
#include <functional>

namespace tarvex {

// Turns the received byte stream into units (one control byte, or one whole frame) and
// hands one unit at a time over through the message slot. Nothing the port delivers is
// thrown away while the stream makes sense: units that complete while the slot is
// occupied queue up in arrival order, and the next one moves into the slot as soon as a
// consumer frees it. Every frame handed on has a good checksum.
//
// A frame that is lost (its checksum is wrong, it is longer than the slot holds, or the
// line went quiet before its last byte) becomes the lost-frame mark, a lone STX, handed
// on once the line is quiet, so its consumer can answer NAK and the changer sends it
// again. One lost frame gives one mark: from the mark on, the rest of the damaged frame
// and whatever comes up to the frame sent again belong to it. A cut frame's rest is counted
// off by the frame's LEN (read from the rest when the cut came before it), across pauses
// of its own, and must complete the frame with a good checksum: no byte of it is ever a
// unit. The stretch ends with a whole frame with a good checksum that fits the place the
// consumer waits at (resendFits), with the changer's control byte right behind a rest that
// added up, or when the PC sends something other than NAK. Only a resend that is itself
// lost (cut again, or damaged after the cut frame's rest has passed) gives a new mark.
//
// A first byte that starts no unit is dropped on its own, so it never hides the frame
// behind it. Quiet means a gap with no byte that no healthy line shows; the owner measures
// it (after reading what the port already holds) and calls lineQuiet().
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
    // A unit taken that belongs to someone else goes back into the slot, ahead of the rest.
    void giveBack(const QByteArray& unit);
    bool slotFull() const { return RxMsgLen != 0; }
    // The line has been quiet for the gap: an unfinished frame is lost, skipping ends.
    void lineQuiet();
    // The PC sends a unit starting with this byte: anything but NAK gives up waiting for
    // a lost frame sent again, so the changer's next answer is read afresh.
    void pcSends(uint8_t firstByte);
    // The PC is about to send: an ACK or NAK already received answered something before,
    // never what goes out now (a changer that doubled its ACK), so it is dropped.
    void dropStaleAnswers();
    // The lost-frame mark was taken by a consumer that asks nothing again.
    void endResync() { pcSends(0); }
    // True while only a quiet line can move things on: a frame is half received, or the
    // rest of a damaged one is being skipped.
    bool awaitingGap() const { return skipping_ || !RxAssembly.isEmpty(); }
    // True from a lost-frame mark until the frame sent again is found.
    bool awaitingResend() const { return resync_; }
    // Whether a whole frame with a good checksum can be the lost one sent again: the
    // consumer sets what its place in the stream allows (frame type, item). Unset: any.
    std::function<bool(const QByteArray&)> resendFits;
    bool skipping() const { return skipping_; }
    // The unit that stands for a lost frame.
    static bool isLostFrameMark(const QByteArray& unit) { return unit.size() == 1 && uint8_t(unit.at(0)) == 0x02; }
    // Bytes of a frame have come and are not taken yet: in the slot, queued or being assembled.
    bool holdsFrameBytes() const;
    // Complete units behind the one in the slot.
    int queuedUnits() const { return int(queued_.size()); }
    void clear();

private:
    void split();
    void skipDamagedFrame();
    void seekResentFrame();
    // While the cut frame's rest may still come: takes it off by its count once it is all
    // there and adds up, or tells that the frame itself has started again.
    void followCutRest();
    int cutFrameLength() const;
    bool startsAsCutFrame() const;
    bool restCompletesCutFrame() const;
    void startResync(const QByteArray& cut, bool whole);
    void queue(const QByteArray& unit);
    void handOn();

    std::deque<QByteArray> queued_;
    int queuedBytes_ = 0;
    bool skipping_ = false;
    bool resync_ = false;     // a lost frame's rest, then the frame again, may be coming
    bool restPassed_ = false; // while resyncing: the lost frame's own bytes are all past
    bool restBegun_ = false;  // its rest has begun to come (so no frame again before it ends)
    bool restDoubtful_ = false; // the rest did not add up: no control byte is a unit until a quiet line
    bool nakSent_ = false;    // the PC asked for the lost frame again
    QByteArray cut_;          // the bytes of a cut frame, its rest to be counted against its LEN
};

} // namespace tarvex
