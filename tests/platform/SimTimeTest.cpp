/*
 * Runs timers and a serial line on SimPlatform, a virtual clock that jumps from one due event to
 * the next. Timers tick at exact times, in the order they were started. waitUntil inside a tick
 * still drives the other timers, and it gives up when nothing can end it. Bytes between the port
 * and the far end arrive only while the clock runs.
 */
#include "platform/SimPlatform.h"
#include "platform/SimSerialLine.h"
#include "platform/SerialPort.h"
#include "platform/Timer.h"

#include <QElapsedTimer>
#include <cstdio>
#include <gtest/gtest.h>

using namespace tarvex;

TEST(SimTime, TimersFireInOrderAtExactTimes)
{
    SimPlatform sim;
    std::vector<std::pair<qint64, QString>> log;
    Timer pump(sim, "pump", 2);
    Timer a(sim, "a", 5, true);
    Timer b(sim, "b", 5, true);
    Timer c(sim, "c", 3, true);
    int pumpTicks = 0;
    pump.onTick = [&] { ++pumpTicks; };
    for (Timer* t : {&a, &b, &c})
        t->onTick = [&, t] { log.emplace_back(sim.nowUs(), t->name()); };
    pump.start();
    a.start();
    b.start();
    c.start();
    sim.runForMs(10);
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0], std::make_pair(qint64(3000), QString("c")));
    // a and b are both due at 5 ms, and they fire in the order they were started.
    EXPECT_EQ(log[1], std::make_pair(qint64(5000), QString("a")));
    EXPECT_EQ(log[2], std::make_pair(qint64(5000), QString("b")));
    // The 2 ms pump ticks at 2, 4, 6, 8 and 10 ms, so the run includes its end time.
    EXPECT_EQ(pumpTicks, 5);
    EXPECT_FALSE(a.enabled());
    EXPECT_TRUE(pump.enabled());
}

TEST(SimTime, IntervalChangeAndReenableRestartTheCount)
{
    SimPlatform sim;
    std::vector<qint64> at;
    Timer t(sim, "t", 100);
    t.onTick = [&] { at.push_back(sim.nowMs()); };
    t.start();
    sim.runForMs(50);
    t.setInterval(100); // restarts: next tick at 150
    sim.runForMs(120);  // to 170
    t.stop();
    sim.runForMs(1000);
    t.start(); // from 1170
    sim.runForMs(100);
    EXPECT_EQ(at, (std::vector<qint64>{150, 1270}));
}

TEST(SimTime, NestedWaitInATickStillSeesOtherTimers)
{
    SimPlatform sim;
    Timer outer(sim, "outer", 10);
    Timer other(sim, "other", 4);
    std::vector<qint64> otherAt;
    int outerTicks = 0;
    bool released = false;
    other.onTick = [&] {
        otherAt.push_back(sim.nowMs());
        // other ticks every 4 ms, so its first tick at or past 30 comes at 32. The outer tick's
        // wait, begun at 10 ms, ends there, and outer's next tick at 40 returns at once.
        if (sim.nowMs() >= 30)
            released = true;
    };
    outer.onTick = [&] {
        ++outerTicks;
        EXPECT_TRUE(sim.waitUntil([&] { return released; }));
        EXPECT_EQ(sim.waitDepth(), 0 + 0); // depth was 1 inside, 0 after
    };
    outer.start();
    other.start();
    sim.runForMs(40);
    // The outer timer's own ticks at 20 and 30 fell inside its callback and were dropped.
    EXPECT_EQ(outerTicks, 2);
    EXPECT_EQ(otherAt.front(), 4);
    EXPECT_GE(otherAt.size(), 9u);
}

TEST(SimTime, WaitDepthCountsNestedWaits)
{
    SimPlatform sim;
    int seenDepth = -1;
    bool done = false;
    sim.scheduleMs(5, [&] {
        seenDepth = sim.waitDepth();
        done = true;
    });
    // The scheduled callback runs inside this wait, which moves the clock straight to 5 ms.
    EXPECT_TRUE(sim.waitUntil([&] { return done; }));
    EXPECT_EQ(seenDepth, 1);
    EXPECT_EQ(sim.waitDepth(), 0);
    EXPECT_EQ(sim.nowMs(), 5);
}

TEST(SimTime, AWaitThatCanNeverEndGivesUp)
{
    SimPlatform sim;
    // With no timer and nothing scheduled, the clock has nowhere to go, so the wait fails at once
    // and the platform is marked stalled.
    EXPECT_FALSE(sim.waitUntil([] { return false; }));
    EXPECT_TRUE(sim.stalled());

    SimPlatform ticking;
    ticking.setWaitLimitMs(1000);
    Timer pump(ticking, "pump", 2);
    pump.onTick = [] {};
    pump.start();
    // The running pump keeps events coming, so only the 1000 ms limit ends this wait. The clock
    // may pass the limit by one 2 ms tick, hence 1002.
    EXPECT_FALSE(ticking.waitUntil([] { return false; }));
    EXPECT_TRUE(ticking.stalled());
    EXPECT_LE(ticking.nowMs(), 1002);
}

TEST(SimTime, TenVirtualMinutesOfA2msTimerRunFast)
{
    SimPlatform sim;
    Timer pump(sim, "pump", 2);
    qint64 ticks = 0;
    pump.onTick = [&] { ++ticks; };
    pump.start();
    QElapsedTimer wall;
    wall.start();
    sim.runForMs(10 * 60 * 1000);
    // 600000 virtual ms at one tick per 2 ms gives 300000 ticks.
    EXPECT_EQ(ticks, 300000);
    std::printf("ten virtual minutes of a 2 ms timer took %lld ms\n", static_cast<long long>(wall.elapsed()));
    // A bound far from the figure: wall-clock limits flake on a loaded machine, and a clock
    // that really waited would take the full ten minutes.
    EXPECT_LT(wall.elapsed(), 10000);
}

TEST(SimSerial, BytesTravelAsEventsBothWays)
{
    SimPlatform sim;
    SimSerialLine& line = sim.line();
    auto port = sim.createSerialPort();
    QByteArray got;
    port->onReceive = [&] { got += port->readAll(); };
    QByteArray far;
    line.onFarReceive = [&](const QByteArray& b) { far += b; };

    QString err;
    line.setAvailablePorts({1});
    // Only port 1 is listed as available, so opening port 2 fails with a reason.
    EXPECT_FALSE(port->open(2, &err));
    EXPECT_FALSE(err.isEmpty());
    ASSERT_TRUE(port->open(1, &err));

    port->write(QByteArray("\x05", 1));
    line.farWrite(QByteArray("\x06", 1));
    EXPECT_TRUE(got.isEmpty()); // nothing before the events run
    // Running for 0 ms delivers the events already due now, in both directions.
    sim.runForMs(0);
    EXPECT_EQ(got, QByteArray("\x06", 1));
    EXPECT_EQ(far, QByteArray("\x05", 1));
    EXPECT_EQ(line.pcSent(), QByteArray("\x05", 1));

    // Paced at a byte time, a frame arrives byte by byte.
    line.setByteTimeUs(1000);
    got.clear();
    int events = 0;
    port->onReceive = [&] {
        ++events;
        got += port->readAll();
    };
    line.farWrite("ABC");
    // With a byte time of 1000 us, the three bytes arrive at 1, 2 and 3 ms, each as its own
    // receive event.
    sim.runForMs(2);
    EXPECT_EQ(got, "AB");
    sim.runForMs(1);
    EXPECT_EQ(got, "ABC");
    EXPECT_EQ(events, 3);
}
