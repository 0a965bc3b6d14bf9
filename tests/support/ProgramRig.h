#pragma once

#include "panel/MainWindowPanels.h"
#include "platform/ListCombo.h"
#include "support/DataFolder.h"
#include "support/MainWindowRig.h"

#include <QStringList>

#include <memory>

namespace tarvex::test {

// Simulated time a test gives the program for a whole pass: long enough for the whole
// 400-slot read on the simulated line.
constexpr qint64 kPassLimitMs = 10 * 60 * 1000;

// The texts of a list's items, top first.
inline QStringList itemsOf(const ListCombo& list)
{
    QStringList out;
    for (int i = 0; i < list.count(); ++i)
        out << QString::fromLatin1(list.item(i));
    return out;
}

// The main window with everything that fills it, as the program assembles it, on
// simulated time with the simulated changer.
struct ProgramRig : MainWindowRig {
    explicit ProgramRig(bool cddbOnWorker = false)
        : MainWindowRig(cddbOnWorker), panels(std::make_unique<MainWindowPanels>(*window))
    {
    }
    ~ProgramRig() { panels.reset(); }

    std::unique_ptr<MainWindowPanels> panels;

    // Runs the clock in steps of stepMs until done() holds; false when limitMs ran out first.
    template <typename Done>
    bool runUntil(Done done, qint64 limitMs, qint64 stepMs = 1)
    {
        for (qint64 t = 0; !done(); t += stepMs) {
            if (t >= limitMs)
                return false;
            sim.runForMs(stepMs);
        }
        return true;
    }
};

} // namespace tarvex::test
