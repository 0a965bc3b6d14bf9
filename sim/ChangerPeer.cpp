/*
 * Plays the changer's side of the link over a ByteChannel: bytes from the PC are split into units,
 * logged with timestamps, then answered either by a test script or by a state machine running
 * through Idle, PcFrameWait, PcAckWait, SendingFrames, EotAckWait and ReportEnqWait. Command
 * frames are answered by handlers keyed by command and sub-command; key and play frames change the
 * ChangerModel and queue status and mode reports, which the changer offers with its own ENQ once
 * idle. Fault counters, each spent one use at a time, inject lost, late, damaged or refused units,
 * and delayed steps run on one-shot timers kept in later_ and faultLater_.
 */
#include "sim/ChangerPeer.h"

#include "sim/SlotDatabase.h"

#include "platform/Platform.h"
#include "platform/Timer.h"

#include <algorithm>
#include <utility>

namespace tarvex::sim {

namespace {

// Frame types the changer knows.
constexpr uint8_t kIdFrame = 0x00;
constexpr uint8_t kCommandFrame = 0x03;
constexpr uint8_t kCommandStatusReply = 0x09;
constexpr uint8_t kKeyFrame = 0x0A;
constexpr uint8_t kPlayFrame = 0x0B;
constexpr uint8_t kStatusReport = 0x12;
constexpr uint8_t kModeReport = 0x13;

// Command 0x40 with sub-command 0x00 gives key 16384.
int handlerKey(uint8_t cmd, uint8_t sub)
{
    return cmd * 256 + sub;
}

// A counter of 2 fires on the next two chances and then never again; zero or below never fires.
bool take(int& counter)
{
    if (counter <= 0)
        return false;
    --counter;
    return true;
}

} // namespace

std::function<bool(const QByteArray&)> unitIs(uint8_t controlByte)
{
    // Tests for script steps: a lone control byte here, and a frame of one type below.
    return [controlByte](const QByteArray& u) { return u.size() == 1 && uint8_t(u.at(0)) == controlByte; };
}

std::function<bool(const QByteArray&)> frameOfType(uint8_t type)
{
    // byteAt counts from 1, so byte 1 is STX and byte 2 is the frame type.
    return [type](const QByteArray& u) { return u.size() >= 5 && byteAt(u, 1) == kSTX && byteAt(u, 2) == type; };
}

ChangerPeer::ChangerPeer(Platform& platform, ByteChannel& channel, ChangerModel& model)
    : platform_(platform),
      channel_(channel),
      model_(model),
      sessionTimer_(std::make_unique<Timer>(platform, QStringLiteral("sim.session"), 0, true)),
      retryTimer_(std::make_unique<Timer>(platform, QStringLiteral("sim.reportRetry"), 0, true)),
      loadTimer_(std::make_unique<Timer>(platform, QStringLiteral("sim.load"), 0, true))
{
    // The load timer gets its tick in play, where the disc being loaded is known.
    channel_.onReceive = [this](const QByteArray& bytes) { received(bytes); };
    sessionTimer_->onTick = [this] { sessionTimedOut(); };
    retryTimer_->onTick = [this] { startReportIfIdle(); };

    // Permission requests: the reply's byte 6 carries the bit of the write asked for.
    const auto permission = [this](uint8_t bit) {
        // The reply is the unit byte and the permission bit masked by the model; with permissions
        // 0x05, a request for bit 2 gets 0.
        return [this, bit](const Request&) {
            QByteArray data;
            data.append(char(model_.unit));
            data.append(char(model_.permissions & bit));
            return std::vector<QByteArray>{makeFrame(kCommandStatusReply, data)};
        };
    };
    setCommandHandler(0x80, 0x00, permission(1));
    setCommandHandler(0x40, 0x00, permission(2));
    setCommandHandler(0x20, 0x00, permission(4));
    serveSlotDatabase(*this, model_.database);
}

ChangerPeer::~ChangerPeer()
{
    // The channel's callback captures this peer, so it is cleared before the peer goes away.
    channel_.onReceive = nullptr;
}

void ChangerPeer::setCommandHandler(uint8_t cmd, uint8_t sub, CommandHandler handler)
{
    // A later handler for the same pair replaces the earlier one.
    handlers_[handlerKey(cmd, sub)] = std::move(handler);
}

std::vector<QByteArray> ChangerPeer::unitsFromPc() const
{
    std::vector<QByteArray> units;
    for (const WireEntry& e : wire_)
        if (e.fromPc)
            units.push_back(e.unit);
    return units;
}

void ChangerPeer::log(bool fromPc, const QByteArray& unit)
{
    // Units in both directions land in one ordered record, and onWire sees each one as it is
    // logged.
    wire_.push_back({platform_.nowMs(), fromPc, unit});
    if (onWire)
        onWire(wire_.back());
}

void ChangerPeer::send(const QByteArray& unit)
{
    // A lateUnits use is spent only while lateUnitMs is above 0; the late unit waits on a fault
    // timer, which healFaults can drop.
    if (faults.lateUnitMs > 0 && take(faults.lateUnits)) {
        later(faults.lateUnitMs, [this, unit] { transmit(unit); }, true);
        return;
    }
    transmit(unit);
}

void ChangerPeer::transmit(const QByteArray& unit)
{
    // ackLost measures its wait from this moment.
    frameOutAt_ = platform_.nowMs();
    log(false, unit);
    const QByteArray stray(1, char(faults.strayByte));
    const QByteArray before = take(faults.strayBefore) ? stray : QByteArray();
    const QByteArray after = take(faults.strayAfter) ? stray : QByteArray();
    // Stray bytes are either joined to the unit in one send or sent as separate sends, with empty
    // parts skipped.
    if (!faults.straySeparate) {
        channel_.send(before + unit + after);
        return;
    }
    for (const QByteArray& part : {before, unit, after})
        if (!part.isEmpty())
            channel_.send(part);
}

void ChangerPeer::later(int delayMs, std::function<void()> fn, bool byFault)
{
    auto& timers = byFault ? faultLater_ : later_;
    // Finished timers are pruned first, but never one that is running its own tick, since that
    // would destroy it mid-call.
    timers.remove_if([](const std::unique_ptr<Timer>& t) { return !t->enabled() && !t->inTick(); });
    auto timer = std::make_unique<Timer>(platform_, QStringLiteral("sim.later"), delayMs, true);
    timer->onTick = std::move(fn);
    timer->start();
    timers.push_back(std::move(timer));
}

void ChangerPeer::healFaults()
{
    // Pending fault timers are dropped, so late units, held-back frame rests and delayed EOTs
    // never go out.
    faults = Faults{};
    faultLater_.remove_if([](const std::unique_ptr<Timer>& t) { return !t->inTick(); });
    frameRestPending_ = false;
    // Answers held back for a frame whose rest will never go out are read at once.
    readAt_ = 0;
    while (!answers_.empty())
        readAnswer();
}

void ChangerPeer::sendLater(int delayMs, std::vector<QByteArray> units, bool byFault)
{
    // A delay of zero or less sends at once, inside the caller.
    if (delayMs <= 0) {
        for (const QByteArray& u : units)
            send(u);
        return;
    }
    later(
        delayMs,
        [this, units] {
            for (const QByteArray& u : units)
                send(u);
        },
        byFault);
}

void ChangerPeer::sendUnits(const std::vector<QByteArray>& units, int delayMs)
{
    sendLater(delayMs, units);
}

void ChangerPeer::script(std::vector<ScriptStep> steps)
{
    // Any earlier steps are replaced; while steps remain, startReportIfIdle offers no reports.
    script_.assign(steps.begin(), steps.end());
    toIdle();
}

void ChangerPeer::received(const QByteArray& bytes)
{
    for (const QByteArray& unit : splitter_.feed(bytes)) {
        log(true, unit);
        // While a script runs, every unit either consumes the front step, when that step has no
        // test or its test matches, or is dropped; no scripted unit reaches the state machine.
        if (!script_.empty()) {
            const ScriptStep& step = script_.front();
            if (!step.when || step.when(unit)) {
                ScriptStep s = script_.front();
                script_.pop_front();
                sendLater(s.delayMs, s.send);
            }
            continue;
        }
        // With the silent fault, units are still logged but never answered.
        if (!faults.silent)
            handle(unit);
    }
}

void ChangerPeer::enter(State s)
{
    // Re-entering a state restarts the session wait, as the ENQ case in PcFrameWait relies on;
    // Idle only stops it.
    state_ = s;
    sessionTimer_->stop();
    if (s != State::Idle) {
        sessionTimer_->setInterval(sessionTimeoutMs);
        sessionTimer_->start();
    }
}

void ChangerPeer::toIdle()
{
    // Any outgoing stream is dropped. A report that was offered but not taken counts one attempt,
    // is discarded after reportTries attempts, and is offered again only after reportRetryMs.
    linking_ = false;
    enter(State::Idle);
    outFrames_.clear();
    outIndex_ = 0;
    if (reportInFlight_) {
        // The PC did not take the report; it is offered again later.
        reportInFlight_ = false;
        if (++reportAttempts_ >= reportTries) {
            reports_.pop_front();
            reportAttempts_ = 0;
        }
        retryTimer_->setInterval(reportRetryMs);
        retryTimer_->start();
        return;
    }
    startReportIfIdle();
}

void ChangerPeer::sessionTimedOut()
{
    // Its wait for the PC's answer starts once its own frame is out.
    if (state_ == State::SendingFrames && frameRestPending_) {
        // While part of a frame is still held back, the timeout restarts instead of ending the
        // exchange.
        sessionTimer_->start();
        return;
    }
    toIdle();
}

void ChangerPeer::handle(const QByteArray& unit)
{
    // The changer reads the PC's answer once its frame is out, and then only after its
    // own delay; answers that came meanwhile wait in its input, read one at a time.
    if (state_ == State::SendingFrames && (frameRestPending_ || readScheduled_ || !answers_.empty()
                                           || platform_.nowMs() < readAt_)) {
        answers_.push_back(unit);
        readAnswerSoon();
        return;
    }
    handleNow(unit);
}

void ChangerPeer::handleNow(const QByteArray& unit)
{
    // Every unit starts with its control byte or with STX, so one byte is enough to tell the case.
    const uint8_t b = byteAt(unit, 1);
    const bool isFrame = b == kSTX;
    switch (state_) {
    case State::Idle:
        idleUnit(unit);
        return;
    case State::PcFrameWait:
        if (isFrame) {
            pcFrame(unit);
        } else if (b == kENQ) {
            send(control(kACK)); // the PC asks again: our ACK went astray
            enter(State::PcFrameWait);
        } else if (b == kEOT) {
            // With the noAckForEot fault, the exchange ends without an ACK.
            if (!take(faults.noAckForEot))
                send(control(kACK));
            toIdle();
        }
        return;
    case State::PcAckWait:
        if (b == kACK) {
            startReply();
        } else if (b == kEOT) {
            toIdle();
        } else if (b == kENQ) {
            // An ENQ ends the wait and starts a new exchange at once.
            toIdle();
            idleUnit(unit);
        }
        return;
    case State::SendingFrames:
        // An ACK counts as lost when the current frame's index is listed in lostAckFrames, each
        // index only once, or while lostAcks uses remain; the frame is then sent again after the
        // ack wait.
        if (b == kACK && (faults.lostAckFrames.erase(outIndex_) > 0 || take(faults.lostAcks))) {
            ackLost();
        } else if (b == kACK) {
            ++outIndex_;
            if (outIndex_ < outFrames_.size())
                sendCurrentFrame();
            else
                finishStream();
        } else if (b == kNAK) {
            // A NAK makes the changer abandon the stream for its own report (deafNaks), end the
            // exchange with EOT (eotForNaks), or resend the same frame.
            if (take(faults.deafNaks)) {
                giveUpForReport();
            } else if (take(faults.eotForNaks)) {
                send(control(kEOT));
                toIdle();
            } else {
                sendCurrentFrame();
            }
        } else if (b == kEOT) {
            // Cleared first, so toIdle does not count a report attempt for a stream the PC ended.
            reportInFlight_ = false;
            toIdle();
        } else if (b == kENQ) {
            toIdle();
            idleUnit(unit);
        }
        return;
    case State::EotAckWait:
        if (b == kACK) {
            // Only the first EOT ACK after the id exchange queues the two reports, because
            // exchange clears linking_.
            if (std::exchange(linking_, false) && reportsAfterLinkStart) {
                queueReport(Report::Status);
                queueReport(Report::Mode);
            }
            toIdle();
        } else if (b == kENQ) {
            toIdle();
            idleUnit(unit);
        }
        return;
    case State::ReportEnqWait:
        if (b == kACK) {
            // The report is built now from the model, so it carries every change made while it was
            // queued.
            const Report r = reports_.front();
            reports_.pop_front();
            reportAttempts_ = 0;
            reportInFlight_ = false;
            const QByteArray frame = r == Report::Status ? makeFrame(kStatusReport, model_.statusReportData())
                                                         : makeFrame(kModeReport, model_.modeReportData());
            startStream({frame});
        } else if (b == kENQ) {
            // Both sides started at once: the changer gives way and offers its report later.
            reportInFlight_ = false;
            // Idle is entered directly rather than through toIdle, so the report stays queued
            // without counting an attempt.
            enter(State::Idle);
            idleUnit(unit);
        } else if (b == kEOT) {
            toIdle();
        }
        return;
    }
}

void ChangerPeer::idleUnit(const QByteArray& unit)
{
    // In Idle, only a lone ENQ starts anything; every other unit is ignored.
    if (unit.size() != 1 || byteAt(unit, 1) != kENQ)
        return;
    if (take(faults.ignoreEnq))
        return;
    if (take(faults.eotForEnq)) {
        send(control(kEOT));
        return;
    }
    if (take(faults.crossingEnq)) {
        // A status report of the changer's own starts at the same moment; the changer
        // gives way when the PC asks again and offers the report after the PC's exchange.
        if (std::find(reports_.begin(), reports_.end(), Report::Status) == reports_.end())
            reports_.push_front(Report::Status);
        // Marked in flight, so that if the PC gives up, toIdle counts the attempt.
        reportInFlight_ = true;
        send(control(kENQ));
        enter(State::ReportEnqWait);
        return;
    }
    send(control(kACK));
    enter(State::PcFrameWait);
}

void ChangerPeer::pcFrame(const QByteArray& frame)
{
    if (take(faults.ignoreFrames))
        return;
    // A bad checksum, or the nakFrames fault, gets a NAK, and the changer waits for the frame
    // again.
    if (!frameChecksumOk(frame) || take(faults.nakFrames)) {
        send(control(kNAK));
        enter(State::PcFrameWait);
        return;
    }
    if (take(faults.eotForFrames)) {
        send(control(kEOT));
        toIdle();
        return;
    }
    // The frame is ACKed before it is acted on; doubledAcks sends a second ACK.
    send(control(kACK));
    if (take(faults.doubledAcks))
        send(control(kACK));
    switch (byteAt(frame, 2)) {
    case kIdFrame:
        linking_ = true;
        startStream({makeFrame(kIdFrame, model_.idText)});
        return;
    case kCommandFrame:
        // Two 16-bit fields are read low byte first from bytes 9 and 10 and bytes 12 and 13. The
        // reply waits in PcAckWait until the PC's ACK calls startReply.
        request_ = Request{byteAt(frame, 5),
                           byteAt(frame, 6),
                           byteAt(frame, 7),
                           byteAt(frame, 8),
                           uint16_t(byteAt(frame, 9) + 256 * byteAt(frame, 10)),
                           byteAt(frame, 11),
                           uint16_t(byteAt(frame, 12) + 256 * byteAt(frame, 13)),
                           frame};
        enter(State::PcAckWait);
        return;
    case kKeyFrame: {
        // Only keys of group 12 change the model; other groups are acknowledged and ignored.
        const int changed = byteAt(frame, 6) == 12 ? model_.applyKey(byteAt(frame, 7)) : ChangerModel::None;
        if (changed & ChangerModel::StatusChanged)
            queueReport(Report::Status);
        if (changed & ChangerModel::ModeChanged)
            queueReport(Report::Mode);
        break;
    }
    case kPlayFrame:
        play(frame);
        break;
    default:
        // Any other frame type is taken as upload data for the slot database.
        model_.database.storeUpload(frame);
        if (onPcDataFrame)
            onPcDataFrame(frame);
        break;
    }
    // Keys, plays and uploads return to waiting for the PC's next frame.
    enter(State::PcFrameWait);
}

void ChangerPeer::play(const QByteArray& frame)
{
    // Disc 0 is the program CLEAR, which a changer set to keepsPlayMode ignores.
    const uint16_t disc = byteAt(frame, 6) + 256 * byteAt(frame, 7);
    if (disc == 0) {
        if (model_.keepsPlayMode)
            return;
        // The program CLEAR: back to normal play.
        model_.playMode = 0;
        queueReport(Report::Mode);
        return;
    }
    const bool userChoice = byteAt(frame, 13) == 1;
    model_.disc = disc;
    model_.group = byteAt(frame, 8);
    // The disc chosen brings its own media kind and tracks from its slot.
    const bool inSlot = disc <= SlotDatabase::SlotCount && model_.database.slot(disc).loaded;
    model_.media = inSlot ? model_.database.slot(disc).media : 0;
    const auto [first, last] = model_.trackRange();
    // std::clamp needs its low bound not above its high one, so an empty range {1, 0} clamps to 1;
    // on a disc with tracks 1 to 12, a request for track 40 plays 12.
    model_.track = uint16_t(std::clamp(byteAt(frame, 9) + 256 * byteAt(frame, 10), first, std::max(first, last)));
    // While loading, access is 0 and the state is 0x60; these reports go out now, and a second
    // pair follows when the load ends.
    model_.access = 0;
    model_.playState = 0x60;
    queueReport(Report::Status);
    queueReport(Report::Mode);
    // A disc that never becomes ready (an unreadable one): the slot's own, or every disc of
    // a changer whose load time is below 0.
    const Slot& slot = model_.database.slot(std::clamp<int>(disc, 1, SlotDatabase::SlotCount));
    const int delayMs = slot.loadDelayMs >= 0 ? slot.loadDelayMs : model_.loadDelayMs;
    // Stopping the timer also cancels a previous disc's pending ready tick.
    if (slot.neverReady || delayMs < 0) {
        loadTimer_->stop();
        return;
    }
    loadTimer_->onTick = [this, userChoice] {
        model_.access = (model_.media & 0x30) == 0x10 ? 2 : 1;
        // Byte 13 equal to 1 starts play once the disc is ready; any other value leaves it
        // stopped.
        model_.playState = userChoice ? 0x70 : 0x40;
        queueReport(Report::Status);
        queueReport(Report::Mode);
    };
    // A delay of 0 becomes 1 ms, and restart replaces any load still pending.
    loadTimer_->setInterval(std::max(1, delayMs));
    loadTimer_->restart();
}

void ChangerPeer::startReply()
{
    if (take(faults.eotInsteadOfReply)) {
        send(control(kEOT));
        toIdle();
        return;
    }
    const auto it = handlers_.find(handlerKey(request_.cmd, request_.sub));
    std::vector<QByteArray> frames;
    if (it != handlers_.end())
        frames = it->second(request_);
    // A request with no handler, or a handler with nothing to send, gets EOT.
    if (frames.empty()) {
        send(control(kEOT));
        toIdle();
        return;
    }
    QByteArray& first = frames.front();
    // The data is the frame without its four leading bytes and its checksum, so the frame can be
    // rebuilt with another type or one byte shorter; wrongReplyType acts once and then resets to
    // -1.
    const QByteArray data = first.mid(4, first.size() - 5);
    if (faults.wrongReplyType >= 0) {
        first = makeFrame(uint8_t(faults.wrongReplyType), data);
        faults.wrongReplyType = -1;
    }
    if (take(faults.shortReply))
        first = makeFrame(byteAt(first, 2), data.left(data.size() - 1));
    startStream(std::move(frames));
}

void ChangerPeer::startStream(std::vector<QByteArray> frames)
{
    outFrames_ = std::move(frames);
    outIndex_ = 0;
    sendCurrentFrame();
}

void ChangerPeer::sendCurrentFrame()
{
    // A copy, so damage applies to this sending only and a resend starts from the stored frame.
    QByteArray frame = outFrames_.at(outIndex_);
    if (take(faults.badChecksums))
        frame = spoilChecksum(frame);
    if (take(faults.damagedLen))
        frame[3] = char(uint8_t(frame.at(3)) + 1);
    if (take(faults.cutFrames))
        frame.truncate(std::max<qsizetype>(2, frame.size() / 2));
    // Flip bits 0 to 7 act on the byte at index 2; higher bits act on index 3, at bit lenFlipBit %
    // 8.
    if (take(faults.lenFlips))
        frame[faults.lenFlipBit < 8 ? 2 : 3] = char(uint8_t(frame.at(faults.lenFlipBit < 8 ? 2 : 3)) ^ (1 << (faults.lenFlipBit % 8)));
    if (faults.pauseMs > 0 && take(faults.pausedFrames)) {
        // A pauseAt above 0 splits there but keeps at least one byte for the rest; otherwise the
        // split falls at half the frame, and at least one byte goes first.
        const qsizetype at = faults.pauseAt > 0 ? std::min<qsizetype>(faults.pauseAt, frame.size() - 1)
                                                : std::max<qsizetype>(1, frame.size() / 2);
        send(frame.left(at));
        // While set, answers stay queued and the session timeout keeps restarting.
        frameRestPending_ = true;
        const auto restOut = [this] {
            frameRestPending_ = false;
            if (state_ == State::SendingFrames)
                enter(State::SendingFrames); // the wait for the answer starts now
            frameOut();
        };
        // A second pause splits the rest again, always leaving at least one byte for the last
        // part; a 20-byte frame split at 10 with restPauseAt 4 goes out as 10, 4 and 6 bytes.
        const int restAt = faults.restPauseMs > 0 ? std::min<int>(faults.restPauseAt, int(frame.size() - at) - 1) : 0;
        if (restAt > 0) {
            // The parts go through transmit rather than send, so the late-unit fault cannot delay
            // them a second time.
            later(faults.pauseMs, [this, restOut, rest = frame.mid(at), restAt, ms = faults.restPauseMs] {
                transmit(rest.left(restAt));
                later(ms, [this, restOut, rest = rest.mid(restAt)] {
                    transmit(rest);
                    restOut();
                }, true);
            }, true);
        } else {
            later(faults.pauseMs, [this, restOut, rest = frame.mid(at)] {
                transmit(rest);
                restOut();
            }, true);
        }
        // Entered once the head is out; restOut re-enters the state so the answer wait runs from
        // the end of the frame.
        enter(State::SendingFrames);
        return;
    }
    send(frame);
    enter(State::SendingFrames);
    frameOut();
}

void ChangerPeer::ackLost()
{
    // Nothing heard: once its wait for an answer is over, the frame goes out again.
    const size_t frame = outIndex_;
    // The remaining part of ackWaitMs after the frame went out, never below 0.
    const qint64 wait = std::max<qint64>(0, frameOutAt_ + ackWaitMs - platform_.nowMs());
    later(int(wait), [this, frame] {
        // Resent only if the changer is still waiting on this same frame, with no answer queued
        // and no part held back; otherwise the stream has moved on.
        if (state_ == State::SendingFrames && outIndex_ == frame && answers_.empty() && !frameRestPending_)
            sendCurrentFrame();
    });
}

void ChangerPeer::frameOut()
{
    // Answers that arrive before now plus answerDelayMs wait in answers_.
    readAt_ = platform_.nowMs() + faults.answerDelayMs;
    readAnswerSoon();
}

void ChangerPeer::readAnswerSoon()
{
    // At most one read is scheduled at a time, and none while part of a frame is still held back.
    if (answers_.empty() || frameRestPending_ || readScheduled_)
        return;
    const qint64 wait = readAt_ - platform_.nowMs();
    if (wait <= 0) {
        readAnswer();
        return;
    }
    readScheduled_ = true;
    later(int(wait), [this] {
        readScheduled_ = false;
        readAnswer();
    });
}

void ChangerPeer::readAnswer()
{
    if (answers_.empty())
        return;
    const QByteArray unit = answers_.front();
    answers_.pop_front();
    handleNow(unit);
    // Each answer read schedules the next, since handling it may have sent a frame and moved
    // readAt_.
    readAnswerSoon();
}

void ChangerPeer::finishStream()
{
    reportInFlight_ = false;
    // With missingFinalEot, the stream ends with no EOT and the changer goes straight to Idle.
    if (take(faults.missingFinalEot)) {
        toIdle();
        return;
    }
    // With a zero delay the EOT goes out before the state changes; with a positive delay it goes
    // out later on a fault timer.
    sendLater(faults.finalEotDelayMs, {control(kEOT)}, true);
    enter(State::EotAckWait);
}

void ChangerPeer::giveUpForReport()
{
    outFrames_.clear();
    outIndex_ = 0;
    // A status report goes to the front of the queue unless one is already queued; the ENQ is
    // repeated at 100, 200 and 300 ms while the PC stays silent.
    if (std::find(reports_.begin(), reports_.end(), Report::Status) == reports_.end())
        reports_.push_front(Report::Status);
    reportAttempts_ = 0;
    reportInFlight_ = true;
    send(control(kENQ));
    enter(State::ReportEnqWait);
    // Asked again while the PC has not answered.
    for (int i = 1; i <= 3; ++i)
        later(
            100 * i,
            [this] {
                if (state_ == State::ReportEnqWait && reportInFlight_)
                    send(control(kENQ));
            },
            true);
}

void ChangerPeer::queueReport(Report r)
{
    // A report is built when it goes out, so one queued of each kind carries every change.
    if (std::find(reports_.begin(), reports_.end(), r) != reports_.end())
        return;
    reports_.push_back(r);
    startReportIfIdle();
}

void ChangerPeer::sendStatusReport()
{
    queueReport(Report::Status);
}

void ChangerPeer::sendModeReport()
{
    queueReport(Report::Mode);
}

void ChangerPeer::startReportIfIdle()
{
    // A report is offered only when the changer is idle, something is queued, no retry is pending
    // and no script is running.
    if (state_ != State::Idle || reports_.empty() || retryTimer_->enabled() || !script_.empty())
        return;
    reportInFlight_ = true;
    send(control(kENQ));
    enter(State::ReportEnqWait);
}

} // namespace tarvex::sim
