// tarvexplus-changer-sim: the changer simulator on a pseudo-terminal. Prints the device
// path to open as the serial port on its first line, then serves until it is killed.
// With --paced the changer's bytes go out at the pace of a 9600-baud line; --mode 1 or 2
// sets the changer mode its reports tell (2: the PC may not drive it), --disc N (1 to 400)
// the disc in the player, --bad-sum-every N (1 to 1000) gives every Nth frame of the
// changer a wrong checksum, so the PC asks for it again; --text-blocks N (1 to 40) sends
// the titles as text frames of N bytes each, every block after the first numbered 2 (with
// N = 1, a doubled letter gives two equal blocks).
// What passes on the wire is logged on standard error, a unit a line:
// "PC <hex>" for the PC's units, "CH <hex>" for the changer's. With --timing FILE the
// line's times go to FILE, a line each: "O <ns> <hex>" when the last byte of a unit of
// the changer has gone out, "I <ns> <hex>" when bytes of the PC are read (monotonic
// nanoseconds of the simulator).
// With --memory-in-home the title memory is kept in "changer-sim-memory.txt" in the
// program's home, found from the program's arguments given after "--" as the program finds
// it, so titles saved into the changer are there at the next start.

#include "sim/ChangerModel.h"
#include "sim/ChangerPeer.h"
#include "sim/PtyChannel.h"

#include "platform/AtomicFile.h"
#include "platform/Platform.h"
#include "platform/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QSocketNotifier>
#include <QStringList>
#include <QTimer>

#include <csignal>
#include <limits>
#include <memory>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &c, 1);
}

// The title memory file: read at start, written a moment after the PC's last title frame
// and when the simulator is told to stop.
class MemoryFile
{
public:
    MemoryFile(QString path, tarvex::sim::SlotDatabase& db) : m_path(std::move(path)), m_db(db)
    {
        m_timer.setSingleShot(true);
        m_timer.setInterval(500);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { save(); });
    }

    void load()
    {
        QFile file(m_path);
        if (!file.exists())
            return;
        QString why;
        if (!file.open(QIODevice::ReadOnly))
            why = file.errorString();
        else if (m_db.loadTitleMemory(file.readAll(), &why))
            return;
        std::fprintf(stderr,
                     "The title memory file %s cannot be used (%s): the simulator starts with an empty title "
                     "memory, and the file is replaced when titles are next saved.\n",
                     qPrintable(m_path), qPrintable(why));
        m_db.clearTitleMemory();
    }

    void changed()
    {
        m_changed = true;
        m_timer.start();
    }

    // Writes the memory when the PC changed it since the last write.
    void save()
    {
        m_timer.stop();
        if (!m_changed)
            return;
        QString error;
        if (!QDir().mkpath(QFileInfo(m_path).absolutePath()))
            error = QStringLiteral("cannot make the folder of ") + m_path;
        else if (tarvex::writeFileAtomic(m_path, m_db.titleMemoryText(), &error))
            m_changed = false;
        if (m_changed)
            std::fprintf(stderr, "The title memory was not saved: %s\n", qPrintable(error));
    }

