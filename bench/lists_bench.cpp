// bench-lists: the Control tab's disc lists for 100 and 400 discs: the fill from the disc
// list file and each order and kind filter, timed in this process, each step followed by
// its reference: a bare QComboBox cleared and filled with the items the step left in the
// disc list. Prints a line per step and run: "<step>-<discs> <us>" and "bare-<step>-<discs> <us>".
#include "link/Shared.h"
#include "panel/ControlTab.h"
#include "panel/DiscTrackLists.h"
#include "panel/PanelState.h"
#include "titles/DiscListFile.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>

using namespace tarvex;

namespace {

// n discs of every kind, their titles in no order.
bool writeDiscList(const QString& dataDir, int n)
{
    static const char* const kinds[] = {"32", "33", "160", "16", "17", "34"};
    std::vector<DiscListRecord> records;
    for (int k = 1; k <= n; ++k) {
        DiscListRecord r;
        r.line1 = "[" + QByteArray::number(k).rightJustified(3, ' ') + "] Title " + QByteArray::number((k * 7919) % n)
                  + " of a disc";
        r.mediaKind = kinds[k % 6];
        r.maxTno = "12";
        records.push_back(r);
    }
    const QByteArray content = discListContent(records);
    QFile f(dataDir + QStringLiteral("tempdisc.txt"));
    return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
}

struct Lists {
    QTemporaryDir dir;
    QString dataDir = dir.path() + QStringLiteral("/");
    Shared shared;
    PanelState state;
    ControlTab tab;
    DiscTrackLists lists{tab, shared, state};
    QComboBox bare;

    explicit Lists(int n)
    {
        shared.MaxDiscNo = 400;
        shared.status.ChangerMode = 1;
        shared.status.CurDiscNo = int16_t(n / 2);
    }
};

qint64 timeUs(const std::function<void()>& step)
{
    QElapsedTimer t;
    t.start();
    step();
    return t.nsecsElapsed() / 1000;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int sizes[] = {100, 400};
    std::map<int, std::unique_ptr<Lists>> all;
    for (int n : sizes) {
        all[n] = std::make_unique<Lists>(n);
        if (!writeDiscList(all[n]->dataDir, n))
            return 1;
    }
    struct Step {
        const char* name;
        std::function<void(Lists&)> run;
    };
    const Step steps[] = {
        {"fill", [](Lists& l) { l.lists.Open_TMPFile_DISC(l.dataDir); }},
        {"by-name", [](Lists& l) { l.lists.optStringSellect_Click(1); }},
        {"by-number", [](Lists& l) { l.lists.optStringSellect_Click(0); }},
        {"no-dvd", [](Lists& l) { l.lists.optDiscSellect_Click(1); }},
        {"no-cd", [](Lists& l) { l.lists.optDiscSellect_Click(2); }},
        {"all-kinds", [](Lists& l) { l.lists.optDiscSellect_Click(0); }},
    };
    for (int run = 0; run < 25; ++run) {
        for (int n : sizes) {
            Lists& l = *all[n];
            for (const Step& step : steps) {
                const qint64 us = timeUs([&] { step.run(l); });
                QStringList items;
                for (int i = 0; i < l.tab.cmbDTTL->count(); ++i)
                    items << l.tab.cmbDTTL->itemText(i);
                const qint64 bareUs = timeUs([&] {
                    l.bare.clear();
                    for (const QString& item : items)
                        l.bare.addItem(item);
                });
                if (items.isEmpty()) {
                    std::printf("failed %s-%d the list is empty\n", step.name, n);
                    continue;
                }
                std::printf("%s-%d %lld\nbare-%s-%d %lld\n", step.name, n, static_cast<long long>(us), step.name, n,
                            static_cast<long long>(bareUs));
            }
        }
    }
    return 0;
}
