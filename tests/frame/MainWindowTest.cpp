#include "frame/FrmOrn.h"
#include "frame/MainWindowTabs.h"
#include "frame/ProgramTitle.h"
#include "frame/ProxyFile.h"
#include "frame/Twips.h"
#include "frame/WindowPosition.h"
#include "link/ProgramPlayFile.h"
#include "platform/Messages.h"
#include "support/DataFolder.h"
#include "support/MainWindowRig.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <deque>

using namespace tarvex;
using namespace tarvex::test;

namespace {

// The Edit tab as its first visit and its save question look from the main window.
struct FakeEditTab : MainWindowEditTab {
    // The three buttons and the combo box are children of tab 0's panel, so their visibility and
    // enabled state follow that panel.
    FakeEditTab(frmOrn& window, Shared& shared) : window(window), shared(shared)
    {
        dno = new QComboBox(window.picStab(0));
        load = new QPushButton(QStringLiteral("Load"), window.picStab(0));
        save = new QPushButton(QStringLiteral("Save"), window.picStab(0));
        reload = new QPushButton(QStringLiteral("Reload"), window.picStab(0));
        // Save starts enabled so that the close tests can check that it ends up disabled after the
        // question.
        save->setEnabled(true);
    }
    void Init_Text_Edit_Tab() override
    {
        // Counts first visits, shows the tab's panel and marks it ready in PanelFlags, the flag
        // the window is expected to consult so it does not set the tab up again.
        ++inits;
        window.Show_Tab_Panel(0);
        shared.PanelFlags |= PANEL_EDIT_READY;
    }
    int Save_Text_Ask() override
    {
        ++asked;
        // Records what the window had set while the question was open: FormBusy on and the three
        // edit buttons disabled.
        busyWhileAsked = bool(shared.FormBusy);
        buttonsOffWhileAsked = !load->isEnabled() && !save->isEnabled() && !reload->isEnabled();
        // The default answer 6 saves; 2 cancels the close and 7 closes without saving.
        return answer;
    }
    bool TextChanged() const override { return changed; }
    int EditDiscNo() const override { return discNo; }
    QWidget* cmbTextDno() override { return dno; }
    QWidget* cmdLoad() override { return load; }
    QWidget* cmdSave() override { return save; }
    QWidget* cmdReload() override { return reload; }

    frmOrn& window;
    Shared& shared;
    bool changed = false;
    int discNo = 0;
    QComboBox* dno;
    QPushButton* load;
    QPushButton* save;
    QPushButton* reload;
    int inits = 0;
    int asked = 0;
    int answer = 6;
    bool busyWhileAsked = false;
    bool buttonsOffWhileAsked = false;
};

struct FakeControlTab : MainWindowControlTab {
    FakeControlTab(frmOrn& window, Shared& shared) : window(window), shared(shared)
    {
        dttl = new QComboBox(window.picStab(1));
    }
    void Init_Changer_Control_Tab() override
    {
        ++inits;
        window.Show_Tab_Panel(1);
        shared.PanelFlags |= PANEL_CONTROL_READY;
    }
    QWidget* cmbDTTL() override { return dttl; }
    void discTitleChanged(int, const QString&) override {}

