#pragma once

#include "frame/CddbDialogs.h"
#include "link/DiscReads.h"
#include "link/DiscText.h"
#include "link/TitleReception.h"
#include "link/Uploads.h"
#include "panel/ChangerControlTab.h"
#include "panel/DiscTrackChoice.h"
#include "panel/IdleTick.h"
#include "panel/LoadedDiscPresentation.h"
#include "panel/PlaybackKeys.h"
#include "panel/ProgramPanel.h"
#include "panel/PlayStatusDisplay.h"
#include "titles/AllDiscRead.h"
#include "titles/CddbLookup.h"
#include "titles/CddbMenu.h"
#include "titles/DiscListFile.h"
#include "titles/EditTabLoad.h"
#include "titles/TextEditTab.h"
#include "titles/UfnEditor.h"

namespace tarvex {

class frmOrn;

// What fills the main window: the Edit tab, the Control tab with its keys and program panel, the disc list
// file with the changer's reads behind it, the disc text loaders, the CDDB lookup with its menu, Read ALL
// DISCS, and the idle tick on the window's TM232c. Made after the window and before its load; goes before the
// window. The one place that wires the window itself: what it makes sees the window only through
// the narrow interfaces of frame/TabWindow.h.
class MainWindowPanels
{
public:
    explicit MainWindowPanels(frmOrn& window);
    ~MainWindowPanels();
    MainWindowPanels(const MainWindowPanels&) = delete;
    MainWindowPanels& operator=(const MainWindowPanels&) = delete;

    TextEditTab& editTab() { return m_editTab; }
    ChangerControlTab& controlTab() { return m_controlTab; }
    DiscListFile& discList() { return m_discList; }
    IdleTick& idleTick() { return m_idleTick; }
    PlaybackKeys& keys() { return m_keys; }
    ProgramPanel& program() { return m_program; }
    PlayStatusDisplay& statusDisplay() { return m_statusDisplay; }
    LoadedDiscPresentation& presentation() { return m_presentation; }
    DiscTrackChoice& choice() { return m_choice; }
    DiscText& discText() { return m_discText; }
    CddbLookup& cddbLookup() { return m_cddbLookup; }
    CddbMenu& cddbMenu() { return m_cddbMenu; }
    Uploads& uploads() { return m_uploads; }
    UfnEditor& ufnEditor() { return m_ufnEditor; }
    EditTabLoad& editLoad() { return m_editLoad; }
    AllDiscRead& allDiscRead() { return m_allDiscRead; }

    // The keys' hooks on the window: the input lock disables picOrn, a release puts the
    // status line back.
    static PlaybackKeys::Hooks keysHooks(frmOrn& window);

private:
    DiscTrackChoice::Hooks choiceHooks();
    CddbMenu::Needs cddbMenuNeeds();
    AllDiscRead::Needs allDiscReadNeeds();

    frmOrn& m_window;
    TitleReception m_titleReception;
    DiscReads m_discReads;
    DiscListFile m_discList;
    TextEditTab m_editTab;
    ChangerControlTab m_controlTab;
    IdleTick m_idleTick;
    PlaybackKeys m_keys;
    Uploads m_uploads;
    DiscText m_discText;
    ProgramPanel m_program;
    PlayStatusDisplay m_statusDisplay;
    LoadedDiscPresentation m_presentation;
    DiscTrackChoice m_choice;
    CddbDialogs m_cddbDialogs;
    CddbLookup m_cddbLookup;
    CddbMenu m_cddbMenu;
    UfnEditor m_ufnEditor;
    EditTabLoad m_editLoad;
    AllDiscRead m_allDiscRead;
};

} // namespace tarvex
