#pragma once

#include "link/DiscTypes.h"

#include <QUrl>

#include <functional>

class QAction;
class QMenu;

namespace tarvex {

class CddbLookup;

// The CDDB2 menu: the client's dialogs for the last looked-up disc, submissions, and the
// re-lookup after a submission. The disc items follow CddbDiscLoaded; they are brought up to
// date whenever the menu opens and after each of its actions.
class CddbMenu {
public:
    struct Needs {
        // Each is skipped while empty (the Edit tab and the Control tab fill them).
        // Runs Submit Changes and New Disc Submit under the guard of the Edit tab's load:
        // not at all while a load runs, the line is owned or a wait runs below.
        std::function<void(const std::function<void()>&)> guarded;
        // The Edit tab's step for the disc just submitted (its slot and id); it never
        // changes which disc is loaded except through the load.
        std::function<void(const DiscIdRecord& disc)> showSubmittedDisc;
        // Before the submitted titles replace the Edit tab's unsaved edits of the same disc:
        // the save question; false when the user keeps the edits (Cancel).
        std::function<bool(const DiscIdRecord& disc)> mayReplaceEdits;
        std::function<void()> Show_Loaded_Disc;
        std::function<void()> Reload_Disc_Text;
        std::function<void()> takeDiscTitleText; // cmbTTTL takes the text of txtTTTL
        std::function<void(const QUrl&)> openUrl; // the music browser's page
    };

    // Fills the (empty) menu.
    CddbMenu(QMenu& menu, CddbLookup& lookup, Needs needs = {});

    void mnuCDDB2_ABT_Click();
    void mnuCDDB2_EXI_Click();
    void mnuCDDB2_UDI_Click();
    void mnuCDDB2_SMI_Click();
    void mnuCDDB2_NSM_Click();
    void mnuCDDB2_MBW_Click();
    void mnuCDDB2_REG_Click();
    void mnuCDDB2_OPT_Click();
    // Enables the four disc items while CddbDiscLoaded is not 0.
    void tmWeb_Timer();

    QAction* mnuCDDB2_ABT = nullptr;
    QAction* mnuCDDB2_EXI = nullptr;
    QAction* mnuCDDB2_UDI = nullptr;
    QAction* mnuCDDB2_SMI = nullptr;
    QAction* mnuCDDB2_NSM = nullptr;
    QMenu* mnuURL = nullptr;
    QAction* mnuCDDB2_MBW = nullptr;
    QAction* mnuCDDB2_REG = nullptr;
    QAction* mnuCDDB2_OPT = nullptr;

private:
    void submitChanges();
    void submitNewDisc();

    CddbLookup& lookup_;
    Needs needs_;
};

} // namespace tarvex
