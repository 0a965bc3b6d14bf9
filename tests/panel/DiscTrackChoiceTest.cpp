// Choosing discs and tracks on the Control tab, in the whole main window against the simulated
// changer on simulated time.

#include "link/ChangerLink.h"
#include "sim/SimFrames.h"
#include "support/ProgramRig.h"
#include "support/QtPrinters.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace tarvex;
using namespace tarvex::test;

namespace {

constexpr qint64 kPassLimitMs = 10 * 60 * 1000;

struct Choice {
    explicit Choice(ProgramRig& r) : rig(r), w(*r.window), tab(r.panels->controlTab().tab()) {}
    ProgramRig& rig;
    frmOrn& w;
    ControlTab& tab;

    PanelState& state() { return rig.panels->controlTab().state(); }
    DiscTrackChoice& choice() { return rig.panels->choice(); }

    void bringUp()
    {
        rig.changer.model.setCurrentDisc(11);
        w.Form_Load();
        ASSERT_TRUE(rig.runUntil([&] { return w.stMain()->isVisible(); }, kPassLimitMs));
        // The disc's presentation is over once its transfers have closed their boxes.
        ASSERT_TRUE(rig.runUntil([&] { return state().ShownDiscNo == 11 && w.ui().boxes().openCount() == 0; }, 60000));
        rig.sim.runForMs(50);
        // The window takes the focus back from the last box as the window system gets to it.
        QApplication::processEvents();
        rig.changer.peer.clearWire();
    }
    // The play frames the PC sent, as hex.
    QStringList playFrames() const
    {
        QStringList out;
        for (const sim::WireEntry& e : rig.changer.peer.wire())
            if (e.fromPc && sim::byteAt(e.unit, 1) == sim::kSTX && sim::byteAt(e.unit, 3) == 0x0A)
                out << QString::fromLatin1(e.unit.toHex(' ').toUpper());
        return out;
    }
    int discIndex(int disc) { return rig.panels->controlTab().lists().Find_Disc_List_Index(int16_t(disc), 0); }
};

} // namespace

TEST(DiscTrackChoice, ADiscChosenInTheListIsPlayedAndLocksTheWindowUntilReady)
{
    ProgramRig rig;
    Choice c(rig);
    c.bringUp();
    c.tab.cmbDTTL->setListIndex(c.discIndex(5));
    EXPECT_EQ(c.playFrames(), QStringList({"02 0B 0A 00 01 05 00 00 01 00 00 00 01 00 E3"}));
    EXPECT_EQ(c.state().SelectedDiscNo, 5);
    EXPECT_EQ(c.tab.txtDISC->text(), "5");
    EXPECT_EQ(c.tab.txtTRACK->text(), "1");
    EXPECT_EQ(rig.shared.TarminalState, TARMINAL_FREE);
    EXPECT_FALSE(c.w.picOrn()->isEnabled()) << "locked until the disc is ready";
    EXPECT_TRUE(rig.runUntil([&] { return c.w.picOrn()->isEnabled(); }, 20000));
    EXPECT_EQ(rig.changer.model.disc, 5);

    // The disc in the player again sends nothing.
    rig.changer.peer.clearWire();
    c.tab.cmbDTTL->setListIndex(c.discIndex(rig.shared.status.CurDiscNo));
    EXPECT_TRUE(c.playFrames().isEmpty());
}

TEST(DiscTrackChoice, ArrowKeysBrowseWithoutPlayingAndEnterPlays)
{
    ProgramRig rig;
    Choice c(rig);
    c.bringUp();
    c.tab.cmbDTTL->setFocus();
    QTest::keyClick(c.tab.cmbDTTL, Qt::Key_Down);
    QTest::keyClick(c.tab.cmbDTTL, Qt::Key_Down);
    EXPECT_TRUE(c.playFrames().isEmpty());
    EXPECT_FALSE(c.state().SuppressListClick);
    const int chosen = slotColumns(c.tab.cmbDTTL->text()).trimmed().toInt();
    EXPECT_EQ(chosen, 13);
    c.choice().cmbDTTL_KeyDown(13);
    ASSERT_EQ(c.playFrames().size(), 1);
    EXPECT_TRUE(c.playFrames()[0].startsWith("02 0B 0A 00 01 0D 00 00 01 00"));
}

