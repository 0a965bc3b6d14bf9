/*
 * Drives FrameUi, the object that puts the link's dialogs and requests on screen, against a
 * simulated platform whose clock moves only as the code waits. One test routes each LinkUi call
 * and checks it reaches a dialog or a Hooks callback, in order; another checks that the busy
 * pointer is a single override cursor; a death test checks that terminate ends the process at
 * once. Dialog boxes are answered through the boxes' onBoxOpened callback, which can schedule a
 * button click on the simulated clock.
 */
#include "frame/FrameUi.h"
#include "link/Shared.h"
#include "platform/SimPlatform.h"

#include <QApplication>
#include <QFile>
#include <QDialog>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace tarvex;

namespace {

TEST(FrameUi, TheLinkReachesTheBoxesAndTheMainWindowsHooks)
{
    SimPlatform sim;
    Shared shared;
    QWidget mainWindow;
    mainWindow.show();
    QStringList heard;
    FrameUi::Hooks hooks;
    hooks.platformMessage = [&](const QString& text, const QString& caption, LinkUi::Icon icon) {
        heard << QStringLiteral("message %1/%2/%3").arg(text, caption).arg(icon == LinkUi::Icon::Information);
    };
    hooks.changeDataFolder = [&](int unit) { heard << QStringLiteral("unit %1").arg(unit); };
    hooks.terminate = [&] { heard << QStringLiteral("terminate"); };
    FrameUi frame(sim, shared, &mainWindow, hooks);
    // The calls go through the LinkUi interface, the same way the link layer makes them.
    LinkUi& ui = frame;

    frame.boxes().onBoxOpened = [&](QDialog* box) {
        heard << box->objectName();
        // Only a box with a "cmdYES" button is answered, by a click 5 ms later on the simulated
        // clock.
        if (auto* yes = box->findChild<QPushButton*>(QStringLiteral("cmdYES")))
            sim.scheduleMs(5, [yes] { yes->click(); });
    };
    EXPECT_EQ(ui.Show_Info_Dialog("Go on?", "Q", 4), 6);
    ui.Show_Error_Dialog("Failed", "E", 3);
    // The 3005 ms are the 5 ms before the Yes click plus 3000 ms during which the error box, which
    // has no cmdYES to click, stays open.
    EXPECT_EQ(sim.nowMs(), 3005);
    ui.Show_Progress_Dialog("Uploading", "Titles", 4, 0);
    ui.setProgressValue(2);
    // An open progress box keeps the main window disabled until Close_Progress_Dialog.
    EXPECT_FALSE(mainWindow.isEnabled());
    ui.Close_Progress_Dialog();
    EXPECT_TRUE(mainWindow.isEnabled());

    ui.showPlatformMessage("Port", "Fatal", LinkUi::Icon::Information);
    ui.Change_Data_Folder(2);
    ui.terminate();
    EXPECT_EQ(heard, (QStringList{"frmInfo", "dlgError", "dlgProg", "message Port/Fatal/1", "unit 2", "terminate"}));
}

// Repeated calls with true push no second cursor, so a single false gives it back; a frame
// destroyed while busy also restores it.
TEST(FrameUi, BusyPointerIsOneOverrideCursorHoweverOftenItIsSet)
{
    SimPlatform sim;
    Shared shared;
    {
        FrameUi frame(sim, shared, nullptr);
        frame.setBusyPointer(true);
        frame.setBusyPointer(true);
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        frame.setBusyPointer(false);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        frame.setBusyPointer(false);
        frame.setBusyPointer(true);
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr); // a frame that goes away gives it back
}

TEST(FrameUiDeathTest, TerminateEndsTheProgramAtOnce)
{
    // The threadsafe style runs the whole test binary again for the child, so the marker path must
    // be built the same way in both processes.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The same path in this process and in the one that dies.
    const QString marker = QStringLiteral(TARVEXPLUS_BUILD_DIR "/terminate-ran-exit-handlers");
    QFile::remove(marker);
    EXPECT_EXIT(
        {
            static QString atExitMarker = marker;
            std::atexit([] { QFile(atExitMarker).open(QIODevice::WriteOnly); });
            SimPlatform sim;
            Shared shared;
            FrameUi frame(sim, shared, nullptr);
            frame.terminate();
        },
        ::testing::ExitedWithCode(EXIT_FAILURE), "");
    // Nothing of the program's ending ran.
    EXPECT_FALSE(QFile::exists(marker));
}

} // namespace
