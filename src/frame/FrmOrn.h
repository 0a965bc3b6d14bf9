#pragma once

#include "frame/FrameUi.h"
#include "frame/TabWindow.h"
#include "link/ChangerLink.h"
#include "platform/Timer.h"

#include <QMainWindow>
#include <QPointer>
#include <QTemporaryDir>
#include <QUrl>

#include <functional>

class QAction;
class QLabel;
class QMenu;
class QScrollArea;
class QScrollBar;
class QSettings;
class QTabWidget;

namespace tarvex {

class CddbClient;
class Configuration;
class MainWindowControlTab;
class MainWindowEditTab;
class Platform;
class frmOptions;
struct Shared;

// The main window: one picture `picOrn` holding the tab control `stMain` with the Edit tab
// (panel picStab(0)) and the Control tab (panel picStab(1)), scrolled when the window is
// smaller than it; the menus; the two status lines. It owns the changer link and the
// frame's side of the link's interface. The tabs' contents belong to the disc titles and
// the changer control panel, which reach the window through the accessors below and fill
// MainWindowEditTab / MainWindowControlTab. The tabs' handlers see the window only through
// EditTabWindow and ControlTabWindow.
class frmOrn : public QMainWindow, public EditTabWindow, public ControlTabWindow {
    Q_OBJECT
public:
    struct Hooks {
        // The link's platform message box, busy pointer and fatal end (see FrameUi::Hooks);
        // the data-folder switch is always the configuration's.
        FrameUi::Hooks link;
        // Ends the program after a close. Left empty: the application's event loop ends.
        std::function<void()> endProgram;
        // Opens a document with the desktop's program for it. Left empty: QDesktopServices.
        std::function<void(const QUrl&)> openUrl;
    };

    // The window position is kept in positionStore (section "WindowsPosition").
    frmOrn(Platform& platform, Shared& shared, Configuration& config, CddbClient& cddb, QSettings& positionStore,
           Hooks hooks = {}, QWidget* parent = nullptr);
    ~frmOrn() override;

    // The tabs' owners; until they are set the panels stay empty, and a close asks nothing.
    void setEditTab(MainWindowEditTab* tab) { editTab_ = tab; }
    void setControlTab(MainWindowControlTab* tab) { controlTab_ = tab; }
    MainWindowEditTab* editTab() const override { return editTab_; }
    MainWindowControlTab* controlTab() const override { return controlTab_; }
    // The data folder changed: the Control tab, then the Edit tab, follow it.
    void dataFolderChanged();

    Shared& shared() override { return shared_; }
    Configuration& config() override { return config_; }
    ChangerLink& link() override { return link_; }
    FrameUi& ui() override { return ui_; }
    Boxes& boxes() override { return ui_.boxes(); }
    // The CDDB client every CDDB call goes through.
    CddbClient& CddbControl() { return cddb_; }

    // ---- The window's events ---------------------------------------------------------

    // The load: position, captions, start values, the CDDB client, show, the serial port
    // and the link start (or the road without a changer). Returns when all has run.
    void Form_Load();
    // Keeps the window within its content; the bars follow from the scroll area.
    void Form_Resize();
    // Fits the window to its content.
    void Form_DblClick();
    // The close: sets cancel to keep the window open.
    void Form_Unload(bool& cancel);

    // ---- Tabs ------------------------------------------------------------------------

    // The tab switch; run when the user picks a tab, and by code after it selects one.
    // Running it twice for one change gives the same result.
    void stMain_Click(int previousTab = 0) override;
    // Selects a tab by code without running the switch; the caller runs stMain_Click itself,
    // so the switch runs once for the change.
    void selectTab(int tab) override;
    // Shows and enables panel `tab` (0 or 1), hides and disables the other one and gives
    // the focus to the tab's first list.
    void Show_Tab_Panel(int tab) override;

    // ---- Status lines ----------------------------------------------------------------

    // Shows message 900 + id on line 0 (the Edit tab's lbTextInfo) or line 1 (the Control
    // tab's lbAudioInfo) for 6 seconds; then the resting texts return every second.
    void Show_Status_Message(int line, int id) override;
    // A text of the program's own on status line 0 (Edit tab) or 1, shown like a message.
    void Show_Status_Text(int line, const QString& text) override;
    void tm_display_Timer();

