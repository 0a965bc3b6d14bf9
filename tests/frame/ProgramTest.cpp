// Real time: the whole program against the standalone changer simulator on a
// pseudo-terminal.

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// Reads what a process writes on standard error until it holds `wanted` or the time is up.
bool waitForLog(QProcess& process, QByteArray& log, const QByteArray& wanted, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!log.contains(wanted) && !deadline.hasExpired()) {
        process.waitForReadyRead(50);
        log += process.readAllStandardError();
    }
    return log.contains(wanted);
}

TEST(Program, StartsAndLinksUpWithTheChanger)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    ASSERT_TRUE(QDir(home.path()).mkpath("data"));
    ASSERT_TRUE(QDir(home.path()).mkpath("config"));
    // Answered before: no proxy question and no first-use notice, so nothing waits for a user.
    QFile config(home.filePath("config.AMB"));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write("DATA DIR =\r\n" + home.path().toUtf8()
                 + "/data/\r\nCOM No =\r\n 1 \r\nSILENT =\r\n 0 \r\nINIT =\r\n 1 \r\n"
                   "WEB =\r\n 0 \r\n 0 \r\nProxy set =\r\n 1 \r\n");
    config.close();

    QProcess changer;
    changer.start(QStringLiteral(TARVEX_CHANGER_SIM), {QStringLiteral("--paced")});
    ASSERT_TRUE(changer.waitForStarted(5000));
    ASSERT_TRUE(changer.waitForReadyRead(5000));
    const QString device = QString::fromLocal8Bit(changer.readLine()).trimmed();
    ASSERT_TRUE(device.startsWith("/dev/")) << qPrintable(device);

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TARVEXPLUS_COM1", device);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // The program's settings and keyring stay out of the user's own.
    env.insert("XDG_CONFIG_HOME", home.filePath("config"));
    env.remove("DBUS_SESSION_BUS_ADDRESS");
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(TARVEXPLUS_PROGRAM), {QStringLiteral("--home"), home.path()});
    ASSERT_TRUE(program.waitForStarted(5000));

    QByteArray wire;
    // The program's identification, the changer's, and the program taking the changer's
    // first status report.
    EXPECT_TRUE(waitForLog(changer, wire, "PC 02 00 06 00 50 43 4C 49 4E 4B 39", 15000)) << wire.constData();
    EXPECT_TRUE(waitForLog(changer, wire, "CH 02 12", 10000)) << wire.constData();
    EXPECT_TRUE(waitForLog(changer, wire, "CH 02 13", 10000)) << wire.constData();
    EXPECT_EQ(program.state(), QProcess::Running) << program.readAllStandardError().constData();
    EXPECT_TRUE(QFile::exists(home.filePath("tarvexplus.lock")));

    // The changer allows PC control: the first mode pass reads every slot's disc title into
    // the disc list, seven lines a slot, written in one piece.
    const QString discList = home.filePath("data/tempdisc.txt");
    QDeadlineTimer deadline(60000);
    while (!QFile::exists(discList) && !deadline.hasExpired() && program.state() == QProcess::Running) {
        changer.waitForReadyRead(100);
        wire += changer.readAllStandardError();
    }
    QFile list(discList);
    ASSERT_TRUE(list.open(QIODevice::ReadOnly)) << wire.right(2000).constData();
    EXPECT_EQ(list.readAll().count("\r\n"), 400 * 7);

    program.kill();
    program.waitForFinished(5000);
    changer.kill();
    changer.waitForFinished(5000);
}

} // namespace