TEST(DiscTrackChoice, AChoiceWhileTheLineIsOwnedIsDropped)
{
    ProgramRig rig;
    Choice c(rig);
    c.bringUp();
    rig.window->link().Set_Tarminal_READ();
    c.tab.cmbDTTL->setListIndex(c.discIndex(5));
    c.tab.txtDISC->setText("7");
    c.choice().txtDISC_KeyDown(13);
    rig.window->link().Clear_Tarminal_READ();
    EXPECT_TRUE(c.playFrames().isEmpty());
    EXPECT_EQ(c.tab.cmbDTTL->listIndex(), c.state().CurDiscIndex) << "the list shows the disc in the player";
    EXPECT_TRUE(c.w.picOrn()->isEnabled());
    EXPECT_EQ(c.state().SelectedDiscNo, 11);
}

TEST(DiscTrackChoice, ANumberTypedIsPlayedAndTheBoxesRevertAfterQuiet)
{
    ProgramRig rig;
    Choice c(rig);
    c.bringUp();
    // A typed digit, then 8 seconds of quiet: the disc in the player shows again.
    c.tab.txtDISC->setFocus();
    c.tab.txtDISC->clear();
    QTest::keyClicks(c.tab.txtDISC, "7x");
    EXPECT_EQ(c.tab.txtDISC->text(), "7");
    rig.sim.runForMs(7900);
    EXPECT_EQ(c.tab.txtDISC->text(), "7");
    rig.sim.runForMs(200);
    EXPECT_EQ(c.tab.txtDISC->text(), "11");

    // Bounded: a fourth digit is refused; a number above the list's count is put back.
    c.tab.txtDISC->clear();
    QTest::keyClicks(c.tab.txtDISC, "9999");
    EXPECT_EQ(c.tab.txtDISC->text(), "999");
    QTest::keyClick(c.tab.txtDISC, Qt::Key_Return);
    EXPECT_EQ(c.tab.txtDISC->text(), "11");
    EXPECT_TRUE(c.playFrames().isEmpty());

    c.tab.txtDISC->clear();
    QTest::keyClicks(c.tab.txtDISC, "7");
    QTest::keyClick(c.tab.txtDISC, Qt::Key_Return);
    EXPECT_EQ(c.playFrames(), QStringList({"02 0B 0A 00 01 07 00 00 01 00 00 00 01 00 E1"}));
    EXPECT_EQ(c.choice().EnteredNo, 7);
    EXPECT_EQ(c.state().SelectedDiscNo, 11) << "a number choice leaves the list's choice";
    EXPECT_TRUE(c.w.picOrn()->isEnabled()) << "no input lock";
    EXPECT_EQ(c.choice().EnableTM.interval(), 5000);
}

TEST(DiscTrackChoice, ATrackChosenInTheListOrTypedIsPlayedOnTheDiscInThePlayer)
{
    ProgramRig rig;
    Choice c(rig);
    c.bringUp();
    ASSERT_GE(c.tab.cmbTTTL->count(), 3);
    c.state().SelectedDiscNo = 11;
    c.tab.cmbTTTL->setListIndex(2);
    ASSERT_EQ(c.playFrames().size(), 1);
    EXPECT_TRUE(c.playFrames()[0].startsWith("02 0B 0A 00 01 0B 00 00 03 00")) << c.playFrames()[0].toStdString();
    EXPECT_TRUE(c.w.picOrn()->isEnabled());

    rig.changer.peer.clearWire();
    c.tab.txtTRACK->setText("2");
    c.choice().txtTRACK_KeyDown(13);
    ASSERT_EQ(c.playFrames().size(), 1);
    EXPECT_TRUE(c.playFrames()[0].startsWith("02 0B 0A 00 01 0B 00 00 02 00"));
    EXPECT_FALSE(c.choice().EnableTM.enabled());
}
