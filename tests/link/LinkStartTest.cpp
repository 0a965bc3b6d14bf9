/*
 * Drives the link start against a simulated changer on a virtual clock. It covers the PC's ENQ,
 * both identification frames and the closing EOTs, plus the retries and timeouts for a changer
 * that is silent, ignores frames, answers wrongly or never ends. Each test builds a LinkRig, calls
 * connect() and reads back the peer's transcript, the boxes shown and the shared state. That state
 * ends either linked, with 400 slots and the idle tick running, or offline with 200 slots and one
 * information box. Later tests cover reconnection after a line-state change and how LineClaim,
 * ExchangeScope and Tarminal_Base_check keep callers off an owned line.
 */
#include "link/ChangerIds.h"
#include "platform/Messages.h"
#include "support/LinkRig.h"
#include "support/RequestRegisters.h"

#include <gtest/gtest.h>

using namespace tarvex;
using Kind = test::RecordingLinkUi::Kind;

namespace {

// The exact frames both sides must exchange, in the hex text that the transcripts compare against.
const QString PcId = QStringLiteral("02 00 06 00 50 43 4C 49 4E 4B 39");
const QString ChangerId = QStringLiteral("02 00 09 00 4A 55 4B 45 42 4F 58 30 31 7E");

// The link start failed: one information box at atMs, and no changer.
void expectFailedAt(const test::LinkRig& rig, qint64 atMs)
{
    ASSERT_EQ(rig.ui.boxes.size(), 1u);
    const auto& box = rig.ui.boxes[0];
    EXPECT_EQ(box.kind, Kind::Info);
    // The message joins two texts with CR LF and takes a third as caption; comparing through
    // messageText keeps the test free of the texts themselves.
    EXPECT_EQ(box.message, messageText(336) + "\r\n" + messageText(460));
    EXPECT_EQ(box.caption, messageText(337));
    EXPECT_EQ(box.arg, 0);
    EXPECT_EQ(box.atMs, atMs);
    // A failed start leaves the line offline, LinkUp at 255, the slot count back at 200 and no
    // reply timer pending.
    EXPECT_EQ(rig.shared.TarminalState, TARMINAL_OFFLINE);
    EXPECT_EQ(rig.shared.LinkUp, 255);
    EXPECT_EQ(rig.shared.MaxDiscNo, 200);
    EXPECT_EQ(rig.link.ReplyTimeout, 0);
}

} // namespace

TEST(LinkStart, AGoodChangerIsLinkedWhileThePumpRuns)
{
    test::LinkRig rig;
    // At the pace of a real line the pump ticks many times between the bytes.
    rig.sim.line().setByteTimeUs(1146);
    // The mode starts at 2 so the test can see connect() reset it to 0 before the changer reports
    // its own mode.
    rig.shared.status.ChangerMode = 2;
    ASSERT_TRUE(rig.connect());
    EXPECT_EQ(rig.shared.MaxDiscNo, 400);
    EXPECT_EQ(test::RequestRegisters::commResult(rig.shared), 0);
    EXPECT_EQ(rig.shared.status.ChangerMode, 0);
    EXPECT_TRUE(rig.link.TM232c.enabled());
    EXPECT_TRUE(rig.ui.boxes.empty());
    // Then the changer tells its status and mode on its own.
    rig.sim.runForMs(200);
    // The PC sends ENQ, its identification and then only ACKs. The changer answers with ACK, ACK,
    // its identification and EOT, then opens an exchange of its own with ENQ and a status frame
    // that sets the current disc to 1 and the mode to 1.
    EXPECT_EQ(test::sentBy(rig.peer(), true),
              QStringList({"05", PcId, "06", "06", "06", "06", "06", "06", "06", "06"}));
    EXPECT_EQ(test::sentBy(rig.peer(), false).mid(0, 6),
              QStringList({"06", "06", ChangerId, "04", "05", "02 12 0B 00 01 01 00 00 01 00 00 20 01 00 00 BF"}));
    EXPECT_EQ(rig.shared.status.CurDiscNo, 1);
    EXPECT_EQ(rig.shared.status.ChangerMode, 1);
    EXPECT_TRUE(rig.shared.ModeChangePending);
}

