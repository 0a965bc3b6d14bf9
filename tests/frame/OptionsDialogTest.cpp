/*
 * Tests the options dialog that the main window's menu opens. The tests cover how it shows the
 * configuration file, what CANCEL and UPDATE do to that file, to the shared state and to the data
 * folder's names file, and how an update starts, or leaves alone, the link to the simulated
 * changer. Each test builds its own OptionsRig, prepares the file or the link with writeConfig or
 * loadLinked, then opens the dialog with open(). Checks compare file bytes, settings, shared
 * fields and the boxes and platform messages the rig records. Table-driven tests run each case in
 * a fresh rig under SCOPED_TRACE, so a failure names its case.
 */
#include "frame/Configuration.h"
#include "frame/FrmOptions.h"
#include "frame/FrmOrn.h"
#include "link/UfnFile.h"
#include "platform/Messages.h"
#include "support/DataFolder.h"
#include "support/FileSizeLimit.h"
#include "support/MainWindowRig.h"
#include "support/QtPrinters.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>

using namespace tarvex;
using namespace tarvex::test;

namespace {

// "config.AMB" line by line; the values stand as they are written in the file.
QByteArray configText(const QString& folder, const char* com, const char* silent, const char* init, const char* noWeb,
                      const char* web, const char* proxy = " 0 ")
{
    // Each key sits on its own line with its value on the next, all ending in CRLF, and WEB
    // carries two value lines: noWeb, then web. For example, configText("/h/data/", " 3 ", ...)
    // begins "DATA DIR =\r\n/h/data/\r\nCOM No =\r\n 3 \r\n". The folder goes through
    // QFile::encodeName, and the proxy value defaults to " 0 ".
    return "DATA DIR =\r\n" + QFile::encodeName(folder) + "\r\nCOM No =\r\n" + com + "\r\nSILENT =\r\n" + silent
        + "\r\nINIT =\r\n" + init + "\r\nWEB =\r\n" + noWeb + "\r\n" + web + "\r\nProxy set =\r\n" + proxy + "\r\n";
}

// The main window on the simulator, its configuration file in the rig's program folder.
struct OptionsRig : MainWindowRig {
    // The name is joined to the home path as given, so dataDir() keeps its trailing slash
    // ("…/data/"), the form the file and shared.DataDir hold, while folder("data") has none, the
    // form the tree view reports.
    QString folder(const QString& name) const { return home.path() + u'/' + name; }
    QString dataDir() const { return folder("data/"); }
    // Taken from the configuration object, so the tests read and write the same file the program
    // uses.
    QString configPath() const { return config.configPath(); }
    void writeConfig(const QByteArray& content) { putFile(configPath(), content); }

    // The load, and the changer's first reports with the data folder's notice done.
    void loadLinked()
    {
        // The default simulator must leave the terminal free. The 500 simulated ms let the
        // changer's first reports arrive, and clearing boxesOpened leaves later checks with only
        // the boxes opened after the load.
        window->Form_Load();
        ASSERT_EQ(shared.TarminalState, TARMINAL_FREE);
        sim.runForMs(500);
        boxesOpened.clear();
    }

    // Records 1 to 8 of a data folder's names file, changed so that a reset shows.
    void markNames(const QString& dataDir)
    {
        // Record 1 becomes "MINE". expectUnchanged looks for it, and a successful UPDATE must put
        // back "USER FILE1".
        ASSERT_TRUE(UfnFile(dataDir).writeNames({"MINE", "B", "C", "D", "E", "F", "G", "H"}));
    }

    // The configuration and the names file as they stand, to see that nothing changed.
    struct Before {
        // The configuration file's bytes at the time of the snapshot.
        QByteArray file;
        // The in-memory settings at the time of the snapshot.
        ConfigSettings settings;
    };
    Before before()
    {
        // The names are marked before the snapshot, so expectUnchanged can tell whether an update
        // reset them.
        markNames(dataDir());
        return {fileBytes(configPath()), config.settings};
    }
    void expectUnchanged(const Before& b)
    {
        // The file, the in-memory settings, the shared data folder and record 1 of the names file
        // must all be as they were.
        EXPECT_EQ(fileBytes(configPath()), b.file);
        EXPECT_EQ(config.settings, b.settings);
        EXPECT_EQ(shared.DataDir, dataDir());
        EXPECT_EQ(UfnFile(dataDir()).name(1), "MINE");
    }

