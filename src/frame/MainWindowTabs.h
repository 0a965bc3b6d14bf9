#pragma once

class QString;
class QWidget;

namespace tarvex {

// What the main window asks of the Edit tab. The disc titles subsystem fills it; until it
// does, the main window shows an empty panel and a close asks nothing.
class MainWindowEditTab {
public:
    virtual ~MainWindowEditTab() = default;

    // The first visit: builds the tab on picStab(0), shows it (frmOrn::Show_Tab_Panel(0))
    // and sets PANEL_EDIT_READY.
    virtual void Init_Text_Edit_Tab() = 0;
    // The save question: 6 Yes (saved), 7 No (edits dropped), 2 Cancel.
    virtual int Save_Text_Ask() = 0;
    // The tab holds edits neither saved nor dropped.
    virtual bool TextChanged() const = 0;
    // The disc loaded on the tab, 0 before the first load.
    virtual int EditDiscNo() const = 0;
    // The program's data folder changed (the options, a report of another unit): the
    // loaded disc, which belongs to the folder it was loaded from, is shown from the new one.
    virtual void dataFolderChanged() {}

    // The tab's widgets the main window touches; null while there is none.
    virtual QWidget* cmbTextDno() = 0; // gets the focus when the tab is shown
    virtual QWidget* cmdLoad() = 0;
    virtual QWidget* cmdSave() = 0;
    virtual QWidget* cmdReload() = 0;
};

// What the main window and the Edit tab ask of the Control tab. The changer control panel
// fills it.
class MainWindowControlTab {
public:
    virtual ~MainWindowControlTab() = default;

    // The first visit: builds the tab on picStab(1), shows it (frmOrn::Show_Tab_Panel(1))
    // and sets PANEL_CONTROL_READY.
    virtual void Init_Changer_Control_Tab() = 0;
    // The disc title list, which gets the focus when the tab is shown; null while none.
    virtual QWidget* cmbDTTL() = 0;
    // The Edit tab wrote the titles of disc discNo, which is not the disc in the player: the
    // disc title list shows its new title.
    virtual void discTitleChanged(int discNo, const QString& discTitle) = 0;
    // The program's data folder changed (the options, a report of another unit): the disc
    // lists, the disc shown and its titles are all taken from the new folder.
    virtual void dataFolderChanged() {}
};

} // namespace tarvex
