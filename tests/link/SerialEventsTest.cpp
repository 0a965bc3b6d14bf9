/*
 * Tests how ChangerLink handles serial-port events: failed opens, reopening, line-state changes,
 * fatal port errors and output that never drains. Most tests build a LinkRig, which holds the
 * simulated line, the shared state, a recording UI and the link. Each test opens a port with
 * Rs232cINIT, raises line events or feeds bytes, and advances simulated time with runForMs. It
 * then checks the boxes the UI recorded, the link's timers and how often the program was told to
 * terminate. The last two tests use the real platform instead, with a pseudo-terminal chosen
 * through the TARVEXPLUS_COM1 variable and real time passing.
 */
#include "platform/Messages.h"
#include "platform/Timer.h"
#include "support/LinkRig.h"
#include "support/Pty.h"

#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

using namespace tarvex;
using Kind = test::RecordingLinkUi::Kind;

// Port 3 is not among the available ports, so the first open fails with result 1 and one platform
// box; the later open of port 1 succeeds and adds no second box.
TEST(SerialEvents, APortThatCannotBeOpenedGivesOneBoxAndResultOne)
{
    test::LinkRig rig;
    // Only port 1 exists on the simulated line, so opening any other number fails.
    rig.sim.line().setAvailablePorts({1});
    EXPECT_EQ(rig.link.Rs232cINIT(3), 1);
    ASSERT_EQ(rig.ui.boxes.size(), 1u);
    const auto& box = rig.ui.boxes.front();
    EXPECT_EQ(box.kind, Kind::PlatformMessage);
    // The box text is two message texts joined by a carriage return.
    EXPECT_EQ(box.message, messageText(366) + "\r" + messageText(367));
    EXPECT_EQ(box.caption, messageText(368));
    EXPECT_EQ(box.icon, LinkUi::Icon::Information);

    // A successful open after a failed one shows nothing, so the box count must still be one
    // afterwards.
    EXPECT_EQ(rig.link.Rs232cINIT(1), 0);
    EXPECT_EQ(rig.sim.line().openedPort(), 1);
    EXPECT_EQ(rig.ui.boxes.size(), 1u);
}

TEST(SerialEvents, ReopeningThePortForgetsWhatWasHalfReceived)
{
    test::LinkRig rig;
    // The peer stays silent so that nothing it sends mixes into the receive buffer the test
    // counts.
    rig.peer().faults.silent = true;
    ChangerLink::ExchangeScope scope(rig.link); // the report decoder keeps away
    ASSERT_EQ(rig.link.Rs232cINIT(1), 0);
    // Four bytes of an unfinished frame arrive and stay in RxAssembly, waiting for the rest.
    rig.sim.line().farWrite(QByteArray::fromHex("02120B00"));
    rig.sim.runForMs(1);
    ASSERT_EQ(rig.link.rx.RxAssembly.size(), 4);
    // Reopening on port 2 must drop the half-frame and stop the line-gap timer; otherwise the next
    // byte would be appended to the stale bytes, or the gap would fire on them.
    ASSERT_EQ(rig.link.Rs232cINIT(2), 0);
    EXPECT_TRUE(rig.link.rx.RxAssembly.isEmpty());
    EXPECT_FALSE(rig.link.tmLineGap.enabled());
    // A lone byte after the reopen is taken by itself, which shows that nothing of the earlier
    // four bytes remains.
    rig.sim.line().farWrite(QByteArray::fromHex("06"));
    rig.sim.runForMs(1);
    EXPECT_EQ(rig.link.rx.take(), QByteArray::fromHex("06"));
}

