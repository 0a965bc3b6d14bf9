/*
 * Drives the link's report decoder from a simulated changer. Each report comes as ENQ, frame and
 * EOT, and the PC answers each with ACK. The tests check how status and mode reports update the
 * shared ChangerStatus, and when the data folder and ModeChangePending follow. They also cover
 * frames that are acknowledged but change nothing, bad checksums that are NAKed, the release of
 * the line after silence or an early EOT, and units that arrive outside a transfer. Further cases
 * cover a running exchange, which keeps the slot, and an owner's error box, during which reports
 * are still decoded.
 */
#include "support/LinkRig.h"

#include <gtest/gtest.h>

using namespace tarvex;

namespace {

// Starts linked, lets the link-start reports pass, and clears what they left on the wire and in
// the data-folder record, so each case sees only its own units.
struct ReportRig : test::LinkRig {
    ReportRig()
    {
        EXPECT_TRUE(connect());
        sim.runForMs(100);
        peer().clearWire();
        ui.dataFolderUnits.clear();
        // With the status preset to 3, a case that expects 1 shows that the report asked for a new
        // lookup, and a case that expects 3 shows that it did not.
        shared.CddbLookupStatus = 3;
    }
    // The changer sends ENQ, this frame and EOT, each after the PC's answer.
    void pushReport(const QByteArray& frame)
    {
        // Each ACK of the PC releases the changer's next unit: the frame, then EOT. The third ACK
        // gets no reply.
        peer().script({{sim::unitIs(sim::kACK), {frame}},
                       {sim::unitIs(sim::kACK), {sim::control(sim::kEOT)}},
                       {sim::unitIs(sim::kACK), {}}});
        peer().sendUnits({sim::control(sim::kENQ)});
        sim.runForMs(10);
    }
    // When the PC acknowledged the report frame, which is when it was decoded.
    qint64 reportDecodedAt() const
    {
        const auto& w = peer().wire();
        // The frame is the first changer unit longer than one byte, so the PC unit right after it
        // is its ACK. The result is -1 if no such pair was sent.
        for (size_t i = 1; i < w.size(); ++i)
            if (w[i].fromPc && !w[i - 1].fromPc && w[i - 1].unit.size() > 1)
                return w[i].atMs;
        return -1;
    }
    // Takes an absolute simulated time, not a duration.
    void runUntil(qint64 ms) { sim.runForMs(ms - sim.nowMs()); }
    QStringList units()
    {
        QStringList out;
        for (const sim::WireEntry& e : peer().wire())
            out << QStringLiteral("%1 %2").arg(e.fromPc ? "PC" : "CH", sim::hexOf(e.unit));
        return out;
    }
};

// Status report data bytes 5 to 15.
QByteArray statusData(int unit, int disc, int group, int track, int step, int kind, int access, int b14 = 0,
                      int b15 = 0)
{
    QByteArray d;
    // Disc and track go low byte first: disc 300 gives 2C 01, track 12 gives 0C 00.
    for (int v : {unit, disc & 0xFF, disc >> 8, group, track & 0xFF, track >> 8, step, kind, access, b14, b15})
        d.append(char(v));
    return d;
}

QByteArray modeData(int state, int mode, int userFile, int repeat, int byte11)
{
    QByteArray d;
    // The seventh byte is the report's byte 11, which the decoder turns into ChangerMode as byte11
    // + 1.
    for (int v : {1, state, 0, mode, userFile, repeat, byte11, 0})
        d.append(char(v));
    return d;
}

} // namespace