    frmOptions& open()
    {
        // The dialog is reached through the menu action, as a user would reach it. A second
        // trigger while it is open returns the same dialog.
        window->mnuopt()->trigger();
        return *window->optionsDialog();
    }

    // The dialog's box texts, as the boxes open.
    QStringList boxTexts;
    void recordBoxTexts()
    {
        // The previous handler is kept and called after the new one, so the rig's own record of
        // opened boxes goes on. Only boxes with a label named "lbInfomation" add a text.
        auto previous = window->ui().boxes().onBoxOpened;
        window->ui().boxes().onBoxOpened = [this, previous](QDialog* box) {
            if (auto* label = box->findChild<QLabel*>(QStringLiteral("lbInfomation")))
                boxTexts << label->text();
            previous(box);
        };
    }
};

void makeFolder(const QString& path)
{
    // mkpath also makes missing parents and succeeds if the folder already exists. On failure the
    // path is printed.
    ASSERT_TRUE(QDir().mkpath(path)) << qPrintable(path);
}

// ---- Opening ---------------------------------------------------------------------------

TEST(OptionsOpen, TheControlsShowTheFile)
{
    // One opening case: the file to write, then what the controls must show.
    struct Case {
        const char* name;
        // Built from the rig, because the folder paths depend on its home folder.
        std::function<QByteArray(const OptionsRig&)> file; // null: no file
        const char* folder;
        // When com is n, only button n is checked.
        int com; // 0: no button set
        bool silent, init, noWeb, web;
    };
    // "data" is expected both when there is no file and when the file names a missing folder. Only
    // a value of exactly " 1 " checks a box, so " 2 ", "x" and " -1 " leave boxes clear. A port of
    // 9 or "three" checks no button, while the other keys are still read.
    const Case cases[] = {
        {"port 3 only", [](const OptionsRig& r) { return configText(r.dataDir(), " 3 ", " 0 ", " 0 ", " 0 ", " 0 "); },
         "data", 3, false, false, false, false},
        {"every box set",
         [](const OptionsRig& r) { return configText(r.dataDir(), " 1 ", " 1 ", " 1 ", " 1 ", " 1 "); }, "data", 1,
         true, true, true, true},
        // The program's own home lies in a hidden folder.
        {"another folder, in a hidden one",
         [](const OptionsRig& r) { return configText(r.folder(".home/discs/"), " 2 ", " 0 ", " 1 ", " 0 ", " 1 "); },
         ".home/discs", 2, false, true, false, true},
        {"no file", nullptr, "data", 0, false, false, false, false},
        {"a folder that has gone",
         [](const OptionsRig& r) { return configText(r.folder("gone/"), " 2 ", " 1 ", " 0 ", " 0 ", " 0 "); }, "data",
         2, true, false, false, false},
        {"values the controls do not offer",
         [](const OptionsRig& r) { return configText(r.dataDir(), " 9 ", " 2 ", "x", " -1 ", " 1 "); }, "data", 0,
         false, false, false, true},
        {"a port that is not a number",
         [](const OptionsRig& r) { return configText(r.dataDir(), "three", " 1 ", " 0 ", " 0 ", " 0 "); }, "data", 0,
         true, false, false, false},
        {"a missing key ends the reading",
         [](const OptionsRig& r) {
             // SILENT is missing, so reading stops there. The folder and COM 4 are taken, but INIT
             // =1 and both WEB lines = 1, which come later, are not, and every box stays clear.
             return "DATA DIR =\r\n" + QFile::encodeName(r.folder("discs/"))
                 + "\r\nCOM No =\r\n 4 \r\nINIT =\r\n 1 \r\nWEB =\r\n 1 \r\n 1 \r\nProxy set =\r\n 1 \r\n";
         },
         "discs", 4, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OptionsRig rig;
        // Both folders that cases point to are made. "gone" never is.
        makeFolder(rig.folder("discs"));
        makeFolder(rig.folder(".home/discs"));
        if (c.file)
            rig.writeConfig(c.file(rig));
        else
            QFile::remove(rig.configPath());
        // Snapshot to show that opening writes nothing.
        const QByteArray before = fileBytes(rig.configPath());

        frmOptions& d = rig.open();
        EXPECT_EQ(d.dltDrivePath(), rig.folder(c.folder));
        // The tree view must have a current entry, not only a path.
        EXPECT_TRUE(d.dltDrive->currentIndex().isValid());
        for (int n = 1; n <= 4; ++n)
            EXPECT_EQ(d.optCom(n)->isChecked(), n == c.com) << "COM " << n;
        EXPECT_EQ(d.chkSilent->isChecked(), c.silent);
        EXPECT_EQ(d.chkInit->isChecked(), c.init);
        EXPECT_EQ(d.chkNoWeb->isChecked(), c.noWeb);
        EXPECT_EQ(d.chkWeb->isChecked(), c.web);
        // isEnabledTo(page 3) is used because page 3 is disabled while another tab is current,
        // which would make isEnabled false whatever chkNoWeb says.
        EXPECT_EQ(d.chkWeb->isEnabledTo(d.pictopt(3)), !c.noWeb);
        // Opening reads; it writes nothing.
        EXPECT_EQ(fileBytes(rig.configPath()), before);
    }
}

TEST(OptionsOpen, InternetSearchBoxes)
{
    OptionsRig rig;
    rig.writeConfig(configText(rig.dataDir(), " 1 ", " 0 ", " 0 ", " 1 ", " 1 "));
    frmOptions& d = rig.open();
    // Page 3 is brought in use so that chkWeb->isEnabled reflects only chkNoWeb.
    d.tbsOpt->setCurrentIndex(2);
    ASSERT_TRUE(d.pictopt(3)->isEnabled());
    EXPECT_TRUE(d.chkWeb->isChecked());
    EXPECT_FALSE(d.chkWeb->isEnabled());

    // Clicking chkNoWeb enables or disables chkWeb, and chkWeb keeps its check through both
    // clicks.
    QTest::mouseClick(d.chkNoWeb, Qt::LeftButton);
    EXPECT_FALSE(d.chkNoWeb->isChecked());
    EXPECT_TRUE(d.chkWeb->isEnabled());
    QTest::mouseClick(d.chkNoWeb, Qt::LeftButton);
    EXPECT_FALSE(d.chkWeb->isEnabled());
    EXPECT_TRUE(d.chkWeb->isChecked());
}

TEST(OptionsOpen, CaptionsAndTooltips)
{
    // Sets the device for port 2. The Unset guard clears it when the test ends, so later tests see
    // the default.
    qputenv("TARVEXPLUS_COM2", "/dev/ttyUSB7");
    struct Unset {
        ~Unset() { qunsetenv("TARVEXPLUS_COM2"); }
    } unset;
    OptionsRig rig;
    frmOptions& d = rig.open();
    const std::pair<QString, const char*> texts[] = {
        {d.windowTitle(), "OPTIONS"},
        {d.tbsOpt->tabText(0), "FOLDER"},
        {d.tbsOpt->tabToolTip(0), "Set up Program Folder"},
        {d.tbsOpt->tabText(1), "COM PORT"},
        {d.tbsOpt->tabToolTip(1), "Set up COM port"},
        {d.tbsOpt->tabText(2), "PREFERENCES"},
        {d.tbsOpt->tabToolTip(2), "Set up Preferences"},
        {d.fraFolda->title(), "FOLDER SET UP"},
        {d.fraCOM->title(), "COM SET UP"},
        {d.optCom(1)->text(), "COM 1"},
        {d.optCom(2)->text(), "COM 2"},
        {d.optCom(3)->text(), "COM 3"},
        {d.optCom(4)->text(), "COM 4"},
        {d.fraEtc->title(), "PREFERENCES SET UP"},
        {d.chkNoWeb->text(), "Don't Execute Internet Search"},
        {d.chkWeb->text(), "Always Execute Internet Search."},
        {d.chkInit->text(), "Don't Display Initial Instructions."},
        {d.chkSilent->text(), "Don't Display Progress Bar."},
        {d.cmdOK->text(), "UPDATE"},
        {d.cmdCancel->text(), "CANCEL"},
    };
    for (const auto& [shown, expected] : texts)
        EXPECT_EQ(shown, QString::fromUtf8(expected));
    // Each port button tells which device it opens here.
    EXPECT_EQ(d.optCom(1)->toolTip(), "/dev/ttyS0");
    EXPECT_EQ(d.optCom(2)->toolTip(), "/dev/ttyUSB7");
    EXPECT_EQ(d.optCom(4)->toolTip(), "/dev/ttyS3");
    // Each page sits in its own tab, in order.
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(d.tbsOpt->widget(n - 1), d.pictopt(n));
    EXPECT_EQ(d.fraFolda->parentWidget(), d.pictopt(1));
    EXPECT_EQ(d.fraCOM->parentWidget(), d.pictopt(2));
    EXPECT_EQ(d.fraEtc->parentWidget(), d.pictopt(3));
}

TEST(OptionsOpen, OverTheDisabledMainWindowOnceAtATime)
{
    OptionsRig rig;
    rig.loadLinked();
    ASSERT_TRUE(rig.window->isEnabled());

    frmOptions& d = rig.open();
    EXPECT_TRUE(d.isVisible());
    EXPECT_FALSE(rig.window->isEnabled());
    EXPECT_TRUE(d.isEnabled());
    // Centred over the main window.
    const QPoint offset = d.frameGeometry().center() - rig.window->frameGeometry().center();
    // Up to 2 pixels of Manhattan distance are allowed between the two centres.
    EXPECT_LE(offset.manhattanLength(), 2) << offset.x() << "," << offset.y();

    // The first page is the one in use; choosing a tab brings its page in use.
    EXPECT_EQ(d.tbsOpt->currentIndex(), 0);
    EXPECT_TRUE(d.pictopt(1)->isEnabled());
    EXPECT_FALSE(d.pictopt(2)->isEnabled());
    EXPECT_FALSE(d.pictopt(3)->isEnabled());
    // Clicks at the centre of tab 1's rectangle, so the tab change goes through the tab bar's own
    // handling.
    QTest::mouseClick(d.tbsOpt->tabBar(), Qt::LeftButton, {}, d.tbsOpt->tabBar()->tabRect(1).center());
    EXPECT_EQ(d.tbsOpt->currentIndex(), 1);
    EXPECT_FALSE(d.pictopt(1)->isEnabled());
    EXPECT_TRUE(d.pictopt(2)->isEnabled());

    // The menu again brings the open dialog forward, as it stands.
    rig.window->mnuopt()->trigger();
    EXPECT_EQ(rig.window->optionsDialog(), &d);
    EXPECT_EQ(d.tbsOpt->currentIndex(), 1);

    // Closing gives the main window back its enabled state.
    d.cmdCancel->click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(rig.window->isEnabled());

    // A new opening is a new dialog that reads the file again.
    rig.writeConfig(configText(rig.dataDir(), " 2 ", " 0 ", " 0 ", " 0 ", " 0 "));
    // After a close, opening again starts on tab 0 and shows the file written meanwhile.
    frmOptions& again = rig.open();
    EXPECT_EQ(again.tbsOpt->currentIndex(), 0);
    EXPECT_TRUE(again.optCom(2)->isChecked());
}

// ---- CANCEL ----------------------------------------------------------------------------

TEST(OptionsCancel, NothingChanges)
{
    // The three ways of leaving without UPDATE, each checked in a fresh rig.
    const std::pair<const char*, std::function<void(frmOptions&)>> ways[] = {
        {"CANCEL", [](frmOptions& d) { QTest::mouseClick(d.cmdCancel, Qt::LeftButton); }},
        {"the close box", [](frmOptions& d) { d.close(); }},
        {"Esc", [](frmOptions& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
    };
    for (const auto& [name, cancel] : ways) {
        SCOPED_TRACE(name);
        OptionsRig rig;
        rig.loadLinked();
        makeFolder(rig.folder("discs"));
        const auto before = rig.before();

        frmOptions& d = rig.open();
        // A port, the tab, two boxes and the folder are all changed before leaving, so every kind
        // of control is covered.
        d.optCom(3)->setChecked(true);
        d.tbsOpt->setCurrentIndex(2);
        d.chkSilent->setChecked(true);
        d.chkNoWeb->setChecked(true);
        ASSERT_TRUE(d.setDltDrivePath(rig.folder("discs")));
        cancel(d);

        EXPECT_FALSE(d.isVisible());
        EXPECT_TRUE(rig.window->isEnabled());
        rig.expectUnchanged(before);
        // Cancelling does not disturb the link made by loadLinked.
        EXPECT_EQ(rig.shared.TarminalState, TARMINAL_FREE);
    }
}

// ---- UPDATE ----------------------------------------------------------------------------

TEST(OptionsUpdate, WritesTheFileAndReadsItBack)
{
    struct Case {
        const char* name;
        const char* startCom;
        std::function<void(OptionsRig&, frmOptions&)> choose;
        std::function<QByteArray(const OptionsRig&)> expected;
    };
    // The file always starts from startCom with every box at 0. A start of " 7 " checks no button,
    // and UPDATE then writes " 5 ". chkWeb is checked before chkNoWeb disables it and is still
    // written as 1. The last case sets ProxySet only in memory, and the file gets " 1 ", so the
    // proxy value comes from the settings, not from the old file.
    const Case cases[] = {
        {"nothing changed", " 3 ", [](OptionsRig&, frmOptions&) {},
         [](const OptionsRig& r) { return configText(r.dataDir(), " 3 ", " 0 ", " 0 ", " 0 ", " 0 "); }},
        {"COM 2, no progress box, no notice", " 3 ",
         [](OptionsRig&, frmOptions& d) {
             d.optCom(2)->setChecked(true);
             d.chkSilent->setChecked(true);
             d.chkInit->setChecked(true);
         },
         [](const OptionsRig& r) { return configText(r.dataDir(), " 2 ", " 1 ", " 1 ", " 0 ", " 0 "); }},
        {"COM 4", " 1 ", [](OptionsRig&, frmOptions& d) { d.optCom(4)->setChecked(true); },
         [](const OptionsRig& r) { return configText(r.dataDir(), " 4 ", " 0 ", " 0 ", " 0 ", " 0 "); }},
        {"no port button set", " 7 ", [](OptionsRig&, frmOptions&) {},
         [](const OptionsRig& r) { return configText(r.dataDir(), " 5 ", " 0 ", " 0 ", " 0 ", " 0 "); }},
        {"always search, written while its box is disabled", " 1 ",
         [](OptionsRig&, frmOptions& d) {
             d.chkWeb->setChecked(true);
             d.chkNoWeb->setChecked(true);
         },
         [](const OptionsRig& r) { return configText(r.dataDir(), " 1 ", " 0 ", " 0 ", " 1 ", " 1 "); }},
        {"another folder; the proxy answer from memory", " 1 ",
         [](OptionsRig& r, frmOptions& d) {
             makeFolder(r.folder("discs"));
             ASSERT_TRUE(d.setDltDrivePath(r.folder("discs")));
             d.chkNoWeb->setChecked(true);
             r.config.settings.ProxySet = 1;
         },
         [](const OptionsRig& r) { return configText(r.folder("discs/"), " 1 ", " 0 ", " 0 ", " 1 ", " 0 ", " 1 "); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OptionsRig rig;
        rig.loadLinked();
        rig.writeConfig(configText(rig.dataDir(), c.startCom, " 0 ", " 0 ", " 0 ", " 0 "));

        frmOptions& d = rig.open();
        c.choose(rig, d);
        const QByteArray expected = c.expected(rig);
        // Records 1 to 8 of the new data folder's names file are reset.
        rig.markNames(rig.config.settings.DataDir);
        QTest::mouseClick(d.cmdOK, Qt::LeftButton);

        EXPECT_EQ(fileBytes(rig.configPath()), expected);
        // No config.tmp is left in the home folder after the write.
        EXPECT_FALSE(QFile::exists(rig.folder("config.tmp")));
        // Read back: the values are the file's.
        Configuration fromFile(rig.home.path());
        ASSERT_TRUE(fromFile.LOAD_CONFIG());
        EXPECT_EQ(rig.config.settings, fromFile.settings);
        EXPECT_EQ(rig.shared.DataDir, fromFile.settings.DataDir);
        EXPECT_EQ(rig.shared.SilentMode, fromFile.settings.SilentMode);
        EXPECT_EQ(UfnFile(fromFile.settings.DataDir).name(1), "USER FILE1");

        EXPECT_FALSE(d.isVisible());
        EXPECT_TRUE(rig.window->isEnabled());
        // A successful update opens no box.
        EXPECT_TRUE(rig.boxesOpened.isEmpty()) << qPrintable(rig.boxesOpened.join(", "));
    }
}

TEST(OptionsUpdate, InternetLookupsTurnedOffForTheRunComeBackFromTheFile)
{
    OptionsRig rig;
    // An unregistered lookup service makes the load turn internet search off in memory only, as
    // the next assertion shows, while the file still holds 0.
    rig.cddb.registered = false;
    rig.loadLinked();
    ASSERT_EQ(rig.config.settings.NoWebSearch, 1);
    frmOptions& d = rig.open();
    // The dialog shows the file's 0, and UPDATE's read-back brings memory back to 0.
    EXPECT_FALSE(d.chkNoWeb->isChecked());
    d.cmdOK->click();
    EXPECT_EQ(rig.config.settings.NoWebSearch, 0);
}

TEST(OptionsUpdate, ARefusedUpdateIsShownAndTheDialogStaysOpen)
{
    struct Case {
        const char* name;
        bool folderGone; // else the file cannot be written
        const char* shown;
    };
    // The first case fails the write of the file, and the second removes the chosen folder before
    // UPDATE.
    const Case cases[] = {
        {"the file cannot be written", false, "config.AMB"},
        {"the folder has gone", true, "discs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OptionsRig rig;
        rig.loadLinked();
        rig.recordBoxTexts();
        makeFolder(rig.folder("discs"));
        const auto before = rig.before();

        frmOptions& d = rig.open();
        d.optCom(2)->setChecked(true);
        d.chkSilent->setChecked(true);
        ASSERT_TRUE(d.setDltDrivePath(rig.folder("discs")));
        bool dialogTakesNoClickMeanwhile = false;
        // Records whether the dialog is disabled at the moment the failure box opens, then passes
        // the box on.
        rig.window->ui().boxes().onBoxOpened = [&, previous = rig.window->ui().boxes().onBoxOpened](QDialog* box) {
            dialogTakesNoClickMeanwhile = !d.isEnabled();
            previous(box);
        };
        if (c.folderGone) {
            ASSERT_TRUE(QDir(rig.folder("discs")).removeRecursively());
        }
        {
            // The size limit is held only around the click, so only the file case fails to write.
            // It lifts before the retry below.
            std::optional<FileSizeLimit> limit;
            if (!c.folderGone)
                limit.emplace(16);
            d.cmdOK->click();
        }

        // Exactly one box opens, and it names the file or the folder.
        ASSERT_EQ(rig.boxTexts.size(), 1);
        EXPECT_TRUE(rig.boxTexts[0].contains(c.shown)) << qPrintable(rig.boxTexts[0]);
        EXPECT_TRUE(dialogTakesNoClickMeanwhile);
        rig.expectUnchanged(before);
        // SilentMode stays 0 even though the silent box was checked.
        EXPECT_EQ(rig.shared.SilentMode, 0);
        // The choices stay, to try again or cancel; the main window stays disabled under them.
        EXPECT_TRUE(d.isVisible());
        EXPECT_TRUE(d.isEnabled());
        EXPECT_TRUE(d.optCom(2)->isChecked());
        EXPECT_FALSE(rig.window->isEnabled());

        // Once the folder exists again, UPDATE succeeds with the choices that stayed in the
        // dialog.
        makeFolder(rig.folder("discs"));
        // The folder model learns of a folder made again through its watcher thread.
        ASSERT_TRUE(QTest::qWaitFor([&] { return d.setDltDrivePath(rig.folder("discs")); }, 5000));
        d.cmdOK->click();
        EXPECT_EQ(fileBytes(rig.configPath()), configText(rig.folder("discs/"), " 2 ", " 1 ", " 0 ", " 0 ", " 0 "));
        EXPECT_EQ(rig.shared.DataDir, rig.folder("discs/"));
        EXPECT_EQ(rig.shared.SilentMode, 1);
        EXPECT_FALSE(d.isVisible());
        EXPECT_TRUE(rig.window->isEnabled());
    }
}

TEST(OptionsUpdate, AFolderWhoseNameHoldsAControlCharacterIsRefused)
{
    OptionsRig rig;
    rig.loadLinked();
    rig.recordBoxTexts();
    // The folder name holds a real tab character.
    const QString odd = rig.folder("tab\there");
    makeFolder(odd);
    makeFolder(rig.folder("tab here"));
    const auto before = rig.before();

    frmOptions& d = rig.open();
    // Waits, as above, until the folder model lists the new folder.
    ASSERT_TRUE(QTest::qWaitFor([&] { return d.setDltDrivePath(odd); }, 5000));
    d.cmdOK->click();

    ASSERT_EQ(rig.boxTexts.size(), 1);
    EXPECT_TRUE(rig.boxTexts[0].contains("control characters")) << qPrintable(rig.boxTexts[0]);
    rig.expectUnchanged(before);
    EXPECT_TRUE(d.isVisible());
    EXPECT_FALSE(rig.window->isEnabled());
    // Closed here, since the refusal left the dialog open.
    d.cmdCancel->click();
}

TEST(OptionsUpdate, TheRootFolderIsWrittenAsASlash)
{
    OptionsRig rig;
    frmOptions& d = rig.open();
    // No load is needed, because only the chosen settings and their file text are checked, and
    // nothing is written.
    ASSERT_TRUE(d.setDltDrivePath("/"));
    const ConfigSettings chosen = d.chosenSettings();
    EXPECT_EQ(chosen.DataDir, "/");
    // The root stays "/" and gains no second slash.
    EXPECT_TRUE(configFileContent(chosen).startsWith("DATA DIR =\r\n/\r\n"));
    d.cmdCancel->click();
}

TEST(OptionsUpdate, AFailedReadBackIsShownAndTheWrittenSettingsStand)
{
    OptionsRig rig;
    rig.loadLinked();
    rig.recordBoxTexts();
    // A folder named ufn.txt takes the place of the names file, so writing the names fails after
    // the configuration is written.
    makeFolder(rig.folder("discs/ufn.txt")); // the names file cannot be written there

    frmOptions& d = rig.open();
    ASSERT_TRUE(d.setDltDrivePath(rig.folder("discs")));
    d.cmdOK->click();

    ASSERT_EQ(rig.boxTexts.size(), 1);
    // The box names the names file, yet the new file and data folder stand and the dialog closes.
    EXPECT_TRUE(rig.boxTexts[0].contains("ufn.txt")) << qPrintable(rig.boxTexts[0]);
    EXPECT_EQ(fileBytes(rig.configPath()), configText(rig.folder("discs/"), " 1 ", " 0 ", " 0 ", " 0 ", " 0 "));
    EXPECT_EQ(rig.shared.DataDir, rig.folder("discs/"));
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(rig.window->isEnabled());
}

// ---- The port and the link start -------------------------------------------------------

int enqCount(const QByteArray& sent)
{
    // Counts ENQ bytes (ASCII 0x05) among the bytes the PC sent.
    return int(sent.count('\x05'));
}

TEST(OptionsLink, WithoutAChangerTheRetryLinksUpOnceTheChangerAnswers)
{
    OptionsRig rig;
    // A silent changer at load leaves the system offline with one frmInfo box.
    rig.changer.peer.faults.silent = true;
    rig.window->Form_Load();
    ASSERT_EQ(rig.shared.TarminalState, TARMINAL_OFFLINE);
    ASSERT_EQ(rig.boxesOpened, QStringList{"frmInfo"});
    frmOrn& w = *rig.window;

    // The changer answers again before UPDATE, so the link start that UPDATE runs succeeds.
    rig.changer.peer.faults.silent = false;
    frmOptions& d = rig.open();
    d.cmdOK->click();

    EXPECT_EQ(rig.shared.TarminalState, TARMINAL_FREE);
    EXPECT_EQ(rig.shared.LinkUp, 1);
    EXPECT_EQ(rig.shared.MaxDiscNo, 400);
    EXPECT_EQ(rig.shared.status.ChangerMode, 0);
    EXPECT_TRUE(w.link().TM232c.enabled());
    // A link made here does not count as established; its first mode pass reads the
    // changer's user-file names over the start-up names the update wrote.
    EXPECT_FALSE(rig.shared.LinkEstablished);
    EXPECT_TRUE(rig.shared.FirstRefreshPending);
    // The tabs stay as they were until the changer's mode is applied by the idle tick.
    EXPECT_TRUE(w.stMain()->isVisible());
    EXPECT_EQ(w.stMain()->currentIndex(), 0);
    EXPECT_FALSE(w.stMain()->isTabEnabled(1));
    EXPECT_EQ(rig.boxesOpened, QStringList{"frmInfo"});
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(w.isEnabled());

    // The changer's reports after the link start raise the mode change for the idle tick.
    rig.sim.runForMs(500);
    EXPECT_EQ(rig.shared.status.ChangerMode, 1);
    EXPECT_TRUE(rig.shared.ModeChangePending);
    // Not established: a line-state change tries again later instead of ending the program.
    rig.sim.line().raiseLineState();
    rig.sim.runForMs(10);
    EXPECT_TRUE(w.link().tmReConnect.enabled());
    EXPECT_EQ(rig.ended, 0);
    EXPECT_TRUE(rig.platformMessages.isEmpty()) << qPrintable(rig.platformMessages.join("; "));
}

TEST(OptionsLink, AChangerStillSilentLeavesTheSystemWithoutOne)
{
    OptionsRig rig;
    rig.changer.peer.faults.silent = true;
    rig.window->Form_Load();
    ASSERT_EQ(rig.shared.TarminalState, TARMINAL_OFFLINE);
    // Cleared so that only the retry's bytes are counted.
    rig.sim.line().clearPcSent();

    frmOptions& d = rig.open();
    d.cmdOK->click();

    // The retry sends 10 ENQs, gets no answer and opens a second frmInfo box. LinkUp becomes 255
    // and MaxDiscNo 200.
    EXPECT_EQ(enqCount(rig.sim.line().pcSent()), 10);
    EXPECT_EQ(rig.boxesOpened, (QStringList{"frmInfo", "frmInfo"}));
    EXPECT_EQ(rig.shared.TarminalState, TARMINAL_OFFLINE);
    EXPECT_EQ(rig.shared.LinkUp, 255);
    EXPECT_EQ(rig.shared.MaxDiscNo, 200);
    EXPECT_FALSE(rig.shared.LinkEstablished);
    EXPECT_FALSE(rig.window->stMain()->isTabEnabled(1));
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(rig.window->isEnabled());
}

TEST(OptionsLink, ThePortChosenIsOpened)
{
    // The text the platform shows when the port cannot be opened. Loading with no ports gives it
    // once.
    const QString portMessage =
        QStringLiteral("%1: %2\r%3").arg(messageText(368), messageText(366), messageText(367));
    struct Case {
        const char* name;
        const char* fileCom;
        // 0 leaves the button that the file's port checks, or none for " 9 ".
        int choose; // 0: leave the buttons as opened
        std::set<int> ports;
        int16_t tarminalState;
        int openedPort;
        int portMessages;
    };
    // A port that exists is opened with no new message, so the count stays 1 and the last message
    // is the load's. Port 3 is missing from {2}, and " 9 " checks no button, which opens port 5.
    // That is not among 1 to 4, so both of these cases add a second message.
    const Case cases[] = {
        {"COM 2 now there", " 1 ", 2, {2}, TARMINAL_FREE, 2, 1},
        {"COM 3 not there", " 1 ", 3, {2}, TARMINAL_OFFLINE, 0, 2},
        {"no button: port 5", " 9 ", 0, {1, 2, 3, 4}, TARMINAL_OFFLINE, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OptionsRig rig;
        // No port exists at load, so the load fails and leaves one port message.
        rig.sim.line().setAvailablePorts({});
        rig.window->Form_Load();
        ASSERT_EQ(rig.shared.TarminalState, TARMINAL_OFFLINE);
        ASSERT_EQ(rig.platformMessages, QStringList{portMessage});

        // Ports are made available only for the update.
        rig.sim.line().setAvailablePorts(c.ports);
        rig.writeConfig(configText(rig.dataDir(), c.fileCom, " 0 ", " 0 ", " 0 ", " 0 "));
        frmOptions& d = rig.open();
        if (c.choose)
            d.optCom(c.choose)->setChecked(true);
        d.cmdOK->click();

        EXPECT_EQ(rig.shared.TarminalState, c.tarminalState);
        EXPECT_EQ(rig.platformMessages.size(), c.portMessages);
        EXPECT_EQ(rig.platformMessages.last(), portMessage);
        if (c.openedPort) {
            EXPECT_TRUE(rig.sim.line().pcOpen());
            EXPECT_EQ(rig.sim.line().openedPort(), c.openedPort);
            EXPECT_EQ(rig.shared.MaxDiscNo, 400);
        } else {
            EXPECT_FALSE(rig.sim.line().pcOpen());
            EXPECT_EQ(rig.shared.MaxDiscNo, 200);
        }
        // A port failure shows only as a platform message, never as a box.
        EXPECT_TRUE(rig.boxesOpened.isEmpty());
    }
}

TEST(OptionsLink, ALinkedChangerKeepsItsPortUntilTheNextStart)
{
    OptionsRig rig;
    // Linked on port 1 by the default load.
    rig.loadLinked();
    rig.sim.line().clearPcSent();

    frmOptions& d = rig.open();
    d.optCom(3)->setChecked(true);
    // The new port is written and taken into the settings, but the open port 1 and the link stay
    // as they are. Nothing is sent in the following 100 ms, and the new port is used only at the
    // next start.
    d.cmdOK->click();
    rig.sim.runForMs(100);

    EXPECT_EQ(rig.config.settings.ComPort, 3);
    EXPECT_EQ(fileBytes(rig.configPath()), configText(rig.dataDir(), " 3 ", " 0 ", " 0 ", " 0 ", " 0 "));
    EXPECT_TRUE(rig.sim.line().pcSent().isEmpty());
    EXPECT_EQ(rig.sim.line().openedPort(), 1);
    EXPECT_TRUE(rig.sim.line().pcOpen());
    EXPECT_EQ(rig.shared.TarminalState, TARMINAL_FREE);
    EXPECT_TRUE(rig.shared.LinkEstablished);
    EXPECT_EQ(rig.shared.MaxDiscNo, 400);
}

} // namespace
