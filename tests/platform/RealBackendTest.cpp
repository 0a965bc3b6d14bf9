#include "platform/Platform.h"
#include "platform/ProgramFolder.h"
#include "platform/RealSerialPort.h"
#include "platform/Timer.h"
#include "support/Pty.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QSettings>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <vector>

using namespace tarvex;

namespace {
double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}
} // namespace

TEST(RealBackend, WaitSleepsInTheEventLoop)
{
    auto platform = makeRealPlatform();
    Timer done(*platform, "done", 1000, true);
    bool fired = false;
    done.onTick = [&] { fired = true; };
    done.start();
    QElapsedTimer wall;
    wall.start();
    const double cpu0 = cpuSeconds();
    ASSERT_TRUE(platform->waitUntil([&] { return fired; }));
    const double cpuMs = (cpuSeconds() - cpu0) * 1000;
    EXPECT_GE(wall.elapsed(), 990);
    // Benchmark figure, not a timing assertion: a spin would cost the whole second.
    std::printf("waitUntil of %lld ms cost %.1f ms of CPU\n", static_cast<long long>(wall.elapsed()), cpuMs);
    EXPECT_LT(cpuMs, 500.0);
}

// Long intervals wake early and wait out the rest (the kernel stretches a long poll by a
// thousandth): never early, once or periodically, and a tick that stops its timer ends it.
TEST(RealBackend, LongTimersFireOnTimeAndNeverEarly)
{
    auto platform = makeRealPlatform();
    QElapsedTimer wall;
    wall.start();
    Timer once(*platform, "once", 400, true);
    qint64 onceAt = -1;
    once.onTick = [&] { onceAt = wall.elapsed(); };
    Timer periodic(*platform, "periodic", 150, false);
    std::vector<qint64> ticks;
    periodic.onTick = [&] {
        ticks.push_back(wall.elapsed());
        if (ticks.size() == 3)
            periodic.stop();
    };
    Timer end(*platform, "end", 800, true);
    bool over = false;
    end.onTick = [&] { over = true; };
    once.start();
    periodic.start();
    end.start();
    ASSERT_TRUE(platform->waitUntil([&] { return over; }));
    EXPECT_GE(onceAt, 400);
    ASSERT_EQ(ticks.size(), 3u);
    for (size_t k = 0; k < ticks.size(); ++k)
        EXPECT_GE(ticks[k], qint64(150 * (k + 1)));
    std::printf("a 400 ms timer fired after %lld ms; 150 ms ticks at %lld, %lld, %lld ms\n",
                static_cast<long long>(onceAt), static_cast<long long>(ticks[0]), static_cast<long long>(ticks[1]),
                static_cast<long long>(ticks[2]));
}

TEST(RealBackend, SerialPortCarriesEveryByteOverAPseudoTerminal)
{
    auto platform = makeRealPlatform();
    test::Pty pty;
    ASSERT_TRUE(pty.ok());
    RealSerialPort port;
    QString err;
    ASSERT_TRUE(port.openDevice(pty.slavePath(), &err)) << err.toStdString();

    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(char(i));

    QByteArray got;
    port.onReceive = [&] { got += port.readAll(); };
    ASSERT_TRUE(pty.write(all));
    ASSERT_TRUE(platform->waitUntil([&] { return got.size() >= 256 || platform->nowMs() > 3000; }));
    EXPECT_EQ(got, all);

    ASSERT_TRUE(port.write(all));
    EXPECT_TRUE(port.drain(2000));
    EXPECT_EQ(pty.read(256, 3000), all);
}

TEST(RealBackend, FarEndClosingGivesOneNotification)
{
    auto platform = makeRealPlatform();
    test::Pty pty;
    ASSERT_TRUE(pty.ok());
    RealSerialPort port;
    QString err;
    ASSERT_TRUE(port.openDevice(pty.slavePath(), &err)) << err.toStdString();
    int lineEvents = 0;
    int errors = 0;
    port.onLineState = [&] { ++lineEvents; };
    port.onError = [&](SerialError) { ++errors; };
    pty.closeMaster();
    Timer settle(*platform, "settle", 500, true);
    bool over = false;
    settle.onTick = [&] { over = true; };
    settle.start();
    platform->waitUntil([&] { return over; });
    EXPECT_EQ(lineEvents, 1);
    EXPECT_EQ(errors, 0);
    EXPECT_FALSE(port.isOpen());
}