TEST(ReportDecoder, EnqStatusReportEotIsAnsweredThreeTimesAndDecoded)
{
    ReportRig rig;
    sim::ChangerModel& m = rig.model();
    m.unit = 2;
    m.disc = 300;
    m.group = 3;
    m.track = 12;
    m.programStep = 4;
    m.media = 0x11;
    m.access = 2;
    m.musicType = 7;
    m.byte15 = 9;
    // Counted from zero, so the 2 expected below is the pointer going busy once and back once.
    rig.ui.busyChanges = 0;
    rig.peer().sendStatusReport();
    rig.sim.runForMs(10);
    // LEN 0Bh gives 11 data bytes: unit 02, disc 2C 01 = 300, group 03, track 0C 00 = 12, step 04,
    // kind 11h, access 02, music type 07 and byte 15 09.
    EXPECT_EQ(rig.units(), QStringList({"CH 05", "PC 06", "CH 02 12 0B 00 02 2C 01 03 0C 00 04 11 02 07 09 7E",
                                        "PC 06", "CH 04", "PC 06"}));
    const ChangerStatus& s = rig.shared.status;
    EXPECT_EQ(s.UnitNo, 2);
    EXPECT_EQ(s.CurDiscNo, 300);
    EXPECT_EQ(s.CurTitleNo, 3);
    EXPECT_EQ(s.CurTrackNo, 12);
    EXPECT_EQ(s.CurProgramStep, 4);
    EXPECT_EQ(s.DiscKind, 0x11);
    EXPECT_EQ(s.DiscReady, 1);
    EXPECT_EQ(s.PlayMusicType, 7);
    EXPECT_EQ(s.StatusByte15, 9);
    // The unit and disc differ from those known at the link start, so the lookup status drops from
    // 3 to 1.
    EXPECT_EQ(rig.shared.CddbLookupStatus, 1);
    EXPECT_EQ(rig.shared.TarminalState, TARMINAL_FREE);
    EXPECT_FALSE(rig.ui.busyPointer);
    EXPECT_EQ(rig.ui.busyChanges, 2);
    // The idle tick runs again once the transfer is over.
    EXPECT_TRUE(rig.link.TM232c.enabled());
    // The data folder follows the unit, once, when the line has rested after the report.
    EXPECT_TRUE(rig.ui.dataFolderUnits.empty());
    EXPECT_TRUE(rig.link.dataFolderPending());
    // The folder switch waits FollowUnitDelayMs after the report. A later report of the same unit
    // does not switch it again.
    rig.sim.runForMs(ChangerLink::FollowUnitDelayMs);
    EXPECT_EQ(rig.ui.dataFolderUnits, std::vector<int>({2}));
    EXPECT_EQ(rig.shared.DataDirUnit, 2);
    rig.peer().sendStatusReport();
    rig.sim.runForMs(10);
    EXPECT_EQ(rig.ui.dataFolderUnits.size(), 1u);
}

