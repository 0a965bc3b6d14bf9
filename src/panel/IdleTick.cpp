#include "panel/IdleTick.h"

#include "frame/Configuration.h"
#include "frame/TabWindow.h"
#include "frame/MainWindowTabs.h"
#include "frame/ProgramTitle.h"
#include "link/ChangerLink.h"
#include "link/LinkUi.h"
#include "panel/ChangerControlTab.h"
#include "titles/DiscListFile.h"
#include "titles/DiscNumberBox.h"

#include <QAction>
#include <QScopedValueRollback>
#include <QTabWidget>

namespace tarvex {

IdleTick::IdleTick(ControlTabWindow& window, DiscListFile& discList, DiscNumberBox& cmbTextDno, ChangerControlTab& controlTab)
    : m_window(window), m_discList(discList), m_cmbTextDno(cmbTextDno), m_controlTab(controlTab)
{
}

void IdleTick::TM232c_Timer()
{
    const Shared& shared = m_window.shared();
    if (m_running)
        return;
    // A tick with nothing to do puts the timer to sleep, so an idle program does not wake
    // 500 times a second. What gives it work wakes it again: a good link start and the
    // end of every claim of the line (the changer's reports come under one) start it, and
    // so does the delayed mode change.
    Timer& tick = m_window.link().TM232c;
    if (shared.LinkUp != 1 || shared.TarminalState != TARMINAL_FREE) {
        tick.stop();
        return;
    }
    // Inside another handler's wait the line may look free while that handler's sequence
    // is still under way; the next tick after it comes soon enough.
    if (!m_window.link().lineFreeForHandler())
        return;
    // Nothing is read or written for a unit whose data folder is not in force yet.
    if (m_window.link().dataFolderPending())
        return;
    const QScopedValueRollback<bool> running(m_running, true);

    if (shared.ModeChangePending) {
        modeChangePass();
        // Mode 0 keeps the pass pending until the changer's mode report, whose bracket
        // wakes the tick again.
        if (shared.ModeChangePending && shared.status.ChangerMode == 0)
            tick.stop();
        return;
    }
    const bool more = !shared.FirstRefreshPending && Refresh_Status_Display && Refresh_Status_Display();
    if (!more)
        tick.stop();
}

void IdleTick::modeChangePass()
{
    Shared& shared = m_window.shared();
    m_discList.DiscListLoaded = false;
    const int16_t mode = shared.status.ChangerMode;
    if (mode != 1 && mode != 2) {
        // Not reported yet: the pass stays pending and runs again on the next tick.
        return;
    }
    // Taken as the pass starts, so that a change the changer reports while the pass waits
    // stays pending for the next tick instead of being cleared with this one.
    shared.ModeChangePending = false;
    m_fileError.clear();
    if (mode == 1)
        pcControlPass();
    else
        noPcControlPass();
    if (!m_fileError.isEmpty())
        m_window.ui().Show_Error_Dialog(m_fileError, programTitle(), 0);
}

void IdleTick::pcControlPass()
{
    Shared& shared = m_window.shared();
    // The disc list is this unit's and goes into its folder, whatever unit reports during
    // the read.
    const DiscPlace place = shared.place();
    QString error;
    const DiscListRefresh refresh =
        m_discList.Refresh_TMPFile_DISC(place.folder, m_window.config().programFolder() + QLatin1Char('/'), &error);
    const bool filesOk = refresh.filesOk;
    keep(filesOk, error);
    const bool listRead = refresh.listRead;
    // Only the changer's side is tried again: a file that cannot be written is reported once.
    const bool readFailed = !listRead && filesOk;
    if (readFailed && ++m_discListFailures < DiscListTries) {
        // A busy moment of the line or the PC: the next tick reads the list again.
        shared.ModeChangePending = true;
        return;
    }
    m_discListFailures = 0;
    if (listRead) {
        m_window.selectTab(1);
        m_window.stMain_Click(0);
        m_window.stMain()->setTabEnabled(1, true);
        m_window.mnuAllRead()->setEnabled(true);
    } else {
        fillUnknown(place.folder);
        m_window.selectTab(0);
        m_window.stMain_Click(1);
        // The playback keys and the play status need no disc list.
        m_window.stMain()->setTabEnabled(1, readFailed);
        m_window.mnuAllRead()->setEnabled(false);
    }
    reloadLists();
    setReloadEnabled(true);
    m_window.stMain()->show();
    shared.FirstRefreshPending = false;
    if (readFailed)
        m_window.Show_Status_Text(0, QStringLiteral("The changer's disc list could not be read. OPTIONS, UPDATE reads it again."));
}

void IdleTick::noPcControlPass()
{
    Shared& shared = m_window.shared();
    m_discListFailures = 0;
    fillUnknown(shared.DataDir);
    reloadLists();
    setReloadEnabled(false);
    shared.FirstRefreshPending = false;
    // The Edit tab goes in front before the Control tab is disabled, so that disabling it
    // never moves the selection by itself.
    m_window.selectTab(0);
    m_window.stMain()->setTabEnabled(1, false);
    m_window.stMain_Click(1);
    m_window.stMain()->show();
    m_window.mnuAllRead()->setEnabled(false);
}

void IdleTick::fillUnknown(const DataFolder& folder)
{
    QString error;
    keep(m_discList.Fill_TMPFile_DISC_Unknown(folder, &error), error);
}

void IdleTick::reloadLists()
{
    QString error;
    keep(m_cmbTextDno.Create_cmbDNO_List(m_window.shared().DataDir, &error), error);
    error.clear();
    keep(m_controlTab.Open_TMPFile_DISC(&error), error);
}

void IdleTick::setReloadEnabled(bool on)
{
    if (MainWindowEditTab* edit = m_window.editTab()) {
        if (QWidget* reload = edit->cmdReload())
            reload->setEnabled(on);
    }
}

void IdleTick::keep(bool ok, const QString& error)
{
    if (!ok && m_fileError.isEmpty())
        m_fileError = error;
}

} // namespace tarvex
