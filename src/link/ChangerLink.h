#pragma once

#include "link/FrameCodec.h"
#include "link/LineClaim.h"
#include "link/LinkUi.h"
#include "link/ReceiveAssembly.h"
#include "link/Shared.h"
#include "platform/Platform.h"
#include "platform/SerialPort.h"
#include "platform/Timer.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>

namespace tarvex {

// One unit that a waiting exchange step took from the message slot, or the time-out of
// the reply timer armed by the last send.
struct RxUnit {
    enum Kind { Timeout, Control, Frame, LostFrame };
    Kind kind = Timeout;
    QByteArray bytes;

    bool timedOut() const { return kind == Timeout; }
    bool is(uint8_t control) const { return kind == Control && uint8_t(bytes.at(0)) == control; }
    bool isFrame() const { return kind == Frame; }
    // A frame came damaged or cut off (the receive side's lost-frame mark).
    bool lostFrame() const { return kind == LostFrame; }
    // A frame to be asked for again: lost, or (from a test's own slot) a bad checksum.
    bool badFrame() const { return lostFrame() || (isFrame() && !checksumOk()); }
    // Byte n of the unit, counted from 1.
    uint8_t at(int n) const { return unitByte(bytes, n); }
    uint8_t type() const { return at(2); }
    bool checksumOk() const { return Check_Sum_Verify(bytes, int(bytes.size())) == 0; }
};

// The changer link: the serial port, the receive assembly and message slot, the frame
// senders, the exchanges with their tries and time-outs, the link start, the ownership of
// the line and the decoder of the changer's own reports.
//
// Every wait runs pending events through Platform::waitUntil, so received bytes, timer
// ticks and clicks are handled meanwhile. One exchange of the PC runs at a time; while it
// runs the report decoder leaves the message slot alone.
class ChangerLink : public LineOwner {
public:
    ChangerLink(Platform& platform, Shared& shared, LinkUi& ui);
    ~ChangerLink();
    ChangerLink(const ChangerLink&) = delete;
    ChangerLink& operator=(const ChangerLink&) = delete;

    Platform& platform() { return platform_; }
    Shared& shared() { return shared_; }
    LinkUi& ui() { return ui_; }
    SerialPort& serialPort() { return *port_; }

    // ---- Serial port and receive assembly --------------------------------------------

    // Opens COM port (closing an open port first); 0 open, 1 failed (after one box).
    int16_t Rs232cINIT(int port);
    // Writes the buffer when the output buffer is empty (0), else writes nothing (2550).
    int16_t Send_RS232C_Data(const QByteArray& buffer);
    void Put_RS232C_Output(const QByteArray& buffer);
    // Arms the one-shot reply timer: ReplyTimeout 0 now, -1 once ms have run out.
    void Start_ErrTM(int ms);
    void ErrTM_Timer();
    void Send_ENQ(); // arms 100 ms, CommResult 0
    void Send_ACK(); // arms 200 ms
    void Send_NAK(); // arms NakReplyMs
    void Send_EOT(); // arms 200 ms
    // The port's events: bytes received, a modem line changed or the device went away,
    // a port error.
    enum class CommEvent { Receive, LineState, Error };
    void RS232C_OnComm(CommEvent event, SerialError error = SerialError::Other);
    void TmWait_Timer();

    ReceiveAssembly rx;
    QByteArray TxBuf;
    int16_t ReplyTimeout = 0;

    // A line that has been quiet this long has ended whatever it was sending: a frame cut
    // off there is dropped, and skipping the rest of a damaged one ends. At 9600 baud a
    // byte takes about 1.15 ms and the changer sends a frame's bytes back to back; USB
    // serial adapters hand bytes over in bursts up to 16 ms apart. 50 ms stays clear of
    // both and well inside the 100 ms the PC gives the changer for its shortest answer.
    static constexpr int LineGapMs = 50;
    void tmLineGap_Timer();
    void tmOutgoing_Timer();
    // A changer that doubles its ACK sends the spare one a byte time (1.15 ms) behind the
    // first: the PC's next unit after an ACKed frame waits this long, so that a spare answer
    // has come before it leaves and answers nothing of it (on a line whose driver cannot say
    // when a unit has left, a pseudo-terminal, this is all there is to tell them apart).
    static constexpr int SpareAnswerMs = 4;
    void letSpareAnswersPass();
    // A reply time that runs out while a frame is still coming waits for the line to judge
    // it, at most this much longer (a whole frame takes about 300 ms at 9600 baud).
    static constexpr int LateFrameGraceMs = 400;