TEST(ReportDecoder, StatusReportFieldRules)
{
    struct Case {
        const char* name;
        QByteArray data;
        int discReadyBefore;
        int discReady;
        int cddbStatus;
    };
    const int disc = 1; // the disc the changer reported at the link start... none yet: 0 in the status
    // DiscReady follows byte 13 (access). Access 2 makes kind 11h ready but leaves kind 20h as it
    // was, and other values are copied. A new disc or unit resets ready to 0 and sets the lookup
    // status to 1, whatever the access byte says.
    const std::vector<Case> cases = {
        {"byte 13 = 2 for a DVD makes it ready", statusData(1, disc, 0, 1, 0, 0x11, 2), 0, 1, 3},
        {"byte 13 = 2 for a CD leaves it as it was", statusData(1, disc, 0, 1, 0, 0x20, 2), 0, 0, 3},
        {"byte 13 = 2 for a CD leaves it as it was (ready)", statusData(1, disc, 0, 1, 0, 0x20, 2), 1, 1, 3},
        {"other values are taken as they come", statusData(1, disc, 0, 1, 0, 0x20, 0), 1, 0, 3},
        {"a new disc is not ready and asks for a new lookup", statusData(1, 7, 0, 1, 0, 0x20, 2), 1, 0, 1},
        {"a new unit likewise", statusData(3, disc, 0, 1, 0, 0x11, 0), 1, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReportRig rig;
        rig.shared.status.UnitNo = 1;
        rig.shared.status.CurDiscNo = disc;
        rig.shared.status.DiscReady = int16_t(c.discReadyBefore);
        rig.pushReport(sim::makeFrame(0x12, c.data));
        EXPECT_EQ(rig.shared.status.DiscReady, c.discReady);
        EXPECT_EQ(rig.shared.CddbLookupStatus, c.cddbStatus);
        // Six units mean the full ENQ, ACK, frame, ACK, EOT, ACK exchange ran in each case.
        EXPECT_EQ(rig.units().size(), 6);
    }
}

TEST(ReportDecoder, ReportsThatChangeNothing)
{
    struct Case {
        const char* name;
        QByteArray frame;
    };
    const std::vector<Case> cases = {
        {"a track above 999", sim::makeFrame(0x12, statusData(5, 9, 1, 1000, 2, 0x11, 1))},
        {"a frame of type 0Dh", sim::makeFrame(0x0D, QByteArray::fromHex("0101050000"))},
        {"a status report shorter than its layout", sim::makeFrame(0x12, statusData(5, 9, 1, 3, 2, 0x11, 1).left(8))},
        {"a mode report shorter than its layout", sim::makeFrame(0x13, modeData(0x70, 3, 1, 1, 1).left(6))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReportRig rig;
        // Compares the raw bytes of the whole struct, so a change to any field fails the case.
        const QByteArray before(reinterpret_cast<const char*>(&rig.shared.status), sizeof(ChangerStatus));
        rig.pushReport(c.frame);
        const QByteArray after(reinterpret_cast<const char*>(&rig.shared.status), sizeof(ChangerStatus));
        EXPECT_EQ(before, after);
        // Discarded reports are still acknowledged in full, so the changer's transfer ends
        // normally.
        EXPECT_EQ(rig.units(), QStringList({"CH 05", "PC 06", "CH " + sim::hexOf(c.frame), "PC 06", "CH 04",
                                            "PC 06"}));
        EXPECT_EQ(rig.shared.TarminalState, TARMINAL_FREE);
    }
}

TEST(ReportDecoder, ModeChangesAndWhenTheyAreApplied)
{
    struct Case {
        const char* name;
        int before;        // ChangerMode before the report
        int byte11;
        qint64 pendingAfter; // ms after the report; -1 at once
        bool readAllStopped;
    };
    // Entering mode 2, including on the first report, sets ModeChangePending 10000 ms after the
    // report. Entering mode 1 sets it at once, without the delay timer. Either change stops
    // read-all. An unchanged mode does neither.
    const std::vector<Case> cases = {
        {"first report, mode 2: ten seconds later", 0, 1, 10000, true},
        {"first report, mode 1: at once", 0, 0, -1, true},
        {"2 to 1: ten seconds after the report", 2, 0, 10000, true},
        {"1 to 2: at once", 1, 1, -1, true},
        {"no change: nothing", 1, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReportRig rig;
        rig.shared.status.ChangerMode = int16_t(c.before);
        rig.shared.AllReadContinue = true;
        rig.shared.ModeChangePending = false;
        rig.pushReport(sim::makeFrame(0x13, modeData(0x70, 3, 0x05, 1, c.byte11)));
        const ChangerStatus& s = rig.shared.status;
        EXPECT_EQ(s.ChangerMode, c.byte11 + 1);
        EXPECT_EQ(s.PlayState, 0x70);
        EXPECT_EQ(s.PlayMode, 3);
        EXPECT_EQ(s.PlayUserFile, 5);
        EXPECT_EQ(s.RepeatMode, 1);
        EXPECT_EQ(rig.shared.AllReadContinue, !c.readAllStopped);
        if (c.pendingAfter < 0) {
            EXPECT_TRUE(rig.shared.ModeChangePending);
            EXPECT_FALSE(rig.link.tmDelay2.enabled());
        } else if (c.pendingAfter == 0) {
            rig.sim.runForMs(20000);
            EXPECT_FALSE(rig.shared.ModeChangePending);
        } else {
            // The delay counts from the PC's ACK of the report frame: still clear at 9999 ms, set
            // at 10000 ms.
            const qint64 decoded = rig.reportDecodedAt();
            rig.runUntil(decoded + c.pendingAfter - 1);
            EXPECT_FALSE(rig.shared.ModeChangePending);
            rig.runUntil(decoded + c.pendingAfter);
            EXPECT_TRUE(rig.shared.ModeChangePending);
        }
    }
}

TEST(ReportDecoder, ALeaveOfMode2RestartsTheDelay)
{
    ReportRig rig;
    rig.shared.status.ChangerMode = 0;
    rig.shared.ModeChangePending = false;
    // Going from 0 to 2 starts the 10-second delay. Five seconds later, going from 2 to 1 starts
    // it again, so nothing fires at the first delay's end, which would fall about 5000 ms after
    // the second report.
    rig.pushReport(sim::makeFrame(0x13, modeData(0x40, 0, 0, 0, 1))); // 0 to 2
    rig.sim.runForMs(5000);
    rig.peer().clearWire();
    rig.pushReport(sim::makeFrame(0x13, modeData(0x40, 0, 0, 0, 0))); // 2 to 1
    const qint64 decoded = rig.reportDecodedAt();
    rig.runUntil(decoded + 9999);
    EXPECT_FALSE(rig.shared.ModeChangePending);
    rig.runUntil(decoded + 10000);
    EXPECT_TRUE(rig.shared.ModeChangePending);
}

TEST(ReportDecoder, BadFramesAreNakedWithoutLimit)
{
    ReportRig rig;
    rig.model().track = 42;
    // The changer corrupts six checksums in a row. The PC NAKs all six, and the report still
    // arrives with track 42.
    rig.peer().faults.badChecksums = 6;
    rig.peer().sendStatusReport();
    rig.sim.runForMs(10);
    EXPECT_EQ(rig.units().filter("PC 15").size(), 6);
    EXPECT_EQ(rig.shared.status.CurTrackNo, 42);
    EXPECT_EQ(rig.shared.TarminalState, TARMINAL_FREE);
}

TEST(ReportDecoder, EnqThenSilenceReleasesTheLineAfter200ms)
{
    ReportRig rig;
    // The PC's ACK to the ENQ gets nothing back, so the line stays silent.
    rig.peer().script({{sim::unitIs(sim::kACK), {}}});
    struct Probe {
        qint16 state = -1;
        bool busy = false;
        bool idleTick = true;
    };
    Probe at199, at200;
    rig.peer().onWire = [&](const sim::WireEntry& e) {
        if (!e.fromPc)
            return;
        const auto probe = [&](Probe& p) {
            p.state = rig.shared.TarminalState;
            p.busy = rig.ui.busyPointer;
            p.idleTick = rig.link.TM232c.enabled();
        };
        // The probes are timed from the PC's only unit, its ACK. At 199 ms the line is still
        // read-owned and busy; at 200 ms it is free, the pointer is normal and the idle tick runs.
        rig.sim.scheduleMs(199, [&, probe] { probe(at199); });
        rig.sim.scheduleMs(200, [&, probe] { probe(at200); });
    };
    rig.peer().sendUnits({sim::control(sim::kENQ)});
    rig.sim.runForMs(300);
    EXPECT_EQ(at199.state, TARMINAL_READ);
    EXPECT_TRUE(at199.busy);
    EXPECT_FALSE(at199.idleTick);
    EXPECT_EQ(at200.state, TARMINAL_FREE);
    EXPECT_FALSE(at200.busy);
    EXPECT_TRUE(at200.idleTick);
    EXPECT_TRUE(rig.ui.boxes.empty());
}

TEST(ReportDecoder, EotInPlaceOfTheReportFreesTheLineAtOnce)
{
    ReportRig rig;
    // EOT comes where the frame should. The line frees within 5 ms and stays quiet afterwards,
    // with no timeout action.
    rig.peer().script({{sim::unitIs(sim::kACK), {sim::control(sim::kEOT)}}, {sim::unitIs(sim::kACK), {}}});
    rig.peer().sendUnits({sim::control(sim::kENQ)});
    rig.sim.runForMs(5);
    EXPECT_EQ(rig.shared.TarminalState, TARMINAL_FREE);
    EXPECT_EQ(rig.units(), QStringList({"CH 05", "PC 06", "CH 04", "PC 06"}));
    rig.sim.runForMs(300);
    EXPECT_EQ(rig.shared.TarminalState, TARMINAL_FREE);
    EXPECT_EQ(rig.units().size(), 4);
}

TEST(ReportDecoder, LoneUnits)
{
    ReportRig rig;
    rig.peer().script({{{}, {}}});
    // EOT, ACK and a bare frame are each sent without an ENQ before them. The frame is neither
    // kept in the slot nor decoded, so disc 9 never appears.
    rig.peer().sendUnits({sim::control(sim::kEOT)});
    rig.sim.runForMs(5);
    rig.peer().sendUnits({sim::control(sim::kACK)});
    rig.sim.runForMs(5);
    rig.peer().sendUnits({sim::makeFrame(0x12, statusData(1, 9, 0, 1, 0, 0x20, 1))});
    rig.sim.runForMs(5);
    // Only the EOT is answered.
    EXPECT_EQ(rig.units().filter("PC"), QStringList({"PC 06"}));
    EXPECT_EQ(rig.link.rx.RxMsgLen, 0);
    EXPECT_NE(rig.shared.status.CurDiscNo, 9);
}

// While an exchange of the PC runs, also with the line free, its units are its own.
TEST(ReportDecoder, LeavesTheSlotToARunningExchange)
{
    ReportRig rig;
    ASSERT_EQ(rig.shared.TarminalState, TARMINAL_FREE);
    {
        // While the scope lives an exchange is running. The ENQ stays in the slot unanswered, and
        // nothing goes on the wire until the scope ends.
        ChangerLink::ExchangeScope scope(rig.link);
        rig.sim.line().farWrite(sim::control(sim::kENQ));
        rig.sim.runForMs(20);
        EXPECT_EQ(rig.link.rx.RxMsgLen, 1);
        EXPECT_TRUE(rig.peer().wire().empty());
    }
    // Once the exchange is over the decoder answers it.
    rig.sim.runForMs(300);
    EXPECT_EQ(rig.link.rx.RxMsgLen, 0);
    EXPECT_EQ(rig.units(), QStringList({"PC 06"}));
    EXPECT_EQ(rig.shared.TarminalState, TARMINAL_FREE);
}

// An owner whose request failed holds the line while its error box shows; the changer's
// report that comes meanwhile is answered at once and decoded, and the line stays the
// owner's until it gives it back.
TEST(ReportDecoder, AReportIsAnsweredWhileAnOwnersErrorBoxIsOpen)
{
    ReportRig rig;
    // The box stays open in simulated time. The changer ignores the PC's ENQs, so the key request
    // fails and opens the box.
    rig.ui.errorBoxesTakeTheirTime = true;
    rig.peer().faults.ignoreEnq = 4;
    qint64 boxOpenedAt = -1;
    rig.ui.onBox = [&](const test::RecordingLinkUi::Box& box) {
        boxOpenedAt = box.atMs;
        // The report comes 100 ms into the box. Checking 300 ms in shows it was decoded while the
        // line still belonged to the audio owner.
        rig.sim.scheduleMs(100, [&] {
            rig.model().disc = 77;
            rig.peer().sendStatusReport();
        });
        rig.sim.scheduleMs(300, [&] {
            EXPECT_EQ(rig.shared.status.CurDiscNo, 77);
            EXPECT_EQ(rig.shared.TarminalState, TARMINAL_AUDIO) << "the decoder leaves the owner's line alone";
        });
    };
    LineClaim line = LineClaim::take(rig.link, LineClaim::Use::Audio);
    rig.link.Key_Code_Output(line, 1, 12, 19);
    line.release();

    ASSERT_GE(boxOpenedAt, 0);
    EXPECT_EQ(rig.shared.status.CurDiscNo, 77);
    // Counted from the report's ENQ: the PC's ACK goes in the same millisecond, not after the box
    // closes.
    const QStringList wire = test::transcript(rig.peer(), boxOpenedAt + 100);
    ASSERT_GE(wire.size(), 2);
    EXPECT_EQ(wire.mid(0, 2), QStringList({QStringLiteral("%1 CH 05").arg(boxOpenedAt + 100),
                                           QStringLiteral("%1 PC 06").arg(boxOpenedAt + 100)}));
    EXPECT_LT(rig.reportDecodedAt(), boxOpenedAt + 3000) << "decoded while the box was open";
}