private:
    QString m_path;
    tarvex::sim::SlotDatabase& m_db;
    QTimer m_timer;
    bool m_changed = false;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The simulator's own options stand before "--"; the program's arguments after it.
    QStringList args = app.arguments();
    QStringList programArgs{args.value(0)};
    if (const qsizetype cut = args.indexOf(QStringLiteral("--")); cut >= 0) {
        programArgs += args.mid(cut + 1);
        args = args.mid(0, cut);
    }
    const bool paced = args.contains(QStringLiteral("--paced"));
    // The number after an option, or fallback when the option is not given; -1 when it is
    // given without a number in [low, high].
    const auto option = [&args](const char* name, int fallback, int low, int high) {
        const qsizetype at = args.indexOf(QLatin1String(name));
        if (at < 0)
            return fallback;
        bool ok = false;
        const int v = at + 1 < args.size() ? args.at(at + 1).toInt(&ok) : 0;
        return ok && v >= low && v <= high ? v : -1;
    };
    const int mode = option("--mode", 1, 1, 2);
    const int disc = option("--disc", 1, 1, tarvex::sim::SlotDatabase::SlotCount);
    const int badSumEvery = option("--bad-sum-every", 0, 1, 1000);
    const int nakDataFrame = option("--nak-data-frame", 0, 2, 1000);
    const int textBlocks = option("--text-blocks", 0, 1, 40);
    const bool doubledAcks = args.contains(QStringLiteral("--doubled-acks"));
    if (mode < 0 || disc < 0 || badSumEvery < 0 || nakDataFrame < 0 || textBlocks < 0) {
        std::fprintf(stderr,
                     "usage: %s [--paced] [--mode 1|2] [--disc 1..%d] [--bad-sum-every N] [--doubled-acks] [--nak-data-frame K] [--text-blocks N] [--timing FILE] "
                     "[--memory-in-home [-- PROGRAM ARGUMENTS]]\n",
                     argv[0],
                     tarvex::sim::SlotDatabase::SlotCount);
        return 2;
    }

    tarvex::sim::PtyChannel channel(paced ? 1146 : 0);
    if (!channel.ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(channel.error()));
        return 1;
    }
    std::FILE* timing = nullptr;
    if (const qsizetype at = args.indexOf(QStringLiteral("--timing")); at >= 0 && at + 1 < args.size()) {
        timing = std::fopen(QFile::encodeName(args.at(at + 1)).constData(), "w");
        if (!timing) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(args.at(at + 1)));
            return 1;
        }
        const auto log = [timing](char what) {
            return [timing, what](qint64 ns, const QByteArray& bytes) {
                std::fprintf(timing, "%c %lld %s\n", what, static_cast<long long>(ns), bytes.toHex().constData());
                std::fflush(timing);
            };
        };
        channel.onUnitOut = log('O');
        channel.onBytesIn = log('I');
    }
    auto platform = tarvex::makeRealPlatform();
    tarvex::sim::ChangerModel model;
    model.database = tarvex::sim::SlotDatabase::sampleWithDiscText();
    if (textBlocks > 0) {
        model.database.textFrames = true;
        model.database.textBlockBytes = textBlocks;
        model.database.continuationBlock = 2;
    }
    model.setChangerMode(mode);
    model.setCurrentDisc(disc);
    tarvex::sim::ChangerPeer peer(*platform, channel, model);
    peer.onWire = [&peer, badSumEvery, frames = 0](const tarvex::sim::WireEntry& e) mutable {
        std::fprintf(stderr, "%s %s\n", e.fromPc ? "PC" : "CH", qPrintable(tarvex::sim::hexOf(e.unit)));
        std::fflush(stderr);
        // The frame after this one goes out damaged.
        if (badSumEvery > 0 && !e.fromPc && e.unit.size() > 1 && ++frames % badSumEvery == badSumEvery - 1)
            peer.faults.badChecksums = 1;
    };

    // Every frame of the PC answered with two ACKs, each its own write; the PC's Kth data
    // frame NAKed four times.
    if (doubledAcks)
        peer.faults.doubledAcks = std::numeric_limits<int>::max();
    peer.onPcDataFrame = [&peer, nakDataFrame, taken = 0](const QByteArray&) mutable {
        if (++taken == nakDataFrame - 1)
            peer.faults.nakFrames = 4;
    };

    std::unique_ptr<MemoryFile> memory;
    std::unique_ptr<QSocketNotifier> stopNotifier;
    if (args.contains(QStringLiteral("--memory-in-home"))) {
        const QString home = tarvex::resolveProgramHome(programArgs).folder;
        memory = std::make_unique<MemoryFile>(home + QStringLiteral("/changer-sim-memory.txt"), model.database);
        memory->load();
        peer.onPcDataFrame = [&memory, nak = std::move(peer.onPcDataFrame)](const QByteArray& frame) {
            nak(frame);
            memory->changed();
        };
        // Told to stop, the simulator saves what it holds first.
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) == 0) {
            stopNotifier = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
            QObject::connect(stopNotifier.get(), &QSocketNotifier::activated, &app, &QCoreApplication::quit);
            std::signal(SIGTERM, onSignal);
            std::signal(SIGINT, onSignal);
        }
    }
    // Printed once the memory is read, so that its message stands before the path.
    std::printf("%s\n", qPrintable(channel.slavePath()));
    std::fflush(stdout);
    const int result = app.exec();
    if (memory)
        memory->save();
    return result;
}