// A loaded PC or a UART's FIFO can hand the changer's answer and what follows it over in
// one read: every unit in it counts, in order.
TEST(LinkStart, UnitsThatArriveInOneReadAreEachTaken)
{
    const QByteArray ack = sim::control(sim::kACK);
    const QByteArray eot = sim::control(sim::kEOT);
    const QByteArray id = sim::makeFrame(0x00, ChangerIdentText);
    // In the first script the ACK for the PC's identification and the changer's own identification
    // arrive as one chunk; in the second the EOT rides along too. scriptDone then proves every
    // step was reached, so no unit of a bundled read was dropped.
    const std::vector<std::pair<const char*, std::vector<sim::ScriptStep>>> cases = {
        {"ACK and the identification frame",
         {{sim::unitIs(sim::kENQ), {ack}}, {sim::frameOfType(0x00), {ack + id}}, {sim::unitIs(sim::kACK), {eot}},
          {sim::unitIs(sim::kACK), {}}}},
        {"ACK, the identification frame and EOT",
         {{sim::unitIs(sim::kENQ), {ack}}, {sim::frameOfType(0x00), {ack + id + eot}}, {sim::unitIs(sim::kACK), {}},
          {sim::unitIs(sim::kACK), {}}}},
    };
    for (const auto& [name, script] : cases) {
        SCOPED_TRACE(name);
        test::LinkRig rig;
        rig.peer().script(script);
        ASSERT_TRUE(rig.connect());
        EXPECT_EQ(rig.shared.MaxDiscNo, 400);
        EXPECT_TRUE(rig.ui.boxes.empty());
        rig.sim.runForMs(1);
        EXPECT_EQ(test::sentBy(rig.peer(), true), QStringList({"05", PcId, "06", "06"}));
        EXPECT_TRUE(rig.peer().scriptDone());
    }
}

TEST(LinkStart, AChangerThatNeverAnswersGetsTenEnqsThenTheBox)
{
    test::LinkRig rig;
    rig.peer().faults.silent = true;
    EXPECT_FALSE(rig.connect());
    QStringList expected;
    for (int t = 0; t < 1000; t += 100)
        expected << QStringLiteral("%1 PC 05").arg(t);
    EXPECT_EQ(test::transcript(rig.peer()), expected);
    expectFailedAt(rig, 1000);
}

TEST(LinkStart, AnUnacknowledgedIdentificationIsSentTenTimesFiveSecondsApart)
{
    test::LinkRig rig;
    rig.peer().faults.ignoreFrames = 100;
    EXPECT_FALSE(rig.connect());
    // The changer ACKs the ENQ but ignores every frame, so the identification goes out at 0, 5000
    // and so on up to 45000 ms. At 50000 the PC gives up with EOT, and the box comes 200 ms later.
    QStringList expected = {"0 PC 05", "0 CH 06"};
    for (int t = 0; t < 50000; t += 5000)
        expected << QStringLiteral("%1 PC %2").arg(t).arg(PcId);
    expected << "50000 PC 04";
    EXPECT_EQ(test::transcript(rig.peer()), expected);
    expectFailedAt(rig, 50200);
}

