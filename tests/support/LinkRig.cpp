/*
 * Builds and tears down the link rig and turns the simulated changer's wire record into text
 * lines, for assertions and for an optional log file per test.
 */
#include "support/LinkRig.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace tarvex::test {

LinkRig::LinkRig()
{
    // A test that would wait forever fails instead.
    sim.setWaitLimitMs(15LL * 60 * 1000);
}

LinkRig::~LinkRig()
{
    // The wire is appended as the rig is destroyed, so each test's log holds its whole exchange.
    appendWireLog(peer());
}

bool LinkRig::connect()
{
    if (link.Rs232cINIT(1) != 0)
        return false;
    link.RS232C_Changer_INIT();
    // Linked means the port opened with status 0, the start left the line free and the link flag
    // is 1.
    return shared.TarminalState == TARMINAL_FREE && shared.LinkUp == 1;
}

QStringList transcript(const sim::ChangerPeer& peer, qint64 fromMs)
{
    QStringList lines;
    for (const sim::WireEntry& e : peer.wire())
        if (e.atMs >= fromMs)
            lines << QStringLiteral("%1 %2 %3").arg(e.atMs).arg(e.fromPc ? "PC" : "CH", sim::hexOf(e.unit));
    return lines;
}

QStringList sentBy(const sim::ChangerPeer& peer, bool pc)
{
    QStringList lines;
    for (const sim::WireEntry& e : peer.wire())
        if (e.fromPc == pc)
            lines << sim::hexOf(e.unit);
    return lines;
}

void appendWireLog(const sim::ChangerPeer& peer)
{
    const QString dir = qEnvironmentVariable("TARVEX_WIRE_LOG_DIR");
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    if (dir.isEmpty() || !test)
        return;
    QString name = QStringLiteral("%1.%2").arg(test->test_suite_name(), test->name());
    // Slashes, which parameterised test names carry, would otherwise turn the name into a path.
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    QDir().mkpath(dir);
    QFile file(dir + QLatin1Char('/') + name + QStringLiteral(".log"));
    if (!file.open(QIODevice::Append | QIODevice::Text))
        return;
    file.write(transcript(peer).join(QLatin1Char('\n')).toUtf8() + "\n--\n");
}

} // namespace tarvex::test