    // The repeat rule of a stream. The changer sends a frame again only when it heard no
    // ACK, and only after its own wait for one (a second in our simulator's changer), while
    // it answers an ACK it heard at once: on a healthy line within the 200 ms the PC gives
    // any answer to its ACK, and within 700 ms on the worst line we try (a unit 600 ms late,
    // read 90 ms late). So a frame byte for byte like the one just taken is that frame sent
    // again only when it began before the PC's ACK went out (the changer sent it without
    // having heard the ACK), or when the line was seen quiet this long after the ACK.
    static constexpr int RepeatQuietMs = 800;
    // Answers a frame of a stream with ACK and starts watching for its repeat.
    void Ack_Stream_Frame();
    // Whether the frame after the last Ack_Stream_Frame may be the last frame sent again.
    bool repeatPossible() const { return frameBeforeAck_ || quietAfterAck_; }
    void tmRepeatQuiet_Timer();
    // A PC that answers this late may have left the changer's next bytes unread in the
    // port: they are read before the answer goes, so it is known they came before it.
    static constexpr int LateAnswerMs = 20;

    // After a NAK the changer sends the whole frame again, once the rest of the frame it
    // was sending is out (a pause inside a frame can last seconds) and once it has read
    // the answer: the frame is waited for with the reply time of any frame.
    static constexpr int NakReplyMs = 5000;
    // Bound on waiting for the output buffer to empty before the next send.
    static constexpr int OutputDrainLimitMs = 1000;

    // ---- Frame senders: fill TxBuf, send it, arm the reply timer ----------------------

    void Send_Command_Frame(uint8_t cmd, uint8_t sub);
    // Sends TitleText; the two placeholders are sent (and left) empty.
    void Send_Title_Frame();
    void Send_Key_Frame(int16_t unit, int16_t group, int16_t code);
    void Send_Play_Frame(int16_t disc, int16_t group, int16_t track, const PlayRequestKind& kind);
    // The steps come from records 1 to steps of the program-play file in folder.
    void Send_PGM_List_Frame(int16_t steps, const DataFolder& folder);
    void Send_PC_ID_Frame();
    QByteArray PcIdText;

    // ---- Exchange building blocks ----------------------------------------------------
    //
    // A transaction of the PC is built from these steps inside an ExchangeScope. A step
    // that returns false has closed the line towards the changer: with EOT (CommResult
    // 255, the failure end drains) or, when the changer sent EOT, with ACK (CommResult
    // still 0, no drain). The caller then runs its failure end.

    // Marks a PC exchange from its first ENQ to its end (drains included).
    class ExchangeScope {
    public:
        explicit ExchangeScope(ChangerLink& link) : link_(link)
        {
            link_.exchangeRunning_ = true;
            link_.changerGaveUp_ = false;
        }
        ~ExchangeScope() { link_.exchangeEnded(); }
        ExchangeScope(const ExchangeScope&) = delete;
        ExchangeScope& operator=(const ExchangeScope&) = delete;

    private:
        ChangerLink& link_;
    };
    bool exchangeRunning() const { return exchangeRunning_; }
    bool reportRunning() const { return reportRunning_; }

