// The idle tick and its mode-change pass in the whole main window, against the simulated
// changer on simulated time.

#include "frame/FrmOptions.h"
#include "frame/MainWindowTabs.h"
#include "link/UfnFile.h"
#include "platform/Messages.h"
#include "platform/SharedProcs.h"
#include "sim/SimFrames.h"
#include "store/DataFiles.h"
#include "support/FileSizeLimit.h"
#include "support/ProgramRig.h"
#include "support/QtPrinters.h"
#include "titles/TitleFiles.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace tarvex;
using namespace tarvex::test;

namespace {

QByteArray lines(std::initializer_list<QByteArray> values)
{
    QByteArray out;
    for (const QByteArray& v : values)
        out += v + "\r\n";
    return out;
}

// The PC's requests on the wire from fromMs on: "titles 5", "titles 1", "range 21", ...
std::vector<std::string> requests(const sim::ChangerPeer& peer, qint64 fromMs = 0)
{
    std::vector<std::string> out;
    for (const sim::WireEntry& e : peer.wire()) {
        if (!e.fromPc || e.atMs < fromMs || sim::byteAt(e.unit, 1) != sim::kSTX
            || sim::byteAt(e.unit, 2) != Command_Frame)
            continue;
        const uint8_t sub = sim::byteAt(e.unit, 6);
        if (sub == 0x01)
            out.push_back("titles " + std::to_string(sim::byteAt(e.unit, 7)));
        else if (sub == 0x02)
            out.push_back("range " + std::to_string(sim::byteAt(e.unit, 9) + 256 * sim::byteAt(e.unit, 10)));
        else
            out.push_back("request " + std::to_string(sub));
    }
    return out;
}

// The disc list a refresh builds from the sample changer: the title memory's text for
// each slot unless a title file names the disc, the current disc with its track range.
QByteArray refreshedList(const sim::SlotDatabase& db, int current, const std::map<int, QByteArray>& titleFiles)
{
    QByteArray out;
    for (int n = 1; n <= sim::SlotDatabase::SlotCount; ++n) {
        const sim::Slot& s = db.slot(n);
        QByteArray title = !s.loaded ? "* NO DISC *" : s.title.isEmpty() ? "* NO TITLE *" : s.title;
        if (const auto it = titleFiles.find(n); it != titleFiles.end())
            title = it->second;
        out += lines({Bracket_Number(int16_t(n)) + title, QByteArray::number(s.loaded ? s.media : 0),
                      QByteArray::number(s.userFile), QByteArray::number(s.musicType)});
        out += n == current ? lines({"1", QByteArray::number(s.firstTrack), QByteArray::number(s.lastTrack)})
                            : lines({"1", "1", "1"});
    }
    return out;
}

// The disc list a fill builds: what the old file knew, "Unknown DISC" for the rest.
QByteArray filledList(const std::map<int, QByteArray>& known)
{
    QByteArray out;
    for (int n = 1; n <= 400; ++n) {
        const auto it = known.find(n);
        out += it != known.end() ? it->second
                                 : lines({Bracket_Number(int16_t(n)) + "Unknown DISC", "32", "0", "0"});
        out += lines({"1", "1", "99"});
    }
    return out;
}

// The all-disc-titles stream with one more record, for a slot above the changer's 400.
void addSlotBeyondTheChanger(sim::InProcessChanger& changer)
{
    const sim::SlotDatabase& db = changer.model.database;
    changer.peer.setCommandHandler(0x00, 0x01, [&db](const sim::Request& r) {
        std::vector<QByteArray> frames = db.titleStream(r);
        if (r.dataKind == 1) {
            QByteArray d;
            d.append(char(r.unit));
            d.append(char(1));
            d.append(char(401 & 0xFF));
            d.append(char(401 >> 8));
            d.append(char(0x20));
            d.append('\0');
            d.append('\0');
            frames.push_back(sim::makeFrame(Title_Frame, d + "Beyond the slots"));
        }
        return frames;
    });
}

// The texts of every error box the window opens, each box's labels joined by "|".
void recordErrorBoxes(ProgramRig& rig, QStringList& errors)
{
    Boxes& boxes = rig.window->ui().boxes();
    boxes.onBoxOpened = [&errors, answer = boxes.onBoxOpened](QDialog* box) {
        if (box->objectName() == "dlgError") {
            QStringList texts;
            for (const QLabel* label : box->findChildren<QLabel*>())
                texts << label->text();
            errors << texts.join('|');
        }
        answer(box);
    };
}

bool controlTabUp(ProgramRig& rig)
{
    return rig.window->stMain()->isVisible();
}

// ---- Mode 1 ----------------------------------------------------------------------------

TEST(IdleTickModePass, PcControlReadsTheChangersTitlesAndBringsUpTheControlTab)
{
    ProgramRig rig;
    frmOrn& w = *rig.window;
    rig.changer.model.setCurrentDisc(21);
    addSlotBeyondTheChanger(rig.changer);
    const QString dataDir = rig.config.settings.DataDir;
    const std::map<int, QByteArray> titleFiles = {{12, "Own title of 12"}, {14, ""}, {20, "Lent to a friend"}};
    for (const auto& [n, title] : titleFiles)
        putFile(titleFilePath(dataDir, n), lines({kKeyDiscNo, QByteArray::number(n), kKeyDiscTitle, title}));
    // A title file without the key leaves the changer's title.
    putFile(titleFilePath(dataDir, 16), lines({kKeyDiscNo, "16", kKeyArtist, "Somebody"}));

    ChangerControlTab& control = rig.panels->controlTab();
    std::vector<bool> clicksQuiet;
    control.cmbDTTL()->onClick = [&] {
        clicksQuiet.push_back(control.state().SuppressListClick);
        control.state().SuppressListClick = false;
    };
    QSignalSpy tabReports(w.stMain(), &QTabWidget::currentChanged);

    w.Form_Load();
    ASSERT_EQ(rig.shared.LinkUp, 1);
    ASSERT_TRUE(rig.runUntil([&] { return controlTabUp(rig); }, kPassLimitMs));

    EXPECT_EQ(fileBytes(discListPath(dataDir)), refreshedList(rig.changer.model.database, 21, titleFiles));
    EXPECT_FALSE(QFile::exists(rig.home.filePath("alldisc.txt")));
    EXPECT_EQ(UfnFile(dataDir).name(1), "Favourites 1");
    EXPECT_EQ(UfnFile(dataDir).name(7), "Favourites 7");
    EXPECT_EQ(requests(rig.changer.peer), (std::vector<std::string>{"titles 5", "titles 1", "range 21"}));

    EXPECT_EQ(w.stMain()->currentIndex(), 1);
    EXPECT_TRUE(w.stMain()->isTabEnabled(1));
    EXPECT_TRUE(w.picStab(1)->isVisible());
    EXPECT_TRUE(w.picStab(1)->isEnabled());
    EXPECT_TRUE(w.mnuAllRead()->isEnabled());
    EXPECT_TRUE(rig.shared.PanelFlags & PANEL_CONTROL_READY);
    EXPECT_TRUE(rig.panels->discList().DiscListLoaded);
    EXPECT_FALSE(rig.shared.ModeChangePending);
    EXPECT_FALSE(rig.shared.FirstRefreshPending);
    // Selected by code: the tab switch ran once, from the pass, not again from the tab control.
    EXPECT_EQ(tabReports.count(), 0);

    const QStringList discs = itemsOf(*control.cmbDTTL());
    ASSERT_EQ(discs.size(), 400);
    EXPECT_EQ(discs[11], "[ 12] Own title of 12");
    EXPECT_EQ(discs[13], "[ 14] ");
    EXPECT_EQ(discs[15], "[ 16] Album 16");
    EXPECT_EQ(control.cmbDTTL()->listIndex(), 20);
    EXPECT_EQ(control.state().CurDiscIndex, 20);
    EXPECT_EQ(control.tab().txtDTTL->text(), "[ 21] Album 21");
    // The set-up and the pass each selected the disc in the player, each time telling the
    // handler to send nothing, and never more than once.
    EXPECT_EQ(clicksQuiet, (std::vector<bool>{true, true}));
    EXPECT_EQ(control.cmbDTTL()->font().family(), rig.config.FontName);

    // Later visits show the tab as it stands: no second set-up.
    QTabBar* bar = w.stMain()->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
    EXPECT_TRUE(w.picStab(0)->isVisible());
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    EXPECT_TRUE(w.picStab(1)->isVisible());
    EXPECT_EQ(clicksQuiet.size(), 2u);
    EXPECT_EQ(control.cmbDTTL()->listIndex(), 20);

    const QStringList numbers = itemsOf(*rig.panels->editTab().cmbTextDno());
    ASSERT_EQ(numbers.size(), 400);
    EXPECT_EQ(numbers.first(), "  1");
    EXPECT_EQ(numbers.last(), "400");

    // The pass is not run again until the changer reports another mode.
    rig.changer.peer.clearWire();
    int refreshes = 0;
    rig.panels->idleTick().Refresh_Status_Display = [&] {
        ++refreshes;
        return true;
    };
    rig.window->link().TM232c.start();
    rig.sim.runForMs(3000);
    EXPECT_TRUE(requests(rig.changer.peer).empty());
    EXPECT_GT(refreshes, 100);
}

TEST(IdleTickModePass, TheSilentSettingKeepsTheReadsWithoutAProgressBox)
{
    for (int silent : {0, 1}) {
        SCOPED_TRACE(silent);
        ProgramRig rig;
        rig.config.settings.SilentMode = int16_t(silent);
        rig.window->Form_Load();
        ASSERT_TRUE(rig.runUntil([&] { return controlTabUp(rig); }, kPassLimitMs));
        // The user-file names and the disc titles.
        EXPECT_EQ(rig.boxesOpened.count("dlgProg"), silent ? 0 : 2);
    }
}

// ---- Mode 2 and a failed read ----------------------------------------------------------

TEST(IdleTickModePass, WithoutPcControlOrAfterAFailedReadTheFileKeepsWhatItKnows)
{
    struct Case {
        const char* name;
        int mode;
        bool titlesFail;
        std::vector<std::string> requests;
        bool reloadEnabled;
    };
    const Case cases[] = {
        // The Edit tab's first visit then loads the disc in the player: its user-file byte,
        // music type, id and the changer's titles of it.
        {"changer mode 2", 2, false, {"titles 5", "request 8", "request 16", "request 4", "titles 6"}, false},
        {"the disc titles cannot be read", 1, true,
         {"titles 5", "titles 1", "titles 5", "titles 1", "titles 5", "titles 1", "titles 5"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramRig rig;
        frmOrn& w = *rig.window;
        rig.changer.model.setChangerMode(c.mode);
        rig.changer.model.setCurrentDisc(7);
        const sim::SlotDatabase& db = rig.changer.model.database;
        if (c.titlesFail) {
            rig.changer.peer.setCommandHandler(0x00, 0x01, [&db](const sim::Request& r) {
                return r.dataKind == 1 ? std::vector<QByteArray>{} : db.titleStream(r);
            });
        }
        // What the file knew from an earlier pass; records above the slot count go.
        const std::map<int, QByteArray> known = {
            {5, lines({"[  5] Known five", "17", "2", "3"})},
            {7, lines({"[  7] Seven", "32", "0", "1"})},
        };
        const QString dataDir = rig.config.settings.DataDir;
        putFile(discListPath(dataDir), known.at(5) + lines({"1", "1", "9"}) + known.at(7) + lines({"1", "2", "12"})
                                           + lines({"[450] Far away", "32", "0", "0", "1", "1", "1"}));

        ChangerControlTab& control = rig.panels->controlTab();
        std::vector<bool> clicksQuiet;
        control.cmbDTTL()->onClick = [&] {
            clicksQuiet.push_back(control.state().SuppressListClick);
            control.state().SuppressListClick = false;
        };

        w.Form_Load();
        ASSERT_TRUE(rig.runUntil([&] { return controlTabUp(rig); }, kPassLimitMs));
        rig.sim.runForMs(100);

        EXPECT_EQ(fileBytes(discListPath(dataDir)), filledList(known));
        // The title read ran once: no second pass started inside its error box.
        EXPECT_EQ(requests(rig.changer.peer), c.requests);
        EXPECT_EQ(w.stMain()->currentIndex(), 0);
        // After a failed read, tried again at the next ticks, the status line says so; the
        // Control tab's keys need no disc list.
        EXPECT_EQ(w.stMain()->isTabEnabled(1), c.titlesFail);
        EXPECT_EQ(w.lbTextInfo()->text().contains("disc list could not be read"), c.titlesFail)
            << qPrintable(w.lbTextInfo()->text());
        EXPECT_TRUE(w.picStab(0)->isVisible());
        EXPECT_FALSE(w.mnuAllRead()->isEnabled());
        EXPECT_TRUE(rig.shared.PanelFlags & PANEL_EDIT_READY);
        EXPECT_FALSE(rig.shared.PanelFlags & PANEL_CONTROL_READY);
        EXPECT_FALSE(rig.panels->discList().DiscListLoaded);
        EXPECT_FALSE(rig.shared.ModeChangePending);
        EXPECT_FALSE(rig.shared.FirstRefreshPending);

        EXPECT_EQ(itemsOf(*rig.panels->editTab().cmbTextDno()).size(), 400);
        const QStringList discs = itemsOf(*control.cmbDTTL());
        ASSERT_EQ(discs.size(), 400);
        EXPECT_EQ(discs[4], "[  5] Known five");
        EXPECT_EQ(discs[5], "[  6] Unknown DISC");
        if (!c.titlesFail) {
            // The disc in the player, selected once without a disc choice.
            EXPECT_EQ(control.cmbDTTL()->listIndex(), 6);
            EXPECT_EQ(clicksQuiet, std::vector<bool>{true});
        }
        // Without PC control the user cannot choose the Control tab; after a failed read
        // he can, once the changer has told its disc again.
        if (c.titlesFail) {
            rig.changer.peer.sendStatusReport();
            rig.sim.runForMs(200);
        }
        QTabBar* bar = w.stMain()->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
        EXPECT_EQ(w.stMain()->currentIndex(), c.titlesFail ? 1 : 0);
        EXPECT_EQ(w.picStab(1)->isVisible(), c.titlesFail);
    }
}

TEST(IdleTickModePass, TheFirstReportOfMode2IsAppliedTenSecondsLater)
{
    ProgramRig rig;
    rig.changer.model.setChangerMode(2);
    rig.window->Form_Load();
    ASSERT_TRUE(rig.runUntil([&] { return rig.shared.status.ChangerMode == 2; }, 5000));
    // Decoded as it came, also while the first report's notice was still open.
    qint64 reported = -1;
    for (const sim::WireEntry& e : rig.changer.peer.wire())
        if (reported < 0 && !e.fromPc && sim::byteAt(e.unit, 1) == sim::kSTX && sim::byteAt(e.unit, 2) == 0x13)
            reported = e.atMs;
    ASSERT_GE(reported, 0);
    EXPECT_TRUE(rig.window->link().tmDelay2.enabled());

    rig.sim.runForMs(reported + 9999 - rig.sim.nowMs());
    EXPECT_FALSE(rig.shared.ModeChangePending);
    EXPECT_FALSE(rig.window->stMain()->isVisible());
    EXPECT_TRUE(requests(rig.changer.peer).empty());

    ASSERT_TRUE(rig.runUntil([&] { return controlTabUp(rig); }, 5000));
    EXPECT_EQ(rig.window->stMain()->currentIndex(), 0);
    // The pass began with the first tick after the 10 seconds (the Edit tab's first visit
    // then loads the disc in the player).
    const auto pcRequests = requests(rig.changer.peer, reported + 9999);
    ASSERT_FALSE(pcRequests.empty());
    EXPECT_EQ(pcRequests.front(), "titles 5");
    EXPECT_EQ(requests(rig.changer.peer, reported + 9999).size(), requests(rig.changer.peer).size());
}

TEST(IdleTickModePass, AModeReportedWhileThePassWaitsIsAppliedByTheNextTick)
{
    ProgramRig rig;
    frmOrn& w = *rig.window;
    // The disc list's handler waits while the changer leaves PC control.
    ListCombo* discs = rig.panels->controlTab().cmbDTTL();
    int clicks = 0;
    discs->onClick = [&] {
        if (++clicks > 1)
            return;
        rig.changer.model.setChangerMode(2);
        rig.changer.peer.sendModeReport();
        rig.sim.waitUntil([&] { return rig.shared.status.ChangerMode == 2; });
    };
    w.Form_Load();
    ASSERT_TRUE(rig.runUntil([&] { return controlTabUp(rig); }, kPassLimitMs));
    ASSERT_EQ(rig.shared.status.ChangerMode, 2);
    rig.sim.runForMs(100);

    EXPECT_FALSE(rig.shared.ModeChangePending);
    EXPECT_EQ(w.stMain()->currentIndex(), 0);
    EXPECT_FALSE(w.stMain()->isTabEnabled(1));
    EXPECT_FALSE(w.mnuAllRead()->isEnabled());
}

TEST(IdleTickModePass, ADiscListThatCannotBeWrittenIsReported)
{
    ProgramRig rig;
    QStringList errors;
    recordErrorBoxes(rig, errors);
    // Something that is no file stands in the disc list's place.
    const QString dataDir = rig.config.settings.DataDir;
    ASSERT_TRUE(QDir().mkpath(discListPath(dataDir)));

    rig.window->Form_Load();
    ASSERT_TRUE(rig.runUntil([&] { return controlTabUp(rig); }, kPassLimitMs));
    rig.sim.runForMs(100);

    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(discListPath(dataDir))) << qPrintable(errors[0]);
    // The titles could not be kept: as after a failed read.
    EXPECT_EQ(rig.window->stMain()->currentIndex(), 0);
    EXPECT_FALSE(rig.window->stMain()->isTabEnabled(1));
    EXPECT_FALSE(rig.shared.ModeChangePending);
}

TEST(IdleTickModePass, AFullDiskIsToldOnceAndNotAsADownloadError)
{
    ProgramRig rig;
    QStringList errors;
    recordErrorBoxes(rig, errors);
    // The titles the changer sends need more room than the disk has left.
    FileSizeLimit limit(4096);
    rig.window->Form_Load();
    ASSERT_TRUE(rig.runUntil([&] { return controlTabUp(rig); }, kPassLimitMs));
    rig.sim.runForMs(100);

    ASSERT_EQ(errors.size(), 1) << qPrintable(errors.join("\n"));
    EXPECT_TRUE(errors[0].contains("alldisc.txt: there is no space left on the disk.")) << qPrintable(errors[0]);
    EXPECT_FALSE(errors[0].contains(messageText(313)));
    EXPECT_FALSE(rig.shared.ModeChangePending);
}

// ---- Mode 0 and the tick's own conditions ----------------------------------------------

TEST(IdleTickModePass, AnOptionsUpdateThatLinksUpReadsTheChangersUserFileNames)
{
    ProgramRig rig;
    frmOrn& w = *rig.window;
    rig.changer.peer.faults.silent = true;
    w.Form_Load();
    ASSERT_EQ(rig.shared.TarminalState, TARMINAL_OFFLINE);

    rig.changer.peer.faults.silent = false;
    w.mnuopt()->trigger();
    ASSERT_TRUE(w.optionsDialog());
    w.optionsDialog()->cmdOK->click();
    ASSERT_EQ(rig.shared.LinkUp, 1);
    const QString dataDir = rig.config.settings.DataDir;
    // UPDATE reset the names file to its start-up names.
    ASSERT_EQ(UfnFile(dataDir).name(1), "USER FILE1");
    // The changer takes the names request only at its fourth send.
    const qint64 linked = rig.sim.nowMs();
    rig.changer.peer.faults.nakFrames = 3;
    ASSERT_TRUE(rig.shared.FirstRefreshPending);
    ASSERT_TRUE(rig.runUntil([&] { return !rig.shared.FirstRefreshPending; }, kPassLimitMs));

    const std::vector<std::string> sent = requests(rig.changer.peer, linked);
    ASSERT_GE(sent.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(sent.begin(), sent.begin() + 4), std::vector<std::string>(4, "titles 5"));
    EXPECT_EQ(UfnFile(dataDir).name(1), "Favourites 1");
    EXPECT_EQ(UfnFile(dataDir).name(7), "Favourites 7");
    EXPECT_FALSE(rig.shared.FirstRefreshPending);
}

TEST(IdleTickModePass, AnOptionsUpdateWhileLinkedReadsTheChangersUserFileNamesAgain)
{
    ProgramRig rig;
    frmOrn& w = *rig.window;
    w.Form_Load();
    ASSERT_TRUE(rig.runUntil([&] { return !rig.shared.FirstRefreshPending; }, kPassLimitMs));
    const QString dataDir = rig.config.settings.DataDir;
    ASSERT_EQ(UfnFile(dataDir).name(1), "Favourites 1");

    w.mnuopt()->trigger();
    ASSERT_TRUE(w.optionsDialog());
    w.optionsDialog()->cmdOK->click();
    // UPDATE reset the names file; the user-file-name editor would offer these for upload.
    ASSERT_EQ(UfnFile(dataDir).name(1), "USER FILE1");
    ASSERT_TRUE(rig.runUntil([&] { return !rig.shared.FirstRefreshPending; }, kPassLimitMs));
    EXPECT_EQ(UfnFile(dataDir).name(1), "Favourites 1");
    EXPECT_EQ(UfnFile(dataDir).name(7), "Favourites 7");
}

TEST(IdleTickModePass, ModeNotYetReportedKeepsThePassPending)
{
    ProgramRig rig;
    frmOrn& w = *rig.window;
    rig.changer.peer.reportsAfterLinkStart = false;
    int refreshes = 0;
    rig.panels->idleTick().Refresh_Status_Display = [&] {
        ++refreshes;
        return true;
    };
    w.Form_Load();
    ASSERT_EQ(rig.shared.LinkUp, 1);
    ASSERT_EQ(rig.shared.status.ChangerMode, 0);

    // As at the end of a Read ALL DISCS run.
    w.link().raiseModeChange();
    rig.panels->discList().DiscListLoaded = true;
    rig.sim.runForMs(2000);
    EXPECT_TRUE(rig.shared.ModeChangePending);
    EXPECT_FALSE(rig.panels->discList().DiscListLoaded);
    EXPECT_FALSE(w.stMain()->isVisible());
    EXPECT_TRUE(rig.shared.FirstRefreshPending);
    EXPECT_EQ(refreshes, 0);
    EXPECT_TRUE(requests(rig.changer.peer).empty());
    EXPECT_FALSE(QFile::exists(discListPath(rig.config.settings.DataDir)));

    // Once the changer tells its mode, the next free tick applies it.
    rig.changer.peer.sendStatusReport();
    rig.changer.peer.sendModeReport();
    ASSERT_TRUE(rig.runUntil([&] { return controlTabUp(rig); }, kPassLimitMs));
    EXPECT_EQ(w.stMain()->currentIndex(), 1);
    EXPECT_EQ(requests(rig.changer.peer), (std::vector<std::string>{"titles 5", "titles 1", "range 1"}));
    EXPECT_FALSE(rig.shared.ModeChangePending);
}

TEST(IdleTick, DoesNothingWhileTheLinkIsDownOrTheLineIsNotFree)
{
    struct Case {
        const char* name;
        int16_t linkUp;
        int16_t tarminalState;
        bool insideAWait;
        bool runs;
    };
    const Case cases[] = {
        {"link start failed", 255, TARMINAL_FREE, false, false},
        {"link start running", 0, TARMINAL_FREE, false, false},
        {"a read holds the line", 1, TARMINAL_READ, false, false},
        {"a key holds the line", 1, TARMINAL_AUDIO, false, false},
        {"inside another handler's wait", 1, TARMINAL_FREE, true, false},
        {"linked and free", 1, TARMINAL_FREE, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramRig rig;
        rig.changer.peer.reportsAfterLinkStart = false;
        rig.window->Form_Load();
        rig.window->link().TM232c.stop();
        rig.shared.status.ChangerMode = 2;
        rig.shared.ModeChangePending = true;
        rig.shared.LinkUp = c.linkUp;
        rig.shared.TarminalState = c.tarminalState;

        IdleTick& tick = rig.panels->idleTick();
        if (c.insideAWait) {
            bool done = false;
            rig.sim.scheduleMs(1, [&] {
                tick.TM232c_Timer();
                done = true;
            });
            rig.sim.waitUntil([&] { return done; });
        } else {
            tick.TM232c_Timer();
        }
        rig.sim.runForMs(50);
        EXPECT_EQ(rig.shared.ModeChangePending, !c.runs);
        EXPECT_EQ(rig.window->stMain()->isVisible(), c.runs);
        EXPECT_EQ(requests(rig.changer.peer).empty(), !c.runs);
    }
}

TEST(IdleTick, ARefreshThatWaitsIsNeverEnteredAgain)
{
    ProgramRig rig;
    rig.window->Form_Load();
    ASSERT_TRUE(rig.runUntil([&] { return controlTabUp(rig); }, kPassLimitMs));

    // As the presentation of a new disc waits for the answer of its question box.
    int calls = 0;
    int running = 0;
    int mostAtOnce = 0;
    rig.panels->idleTick().Refresh_Status_Display = [&] {
        ++calls;
        mostAtOnce = std::max(mostAtOnce, ++running);
        if (calls == 1) {
            const qint64 until = rig.sim.nowMs() + 500;
            rig.sim.waitUntil([&] { return rig.sim.nowMs() >= until; });
        }
        --running;
        return true;
    };
    rig.window->link().TM232c.start();
    rig.sim.runForMs(1000);
    EXPECT_EQ(mostAtOnce, 1);
    EXPECT_GT(calls, 100);
}

} // namespace
