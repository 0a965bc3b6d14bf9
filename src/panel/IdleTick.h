#pragma once

#include "store/DataFolder.h"

#include <QString>

#include <functional>

namespace tarvex {

class ChangerControlTab;
class ControlTabWindow;
class DiscListFile;
class DiscNumberBox;

// The idle tick of the main window's TM232c: while the link is up and the serial line is
// free, it applies a pending change of the changer's mode (the mode-change pass) or, when
// none is pending, refreshes the Control tab from the changer's status.
//
// A tick never nests: while one tick's pass or refresh runs, also inside its waits for the
// line, a reply or a box, further ticks do nothing. Neither does a tick that falls inside
// another handler's wait.
class IdleTick
{
public:
    IdleTick(ControlTabWindow& window, DiscListFile& discList, DiscNumberBox& cmbTextDno, ChangerControlTab& controlTab);

    void TM232c_Timer();
    // A failed read of the changer's disc list is tried this often in all before the pass
    // gives up and says so on the status line.
    static constexpr int DiscListTries = 3;

    // The play status display's refresh; returns true while it has more to draw. Until it
    // is filled the tick refreshes nothing.
    std::function<bool()> Refresh_Status_Display;

    // A tick's pass or refresh is running.
    bool running() const { return m_running; }

private:
    void modeChangePass();
    // Mode 1: the disc titles read from the changer; the Control tab when that worked.
    void pcControlPass();
    // Mode 2: the disc list from what the file knows; the Edit tab.
    void noPcControlPass();
    // The disc list file of folder (the pass's) fills the slots it does not know.
    void fillUnknown(const DataFolder& folder);
    void reloadLists();
    void setReloadEnabled(bool on);
    // Keeps the first file failure of a pass, shown once the pass has ended.
    void keep(bool ok, const QString& error);

    ControlTabWindow& m_window;
    DiscListFile& m_discList;
    DiscNumberBox& m_cmbTextDno;
    ChangerControlTab& m_controlTab;
    bool m_running = false;
    QString m_fileError;
    // Disc-list reads that failed in a row; the next ticks try again up to DiscListTries.
    int m_discListFailures = 0;
};

} // namespace tarvex
