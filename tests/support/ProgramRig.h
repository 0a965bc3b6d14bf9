#pragma once

#include "panel/MainWindowPanels.h"
#include "support/MainWindowRig.h"

#include <memory>

namespace tarvex::test {

// The main window with everything that fills it, as the program assembles it, on
// simulated time with the simulated changer.
struct ProgramRig : MainWindowRig {
    ProgramRig() : panels(std::make_unique<MainWindowPanels>(*window)) {}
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