TEST(SerialEvents, ALineStateChangeRetriesTheLinkStartUntilALinkIsEstablished)
{
    test::LinkRig rig;
    ASSERT_EQ(rig.link.Rs232cINIT(1), 0);
    // With no link established, a line-state change arms the reconnect timer at 13000 ms instead
    // of ending the program, and shows no box.
    rig.sim.line().raiseLineState();
    rig.sim.runForMs(1);
    EXPECT_TRUE(rig.link.tmReConnect.enabled());
    EXPECT_EQ(rig.link.tmReConnect.interval(), 13000);
    EXPECT_TRUE(rig.ui.boxes.empty());
    EXPECT_EQ(rig.ui.terminated, 0);

    // With the link marked established, the same event is fatal. The timer is stopped first so
    // that the check below shows this event did not arm it again.
    rig.shared.LinkEstablished = true;
    rig.link.tmReConnect.stop();
    rig.sim.line().raiseLineState();
    rig.sim.runForMs(1);
    EXPECT_FALSE(rig.link.tmReConnect.enabled());
    ASSERT_EQ(rig.ui.boxes.size(), 1u);
    EXPECT_EQ(rig.ui.boxes[0].message, messageText(339));
    EXPECT_EQ(rig.ui.boxes[0].caption, messageText(338));
    EXPECT_EQ(rig.ui.boxes[0].icon, LinkUi::Icon::None);
    // The program is told to terminate exactly once.
    EXPECT_EQ(rig.ui.terminated, 1);
}

TEST(SerialEvents, FatalPortErrorsShowTheirMessageOnceAndEnd)
{
    // Each serial error kind is paired with the message number its box must show.
    const std::vector<std::pair<SerialError, int>> cases = {
        {SerialError::Break, 340},        {SerialError::Frame, 343},
        {SerialError::Overrun, 344},      {SerialError::ReceiveOverflow, 345},
        {SerialError::Parity, 346},       {SerialError::TransmitFull, 347},
        {SerialError::Other, 348},
    };
    for (const auto& [error, message] : cases) {
        SCOPED_TRACE(message);
        // A fresh rig in each case, so the box and terminate counts start at zero.
        test::LinkRig rig;
        ASSERT_EQ(rig.link.Rs232cINIT(1), 0);
        // Further events while the box is open are not handled again.
        rig.ui.onBox = [&](const auto&) {
            // These events are raised from inside the box callback, while the first error is still
            // being handled. The checks below show they open no second box and cause no second
            // terminate.
            rig.sim.line().raiseError(SerialError::Parity);
            rig.sim.line().raiseLineState();
            rig.sim.runForMs(1);
        };
        // Two simulated milliseconds are enough for the error event to be delivered and handled.
        rig.sim.line().raiseError(error);
        rig.sim.runForMs(2);
        ASSERT_EQ(rig.ui.boxes.size(), 1u);
        EXPECT_EQ(rig.ui.boxes[0].message, messageText(message));
        // The text must not be empty, so the comparison above cannot pass on two empty strings.
        EXPECT_FALSE(rig.ui.boxes[0].message.isEmpty());
        EXPECT_EQ(rig.ui.boxes[0].caption, messageText(338));
        EXPECT_EQ(rig.ui.terminated, 1);
    }
}

namespace {

// A port whose output never drains.
class StuckPort : public SerialPort {
public:
    // Writes and drain requests are recorded into the platform's own members, which must outlive
    // the port.
    explicit StuckPort(std::vector<int>& drains, QByteArray& written) : drains_(drains), written_(written) {}
    // Any port number opens.
    bool open(int, QString*) override { return open_ = true; }
    void close() override { open_ = false; }
    bool isOpen() const override { return open_; }
    bool write(const QByteArray& bytes) override
    {
        written_ += bytes;
        return true;
    }
    QByteArray readAll() override { return {}; }
    qint64 bytesAvailable() const override { return 0; }
    // Output is always reported as pending, so the link always sees bytes waiting to drain.
    qint64 outBufferCount() const override { return 7; }
    // Each wait bound is logged, and the buffer is always reported as not drained.
    bool drain(int maxMs) override
    {
        drains_.push_back(maxMs);
        return false;
    }

private:
    bool open_ = false;
    std::vector<int>& drains_;
    QByteArray& written_;
};

// Every port this platform creates writes into its drains and written members, so the test reads
// them through the platform.
class StuckPlatform : public SimPlatform {
public:
    std::unique_ptr<SerialPort> createSerialPort() override { return std::make_unique<StuckPort>(drains, written); }
    std::vector<int> drains;
    QByteArray written;
};

} // namespace

