#pragma once

#include "sim/ByteChannel.h"
#include "sim/ChangerModel.h"
#include "sim/SimFrames.h"

#include <QByteArray>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace tarvex {
class Platform;
class Timer;
} // namespace tarvex

namespace tarvex::sim {

// One unit on the wire, as the changer saw it.
struct WireEntry {
    qint64 atMs;
    bool fromPc;
    QByteArray unit;
};

// Faults the changer can be told to make. Counters apply to the next n occasions.
struct Faults {
    bool silent = false;        // answers nothing at all
    int ignoreEnq = 0;          // the PC's ENQ goes unanswered
    int eotForEnq = 0;          // the PC's ENQ is answered with EOT
    int crossingEnq = 0;        // the PC's ENQ is crossed by an ENQ of the changer's own
    int ignoreFrames = 0;       // a frame of the PC goes unanswered
    int nakFrames = 0;          // a frame of the PC is answered with NAK
    int badChecksums = 0;       // a frame the changer sends carries a wrong checksum
    int eotInsteadOfReply = 0;  // a request is answered with EOT in place of its reply
    int wrongReplyType = -1;    // the next reply goes out with this frame type
    int shortReply = 0;         // a reply loses its last data byte
    int missingFinalEot = 0;    // a transfer of the changer's ends without its EOT
    int finalEotDelayMs = 0;    // the changer's closing EOT comes this late
    int noAckForEot = 0;        // the PC's EOT after a one-way frame goes unanswered
    int cutFrames = 0;          // a frame the changer sends stops after half of its bytes
    int damagedLen = 0;         // a frame the changer sends announces 256 bytes more than it has
    int lateUnits = 0;          // a unit the changer sends goes out lateUnitMs late
    int lateUnitMs = 0;
    int pausedFrames = 0;       // a frame the changer sends stops for pauseMs after pauseAt bytes
    int pauseMs = 0;
    int pauseAt = 0;            // 0: half of the frame
    int restPauseAt = 0;        // a paused frame's rest stops again for restPauseMs after this many bytes
    int restPauseMs = 0;
    int lenFlips = 0;           // a frame the changer sends has bit lenFlipBit of LEN flipped
    int lenFlipBit = 0;         // 0 to 7 the low byte, 8 to 15 the high byte
    int answerDelayMs = 0;      // the changer reads the PC's answer to its frame this long after the frame is out
    int strayBefore = 0;        // a unit the changer sends is preceded by strayByte
    int strayAfter = 0;         // a unit the changer sends is followed by strayByte
    uint8_t strayByte = 0x7F;
    bool straySeparate = false; // the stray byte goes in a write of its own
    int doubledAcks = 0;        // a frame of the PC is answered with ACK twice
    int eotForFrames = 0;       // a frame of the PC is answered with EOT in place of ACK
    int deafNaks = 0;           // the PC's NAK to a frame goes unheard: the changer gives the
                                // transfer up and reports its status (ENQ up to 4 times, 100 ms apart)
    int eotForNaks = 0;         // the PC's NAK to a frame is answered with EOT: the changer ends the transfer
    int lostAcks = 0;           // the PC's ACK to a frame goes unheard: the changer sends the frame
                                // again once it has waited ackWaitMs for an answer
    std::set<size_t> lostAckFrames; // the same for the first ACK to these frames of a stream (from 0)
};

// A request frame of the PC, decoded.
struct Request {
    uint8_t cmd = 0;
    uint8_t sub = 0;
    uint8_t dataKind = 0;
    uint8_t unit = 0;
    uint16_t disc = 0;
    uint8_t group = 0;
    uint16_t item = 0;
    QByteArray frame;
};
// The reply frames to a request, whole; none means the changer answers EOT.
using CommandHandler = std::function<std::vector<QByteArray>(const Request&)>;

// A scripted step: when the PC's next unit matches, send these units one after the other
// (each its own write), delayMs after the match.
struct ScriptStep {
    std::function<bool(const QByteArray&)> when; // empty: any unit
    std::vector<QByteArray> send;
    int delayMs = 0;
};
std::function<bool(const QByteArray&)> unitIs(uint8_t controlByte);
std::function<bool(const QByteArray&)> frameOfType(uint8_t type);

// The changer's side of the protocol. It answers in lockstep: after each unit it sends
// it waits for the PC's answer before its next one. It answers the link start, requests
// (through command handlers), one-way key and play frames and uploads, and starts its own
// status and mode reports when its state changes or a test asks for one.
class ChangerPeer {
public:
    ChangerPeer(Platform& platform, ByteChannel& channel, ChangerModel& model);
    ~ChangerPeer();
    ChangerPeer(const ChangerPeer&) = delete;
    ChangerPeer& operator=(const ChangerPeer&) = delete;

