/*
 * Implements the shared fuzz helpers: one process-wide QCoreApplication, one scratch folder reused
 * by every input, file helpers into it, a changer link set up as already linked, and a frame
 * builder. scratchFolder calls ensureApplication first, and writeScratch goes through
 * scratchFolder, so the application exists before any file is touched.
 */
#include "FuzzSupport.h"

#include "tests/support/RequestRegisters.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace tarvex::fuzz {

void ensureApplication()
{
    if (QCoreApplication::instance())
        return;
    // Static because QCoreApplication keeps references to argc and argv, which must outlive it.
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv); // lives for the whole run
}

QString scratchFolder()
{
    ensureApplication();
    // Kept in memory where the machine has it: every input writes its files anew.
    static QTemporaryDir dir(QDir("/dev/shm").exists() ? QStringLiteral("/dev/shm/tarvex-fuzz-XXXXXX")
                                                        : QDir::tempPath() + QStringLiteral("/tarvex-fuzz-XXXXXX"));
    // Ends in '/', so callers append names such as "ddrt/" directly.
    return dir.path() + QLatin1Char('/');
}

QString writeScratch(const QString& name, const QByteArray& bytes)
{
    const QString path = scratchFolder() + name;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        fail("cannot write the scratch file");
    return path;
}

QByteArray readScratch(const QString& path)
{
    QFile f(path);
    // An unreadable file gives an empty array, the same as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

LinkBench::LinkBench()
{
    sim.setWaitLimitMs(10LL * 60 * 1000);
    shared.DataDir = scratchFolder();
    // A nonzero result stops the run.
    if (link.Rs232cINIT(1) != 0)
        fail("the simulated port does not open");
    // As after a good link start.
    shared.LinkUp = 1;
    shared.MaxDiscNo = 400;
    shared.TarminalState = TARMINAL_FREE;
    test::RequestRegisters::frame(shared).FrameUnit = 1;
}

QByteArray wholeFrame(uint8_t type, const QByteArray& data)
{
    // Layout: STX, type, LEN low then high byte, data, checksum; 300 data bytes give LEN bytes
    // 0x2C, 0x01. The placeholder zero lets Make_Check_Sum see the full length before it is
    // overwritten.
    QByteArray f;
    f.append(char(STX));
    f.append(char(type));
    f.append(char(data.size() & 0xFF));
    f.append(char((data.size() >> 8) & 0xFF));
    f.append(data);
    f.append('\0');
    f[f.size() - 1] = char(Make_Check_Sum(f, int(f.size())));
    return f;
}

} // namespace tarvex::fuzz