TEST(SerialEvents, AStuckOutputBufferIsWaitedForOnlySoLong)
{
    StuckPlatform platform;
    Shared shared;
    test::RecordingLinkUi ui(&platform);
    ChangerLink link(platform, shared, ui);
    ASSERT_EQ(link.Rs232cINIT(1), 0);
    // With output never draining, Send_RS232C_Data gives 2550 and writes nothing to the port.
    EXPECT_EQ(link.Send_RS232C_Data(QByteArray("\x05")), 2550);
    EXPECT_TRUE(platform.written.isEmpty());

    // A key output needs the line claimed for audio use.
    LineClaim line = LineClaim::take(link, LineClaim::Use::Audio);
    EXPECT_FALSE(link.Key_Code_Output(line, 1, KEY_GROUP, KEY_STOP));
    // Four ENQs and the EOT each waited a bounded time and then went out anyway.
    EXPECT_EQ(platform.drains, std::vector<int>(5, ChangerLink::OutputDrainLimitMs));
    EXPECT_EQ(platform.written, QByteArray::fromHex("0505050504"));
    // The simulated clock reads 600 ms when the attempt ends, so the stuck buffer delayed it only
    // by bounded waits.
    EXPECT_EQ(platform.nowMs(), 600);
    // The failed key output shows one error box.
    EXPECT_EQ(ui.count(Kind::Error), 1);
}

// Real port: COM1 naming a device that is missing, a folder, or a device another program
// holds (by its name or another) is the port error box and result 1, never the end of the
// program; it goes on without a changer.
TEST(SerialEvents, ADeviceThatCannotBeOpenedIsThePortErrorBoxNotTheEnd)
{
    // On the real platform the device path comes from TARVEXPLUS_COM1 at the time of the open.
    const auto platform = makeRealPlatform();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    test::Pty pty;
    ASSERT_TRUE(pty.ok());
    const QString alias = folder.filePath("ttyChanger");
    // A symbolic link to the pseudo-terminal's slave, so that the held device is also tried under
    // another name.
    ASSERT_TRUE(QFile::link(pty.slavePath(), alias));
    // The other program: its own link on the same device.
    Shared otherShared;
    test::RecordingLinkUi otherUi;
    // The second link opens the slave first and keeps it open through the loop, so the same device
    // is held by another link while each case tries it.
    ChangerLink other(*platform, otherShared, otherUi);
    qputenv("TARVEXPLUS_COM1", pty.slavePath().toLocal8Bit());
    ASSERT_EQ(other.Rs232cINIT(1), 0);

    for (const QString& device :
         {QStringLiteral("/dev/does-not-exist-tarvex"), folder.path(), pty.slavePath(), alias}) {
        SCOPED_TRACE(device.toStdString());
        // COM1 is pointed at the next path before a fresh link opens it.
        qputenv("TARVEXPLUS_COM1", device.toLocal8Bit());
        Shared shared;
        test::RecordingLinkUi ui;
        ChangerLink link(*platform, shared, ui);
        EXPECT_EQ(link.Rs232cINIT(1), 1);
        // A 100 ms one-shot timer lets queued events run, so any late box or terminate request is
        // recorded before the checks.
        Timer settle(*platform, "settle", 100, true);
        settle.start();
        platform->waitUntil([&] { return !settle.enabled(); });
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_EQ(ui.boxes[0].kind, Kind::PlatformMessage);
        EXPECT_EQ(ui.boxes[0].message, messageText(366) + "\r" + messageText(367));
        EXPECT_EQ(ui.boxes[0].caption, messageText(368));
        EXPECT_EQ(ui.terminated, 0);
    }
    // The variable is cleared so that later tests do not inherit it.
    qunsetenv("TARVEXPLUS_COM1");
    // The link that holds the device is not disturbed by the failed opens.
    EXPECT_EQ(otherUi.terminated, 0);
    EXPECT_TRUE(other.serialPort().isOpen());
}

