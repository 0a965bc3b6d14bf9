/*
 * Tests ChangerLink's exchanges with a simulated changer, unit by unit on the wire: the PC's ENQ,
 * the changer's ACK, the request frame, any reply, and the closing EOT. ExchangeRig connects, lets
 * a second pass, clears the log and restarts its clock, so every expected transcript counts from 0
 * ms. Each fault in sim::Faults breaks one step. The tests fix the retries, gaps and drains the
 * link then runs, the error box it shows and when, and the TarminalState it leaves. A LineClaim is
 * taken before each request, and some tests release it afterwards.
 */
#include "platform/Messages.h"
#include "support/LinkRig.h"
#include "support/RequestRegisters.h"

#include <gtest/gtest.h>

using namespace tarvex;
using Kind = test::RecordingLinkUi::Kind;

namespace {

// The frame sent for CMD_SET_TITLE and for Check_Title_Input, compared as spaced hex;
// Check_Title_Input's test filters on its middle bytes.
const QString TitlePermissionRequest = QStringLiteral("02 03 0A 00 80 00 00 01 00 00 00 00 00 00 72");
// The changer's permission reply; Execute_command_reply returns its 1 in the first test.
const QString Permission1 = QStringLiteral("02 09 02 00 01 01 F3");

// A linked rig whose clock restarts the transcript at 0 for the exchange under test.
struct ExchangeRig : test::LinkRig {
    ExchangeRig()
    {
        EXPECT_TRUE(connect());
        // A second after connecting lets the connection traffic finish, so the cleared log holds
        // only the exchange under test.
        sim.runForMs(1000);
        peer().clearWire();
        start = sim.nowMs();
        // The unit the requests that do not name one send.
        test::RequestRegisters::frame(shared).FrameUnit = 1;
    }
    // The wire since the exchange started, times counted from its start.
    QStringList wire()
    {
        sim.runForMs(1); // the PC's last unit reaches the changer
        QStringList lines;
        for (const sim::WireEntry& e : peer().wire())
            lines << QStringLiteral("%1 %2 %3").arg(e.atMs - start).arg(e.fromPc ? "PC" : "CH", sim::hexOf(e.unit));
        return lines;
    }
    // The time of the last box relative to start, or -1 when no box was shown.
    qint64 since() const { return ui.boxes.empty() ? -1 : ui.boxes.back().atMs - start; }
    qint64 start = 0;
};

// Requires exactly one box: an error with the given message and caption texts and arg 3.
void expectErrorBox(const test::RecordingLinkUi& ui, int message, int caption)
{
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].kind, Kind::Error);
    EXPECT_EQ(ui.boxes[0].message, messageText(message));
    EXPECT_EQ(ui.boxes[0].caption, messageText(caption));
    EXPECT_EQ(ui.boxes[0].arg, 3);
}

} // namespace

TEST(Exchange, APermissionRequestRunsItsWholeCourse)
{
    ExchangeRig rig;
    rig.link.Tarminal_Base_check();
    LineClaim line = LineClaim::take(rig.link, LineClaim::Use::Title);
    RequestTarget target;
    target.unit = 1;
    // The 1 from the permission reply comes back, and the operation register is cleared to 0.
    EXPECT_EQ(rig.link.Execute_command_reply(line, CMD_SET_TITLE, target), std::optional<uint8_t>(1));
    EXPECT_EQ(test::RequestRegisters::operation(rig.shared), 0);
    // The line counts as free although the caller has not released it yet.
    EXPECT_EQ(rig.shared.TarminalState, TARMINAL_FREE);
    // The busy pointer follows the claim rather than the exchange: it goes off only at release.
    EXPECT_TRUE(rig.ui.busyPointer);
    EXPECT_TRUE(rig.ui.boxes.empty());
    EXPECT_EQ(rig.wire(), QStringList({"0 PC 05", "0 CH 06", "0 PC " + TitlePermissionRequest, "0 CH 06", "0 PC 06",
                                       "0 CH " + Permission1, "0 PC 06", "0 CH 04", "0 PC 06"}));
    line.release();
    EXPECT_FALSE(rig.ui.busyPointer);
}

TEST(Exchange, CheckTitleInputGivesTheTitleBitOnly)
{
    // Only bit 0 of the permission byte counts: 0x07 and 0x01 give true and 0x06 gives false. Each
    // case sends one request and leaves the line free.
    for (uint8_t permissions : {0x07, 0x06, 0x01}) {
        ExchangeRig rig;
        rig.model().permissions = permissions;
        LineClaim line = LineClaim::take(rig.link, LineClaim::Use::Read);
        EXPECT_EQ(rig.link.Check_Title_Input(line), std::optional<bool>((permissions & 1) != 0));
        EXPECT_EQ(test::sentBy(rig.peer(), true).filter(" 03 0A 00 80 00 ").size(), 1);
        EXPECT_EQ(rig.shared.TarminalState, TARMINAL_FREE);
    }
}

