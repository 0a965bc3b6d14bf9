#pragma once

#include "frame/MainWindowTabs.h"

class QAction;
class QLabel;
class QMenu;
class QString;
class QTabWidget;
class QWidget;

namespace tarvex {

class Boxes;
class ChangerLink;
class Configuration;
class LinkUi;
struct Shared;

// The status line of the Edit tab (lbTextInfo); line 1 is the Control tab's.
constexpr int kEditLine = 0;

// What the tabs' handlers need of the program, in place of the main window itself, so that
// a handler can be built with a small double. The main window (frmOrn) fills all of them.

// The shared state, the configuration, the changer link, the boxes and the two status lines.
class TabServices {
public:
    virtual ~TabServices() = default;

    virtual Shared& shared() = 0;
    virtual Configuration& config() = 0;
    virtual ChangerLink& link() = 0;
    virtual LinkUi& ui() = 0;

    // Message 900 + id, or a text of the program's own, on status line 0 (Edit tab) or 1
    // (Control tab) for a while.
    virtual void Show_Status_Message(int line, int id) = 0;
    virtual void Show_Status_Text(int line, const QString& text) = 0;
};

// The window around the tabs: the picture `picOrn` holding the tab control `stMain` with the
// panels picStab(0) (Edit) and picStab(1) (Control), and the Read ALL DISCS menu item.
class TabPanels : public virtual TabServices {
public:
    // A panel's size; the status line takes the band from kStatusTop down.
    static constexpr int kPanelWidth = 960;
    static constexpr int kPanelHeight = 600;
    static constexpr int kStatusTop = 528;

    virtual QWidget* picOrn() const = 0;
    virtual QTabWidget* stMain() const = 0;
    virtual QWidget* picStab(int tab) const = 0;
    // Shows and enables panel `tab`, hides and disables the other.
    virtual void Show_Tab_Panel(int tab) = 0;
    virtual QAction* mnuAllRead() const = 0;
};

// What the Edit tab's side (the disc titles) needs besides: the hidden label behind its status
// line, the Control tab (told when a disc's titles change), the menus Read ALL DISCS holds
// back while it runs, and the boxes with progress boxes of their own.
class EditTabWindow : public virtual TabPanels {
public:
    virtual QLabel* lbBackTextInfo() const = 0;
    // Null until the Control tab is there.
    virtual MainWindowControlTab* controlTab() const = 0;
    virtual QAction* mnuopt() const = 0;
    virtual QMenu* mnuCDDB2() const = 0;
    virtual QAction* mnuHelp() const = 0;
    virtual Boxes& boxes() = 0;
};

// What the Control tab's side (the changer control panel) needs besides: the tab switch, the
// hidden label behind its status line and the Edit tab.
class ControlTabWindow : public virtual TabPanels {
public:
    // Selects a tab by code; the caller runs stMain_Click for the change.
    virtual void selectTab(int tab) = 0;
    virtual void stMain_Click(int previousTab) = 0;
    virtual QLabel* lbPLAYINFO() const = 0;
    // Null until the Edit tab is there.
    virtual MainWindowEditTab* editTab() const = 0;
};

} // namespace tarvex