    ChangerModel& model() { return model_; }
    Faults faults;
    // A healthy changer again: no faults, and what a fault held back is never sent.
    void healFaults();
    // How long the changer waits for the PC's answer before it drops the transfer.
    int sessionTimeoutMs = 2000;
    // How long the changer waits for the PC's answer to a frame before it sends the frame
    // again, when the answer was lost on the line (from when the frame went out).
    int ackWaitMs = 1000;
    // A report the PC did not take is offered again this much later, up to reportTries times.
    int reportRetryMs = 1000;
    int reportTries = 3;
    // After a good link start the changer tells its status and mode.
    bool reportsAfterLinkStart = true;

    void setCommandHandler(uint8_t cmd, uint8_t sub, CommandHandler handler);
    // Frames of the PC other than requests, keys and plays (titles, program list), once
    // acknowledged and stored in the slot database.
    std::function<void(const QByteArray& frame)> onPcDataFrame;

    // Offers a report built from the model when it is sent.
    void sendStatusReport();
    void sendModeReport();
    // Raw units, bypassing the protocol (each its own write).
    void sendUnits(const std::vector<QByteArray>& units, int delayMs = 0);
    // While steps remain, every unit of the PC goes to the script instead of the protocol;
    // an unmatched unit is only logged.
    void script(std::vector<ScriptStep> steps);
    bool scriptDone() const { return script_.empty(); }

    const std::vector<WireEntry>& wire() const { return wire_; }
    void clearWire() { wire_.clear(); }
    std::vector<QByteArray> unitsFromPc() const;
    std::function<void(const WireEntry&)> onWire;

    bool idle() const { return state_ == State::Idle; }

private:
    enum class State { Idle, PcFrameWait, PcAckWait, SendingFrames, EotAckWait, ReportEnqWait };
    enum class Report { Status, Mode };

    void received(const QByteArray& bytes);
    void handle(const QByteArray& unit);
    void handleNow(const QByteArray& unit);
    void idleUnit(const QByteArray& unit);
    void pcFrame(const QByteArray& frame);
    void startReply();
    void startStream(std::vector<QByteArray> frames);
    void sendCurrentFrame();
    void frameOut();
    void readAnswerSoon();
    void readAnswer();
    void finishStream();
    void ackLost();
    void giveUpForReport();
    void enter(State s);
    void toIdle();
    void sessionTimedOut();
    void queueReport(Report r);
    void startReportIfIdle();
    void play(const QByteArray& frame);
    void send(const QByteArray& unit);
    void transmit(const QByteArray& unit);
    void later(int delayMs, std::function<void()> fn, bool byFault = false);
    void sendLater(int delayMs, std::vector<QByteArray> units, bool byFault = false);
    void log(bool fromPc, const QByteArray& unit);

    Platform& platform_;
    ByteChannel& channel_;
    ChangerModel& model_;
    UnitSplitter splitter_;
    State state_ = State::Idle;
    std::map<int, CommandHandler> handlers_;
    Request request_;
    std::vector<QByteArray> outFrames_;
    size_t outIndex_ = 0;
    bool frameRestPending_ = false; // a paused frame's rest has yet to go out
    std::deque<QByteArray> answers_; // the PC's answers the changer has not read yet
    qint64 readAt_ = 0;             // when the changer reads the answer to its frame
    qint64 frameOutAt_ = 0;         // when its last unit (or a frame's rest) went out
    bool readScheduled_ = false;
    std::deque<Report> reports_;
    bool reportInFlight_ = false;
    bool linking_ = false;
    int reportAttempts_ = 0;
    std::deque<ScriptStep> script_;
    std::vector<WireEntry> wire_;
    std::unique_ptr<Timer> sessionTimer_;
    std::unique_ptr<Timer> retryTimer_;
    std::unique_ptr<Timer> loadTimer_;
    std::list<std::unique_ptr<Timer>> later_;
    std::list<std::unique_ptr<Timer>> faultLater_;
};

} // namespace tarvex::sim
