#pragma once

#include "frame/MainWindowTabs.h"
#include "panel/ControlTab.h"
#include "panel/DiscTrackLists.h"
#include "panel/PanelState.h"

#include <QPointer>
#include <QString>

#include <functional>

namespace tarvex {

class TabPanels;

// The Control tab on the main window's panel picStab(1): the tab's widgets, its own
// variables, its disc and track lists, and its first set-up.
class ChangerControlTab : public MainWindowControlTab
{
public:
    explicit ChangerControlTab(TabPanels& window);
    ~ChangerControlTab() override;
    ChangerControlTab(const ChangerControlTab&) = delete;
    ChangerControlTab& operator=(const ChangerControlTab&) = delete;

    // The first set-up: fonts, the lists refilled with the disc in the player selected, the
    // panel shown, PANEL_CONTROL_READY set.
    void Init_Changer_Control_Tab() override;
    ListCombo* cmbDTTL() override { return m_tab->cmbDTTL; }
    // The first item of disc discNo in the disc title list takes the title.
    void discTitleChanged(int discNo, const QString& discTitle) override;
    // Nothing of the old folder stays: the disc lists are filled from the new folder's disc
    // list file and the titles shown go; the next refresh presents the disc in the player
    // from the new folder.
    void dataFolderChanged() override;

    // Refills the disc lists from the data folder's disc list file.
    bool Open_TMPFile_DISC(QString* error = nullptr);

    ControlTab& tab() { return *m_tab; }
    PanelState& state() { return m_state; }
    DiscTrackLists& lists() { return m_lists; }

    // The play status display's part of the first set-up; nothing runs while they are empty.
    std::function<void()> Reset_Status_Cache;
    std::function<void()> Show_Current_Disc_No;
    std::function<void()> Show_Current_Track_No;

private:
    TabPanels& m_window;
    QPointer<ControlTab> m_tab;
    PanelState m_state;
    DiscTrackLists m_lists;
};

} // namespace tarvex
