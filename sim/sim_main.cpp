// tarvexplus-changer-sim: the changer simulator on a pseudo-terminal. Prints the device
// path to open as the serial port on its first line, then serves until it is killed.
// With --paced the changer's bytes go out at the pace of a 9600-baud line; --mode 1 or 2
// sets the changer mode its reports tell (2: the PC may not drive it), --disc N (1 to 400)
// the disc in the player.
// What passes on the wire is logged on standard error, a unit a line:
// "PC <hex>" for the PC's units, "CH <hex>" for the changer's. With --timing FILE the
// line's times go to FILE, a line each: "O <ns> <hex>" when the last byte of a unit of
// the changer has gone out, "I <ns> <hex>" when bytes of the PC are read (monotonic
// nanoseconds of the simulator).

#include "sim/ChangerModel.h"
#include "sim/ChangerPeer.h"
#include "sim/PtyChannel.h"

#include "platform/Platform.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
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
    if (mode < 0 || disc < 0) {
        std::fprintf(stderr, "usage: %s [--paced] [--mode 1|2] [--disc 1..%d] [--timing FILE]\n", argv[0],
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
    std::printf("%s\n", qPrintable(channel.slavePath()));
    std::fflush(stdout);

    auto platform = tarvex::makeRealPlatform();
    tarvex::sim::ChangerModel model;
    model.database = tarvex::sim::SlotDatabase::sampleWithDiscText();
    model.setChangerMode(mode);
    model.setCurrentDisc(disc);
    tarvex::sim::ChangerPeer peer(*platform, channel, model);
    peer.onWire = [](const tarvex::sim::WireEntry& e) {
        std::fprintf(stderr, "%s %s\n", e.fromPc ? "PC" : "CH", qPrintable(tarvex::sim::hexOf(e.unit)));
        std::fflush(stderr);
    };
    return app.exec();
}