TEST(LinkStart, WrongIdentificationsFail)
{
    struct Case {
        const char* name;
        std::function<void(sim::ChangerPeer&)> setup;
        QStringList wireAfterPcId;
        qint64 boxAt;
    };
    // Differs from ChangerId only in its last byte, the checksum, so every copy of it fails
    // verification.
    const QString badId = QStringLiteral("02 00 09 00 4A 55 4B 45 42 4F 58 30 31 7F");
    // For a wrong answer to the identification, the box comes 200 ms after the PC's EOT. With bad
    // checksums, each NAK and the final EOT first wait LineGapMs of quiet, which adds four gaps to
    // that time.
    const std::vector<Case> cases = {
        {"the text in other letter case",
         [](sim::ChangerPeer& p) { p.model().idText = "jukebox01"; },
         {"CH 06", "CH 02 00 09 00 6A 75 6B 65 62 6F 78 30 31 9E", "PC 04"}, 200},
        {"four bad checksums: three NAKs, then EOT; each is answered once the line has been quiet for the gap",
         [](sim::ChangerPeer& p) { p.faults.badChecksums = 4; },
         {"CH 06", "CH " + badId, "PC 15", "CH " + badId, "PC 15", "CH " + badId, "PC 15", "CH " + badId,
          "PC 04"},
         200 + 4 * ChangerLink::LineGapMs},
        {"a frame of another type",
         [](sim::ChangerPeer& p) {
             // Answers the ENQ with ACK, and the identification with ACK plus a frame of type 12h
             // where 00h is expected.
             p.script({{{}, {sim::control(sim::kACK)}},
                       {{}, {sim::control(sim::kACK), sim::makeFrame(0x12, "JUKEBOX01")}}});
         },
         {"CH 06", "CH 02 12 09 00 4A 55 4B 45 42 4F 58 30 31 6C", "PC 04"}, 200},
        {"the changer's EOT in answer to ENQ: ACK and no drain",
         [](sim::ChangerPeer& p) { p.faults.eotForEnq = 1; }, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::LinkRig rig;
        c.setup(rig.peer());
        EXPECT_FALSE(rig.connect());
        expectFailedAt(rig, c.boxAt);
        rig.sim.runForMs(1);
        QStringList wire = test::transcript(rig.peer());
        // The leading time is cut off so only the sender and the bytes are compared.
        for (QString& line : wire)
            line = line.section(' ', 1);
        // The EOT case never reaches the identification: the PC acknowledges the changer's EOT and
        // stops there.
        if (c.wireAfterPcId.isEmpty()) {
            EXPECT_EQ(wire, QStringList({"PC 05", "CH 04", "PC 06"}));
        } else {
            EXPECT_EQ(wire.mid(0, 3), QStringList({"PC 05", "CH 06", "PC " + PcId}));
            EXPECT_EQ(wire.mid(3), c.wireAfterPcId);
        }
    }
}

TEST(LinkStart, TheSlotCountIs400FromTheAcceptedTextEvenIfTheFinalEotNeverComes)
{
    test::LinkRig rig;
    rig.peer().faults.missingFinalEot = 1;
    int maxSeen = 0;
    // Samples MaxDiscNo at every unit on the wire, which catches the 400 set from the accepted
    // identification before the failure puts it back to 200.
    rig.peer().onWire = [&](const sim::WireEntry&) { maxSeen = std::max<int>(maxSeen, rig.shared.MaxDiscNo); };
    EXPECT_FALSE(rig.connect());
    EXPECT_EQ(maxSeen, 400);
    // Without the changer's EOT, the PC waits 200 ms after its ACK and sends its own EOT; the box
    // follows 200 ms after that, at 400.
    EXPECT_EQ(test::transcript(rig.peer()).mid(5), QStringList({"0 PC 06", "200 PC 04"}));
    expectFailedAt(rig, 400);
}

TEST(LinkStart, ReconnectionAfterALineStateChange)
{
    test::LinkRig rig;
    rig.peer().faults.silent = true;
    EXPECT_FALSE(rig.connect());
    ASSERT_EQ(rig.shared.TarminalState, TARMINAL_OFFLINE);
    rig.peer().faults.silent = false;
    rig.peer().clearWire();

    // The failed start ended at 1000 ms, so the line state rises at 1500 and the reconnection is
    // due 13000 ms later, at 14500; the runs of 12999 and 2 ms bracket that moment.
    rig.sim.runForMs(500); // now 1500
    rig.sim.line().raiseLineState();
    rig.sim.runForMs(12999);
    EXPECT_TRUE(rig.peer().wire().empty());
    rig.sim.runForMs(2);
    ASSERT_FALSE(rig.peer().wire().empty());
    EXPECT_EQ(test::transcript(rig.peer()).front(), "14500 PC 05");
    EXPECT_EQ(rig.shared.TarminalState, TARMINAL_FREE);
    EXPECT_EQ(rig.shared.MaxDiscNo, 400);
    EXPECT_TRUE(rig.shared.LinkEstablished);
    EXPECT_TRUE(rig.shared.FirstRefreshPending);
    EXPECT_TRUE(rig.link.TM232c.enabled());

    // From now on a line-state change ends the program.
    rig.sim.line().raiseLineState();
    rig.sim.runForMs(1);
    EXPECT_EQ(rig.ui.of(Kind::PlatformMessage).size(), 1u);
    EXPECT_EQ(rig.ui.terminated, 1);
}

TEST(LinkStart, AReconnectionThatFailsWaitsForTheNextLineStateChange)
{
    test::LinkRig rig;
    rig.peer().faults.silent = true;
    EXPECT_FALSE(rig.connect());
    rig.sim.line().raiseLineState();
    // The reconnection starts 13000 ms after the change and fails after its ten ENQs, 1000 ms
    // later. The second box and the stopped tmReConnect show that no further try is scheduled, and
    // the quiet 60 s that follow confirm it.
    rig.sim.runForMs(13000 + 1001);
    EXPECT_EQ(rig.ui.count(Kind::Info), 2);
    EXPECT_FALSE(rig.shared.LinkEstablished);
    EXPECT_FALSE(rig.link.tmReConnect.enabled());
    rig.sim.runForMs(60000);
    EXPECT_EQ(rig.ui.count(Kind::Info), 2);
}

TEST(LineOwnership, TakeAndRelease)
{
    test::LinkRig rig;
    ASSERT_TRUE(rig.connect());
    ASSERT_TRUE(rig.link.TM232c.enabled());

    // On a free line the check returns true and stops the idle tick TM232c.
    EXPECT_TRUE(rig.link.Tarminal_Base_check());
    EXPECT_FALSE(rig.link.TM232c.enabled());
    LineClaim line = LineClaim::take(rig.link, LineClaim::Use::Audio);
    EXPECT_EQ(rig.shared.TarminalState, TARMINAL_AUDIO);
    EXPECT_TRUE(rig.ui.busyPointer);
    // The line is owned: a second caller drops its action at once, without waiting.
    const qint64 before = rig.sim.nowMs();
    EXPECT_FALSE(rig.link.Tarminal_Base_check());
    EXPECT_EQ(rig.sim.nowMs(), before);
    line.release();
    EXPECT_EQ(rig.shared.TarminalState, TARMINAL_FREE);
    EXPECT_FALSE(rig.ui.busyPointer);
    EXPECT_TRUE(rig.link.TM232c.enabled());

    // An exchange running with the line free keeps other callers away too.
    {
        // The scope marks an exchange in progress, so the check fails even while TarminalState is
        // free, and it succeeds again once the scope ends.
        ChangerLink::ExchangeScope scope(rig.link);
        EXPECT_FALSE(rig.link.Tarminal_Base_check());
    }
    EXPECT_TRUE(rig.link.Tarminal_Base_check());
}

TEST(LineOwnership, AHandlerStartedInsideAWaitKeepsOff)
{
    test::LinkRig rig;
    ASSERT_TRUE(rig.connect());
    EXPECT_TRUE(rig.link.lineFreeForHandler());
    bool insideWait = true;
    // Runs from inside waitUntil's event pump, where lineFreeForHandler must answer no although
    // nothing owns the line.
    rig.sim.scheduleMs(5, [&] { insideWait = rig.link.lineFreeForHandler(); });
    bool done = false;
    rig.sim.scheduleMs(10, [&] { done = true; });
    rig.sim.waitUntil([&] { return done; });
    EXPECT_FALSE(insideWait);
    LineClaim line = LineClaim::take(rig.link, LineClaim::Use::Read);
    EXPECT_FALSE(rig.link.lineFreeForHandler());
}

TEST(LineOwnership, OfflineStaysOfflineThroughBrackets)
{
    test::LinkRig rig;
    rig.peer().faults.silent = true;
    EXPECT_FALSE(rig.connect());
    EXPECT_FALSE(rig.link.Tarminal_Base_check());
    // Offline, a claim stops the idle tick but leaves TarminalState offline; releasing it restarts
    // the tick without marking the line free.
    LineClaim line = LineClaim::take(rig.link, LineClaim::Use::Read);
    EXPECT_EQ(rig.shared.TarminalState, TARMINAL_OFFLINE);
    EXPECT_FALSE(rig.link.TM232c.enabled());
    line.release();
    EXPECT_EQ(rig.shared.TarminalState, TARMINAL_OFFLINE);
    EXPECT_TRUE(rig.link.TM232c.enabled());
}

TEST(LineOwnership, TheDiscWatchdogOnlyStopsItself)
{
    test::LinkRig rig;
    // Started on its own with a 60000 ms interval, the watchdog fires and disables itself at
    // exactly that time.
    rig.link.tmTocOK.setInterval(60000);
    rig.link.tmTocOK.start();
    rig.sim.runForMs(59999);
    EXPECT_TRUE(rig.link.tmTocOK.enabled());
    rig.sim.runForMs(1);
    EXPECT_FALSE(rig.link.tmTocOK.enabled());
}

TEST(LinkStart, AReconnectionDueWhileTheLineIsOwnedIsPostponed)
{
    test::LinkRig rig;
    ASSERT_TRUE(rig.connect());
    rig.sim.runForMs(100);
    rig.sim.line().raiseLineState(); // not established: a link made from the options dialog
    rig.sim.runForMs(1);
    // The line state rose at 100 ms, so the reconnection falls due while this Audio claim holds
    // the line. It is held back with tmReConnect still running and reaches the wire only after the
    // release.
    LineClaim line = LineClaim::take(rig.link, LineClaim::Use::Audio);
    rig.peer().clearWire();
    rig.sim.runForMs(13000);
    EXPECT_TRUE(rig.peer().wire().empty());
    EXPECT_TRUE(rig.link.tmReConnect.enabled());
    line.release();
    rig.sim.runForMs(13000);
    EXPECT_FALSE(rig.peer().wire().empty());
    EXPECT_TRUE(rig.shared.LinkEstablished);
}