// Real port: the changer's status report on a pseudo-terminal, a byte a millisecond as at
// 9600 baud. Whole, it is answered with ACK and decoded; stopped for 150 ms after its sixth
// byte, the line's gap asks for it once with NAK, and the frame sent again (behind the
// late rest) is the one taken.
TEST(SerialEvents, AFrameOnTheRealPortCompletesOrIsAskedAgainOnce)
{
    // The changer thread sends the first six bytes, then pauses or not, then sends the rest.
    const QByteArray report = QByteArray::fromHex("02 12 0B 00 02 2C 01 00 05 00 00 20 01 00 00 8E"); // disc 300
    // A pause of 0 sends the frame whole; a pause of 150 ms stops it long enough for the line's
    // gap to make the PC send NAK.
    for (const int pauseMs : {0, 150}) {
        SCOPED_TRACE(pauseMs);
        const auto platform = makeRealPlatform();
        test::Pty pty;
        ASSERT_TRUE(pty.ok());
        qputenv("TARVEXPLUS_COM1", pty.slavePath().toLocal8Bit());
        Shared shared;
        // LinkUp is set before the link is created; the check below expects the report to be
        // decoded into shared.status.
        shared.LinkUp = 1;
        test::RecordingLinkUi ui(platform.get());
        ChangerLink link(*platform, shared, ui);
        ASSERT_EQ(link.Rs232cINIT(1), 0);
        // The variable matters only for the open, so it is cleared at once.
        qunsetenv("TARVEXPLUS_COM1");
        // The wait runs the platform's events while real time passes, so the link's reads and
        // timers are serviced during the pause.
        const auto pause = [&](int ms) {
            Timer t(*platform, "pause", ms, true);
            t.start();
            platform->waitUntil([&] { return !t.enabled(); });
        };
        // The changer: its own thread, a byte a millisecond.
        std::thread changer([&pty, &report, pauseMs] {
            const auto paced = [&](const QByteArray& bytes) {
                for (const char b : bytes) {
                    pty.write(QByteArray(1, b));
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            };
            const auto rest = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
            // ENQ comes first, then a 50 ms rest, so the link can answer it before the frame
            // starts.
            pty.write("\x05");
            rest(50);
            paced(report.left(6));
            if (pauseMs > 0) {
                rest(pauseMs);
                // The rest of the first copy arrives after the NAK; it must be dropped so that the
                // copy sent again, from its start, is the one taken.
                paced(report.mid(6)); // the late rest
                rest(100);
                paced(report.left(6)); // the frame again
            }
            paced(report.mid(6));
            rest(50);
            pty.write("\x04");
        });
        QByteArray answers; // what the PC sent
        // The test polls 200 + pauseMs times at 2 ms each: 400 ms with no pause and 700 ms with a
        // 150 ms pause, long enough to cover the changer's schedule.
        for (int i = 0; i < 200 + pauseMs; ++i) {
            pause(2);
            answers += pty.read(64, 1);
        }
        // The thread is joined before the checks so that every byte it wrote has been written.
        changer.join();
        // Without the pause, the answers are ACK to ENQ, ACK to the frame and ACK to EOT. With the
        // pause, one NAK comes between the ACK to ENQ and the ACK to the frame sent again.
        EXPECT_EQ(answers.toHex(' '), pauseMs > 0 ? "06 15 06 06" : "06 06 06");
        EXPECT_EQ(shared.status.CurDiscNo, 300);
        EXPECT_TRUE(ui.boxes.empty());
    }
}