TEST(Exchange, ThreeBadReplyChecksumsAreNakedAndTheFourthFrameAccepted)
{
    ExchangeRig rig;
    rig.peer().faults.badChecksums = 3;
    LineClaim line = LineClaim::take(rig.link, LineClaim::Use::Read);
    // Three bad checksums draw three NAKs (15); the fourth, good copy is taken and no box is
    // shown.
    EXPECT_EQ(rig.link.Check_Title_Input(line), std::optional<bool>(true));
    EXPECT_EQ(rig.wire().filter("PC 15").size(), 3);
    EXPECT_TRUE(rig.ui.boxes.empty());
}

// A NAK leaves the changer time to send even the longest frame again at 9600 baud.
TEST(Exchange, ALongReplyIsRecoveredAfterANak)
{
    ExchangeRig rig;
    // 1146 µs a byte is 11 bits at 9600 baud, so the 250 data bytes alone take about 286 ms to
    // resend.
    rig.sim.line().setByteTimeUs(1146);
    rig.peer().setCommandHandler(0x80, 0x00, [](const sim::Request&) {
        QByteArray data(250, '\0');
        data[0] = 1;
        data[1] = 1;
        return std::vector<QByteArray>{sim::makeFrame(0x09, data)};
    });
    rig.peer().faults.badChecksums = 1;
    LineClaim line = LineClaim::take(rig.link, LineClaim::Use::Read);
    EXPECT_EQ(rig.link.Check_Title_Input(line), std::optional<bool>(true));
    EXPECT_EQ(rig.wire().filter("PC 15").size(), 1);
}