    frmOrn& window;
    Shared& shared;
    QComboBox* dttl;
    int inits = 0;
};

// ---- The load --------------------------------------------------------------------------

TEST(MainWindowLoad, TheThreeRoads)
{
    // One way the load can go: how the rig is prepared, then the link state, the disc count, the
    // platform messages and the boxes expected after Form_Load.
    struct Road {
        const char* name;
        std::function<void(MainWindowRig&)> arrange;
        int16_t tarminalState;
        int16_t maxDiscNo;
        bool linked;
        QStringList platformMessages;
        QStringList boxes;
    };
    // The text expected in the platform message when no serial port exists: messages 368, 366 and
    // 367, joined by ": " and "\r".
    const QString portMessage = QStringLiteral("%1: %2\r%3").arg(messageText(368), messageText(366), messageText(367));
    const Road roads[] = {
        {"the port cannot be opened", [](MainWindowRig& r) { r.sim.line().setAvailablePorts({}); }, TARMINAL_OFFLINE,
         200, false, {portMessage}, {}},
        {"the link start fails", [](MainWindowRig& r) { r.changer.peer.faults.silent = true; }, TARMINAL_OFFLINE, 200,
         false, {}, {"frmInfo"}},
        {"the link start succeeds", [](MainWindowRig&) {}, TARMINAL_FREE, 400, true, {}, {}},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        MainWindowRig rig;
        road.arrange(rig);
        rig.window->Form_Load();
        frmOrn& w = *rig.window;

        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(w.windowTitle(), mainWindowCaption());
        EXPECT_TRUE(w.windowTitle().startsWith("tarvexplus ver"));
        EXPECT_EQ(w.mnuAllRead()->text(), "READ ALL DISCS");
        EXPECT_EQ(w.mnuopt()->text(), "OPTIONS");
        EXPECT_EQ(w.mnuCDDB2()->title(), "&CDDB2");
        EXPECT_EQ(w.mnuHelp()->text(), "&HELP");

        EXPECT_EQ(rig.shared.TarminalState, road.tarminalState);
        EXPECT_EQ(rig.shared.MaxDiscNo, road.maxDiscNo);
        EXPECT_EQ(rig.shared.LinkEstablished, road.linked);
        // A new link also asks for a first refresh, which the idle tick then runs.
        EXPECT_EQ(rig.shared.FirstRefreshPending, road.linked);
        EXPECT_EQ(w.link().TM232c.enabled(), road.linked);
        EXPECT_EQ(rig.platformMessages, road.platformMessages);
        EXPECT_EQ(rig.boxesOpened, road.boxes);

        if (road.linked) {
            // The idle tick's first mode pass shows a tab.
            EXPECT_FALSE(w.stMain()->isVisible());
        } else {
            EXPECT_TRUE(w.stMain()->isVisible());
            EXPECT_EQ(w.stMain()->currentIndex(), 0);
            EXPECT_FALSE(w.stMain()->isTabEnabled(1));
            EXPECT_TRUE(w.picStab(0)->isVisible());
            EXPECT_TRUE(rig.shared.PanelFlags & PANEL_EDIT_READY);
            EXPECT_EQ(w.lbTextInfo()->text(), "You have downloaded Disc titles.");
            // The Control tab cannot be chosen.
            QTabBar* bar = w.stMain()->tabBar();
            // A real mouse click on the disabled Control tab must leave tab 0 selected.
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
            EXPECT_EQ(w.stMain()->currentIndex(), 0);
        }
    }
}

TEST(MainWindowLoad, StartValuesAndTheCddbClient)
{
    MainWindowRig rig;
    rig.sim.line().setAvailablePorts({});
    ChangerStatus& s = rig.shared.status;
    s.UnitNo = 3;
    // Status fields are filled with 7 so that it shows which of them the load resets to 0.
    s.CurDiscNo = s.CurTrackNo = s.CurProgramStep = s.PlayMusicType = s.StatusByte15 = s.PlayMode = s.RepeatMode = 7;
    rig.shared.DataDirUnit = 2;
    rig.config.settings.SilentMode = 1;

    const QString proxyPath = PROXY_File(rig.config.programFolder());
    // A proxy file left in the program folder takes precedence over the client's own options; the
    // load reads it, passes it on and deletes it.
    ASSERT_TRUE(writeProxyFile(proxyPath, "proxy.example", "s3cret", "3128", "ann"));
    rig.cddb.options.proxyName = "kept.example";
    // An unregistered user is expected to lead to a second registration call and to web lookups
    // turned off.
    rig.cddb.registered = false;
    const QByteArray configBefore = fileBytes(rig.config.configPath());

    rig.window->Form_Load();

    EXPECT_EQ(s.UnitNo, 255);
    for (int16_t v : {s.CurDiscNo, s.CurTrackNo, s.CurProgramStep, s.PlayMusicType, s.StatusByte15, s.PlayMode,
                      s.RepeatMode})
        EXPECT_EQ(v, 0);
    EXPECT_EQ(rig.shared.DataDirUnit, 255);
    // The transfers take the progress box setting from here.
    EXPECT_EQ(rig.shared.SilentMode, 1);

    // The CDDB client is expected to be set up in this order, ending with two userRegistration
    // calls when the first reports the user as unregistered.
    EXPECT_EQ(rig.cddb.calls, (QStringList{"setClientIdentity", "setServer", "lookupOptions", "setLookupOptions",
                                           "userRegistration 0", "userRegistration 1"}));
    EXPECT_EQ(rig.cddb.identity.clientName, "tarvexplus");
    // The port from the proxy file is the text "3128", which becomes the number 3128 in the
    // options.
    EXPECT_EQ(rig.cddb.options, (CddbLookupOptions{"proxy.example", 3128, "ann", "s3cret"}));
    EXPECT_FALSE(QFile::exists(proxyPath));
    // Lookups are off for this run only.
    EXPECT_EQ(rig.config.settings.NoWebSearch, 1);
    // NoWebSearch changes only in memory; the configuration file keeps the bytes it had before the
    // load.
    EXPECT_EQ(fileBytes(rig.config.configPath()), configBefore);
}

TEST(MainWindowLoad, ARegisteredUserWithoutAProxyFileKeepsTheKeptOptions)
{
    MainWindowRig rig;
    rig.sim.line().setAvailablePorts({});
    rig.cddb.options = {"kept.example", 8080, "bob", "pw"};
    rig.window->Form_Load();
    EXPECT_EQ(rig.cddb.calls, (QStringList{"setClientIdentity", "setServer", "lookupOptions", "setLookupOptions",
                                           "userRegistration 0"}));
    EXPECT_EQ(rig.cddb.options, (CddbLookupOptions{"kept.example", 8080, "bob", "pw"}));
    EXPECT_EQ(rig.config.settings.NoWebSearch, 0);
}

TEST(MainWindowLoad, TheChangersUnitSwitchesTheDataFolder)
{
    MainWindowRig rig;
    // The request comes through the window's LinkUi, as it does when the changer reports its unit;
    // unit 2 maps to the folder "data1".
    rig.window->ui().Change_Data_Folder(2);
    EXPECT_EQ(rig.config.settings.DataDir, rig.home.path() + "/data1/");
    EXPECT_TRUE(QFileInfo(rig.home.path() + "/data1").isDir());
}

// ---- Window place and size -------------------------------------------------------------

TEST(MainWindowPlace, StoredPlaceSizeAndFirstStart)
{
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    // Stored values are in twips, 15 per pixel here: {1500, 1200, 9000, 6000} is top 100, left 80,
    // width 600 and height 400 pixels, so the window is placed at (80, 100) with a size of
    // 600×400.
    struct Case {
        const char* name;
        bool firstRun;
        WindowPosition stored;
        QPoint place;
        QSize size; // empty: the content's size, bounded by nothing
    };
    // A stored size larger than the content, or a size of zero, gives the content's size; a place
    // off every screen gives the work area's corner but keeps the stored size.
    const Case cases[] = {
        {"stored place", false, {1500, 1200, 9000, 6000}, QPoint(80, 100), QSize(600, 400)},
        {"larger than the content", false, {0, 0, 60000, 60000}, QPoint(0, 0), QSize()},
        {"zero size", false, {1500, 1200, 0, 0}, QPoint(80, 100), QSize()},
        {"nothing stored", false, {}, QPoint(0, 0), QSize()},
        {"off every screen", false, {-90000, 150000, 9000, 6000}, work.topLeft(), QSize(600, 400)},
        {"first start", true, {1500, 1200, 9000, 6000}, work.topLeft(), QSize()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MainWindowRig rig;
        rig.sim.line().setAvailablePorts({});
        storeWindowPosition(rig.positionStore, c.stored);
        rig.config.FirstRun = c.firstRun;
        rig.window->Form_Load();
        frmOrn& w = *rig.window;

        const QSize fit = w.contentFitSize();
        EXPECT_EQ(w.pos(), c.place);
        // Only a first start limits the content's size to the work area.
        EXPECT_EQ(w.size(), c.size.isEmpty() ? (c.firstRun ? fit.boundedTo(work.size()) : fit) : c.size);
        EXPECT_FALSE(rig.config.FirstRun);
        if (c.firstRun) {
            // On a first start the work area is stored in twips, in the order top, left, width,
            // height.
            EXPECT_EQ(readWindowPosition(rig.positionStore),
                      (WindowPosition{pxToTwips(work.top()), pxToTwips(work.left()), pxToTwips(work.width()),
                                      pxToTwips(work.height())}));
        }
    }
}

TEST(MainWindowPlace, NeverLargerThanItsContentAndScrolledWhenSmaller)
{
    MainWindowRig rig;
    rig.sim.line().setAvailablePorts({});
    rig.window->Form_Load();
    frmOrn& w = *rig.window;
    const QSize fit = w.contentFitSize();
    // The content's size is the picture panel plus the menu bar's height, with no room added for
    // scroll bars.
    EXPECT_EQ(fit, w.picOrn()->size() + QSize(0, w.menuBar()->height()));

    w.resize(fit + QSize(300, 200));
    // A resize beyond the content is clamped back to the content's size.
    EXPECT_EQ(w.size(), fit);
    QApplication::processEvents();
    EXPECT_FALSE(w.HScroll1()->isVisible());
    EXPECT_FALSE(w.VScroll1()->isVisible());

    w.resize(fit - QSize(200, 100));
    QApplication::processEvents();
    EXPECT_TRUE(w.HScroll1()->isVisible());
    EXPECT_TRUE(w.VScroll1()->isVisible());
    // The bars move the picture.
    w.HScroll1()->setValue(120);
    w.VScroll1()->setValue(45);
    // The scroll values shift the picture by minus their amount, so 120 and 45 put it at (-120,
    // -45).
    EXPECT_EQ(w.picOrn()->pos(), QPoint(-120, -45));

    // A double click fits the window to its content again.
    w.Form_DblClick();
    QApplication::processEvents();
    EXPECT_EQ(w.size(), fit);
    EXPECT_EQ(w.picOrn()->pos(), QPoint(0, 0));
    EXPECT_FALSE(w.HScroll1()->isVisible());
}

// ---- Tabs ------------------------------------------------------------------------------

TEST(MainWindowTabs, EachTabIsSetUpOnItsFirstVisitOnly)
{
    MainWindowRig rig;
    frmOrn& w = *rig.window;
    FakeEditTab edit(w, rig.shared);
    FakeControlTab control(w, rig.shared);
    w.setEditTab(&edit);
    w.setControlTab(&control);
    w.Form_Load(); // linked: the tabs stay hidden
    ASSERT_EQ(rig.shared.TarminalState, TARMINAL_FREE);
    w.stMain()->show();
    w.activateWindow();
    QApplication::setActiveWindow(&w);

    // As the idle tick does: select by code, then run the switch itself.
    w.stMain()->setCurrentIndex(0);
    // stMain_Click takes the index of the tab that was showing before the change, here 1, with the
    // Edit tab now current.
    w.stMain_Click(1);
    EXPECT_EQ(edit.inits, 1);
    EXPECT_TRUE(w.picStab(0)->isVisible());
    EXPECT_TRUE(w.picStab(0)->isEnabled());
    EXPECT_TRUE(edit.dno->hasFocus());
    // The first visit to Edit is expected to show message 900 on the Edit status line.
    EXPECT_EQ(w.lbTextInfo()->text(), messageText(900));

    // The Control tab opens only with the changer under PC control, ChangerMode 1, and a current
    // disc.
    rig.shared.status.ChangerMode = 1;
    rig.shared.status.CurDiscNo = 12;
    w.stMain()->setCurrentIndex(1); // the tab control reports the change as a click
    w.stMain_Click(0);              // and the code runs the switch once more
    EXPECT_EQ(control.inits, 1);
    EXPECT_EQ(rig.shared.PanelFlags, PANEL_EDIT_READY | PANEL_CONTROL_READY);
    EXPECT_TRUE(w.picStab(1)->isVisible());
    EXPECT_TRUE(w.picStab(1)->isEnabled());
    EXPECT_FALSE(w.picStab(0)->isEnabled());
    EXPECT_TRUE(control.dttl->hasFocus());
    EXPECT_EQ(w.lbAudioInfo()->text(), messageText(901));
    // The skip and search keys are held back for 2 seconds.
    EXPECT_TRUE(w.tmContinue_disable.enabled());
    rig.sim.runForMs(1999);
    EXPECT_TRUE(w.tmContinue_disable.enabled());
    rig.sim.runForMs(1);
    EXPECT_FALSE(w.tmContinue_disable.enabled());

    // (The changer's first report may have brought a notice box up meanwhile.)
    QApplication::setActiveWindow(&w);
    w.stMain()->setCurrentIndex(0);
    w.stMain_Click(1);
    // The second visit to Edit does not set it up again; it only moves focus and enables the
    // panel.
    EXPECT_EQ(edit.inits, 1);
    EXPECT_TRUE(w.picStab(0)->isEnabled());
    EXPECT_FALSE(w.picStab(1)->isEnabled());
    EXPECT_TRUE(edit.dno->hasFocus());
}

TEST(MainWindowTabs, TheControlTabNeedsAChangerInPcControlWithADisc)
{
    struct Case {
        const char* name;
        int16_t tarminalState;
        int16_t changerMode;
        int16_t curDiscNo;
        bool entered;
    };
    // The Control tab is entered only with ChangerMode 1, a disc other than 0, and a changer that
    // is not offline; a line owned by a transfer does not prevent it.
    const Case cases[] = {
        {"no disc", TARMINAL_FREE, 1, 0, false},
        {"changer not under PC control", TARMINAL_FREE, 2, 5, false},
        {"mode not reported yet", TARMINAL_FREE, 0, 5, false},
        {"no changer", TARMINAL_OFFLINE, 1, 5, false},
        {"line owned by a transfer", TARMINAL_TITLE, 1, 5, true},
        {"all there", TARMINAL_FREE, 1, 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MainWindowRig rig;
        frmOrn& w = *rig.window;
        w.stMain_Click(0); // the Edit tab, set up and showing its message
        w.lbTextInfo()->setText("before");
        rig.shared.TarminalState = c.tarminalState;
        rig.shared.status.ChangerMode = c.changerMode;
        rig.shared.status.CurDiscNo = c.curDiscNo;

        w.stMain()->setCurrentIndex(1);
        w.stMain_Click(0);
        EXPECT_EQ(w.tmContinue_disable.enabled(), c.entered);
        EXPECT_EQ(bool(rig.shared.PanelFlags & PANEL_CONTROL_READY), c.entered);
        EXPECT_EQ(w.picStab(1)->isEnabled(), c.entered);
        EXPECT_EQ(w.picStab(0)->isEnabled(), !c.entered);
        // A refused switch writes nothing on either status line.
        EXPECT_EQ(w.lbAudioInfo()->text(), c.entered ? messageText(901) : QString());
        EXPECT_EQ(w.lbTextInfo()->text(), "before");
    }
}

// ---- Status lines ----------------------------------------------------------------------

TEST(MainWindowStatus, TextsSuffixesAndPointSizes)
{
    struct Case {
        int line;
        int id;
        int16_t playMode;
        int16_t repeatMode;
        const char* text;
        int points;
    };
    const Case cases[] = {
        {0, 0, 0, 0, "You have downloaded Disc titles.", 14},
        {1, 1, 0, 0, "Changer controls.", 22},
        {0, 3, 0, 0, "You will rewrite the file name.", 14},
        {0, 5, 0, 0, "You have closed the file name edit window.", 12},
        {0, 7, 0, 0, "You are reloading the data from disc No  123", 12},
        {0, 8, 0, 0, "You are loading the data from disc No 123", 12},
        {0, 9, 0, 0, "You have copied the titles.", 22},
        {1, 10, 0, 0, "You will set the program.", 22},
        {1, 23, 1, 0, "You have selected random ON", 22},
        {1, 23, 2, 0, "You have selected random ON", 22},
        {1, 23, 6, 0, "You have selected random ON", 22},
        {1, 23, 8, 0, "You have selected random ON", 22},
        {1, 23, 3, 0, "You have selected random OFF", 22},
        {1, 23, 0, 0, "You have selected random OFF", 22},
        {1, 26, 0, 1, "You have selected repeat ON", 22},
        {1, 26, 0, 2, "You have selected repeat OFF", 22},
        {1, 26, 0, 0, "You have selected repeat OFF", 22},
        {1, 29, 0, 0, "You have closed the program window.", 14},
        // Suffixes belong to their own line.
        {1, 8, 0, 0, "You are loading the data from disc No ", 14},
        {0, 26, 0, 1, "You have selected repeat ", 22},
    };
    MainWindowRig rig;
    frmOrn& w = *rig.window;
    FakeEditTab edit(w, rig.shared);
    edit.discNo = 123;
    w.setEditTab(&edit);
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("line %1 id %2").arg(c.line).arg(c.id).toStdString());
        rig.shared.status.PlayMode = c.playMode;
        rig.shared.status.RepeatMode = c.repeatMode;
        w.Show_Status_Message(c.line, c.id);
        QLabel* label = c.line == 0 ? w.lbTextInfo() : w.lbAudioInfo();
        EXPECT_EQ(label->text(), QString::fromUtf8(c.text));
        // The point size follows the text length: "You have downloaded Disc titles." has 32
        // characters and gets 14, while "Changer controls." has 17 and gets 22.
        EXPECT_EQ(label->font().pointSize(), c.points);
    }

    // Another line shows nothing anywhere, but still restarts the 6 seconds.
    w.lbTextInfo()->setText("edit");
    w.lbAudioInfo()->setText("control");
    w.Show_Status_Message(2, 0);
    EXPECT_EQ(w.lbTextInfo()->text(), "edit");
    EXPECT_EQ(w.lbAudioInfo()->text(), "control");
    EXPECT_TRUE(w.tm_display.enabled());
    EXPECT_EQ(w.tm_display.interval(), 6000);

    // The limits are 30 characters or fewer for 22 points, 31 to 40 for 14, and more for 12.
    EXPECT_EQ(statusPointSize(QString(30, 'x')), 22);
    EXPECT_EQ(statusPointSize(QString(31, 'x')), 14);
    EXPECT_EQ(statusPointSize(QString(40, 'x')), 14);
    EXPECT_EQ(statusPointSize(QString(41, 'x')), 12);
}

TEST(MainWindowStatus, AMessageStaysSixSecondsThenTheRestingTextEverySecond)
{
    MainWindowRig rig;
    frmOrn& w = *rig.window;
    w.stMain_Click(0);

    rig.sim.runForMs(500);
    w.Show_Status_Message(0, 9);
    // The message holds for 6000 ms to the millisecond, and after that the resting text is
    // refreshed every 1000 ms.
    rig.sim.runForMs(5999);
    EXPECT_EQ(w.lbTextInfo()->text(), messageText(909));
    rig.sim.runForMs(1);
    EXPECT_EQ(w.lbTextInfo()->text(), messageText(900)); // no title file loaded
    EXPECT_EQ(w.lbTextInfo()->font().pointSize(), 14);
    EXPECT_EQ(w.tm_display.interval(), 1000);

    // On the Edit tab the resting text is lbBackTextInfo's text, or message 900 while that is
    // empty.
    const QString path = rig.config.settings.DataDir + "DISC123.txt";
    w.lbBackTextInfo()->setText(path);
    rig.sim.runForMs(999);
    EXPECT_EQ(w.lbTextInfo()->text(), messageText(900));
    rig.sim.runForMs(1);
    EXPECT_EQ(w.lbTextInfo()->text(), path);
    EXPECT_EQ(w.lbTextInfo()->font().pointSize(), statusPointSize(path));

    // On the Control tab it is the play state.
    rig.shared.status.ChangerMode = 1;
    rig.shared.status.CurDiscNo = 4;
    w.stMain()->setCurrentIndex(1);
    // On the Control tab the resting text is lbPLAYINFO's text, shown at 22 points.
    w.lbPLAYINFO()->setText("PLAY");
    EXPECT_EQ(w.lbAudioInfo()->text(), messageText(901));
    rig.sim.runForMs(6000);
    EXPECT_EQ(w.lbAudioInfo()->text(), "PLAY");
    EXPECT_EQ(w.lbAudioInfo()->font().pointSize(), 22);
    // The Edit line keeps its last resting text while the Control tab is showing.
    EXPECT_EQ(w.lbTextInfo()->text(), path);
}

// ---- Close -----------------------------------------------------------------------------

TEST(MainWindowClose, TheSaveQuestionAndTheStoredPosition)
{
    struct Case {
        const char* name;
        bool textChanged;
        int answer;
        int16_t changerMode;
        bool closes;
    };
    // Answers: 2 is Cancel, 7 is No and 6 is Yes; only Cancel keeps the window open.
    const Case cases[] = {
        {"no edits", false, 6, 1, true},
        {"edits, Cancel", true, 2, 1, false},
        {"edits, No", true, 7, 2, true},
        {"edits, Yes", true, 6, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MainWindowRig rig;
        rig.sim.line().setAvailablePorts({});
        frmOrn& w = *rig.window;
        FakeEditTab edit(w, rig.shared);
        w.setEditTab(&edit);
        w.Form_Load();
        w.move(90, 60);
        w.resize(700, 500);
        storeWindowPosition(rig.positionStore, {});

        const QString programPlay = programPlayFilePath(rig.config.settings.DataDir);
        // An empty program-play file is created so the test can check that every close attempt,
        // including a cancelled one, deletes it.
        QFile(programPlay).open(QIODevice::WriteOnly);
        edit.changed = c.textChanged;
        rig.shared.status.ChangerMode = c.changerMode;
        edit.answer = c.answer;

        EXPECT_EQ(w.close(), c.closes);
        EXPECT_FALSE(QFile::exists(programPlay));
        EXPECT_EQ(edit.asked, c.textChanged ? 1 : 0);
        EXPECT_EQ(rig.ended, c.closes ? 1 : 0);
        EXPECT_EQ(w.isVisible(), !c.closes);
        // The position is stored only when the window closes: (90, 60) and 700×500 pixels give top
        // 900, left 1350, width 10500 and height 7500 in twips.
        EXPECT_EQ(readWindowPosition(rig.positionStore),
                  (c.closes ? WindowPosition{900, 1350, 10500, 7500} : WindowPosition{}));
        if (c.textChanged) {
            EXPECT_TRUE(edit.busyWhileAsked);
            EXPECT_TRUE(edit.buttonsOffWhileAsked);
            EXPECT_FALSE(rig.shared.FormBusy);
            EXPECT_TRUE(edit.load->isEnabled());
            EXPECT_FALSE(edit.save->isEnabled());
            // After the question, FormBusy is cleared, Load is enabled, Save is disabled, and
            // Reload is enabled only with the changer under PC control.
            EXPECT_EQ(edit.reload->isEnabled(), c.changerMode == 1);
        }
    }
}

TEST(MainWindowClose, RefusedWhileTheSerialLineIsInUse)
{
    MainWindowRig rig;
    frmOrn& w = *rig.window;
    FakeEditTab edit(w, rig.shared);
    w.setEditTab(&edit);
    w.Form_Load();
    ASSERT_EQ(rig.shared.TarminalState, TARMINAL_FREE);
    storeWindowPosition(rig.positionStore, {});
    const QString programPlay = programPlayFilePath(rig.config.settings.DataDir);
    QFile(programPlay).open(QIODevice::WriteOnly);
    edit.changed = true;

    // An action owns the line.
    for (int16_t owner : {TARMINAL_TITLE, TARMINAL_AUDIO, TARMINAL_READ}) {
        rig.shared.TarminalState = owner;
        EXPECT_FALSE(w.close()) << owner;
    }
    rig.shared.TarminalState = TARMINAL_FREE;

    // An exchange is waiting below the close.
    bool closed = true;
    // The close is run from inside the simulated platform's wait, where an exchange is still
    // pending, and is refused there as well.
    rig.sim.scheduleMs(10, [&] { closed = w.close(); });
    bool done = false;
    rig.sim.scheduleMs(20, [&] { done = true; });
    rig.sim.waitUntil([&] { return done; });
    EXPECT_FALSE(closed);

    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(edit.asked, 0);
    EXPECT_EQ(rig.ended, 0);
    EXPECT_TRUE(QFile::exists(programPlay));
    EXPECT_EQ(readWindowPosition(rig.positionStore), WindowPosition{});

    // Once the line is free the close goes on.
    EXPECT_TRUE(w.close());
    EXPECT_EQ(edit.asked, 1);
    EXPECT_EQ(rig.ended, 1);
}

// ---- Help ------------------------------------------------------------------------------

TEST(MainWindowHelp, OpensTheProgramFoldersHelpDocument)
{
    MainWindowRig rig;
    rig.window->mnuHelp()->trigger();
    const QString path = rig.home.path() + "/tarvexplus help contents.htm";
    // The menu opens the help document's local file URL in the program folder, and the test
    // expects that file to exist afterwards.
    EXPECT_EQ(rig.opened, QList<QUrl>{QUrl::fromLocalFile(path)});
    EXPECT_TRUE(QFile::exists(path));
}

} // namespace
