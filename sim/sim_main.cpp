// tarvexplus-changer-sim: the changer simulator on a pseudo-terminal. Prints the device
// path to open as the serial port on its first line, then serves until it is killed.
// With --paced the changer's bytes go out at the pace of a 9600-baud line.
// What passes on the wire is logged on standard error, a unit a line:
// "PC <hex>" for the PC's units, "CH <hex>" for the changer's.

#include "sim/ChangerModel.h"
#include "sim/ChangerPeer.h"
#include "sim/PtyChannel.h"

#include "platform/Platform.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const bool paced = app.arguments().contains(QStringLiteral("--paced"));

    tarvex::sim::PtyChannel channel(paced ? 1146 : 0);
    if (!channel.ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(channel.error()));
        return 1;
    }
    std::printf("%s\n", qPrintable(channel.slavePath()));
    std::fflush(stdout);

    auto platform = tarvex::makeRealPlatform();
    tarvex::sim::ChangerModel model;
    tarvex::sim::ChangerPeer peer(*platform, channel, model);
    peer.onWire = [](const tarvex::sim::WireEntry& e) {
        std::fprintf(stderr, "%s %s\n", e.fromPc ? "PC" : "CH", qPrintable(tarvex::sim::hexOf(e.unit)));
        std::fflush(stderr);
    };
    return app.exec();
}
