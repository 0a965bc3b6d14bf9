// bench-lists: the Control tab's disc lists for 400 discs: the fill from the disc list
// file and each order and kind filter, timed in this process. Prints a line per figure:
// "<name> <median us> <max us>".
#include "link/Shared.h"
#include "panel/ControlTab.h"
#include "panel/DiscTrackLists.h"
#include "panel/PanelState.h"
#include "platform/LineFile.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace tarvex;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString dataDir = dir.path() + QStringLiteral("/");
    // 400 discs of every kind, their titles in no order.
    static const char* const kinds[] = {"32", "33", "160", "16", "17", "34"};
    LineWriter w;
    for (int n = 1; n <= 400; ++n) {
        const int scrambled = (n * 7919) % 400;
        w.line(QByteArray("[") + QByteArray::number(n).rightJustified(3, ' ') + "] Title " +
               QByteArray::number(scrambled) + " of a disc");
        w.line(kinds[n % 6]);
        for (const char* v : {"0", "0", "1", "1", "12"})
            w.line(v);
    }
    QFile f(dataDir + QStringLiteral("tempdisc.txt"));
    if (!f.open(QIODevice::WriteOnly) || f.write(w.content()) != w.content().size())
        return 1;
    f.close();

    Shared shared;
    shared.MaxDiscNo = 400;
    shared.status.ChangerMode = 1;
    shared.status.CurDiscNo = 200;
    PanelState state;
    ControlTab tab;
    DiscTrackLists lists(tab, shared, state);

    const auto time = [](const char* name, const std::function<void()>& step) {
        std::vector<qint64> us;
        for (int i = 0; i < 25; ++i) {
            QElapsedTimer t;
            t.start();
            step();
            us.push_back(t.nsecsElapsed() / 1000);
        }
        std::sort(us.begin(), us.end());
        std::printf("%s %lld %lld\n", name, static_cast<long long>(us[us.size() / 2]), static_cast<long long>(us.back()));
    };
    time("fill", [&] { lists.Open_TMPFile_DISC(dataDir); });
    time("by-name", [&] { lists.optStringSellect_Click(1); });
    time("by-number", [&] { lists.optStringSellect_Click(0); });
    time("no-dvd", [&] { lists.optDiscSellect_Click(1); });
    time("no-cd", [&] { lists.optDiscSellect_Click(2); });
    time("all-kinds", [&] { lists.optDiscSellect_Click(0); });
    return 0;
}