// A device that cannot be a serial line fails to open with a reason, and never as a port
// error event (which ends the program).
TEST(RealBackend, ADeviceThatCannotBeOpenedFailsWithAReasonOnly)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile plain(folder.filePath("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    for (const QString& device : {QStringLiteral("/dev/does-not-exist-tarvex"), folder.path(), plain.fileName()}) {
        SCOPED_TRACE(device.toStdString());
        RealSerialPort port;
        int events = 0;
        port.onError = [&](SerialError) { ++events; };
        port.onLineState = [&] { ++events; };
        QString err;
        EXPECT_FALSE(port.openDevice(device, &err));
        EXPECT_FALSE(err.isEmpty());
        EXPECT_FALSE(port.isOpen());
        QCoreApplication::processEvents();
        EXPECT_EQ(events, 0);
    }
    RealSerialPort port;
    QString err;
    EXPECT_FALSE(port.open(7, &err));
}

// One program owns the line: a second port on the same device is refused while the first
// holds it, whatever name it opens the device by, and gets it once the first has closed.
TEST(RealBackend, TheDeviceIsOpenedForExclusiveUse)
{
    test::Pty pty;
    ASSERT_TRUE(pty.ok());
    QTemporaryDir links;
    ASSERT_TRUE(links.isValid());
    const QString alias = links.filePath("ttyChanger");
    ASSERT_TRUE(QFile::link(pty.slavePath(), alias));

    RealSerialPort first;
    QString err;
    ASSERT_TRUE(first.openDevice(pty.slavePath(), &err)) << err.toStdString();
    for (const QString& device : {pty.slavePath(), alias}) {
        SCOPED_TRACE(device.toStdString());
        RealSerialPort second;
        int events = 0;
        second.onError = [&](SerialError) { ++events; };
        EXPECT_FALSE(second.openDevice(device, &err));
        EXPECT_FALSE(err.isEmpty());
        EXPECT_EQ(events, 0);
    }
    first.close();
    RealSerialPort third;
    EXPECT_TRUE(third.openDevice(alias, &err)) << err.toStdString();
}

// A control byte reaches the device as it is written, while its sender goes on with other
// work and the event loop does not turn.
TEST(RealBackend, AWriteLeavesAtOnce)
{
    test::Pty pty;
    ASSERT_TRUE(pty.ok());
    RealSerialPort port;
    QString err;
    ASSERT_TRUE(port.openDevice(pty.slavePath(), &err)) << err.toStdString();
    ASSERT_TRUE(port.write(QByteArray(1, '\x06')));
    EXPECT_EQ(pty.read(1, 200), QByteArray(1, '\x06'));
    EXPECT_EQ(port.outBufferCount(), 0);
}

// Bytes the event loop has not reported yet are fetched on demand: a late event is no
// quiet line.
TEST(RealBackend, BytesNotYetReportedCanBeFetched)
{
    test::Pty pty;
    ASSERT_TRUE(pty.ok());
    RealSerialPort port;
    QString err;
    ASSERT_TRUE(port.openDevice(pty.slavePath(), &err)) << err.toStdString();
    int errors = 0;
    port.onError = [&](SerialError) { ++errors; };
    EXPECT_TRUE(port.fetchArrived().isEmpty());
    ASSERT_TRUE(pty.write(QByteArray::fromHex("020102")));
    QByteArray got;
    for (int i = 0; i < 50 && got.size() < 3; ++i) {
        QThread::msleep(2);
        got += port.fetchArrived();
    }
    EXPECT_EQ(got, QByteArray::fromHex("020102"));
    EXPECT_EQ(errors, 0);
    EXPECT_TRUE(port.isOpen());
}

TEST(ProgramFolder, HomeComesFromArgumentThenEnvironmentThenDefault)
{
    qputenv("TARVEXPLUS_HOME", "/tmp/from-env");
    EXPECT_EQ(resolveProgramFolder({"prog", "--home", "/tmp/from-arg"}), "/tmp/from-arg");
    EXPECT_EQ(resolveProgramFolder({"prog", "--home=/tmp/x/../y"}), "/tmp/y");
    EXPECT_EQ(resolveProgramFolder({"prog"}), "/tmp/from-env");
    qunsetenv("TARVEXPLUS_HOME");
    EXPECT_EQ(resolveProgramFolder({"prog"}), QDir::homePath() + "/.local/share/tarvexplus");
}

TEST(ProgramFolder, SerialDeviceComesFromEnvironmentThenSettingThenTtyS)
{
    qunsetenv("TARVEXPLUS_COM2");
    QSettings().remove("serial/com2");
    EXPECT_EQ(serialDeviceForPort(2), "/dev/ttyS1");
    QSettings().setValue("serial/com2", "/dev/ttyUSB0");
    EXPECT_EQ(serialDeviceForPort(2), "/dev/ttyUSB0");
    qputenv("TARVEXPLUS_COM2", "/dev/pts/9");
    EXPECT_EQ(serialDeviceForPort(2), "/dev/pts/9");
    qunsetenv("TARVEXPLUS_COM2");
    QSettings().remove("serial/com2");
}