    // Takes the next unit from the slot, waiting until one arrives or the reply timer
    // runs out. Units a step does not name are taken too, and ignored by the step.
    RxUnit Wait_Unit();
    // ENQ until the changer answers ACK (up to `tries` sends of 100 ms).
    bool Open_Exchange(int tries = 4);
    // sendFrame() until the changer answers ACK; a NAK counts as a time-out (4 sends).
    bool Send_Until_Ack(const std::function<void()>& sendFrame, int tries = 4);
    // The command frame until ACKed, then ACK and 5000 ms for the reply.
    bool Send_Request(CommandCode command);
    // The reply frame of `type`, at least minLength bytes long, into `frame`. A bad
    // checksum is answered with NAK up to 3 times; control bytes other than EOT are
    // ignored; anything else fails with EOT.
    bool Receive_Reply_Frame(uint8_t type, int minLength, QByteArray& frame);
    // The same for a stream whose frames may be of several types, each with its own least
    // length. The changer's EOT is answered with ACK and reported apart, since it is the
    // normal end of a stream. A whole frame of a type not named fails the wait, or, with
    // dropOtherTypes, is dropped without an answer while the wait goes on.
    struct ReplyFrameKind {
        uint8_t type;
        int minLength;
    };
    enum class FrameWait { Frame, ChangerEot, Failed };
    // A frame asked again with NAK is recognised by its type and length, not by its
    // checksum alone. The changer's ENQ while it is awaited ends the wait at once: the
    // changer did not hear the NAK and gave its transfer up; the failure end then drains
    // nothing and the ENQ is left for the report decoder.
    FrameWait Await_Reply_Frame(std::initializer_list<ReplyFrameKind> kinds, QByteArray& frame,
                                bool dropOtherTypes = false);
    // The changer's ENQ while a frame asked again with NAK is awaited: the changer gave the
    // transfer up. The ENQ goes back to the slot for the report decoder, CommResult is 255
    // and the failure end drains nothing.
    bool changerGaveUp(const RxUnit& u);
    // Waits at most ms, running pending events, for the changer to begin a frame (a unit
    // of more than one byte); true when one has begun.
    bool frameFollowsWithin(int ms);
    // The changer's closing EOT, answered with ACK (up to 4 ACKs 200 ms apart).
    bool Await_Changer_Eot();
    // The end of a one-way command: EOT until the changer answers ACK (4 sends).
    bool Close_With_Eot();
    // CommResult 0, the line free, Operation 0.
    void Request_Success_End();
    // One unit or one time-out, dropped.
    void Drain();
    // Drain (when CommResult is 255), the error box, CommResult 255.
    void Failure_End(int message, int caption);
    // The same without the box; TarminalState and Operation stay.
    void Quiet_Failure_End();
    // The error box for 3 seconds; the line free unless offline; Operation 0.
    void Comm_Error_Report(const QString& message, const QString& caption);

    // What a request's reply handler makes of a frame of the expected type.
    enum class ReplyAction {
        Accept,     // ACK, then the changer's EOT
        AcceptMore, // ACK, then another frame (5000 ms)
        Ignore,     // no answer; wait on for the changer's next unit
        Abort,      // EOT and a silent failure: CommResult 255, the line free, Operation 0
        Reject,     // a wrong frame (shorter than its contents): EOT and the failure end
    };
    enum class Outcome { Done, Failed, Aborted };
    // A whole request with reply: ENQ, the command frame, the reply frames, the EOT and
    // the success end. On Failed the caller runs its failure end.
    Outcome Request_With_Reply(CommandCode command, uint8_t replyType, int minLength,
                               const std::function<ReplyAction(const QByteArray&)>& onReply);

    int16_t Retry = 0;

    // ---- Command transactions ----------------------------------------------------------

    // Each request runs under the caller's held claim of the line (a refused claim sends
    // nothing and fails) and returns its result: nullopt or false when it failed.

    // The permission request `command` for target; the changer's permission bits.
    std::optional<uint8_t> Execute_command_reply(const LineClaim& claim, CommandCode command,
                                                 const RequestTarget& target);
    // CMD_SET_TITLE for the disc the request registers name: the permission's bit value 1.
    std::optional<bool> Check_Title_Input(const LineClaim& claim);
    // A track of 0 is sent as 1 and left as 1 in the caller's variable.
    bool Play_Request(const LineClaim& claim, int16_t unit, int16_t disc, int16_t group, int16_t& track,
                      const PlayRequestKind& kind);
    // The track as it is; a failure shows nothing.
    bool Play_Request_Quiet(const LineClaim& claim, int16_t unit, int16_t disc, int16_t group, int16_t track,
                            const PlayRequestKind& kind);
    bool Key_Code_Output(const LineClaim& claim, int16_t unit, int16_t group, int16_t code);
    // False (and a warning) for a refused claim: such a caller must never reach a request.
    static bool claimHeld(const LineClaim& claim);

    // ---- Link start and line ownership -------------------------------------------------

    void RS232C_Changer_INIT();
    void tmReConnect_Timer();
    void tmTocOK_Timer();
    // The disc readers' bounded wait: tmTocOK armed with intervalMs, re-armed until
    // `periods` intervals have run out, waits until `done` holds; stopped afterwards.
    // True when `done` held, false on the time-out.
    bool waitWithTocTimer(int intervalMs, const std::function<bool()>& done, int periods = 1);
    // True when the line is free for the caller (the idle tick is then stopped). False
    // when the line is owned, an exchange is running below, or there is no changer: the
    // caller drops its action, since waiting for an owner further down this very call
    // stack could never end.
    bool Tarminal_Base_check();
    // The guard of a handler started by the user or a timer: the line is free and no wait
    // runs below it (a request started inside another handler's wait would interleave
    // with that handler's sequence). A handler that finds it false drops its action.
    bool lineFreeForHandler() const;
    // The start guard of a sequence the user starts that may also run without a changer:
    // the window is not busy and, offline, no wait runs below it; else lineFreeForHandler.
    bool sequenceMayStart() const;
    // Waits, running pending events, until the line is free. False when there is no changer
    // (or it went offline meanwhile), or when an exchange or report runs below this call: the
    // line could then never come free. The line itself is taken only through a LineClaim.
    bool waitForFreeLine();