    // ---- Menus -----------------------------------------------------------------------

    void mnuHelp_Click();
    // Opens a document or a web page with the desktop's program for it (the openUrl hook when set).
    void openDocument(const QUrl& url);
    // Opens the options dialog without waiting for it; an open one is brought to the front.
    void mnuopt_Click();
    // The options dialog last opened; null before the first.
    frmOptions* optionsDialog() const { return frmOptions_.get(); }

    // ---- Widgets ---------------------------------------------------------------------

    QWidget* picOrn() const override { return picOrn_; }
    QTabWidget* stMain() const override { return stMain_; }
    // The tab panels, plain containers of kPanelWidth x kPanelHeight pixels whose bottom
    // band (from kStatusTop) carries the status line.
    QWidget* picStab(int tab) const override { return tab == 0 ? picStab0_ : picStab1_; }
    QLabel* lbTextInfo() const { return lbTextInfo_; }
    QLabel* lbAudioInfo() const { return lbAudioInfo_; }
    // Hidden labels holding the status lines' resting texts: the path of the title file on
    // the Edit tab (the Edit tab's loaders fill it), the play state on the Control tab.
    QLabel* lbBackTextInfo() const override { return lbBackTextInfo_; }
    QLabel* lbPLAYINFO() const override { return lbPLAYINFO_; }
    QAction* mnuAllRead() const override { return mnuAllRead_; }
    QAction* mnuopt() const override { return mnuopt_; }
    QMenu* mnuCDDB2() const override { return mnuCDDB2_; }
    QAction* mnuHelp() const override { return mnuHelp_; }
    QScrollArea* scrollArea() const { return scrollArea_; }
    QScrollBar* HScroll1() const;
    QScrollBar* VScroll1() const;

    // The window's size (inside, menu bar included) that shows the whole content.
    QSize contentFitSize() const;

    // ---- Timers ----------------------------------------------------------------------

    Timer tm_display;         // the status line's resting text
    Timer tmContinue_disable; // holds back the skip and search keys after entering the Control tab

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    FrameUi::Hooks linkHooks();
    void buildWindow();
    void focusFirstList(int tab);
    // The panel of a tab already set up, else the tab's first-visit set-up.
    void showOrSetUpTab(int tab, int16_t readyBit, const std::function<void()>& firstVisit, bool hasOwner);
    void restoreWindowPosition();
    // Stores a place in pixels as the window position in twips; a failure is shown.
    void storeWindowPosition(const QRect& place);
    void setUpCddbClient();
    void runWithoutChanger();
    // The close may not end the program while the serial line is in use below it.
    bool lineInUse() const;
    // A CDDB call waits for the server below, and nothing holds the line.
    bool lookupWaitsAlone() const;
    void showStatusText(QLabel* label, const QString& text);

    Platform& platform_;
    Shared& shared_;
    Configuration& config_;
    CddbClient& cddb_;
    QSettings& positionStore_;
    Hooks hooks_;
    FrameUi ui_;
    ChangerLink link_;
    MainWindowEditTab* editTab_ = nullptr;
    MainWindowControlTab* controlTab_ = nullptr;
    std::unique_ptr<QTemporaryDir> helpSpare_;
    std::unique_ptr<frmOptions> frmOptions_;

    QScrollArea* scrollArea_ = nullptr;
    QWidget* picOrn_ = nullptr;
    QTabWidget* stMain_ = nullptr;
    QWidget* picStab0_ = nullptr;
    QWidget* picStab1_ = nullptr;
    QLabel* lbTextInfo_ = nullptr;
    QLabel* lbAudioInfo_ = nullptr;
    QLabel* lbBackTextInfo_ = nullptr;
    QLabel* lbPLAYINFO_ = nullptr;
    QAction* mnuAllRead_ = nullptr;
    QAction* mnuopt_ = nullptr;
    QMenu* mnuCDDB2_ = nullptr;
    QAction* mnuHelp_ = nullptr;
};

// The status line's text for line and id: message 900 + id, with the disc number (Edit
// line, ids 7 and 8) or ON / OFF (Control line, ids 23 and 26) appended.
QString statusMessageText(const Shared& shared, int editDiscNo, int line, int id);
// The status label's point size for a text: 22 up to 30 characters, 14 up to 40, else 12.
int statusPointSize(const QString& text);

} // namespace tarvex
