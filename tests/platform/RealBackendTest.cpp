#include "platform/Platform.h"
#include "platform/ProgramFolder.h"
#include "platform/RealSerialPort.h"
#include "platform/Timer.h"
#include "support/Pty.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSettings>
#include <gtest/gtest.h>
#include <sys/resource.h>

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

TEST(RealBackend, MissingDeviceFailsWithAReason)
{
    RealSerialPort port;
    QString err;
    EXPECT_FALSE(port.openDevice("/dev/does-not-exist-tarvex", &err));
    EXPECT_FALSE(err.isEmpty());
    EXPECT_FALSE(port.open(7, &err));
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