    // ---- Report decoder ----------------------------------------------------------------

    // Answers a transfer the changer starts and copies its report into ChangerStatus.
    void Input_data();
    void tmDelay2_Timer();
    // Sets ModeChangePending and wakes the idle tick (the end of Read ALL DISCS, the
    // delayed mode change).
    void raiseModeChange();

    // ---- Timers --------------------------------------------------------------------------

    Timer TmWait;      // 2 ms receive pump, running while a unit waits in the slot
    Timer ErrTM;       // one-shot reply timer
    Timer TM232c;      // 2 ms idle tick; its tick belongs to the Control tab
    Timer tmReConnect; // 13 s, a new link start after a line-state change
    Timer tmTocOK;     // watchdog of the disc readers; its tick only stops it
    Timer tmDelay2;    // 10 s, a changer-mode change applied later
    Timer tmDelay;     // one-shot settle/debounce; its tick belongs to the play status display
    Timer tmLineGap;   // one-shot LineGapMs after the last byte while a unit is unfinished
    Timer tmFollowUnit; // one-shot: the data folder follows a reported unit once the line rests
    Timer tmOutgoing;   // 2 ms while a unit of the PC is still going out
    Timer tmSpareAnswer; // one-shot SpareAnswerMs after the changer ACKed a frame of the PC
    Timer tmRepeatQuiet; // one-shot RepeatQuietMs after the PC's ACK to a frame of a stream
    // The changer often sends its reports back to back: file work waits until the line
    // has rested this long, so it never holds up the answer to the next report.
    static constexpr int FollowUnitDelayMs = 30;
    // A reported unit's data folder is still to be switched to.
    bool dataFolderPending() const { return tmFollowUnit.enabled(); }

private:
    void receiveEvent();
    void received(const QByteArray& bytes);
    void assemble(const QByteArray& bytes);
    // A unit in the slot goes to the report decoder at once; the pump keeps trying while
    // the decoder cannot take it yet.
    void handOn();
    void lineStateEvent();
    void fatalPortError(SerialError error);
    void transmit(const QByteArray& buffer);
    // Closes the line with EOT: CommResult 255, so the failure end drains.
    bool giveUp();
    void sendControl(uint8_t byte, int replyMs);
    // The failure end of the link start.
    void Changer_INIT_Error();
    bool linkStartExchange();
    // The line as LineClaim takes and gives it back.
    bool lineFreeNow() override { return Tarminal_Base_check(); }
    bool lineFreeAfterWait() override { return waitForFreeLine(); }
    void takeLine(int16_t owner) override;
    void releaseLine() override;
    // One transfer the changer started, from the unit in the slot to its end.
    void answerTransfer();
    void decodeStatusReport(const QByteArray& frame);
    void decodeModeReport(const QByteArray& frame);
    // Switches the data folder to the reported unit; run after a report's exchange, so its
    // boxes never hold an answer to the changer back.
    void followDataFolder();
    int16_t oneWayCommand(const std::function<void()>& sendFrame);

    Platform& platform_;
    Shared& shared_;
    LinkUi& ui_;
    std::unique_ptr<SerialPort> port_;
    bool exchangeRunning_ = false;
    // The exchange is over: a unit it left in the slot goes to the decoder.
    void exchangeEnded()
    {
        exchangeRunning_ = false;
        wakePump();
    }
    void wakePump();
    void armLineGap(int ms);
    void expectRest();
    qint64 lastByteAtMs_ = 0;
    bool reportRunning_ = false;
    // Claims of the line now held, and the wait depth the first of them was taken at: a
    // handler in a wait above it runs inside that claim's sequence (a settle pause, say),
    // whatever the terminal state says.
    int claimsHeld_ = 0;
    int claimDepth_ = 0;
    bool ending_ = false; // a fatal box is open or the program is ending
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true); // for calls run after an event
    bool followingUnit_ = false;
    qint64 replyExpiredAtMs_ = 0;
    bool changerGaveUp_ = false; // the changer left the exchange: its next unit is its own
    bool frameBeforeAck_ = false; // frame bytes had come before the stream's last ACK went out
    bool frameSinceAck_ = false;  // frame bytes have come since
    bool quietAfterAck_ = false;  // none came within RepeatQuietMs of it
};

} // namespace tarvex