TEST(Exchange, FailuresOfARequestWithReply)
{
    struct Case {
        const char* name;
        std::function<void(sim::Faults&)> fault;
        QStringList pcUnits; // what the PC sends, in order
        qint64 boxAt;
    };
    const QString cmd = TitlePermissionRequest;
    // pcUnits lists what the PC sends, in order. boxAt counts ms from the start to the box: for a
    // silent changer, four ENQs at 0, 100, 200 and 300 ms, the EOT at 400 and a 200 ms drain give
    // 600.
    const std::vector<Case> cases = {
        {"no answer to ENQ: four ENQs 100 ms apart, EOT, a drain of 200 ms",
         [](sim::Faults& f) { f.silent = true; }, {"05", "05", "05", "05", "04"}, 600},
        {"the changer's EOT for ENQ: ACK and no drain", [](sim::Faults& f) { f.eotForEnq = 1; }, {"05", "06"}, 0},
        {"the request NAKed four times (the changer acknowledges the EOT, so the drain is short)", [](sim::Faults& f) { f.nakFrames = 4; },
         {"05", cmd, cmd, cmd, cmd, "04"}, 0},
        {"four bad reply checksums: three NAKs, then EOT, each once the line has been quiet for the gap",
         [](sim::Faults& f) { f.badChecksums = 4; }, {"05", cmd, "06", "15", "15", "15", "04"},
         200 + 4 * ChangerLink::LineGapMs},
        {"a reply of the wrong type", [](sim::Faults& f) { f.wrongReplyType = 0x08; },
         {"05", cmd, "06", "04"}, 200},
        {"a reply shorter than its layout", [](sim::Faults& f) { f.shortReply = 1; }, {"05", cmd, "06", "04"}, 200},
        {"EOT in place of the reply", [](sim::Faults& f) { f.eotInsteadOfReply = 1; }, {"05", cmd, "06", "06"}, 0},
        {"no final EOT: four ACKs 200 ms apart, then EOT",
         [](sim::Faults& f) { f.missingFinalEot = 1; }, {"05", cmd, "06", "06", "06", "06", "06", "04"}, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExchangeRig rig;
        c.fault(rig.peer().faults);
        LineClaim line = LineClaim::take(rig.link, LineClaim::Use::Title);
        RequestTarget target;
        target.unit = 1;
        EXPECT_EQ(rig.link.Execute_command_reply(line, CMD_SET_TITLE, target), std::nullopt);
        EXPECT_EQ(test::RequestRegisters::operation(rig.shared), 0);
        // Whatever the failure, the line ends free, the operation register is cleared, and one box
        // with message 323 and caption 415 is shown.
        EXPECT_EQ(rig.shared.TarminalState, TARMINAL_FREE);
        expectErrorBox(rig.ui, 323, 415);
        EXPECT_EQ(rig.since(), c.boxAt);
        // One more ms lets the PC's last unit show among what the changer received.
        rig.sim.runForMs(1);
        EXPECT_EQ(test::sentBy(rig.peer(), true), c.pcUnits);
    }
}

TEST(Exchange, AKeyCommandAgainstASilentChanger)
{
    ExchangeRig rig;
    rig.peer().faults.silent = true;
    ASSERT_TRUE(rig.link.Tarminal_Base_check());
    LineClaim line = LineClaim::take(rig.link, LineClaim::Use::Audio);
    EXPECT_EQ(rig.link.Key_Code_Output(line, 1, KEY_GROUP, KEY_PLAY), false);
    // A key command shares the ENQ rhythm of a request with reply: four ENQs 100 ms apart, then
    // EOT at 400 ms, with the box at 600 after the drain.
    EXPECT_EQ(rig.wire(), QStringList({"0 PC 05", "100 PC 05", "200 PC 05", "300 PC 05", "400 PC 04"}));
    // Key commands have their own message and caption, 438 and 439.
    expectErrorBox(rig.ui, 438, 439);
    EXPECT_EQ(rig.since(), 600);
    EXPECT_EQ(rig.shared.TarminalState, TARMINAL_FREE);
}

TEST(Exchange, AKeyCommandAndTheReportItCauses)
{
    ExchangeRig rig;
    ASSERT_TRUE(rig.link.Tarminal_Base_check());
    LineClaim line = LineClaim::take(rig.link, LineClaim::Use::Audio);
    EXPECT_EQ(rig.link.Key_Code_Output(line, 1, KEY_GROUP, KEY_PLAY), true);
    // A one-way command leaves the line to the caller's release.
    EXPECT_EQ(rig.shared.TarminalState, TARMINAL_AUDIO);
    line.release();
    rig.sim.runForMs(10);
    EXPECT_EQ(rig.wire().mid(0, 6), QStringList({"0 PC 05", "0 CH 06", "0 PC 02 0A 03 00 01 0C 13 D3", "0 CH 06",
                                                 "0 PC 04", "0 CH 06"}));
    EXPECT_EQ(rig.shared.status.PlayState, 0x70);
    EXPECT_TRUE(rig.ui.boxes.empty());
}

TEST(Exchange, AnEnqOfTheChangerCrossingTheKeyCommandsIsIgnored)
{
    ExchangeRig rig;
    rig.peer().faults.crossingEnq = 1;
    LineClaim line = LineClaim::take(rig.link, LineClaim::Use::Audio);
    EXPECT_EQ(rig.link.Key_Code_Output(line, 1, KEY_GROUP, KEY_STOP), true);
    // The PC gives the changer's crossing ENQ no answer and sends ENQ again 100 ms later, and this
    // time it is acknowledged.
    EXPECT_EQ(rig.wire().mid(0, 4), QStringList({"0 PC 05", "0 CH 05", "100 PC 05", "100 CH 06"}));
    EXPECT_TRUE(rig.ui.boxes.empty());
}

TEST(Exchange, AOneWayCommandWhoseEotIsNeverAcknowledged)
{
    ExchangeRig rig;
    rig.peer().faults.noAckForEot = 1;
    LineClaim line = LineClaim::take(rig.link, LineClaim::Use::Audio);
    EXPECT_EQ(rig.link.Key_Code_Output(line, 1, KEY_GROUP, KEY_PAUSE), false);
    // An EOT that is never acknowledged goes out four times, 200 ms apart, and the box follows at
    // 800 ms.
    EXPECT_EQ(rig.wire().filter(" PC 04"), QStringList({"0 PC 04", "200 PC 04", "400 PC 04", "600 PC 04"}));
    expectErrorBox(rig.ui, 438, 439);
    EXPECT_EQ(rig.since(), 800);
}

TEST(Exchange, PlayRequestSendsTrackOneForTrackZero)
{
    ExchangeRig rig;
    LineClaim line = LineClaim::take(rig.link, LineClaim::Use::Audio);
    int16_t track = 0;
    // Track 0 goes out as 1, and the caller's track variable is rewritten to 1 through the
    // reference.
    EXPECT_TRUE(rig.link.Play_Request(line, 1, 5, 0, track, PlayRequestKind::userChoice(0)));
    EXPECT_EQ(track, 1);
    EXPECT_TRUE(rig.wire().contains("0 PC 02 0B 0A 00 01 05 00 00 01 00 00 00 01 00 E3"));
    EXPECT_EQ(test::RequestRegisters::operation(rig.shared), 0);
    line.release();
    // The changer loads the disc and says so in its reports.
    rig.sim.runForMs(2500);
    EXPECT_EQ(rig.shared.status.CurDiscNo, 5);
    EXPECT_EQ(rig.shared.status.DiscReady, 1);
}

TEST(Exchange, PlayRequestQuietSendsTrackZeroAndFailsWithoutABox)
{
    ExchangeRig rig;
    LineClaim line = LineClaim::take(rig.link, LineClaim::Use::Audio);
    // The quiet form sends track 0 as given and, unlike Play_Request, leaves the operation
    // register at 1.
    EXPECT_TRUE(rig.link.Play_Request_Quiet(line, 1, 5, 0, 0, PlayRequestKind::clear()));
    EXPECT_TRUE(rig.wire().contains("0 PC 02 0B 0A 00 01 05 00 00 00 00 00 00 00 00 E5"));
    EXPECT_EQ(test::RequestRegisters::operation(rig.shared), 1);

    ExchangeRig silent;
    silent.peer().faults.silent = true;
    LineClaim line2 = LineClaim::take(silent.link, LineClaim::Use::Audio);
    // Against a silent changer it returns false with no box and leaves the line as TARMINAL_AUDIO
    // for the caller to release.
    EXPECT_FALSE(silent.link.Play_Request_Quiet(line2, 1, 0, 0, 0, PlayRequestKind::clear()));
    EXPECT_TRUE(silent.ui.boxes.empty());
    EXPECT_EQ(silent.shared.TarminalState, TARMINAL_AUDIO);
    EXPECT_EQ(test::RequestRegisters::operation(silent.shared), 1);
}

TEST(Exchange, APlayRequestThatFailsShowsItsBox)
{
    ExchangeRig rig;
    rig.peer().faults.eotForEnq = 1;
    LineClaim line = LineClaim::take(rig.link, LineClaim::Use::Audio);
    int16_t track = 0;
    EXPECT_FALSE(rig.link.Play_Request(line, 1, 5, 0, track, PlayRequestKind::userChoice(0)));
    EXPECT_EQ(track, 0) << "the track is put right only once the changer takes the request";
    expectErrorBox(rig.ui, 436, 437);
}

// After a failed exchange the next one works.
TEST(Exchange, TheNextRequestAfterAFailureWorks)
{
    ExchangeRig rig;
    rig.peer().faults.badChecksums = 4;
    LineClaim line = LineClaim::take(rig.link, LineClaim::Use::Read);
    ASSERT_EQ(rig.link.Check_Title_Input(line), std::nullopt);
    expectErrorBox(rig.ui, 434, 435);
    // Three seconds let the failed exchange's drain settle before the same claim is used again.
    rig.sim.runForMs(3000);
    EXPECT_EQ(rig.link.Check_Title_Input(line), std::optional<bool>(true));
}

// The changer starts a report just as the PC sends ENQ: the changer gives way, the PC's
// exchange runs, and the report follows.
TEST(Exchange, AReportCrossingThePcsEnqFollowsTheExchange)
{
    ExchangeRig rig;
    rig.model().track = 9;
    rig.peer().sendStatusReport();
    LineClaim line = LineClaim::take(rig.link, LineClaim::Use::Audio);
    EXPECT_EQ(rig.link.Key_Code_Output(line, 1, KEY_GROUP, KEY_STOP), true);
    line.release();
    rig.sim.runForMs(10);
    const QStringList w = rig.wire();
    // The changer's ENQ came first, but its ACK answers the PC's ENQ: the changer gives way, the
    // PC's request runs, and the report's track 9 is taken in afterwards.
    EXPECT_EQ(w.mid(0, 3), QStringList({"0 CH 05", "0 PC 05", "0 CH 06"}));
    EXPECT_TRUE(w.contains("0 PC 02 0A 03 00 01 0C 11 D5"));
    EXPECT_EQ(rig.shared.status.CurTrackNo, 9);
    EXPECT_TRUE(rig.ui.boxes.empty());
}

// The failure report ends the exchange before its box: a report that comes while the
// box is open is answered when the line is free.
TEST(Exchange, ReportsAreAnsweredWhileAnErrorBoxIsOpen)
{
    ExchangeRig rig;
    // Error boxes now take simulated time, so the report scheduled at 1000 ms arrives while the
    // box is open.
    rig.ui.errorBoxesTakeTheirTime = true;
    rig.peer().faults.eotForEnq = 1;
    rig.model().track = 17;
    rig.sim.scheduleMs(1000, [&] { rig.peer().sendStatusReport(); });
    LineClaim line = LineClaim::take(rig.link, LineClaim::Use::Read);
    EXPECT_EQ(rig.link.Check_Title_Input(line), std::nullopt);
    // The call returns at 3000 ms, after its box, and by then the report's track 17 has already
    // been taken in.
    EXPECT_EQ(rig.sim.nowMs() - rig.start, 3000);
    EXPECT_EQ(rig.shared.status.CurTrackNo, 17);
}
