// The main window as the program fills it; its pictures are saved in the build folder for
// anyone to look at.

#include "panel/KeyButton.h"
#include "sim/SimFrames.h"
#include "support/ProgramRig.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace tarvex;
using namespace tarvex::test;

namespace {

// Sizes the window to its contents before the grab, so the size checks and the saved picture match
// the window as the program lays it out. processEvents lets the layout settle first.
QPixmap fittedShot(frmOrn& w)
{
    w.resize(w.contentFitSize());
    QApplication::processEvents();
    return w.grab();
}

TEST(MainWindowPicture, TheControlTabAfterTheFirstModePass)
{
    ProgramRig rig;
    rig.changer.model.setCurrentDisc(21);
    rig.window->Form_Load();
    ASSERT_TRUE(rig.runUntil([&] { return rig.window->stMain()->isVisible(); }, 10 * 60 * 1000));
    // With the changer linked, the mode pass leaves the Control tab, index 1, in front.
    ASSERT_EQ(rig.window->stMain()->currentIndex(), 1);

    const QPixmap shot = fittedShot(*rig.window);
    // It fits a 1024 x 768 screen with the desktop's frame and panel around it.
    EXPECT_LE(shot.width(), 1000);
    EXPECT_LE(shot.height(), 700);
    // The build folder path is a string literal that is joined to the file name at compile time.
    EXPECT_TRUE(shot.save(QStringLiteral(TARVEXPLUS_BUILD_DIR "/main-window.png")));
}

// The Control tab presenting a playing CD: its titles from the changer, its media kind
// picture and the play state.
TEST(MainWindowPicture, TheControlTabPresentingACd)
{
    ProgramRig rig;
    rig.changer.model.setCurrentDisc(21);
    // In these tests, play state 0x70 is shown as "Music is playing." (see the check below).
    rig.changer.model.playState = 0x70;
    rig.changer.model.track = 3;
    rig.window->Form_Load();
    ControlTab& tab = rig.panels->controlTab().tab();
    ASSERT_TRUE(rig.runUntil([&] { return rig.panels->controlTab().state().ShownDiscNo == 21; }, 10 * 60 * 1000));
    ASSERT_TRUE(rig.runUntil([&] { return tab.txtTRACK->text() == "3"; }, 60 * 1000));
    // Ten more simulated seconds let the titles, the artist and the media picture finish arriving
    // before they are checked.
    rig.sim.runForMs(10000);
    ASSERT_EQ(rig.window->stMain()->currentIndex(), 1);
    EXPECT_EQ(rig.window->lbPLAYINFO()->text(), "Music is playing.");
    EXPECT_EQ(tab.cmbTTTL->text(), "[  3] Song 21-3");
    EXPECT_EQ(tab.txtArtistAUDIO->text(), "Artist 21");
    EXPECT_FALSE(tab.picCDTEXT->pixmap().isNull());
    EXPECT_TRUE(tab.picCDTEXT->isVisible());
    EXPECT_TRUE(fittedShot(*rig.window).save(QStringLiteral(TARVEXPLUS_BUILD_DIR "/control-tab.png")));
}

TEST(MainWindowPicture, TheEditTabWithoutAChanger)
{
    ProgramRig rig;
    // With no serial ports offered, no link comes up, and the window opens on the Edit tab, index
    // 0.
    rig.sim.line().setAvailablePorts({});
    rig.window->Form_Load();
    ASSERT_EQ(rig.window->stMain()->currentIndex(), 0);
    EXPECT_TRUE(fittedShot(*rig.window).save(QStringLiteral(TARVEXPLUS_BUILD_DIR "/main-window-edit-tab.png")));
}

TEST(MainWindowPanels, TheControlTabsKeysReachTheChanger)
{
    ProgramRig rig;
    rig.window->Form_Load();
    ASSERT_TRUE(rig.runUntil([&] { return rig.window->stMain()->isVisible(); }, 10 * 60 * 1000));
    ASSERT_EQ(rig.window->stMain()->currentIndex(), 1);
    rig.changer.peer.clearWire();

    QTest::mouseClick(rig.panels->controlTab().tab().cmdPlay, Qt::LeftButton);
    // Gives the key frame 200 ms of simulated time to go out and for the changer model to act on
    // it.
    rig.sim.runForMs(200);
    const auto units = rig.changer.peer.unitsFromPc();
    // Looks for a unit from the PC whose second and third bytes are STX and 0x0A; this test takes
    // that as the key frame.
    const bool keyFrameSent = std::any_of(units.begin(), units.end(), [](const QByteArray& u) {
        return sim::byteAt(u, 1) == sim::kSTX && sim::byteAt(u, 2) == 0x0A;
    });
    EXPECT_TRUE(keyFrameSent);
    EXPECT_EQ(rig.changer.model.playState, 0x70);
}

} // namespace
