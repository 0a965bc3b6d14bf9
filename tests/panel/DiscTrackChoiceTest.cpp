// Choosing discs and tracks on the Control tab, in the whole main window against the simulated
// changer on simulated time.

#include "link/ChangerLink.h"
#include "link/FrameCodec.h"
#include "sim/SimFrames.h"
#include "store/DataFiles.h"
#include "support/ProgramRig.h"
#include "support/QtPrinters.h"
#include "titles/DiscListFile.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <vector>

using namespace tarvex;
using namespace tarvex::test;

namespace {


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
    // Selects an item as the program does, without playing.
    void selectQuietly(ListCombo* list, int index)
    {
        state().SuppressListClick = true;
        list->setListIndex(index);
        state().SuppressListClick = false;
    }
};

// One notch of the mouse wheel over a widget, as the window system delivers it (the event
// goes up to the parent when the widget leaves it): up (+120) or down (-120).
void turnWheel(QWidget* w, int delta)
{
    const QPointF at(10, 10);
    QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                  false);
    QSpontaneKeyEvent::setSpontaneous(&e);
    QApplication::sendEvent(w, &e);
}

// A real click on item row of a list's popup, as the user picks it.
void clickPopupItem(ListCombo* list, int row)
{
    list->showPopup();
    QAbstractItemView* view = list->view();
    const QRect rect = view->visualRect(view->model()->index(row, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
}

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

// The busy mark of a disc choice ends with its send (the input lock keeps the window
// disabled); the presentation of the new disc, which takes the lock off, keeps its own mark
// through every read it makes.
TEST(DiscTrackChoice, ThePresentationAfterAChoiceKeepsItsBusyMark)
{
    ProgramRig rig;
    Choice c(rig);
    c.bringUp();
    std::vector<bool> busyAtRequest;
    rig.changer.peer.onWire = [&](const sim::WireEntry& e) {
        if (e.fromPc && sim::byteAt(e.unit, 1) == sim::kSTX && sim::byteAt(e.unit, 2) != Play_Frame)
            busyAtRequest.push_back(bool(rig.shared.FormBusy));
    };
    clickPopupItem(c.tab.cmbDTTL, c.discIndex(5));
    ASSERT_EQ(c.playFrames().size(), 1);
    EXPECT_FALSE(rig.shared.FormBusy) << "the choice's mark ended with its send";
    EXPECT_FALSE(c.w.picOrn()->isEnabled());
    ASSERT_TRUE(rig.runUntil([&] { return c.state().ShownDiscNo == 5; }, 30000));
    ASSERT_FALSE(busyAtRequest.empty()) << "the presentation read the disc";
    for (size_t i = 0; i < busyAtRequest.size(); ++i)
        EXPECT_TRUE(busyAtRequest[i]) << "request " << i << " of the presentation";
    EXPECT_FALSE(rig.shared.FormBusy);
    EXPECT_TRUE(c.w.picOrn()->isEnabled());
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
    LineClaim line = LineClaim::take(rig.window->link(), LineClaim::Use::Read);
    c.tab.cmbDTTL->setListIndex(c.discIndex(5));
    c.tab.txtDISC->setText("7");
    c.choice().txtDISC_KeyDown(13);
    line.release();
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

// The wheel over a closed list browses like the arrow keys: it sends nothing, locks nothing
// and leaves no flag behind.
TEST(DiscTrackChoice, TheWheelOverAClosedListBrowsesWithoutPlaying)
{
    ProgramRig rig;
    Choice c(rig);
    c.bringUp();
    for (ListCombo* list : {c.tab.cmbDTTL, c.tab.cmbTTTL}) {
        SCOPED_TRACE(list->objectName().toStdString());
        ASSERT_GE(list->listIndex(), 0);
        const int before = list->listIndex();
        for (int delta : {-120, -120, 120, -120})
            turnWheel(list, delta);
        rig.sim.runForMs(100);
        EXPECT_TRUE(c.playFrames().isEmpty());
        EXPECT_TRUE(c.w.picOrn()->isEnabled());
        EXPECT_FALSE(rig.shared.FormBusy);
        EXPECT_FALSE(c.state().SuppressListClick);
        EXPECT_EQ(list->listIndex(), before + 2);
    }
    // Over the box laid on the list, the wheel browses the list the same way.
    c.tab.txtDTTL->show();
    const int before = c.tab.cmbDTTL->listIndex();
    turnWheel(c.tab.txtDTTL, -120);
    EXPECT_EQ(c.tab.cmbDTTL->listIndex(), before + 1);
    EXPECT_TRUE(c.playFrames().isEmpty());
    EXPECT_FALSE(c.state().SuppressListClick);
}

// Up on the first item moves nothing and leaves no flag: the next real choice plays.
TEST(DiscTrackChoice, UpOnTheFirstItemLeavesTheNextChoicePlaying)
{
    ProgramRig rig;
    Choice c(rig);
    c.bringUp();
    for (ListCombo* list : {c.tab.cmbDTTL, c.tab.cmbTTTL}) {
        SCOPED_TRACE(list->objectName().toStdString());
        rig.changer.peer.clearWire();
        c.selectQuietly(list, 0);
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Up);
        EXPECT_EQ(list->listIndex(), 0);
        EXPECT_FALSE(c.state().SuppressListClick);
        EXPECT_TRUE(c.playFrames().isEmpty());
        list->setListIndex(4);
        EXPECT_EQ(c.playFrames().size(), 1);
        rig.runUntil([&] { return c.w.picOrn()->isEnabled(); }, 20000);
        rig.sim.runForMs(3000);
    }
}

// Every choice is refused while the changer is not in PC control, in program mode or while
// the serial line is owned; a dropped list choice goes back to what plays.
TEST(DiscTrackChoice, ChoicesAreRefusedByTheGates)
{
    ProgramRig rig;
    Choice c(rig);
    c.bringUp();
    ASSERT_GE(c.tab.cmbTTTL->count(), 4);
    const int playingTrack = c.tab.cmbTTTL->listIndex();
    ChangerLink& link = rig.window->link();
    LineClaim owner;
    struct Gate {
        const char* name;
        std::function<void()> on, off;
    };
    const Gate gates[] = {
        {"changer mode 2", [&] { rig.shared.status.ChangerMode = 2; }, [&] { rig.shared.status.ChangerMode = 1; }},
        {"program mode", [&] { c.state().ShownPlayMode = 3; }, [&] { c.state().ShownPlayMode = 0; }},
        {"line owned", [&] { owner = LineClaim::take(link, LineClaim::Use::Read); }, [&] { owner.release(); }},
    };
    struct Way {
        const char* name;
        std::function<void()> choose;
    };
    const Way ways[] = {
        {"disc list", [&] { c.tab.cmbDTTL->setListIndex(c.discIndex(5)); }},
        {"track list", [&] { c.tab.cmbTTTL->setListIndex(3); }},
        {"disc number", [&] {
             c.tab.txtDISC->setText("7");
             c.choice().txtDISC_KeyDown(13);
         }},
        {"track number", [&] {
             c.tab.txtTRACK->setText("3");
             c.choice().txtTRACK_KeyDown(13);
         }},
    };
    for (const Gate& gate : gates) {
        for (const Way& way : ways) {
            SCOPED_TRACE(std::string(gate.name) + ", " + way.name);
            gate.on();
            way.choose();
            gate.off();
            rig.sim.runForMs(50);
            EXPECT_TRUE(c.playFrames().isEmpty());
            EXPECT_TRUE(c.w.picOrn()->isEnabled());
            EXPECT_FALSE(rig.shared.FormBusy);
            EXPECT_EQ(c.state().SelectedDiscNo, 11);
            // Program mode leaves the lists as they are: the play mode display disables them.
            if (std::string(gate.name) != "program mode") {
                EXPECT_EQ(c.tab.cmbDTTL->listIndex(), c.state().CurDiscIndex) << "the disc list shows the disc in the player";
            }
            if (std::string(gate.name) == "line owned") {
                EXPECT_EQ(c.tab.cmbTTTL->listIndex(), playingTrack) << "the track list shows the track in the player";
            }
            c.selectQuietly(c.tab.cmbDTTL, c.state().CurDiscIndex);
            c.selectQuietly(c.tab.cmbTTTL, playingTrack);
        }
    }
}

// A DVD whose record says 3 titles is asked for with track 3 and group 0; loaded, it is
// presented as the DVD its slot holds, without the lookup question of an audio CD.
TEST(DiscTrackChoice, ADvdChosenStartsAtItsRecordsTrackAndIsPresentedAsADvd)
{
    ProgramRig rig;
    Choice c(rig);
    c.bringUp();
    const QString path = discListPath(rig.shared.DataDir);
    auto records = readDiscList(path);
    ASSERT_TRUE(records);
    ASSERT_EQ((*records)[12].line1.left(6), "[ 13] ");
    (*records)[12].groups = "3";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(discListContent(*records));
    file.close();
    ASSERT_TRUE(rig.panels->controlTab().Open_TMPFile_DISC());
    rig.changer.peer.clearWire();
    rig.boxesOpened.clear();

    c.tab.cmbDTTL->setListIndex(c.discIndex(13));
    EXPECT_EQ(c.playFrames(), QStringList({"02 0B 0A 00 01 0D 00 00 03 00 00 00 01 00 D9"}));
    EXPECT_EQ(c.tab.txtTRACK->text(), "3");
    ASSERT_TRUE(rig.runUntil([&] { return c.state().ShownDiscNo == 13; }, 60000));
    EXPECT_EQ(rig.shared.status.DiscKind, 0x11);
    EXPECT_FALSE(c.tab.cmbTTTL->isVisible()) << "a DVD hides the track list";
    EXPECT_FALSE(rig.boxesOpened.contains("frmInfo")) << "no lookup question";
    EXPECT_TRUE(c.w.picOrn()->isEnabled());
}

// The number boxes: nothing typed or no number puts the changer's number back; 0 is taken.
TEST(DiscTrackChoice, NumberBoxEntries)
{
    ProgramRig rig;
    Choice c(rig);
    c.bringUp();
    struct Case {
        bool disc;
        const char* typed;
        const char* shown;
        const char* frame; // empty: nothing sent
    } cases[] = {
        {true, "", "11", ""},
        {true, "abc", "11", ""},
        {true, "0", "0", "02 0B 0A 00 01 00 00 00 01 00 00 00 01 00 E8"},
        {false, "", "1", ""},
        {false, "abc", "1", ""},
        {false, "0", "0", "02 0B 0A 00 01 0B 00 00 01 00 00 00 01 00 DD"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.disc ? "disc " : "track ") + "\"" + k.typed + "\"");
        rig.changer.peer.clearWire();
        c.tab.txtDISC->setText("11");
        QLineEdit* box = k.disc ? c.tab.txtDISC : c.tab.txtTRACK;
        box->setText(QString::fromLatin1(k.typed));
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_EQ(box->text(), QString::fromLatin1(k.shown));
        EXPECT_EQ(c.playFrames(), *k.frame ? QStringList{QString::fromLatin1(k.frame)} : QStringList{});
        // The changer goes back to disc 11 for the next case.
        rig.changer.model.setCurrentDisc(11);
        rig.changer.peer.sendStatusReport();
        rig.sim.runForMs(8000);
    }
}

// A real click on a disc in the open list while a changer report is being exchanged is
// dropped: the list goes back to the disc in the player, and the next click plays.
TEST(DiscTrackChoice, ARealClickDuringAnotherExchangesWaitIsDropped)
{
    ProgramRig rig;
    Choice c(rig);
    c.bringUp();
    const int five = c.discIndex(5);
    int clicks = 0;
    rig.changer.peer.onWire = [&](const sim::WireEntry& e) {
        if (!e.fromPc && e.unit.size() > 2 && uint8_t(e.unit.at(1)) == 0x12 && clicks++ == 0) {
            EXPECT_NE(rig.shared.TarminalState, TARMINAL_FREE);
            clickPopupItem(c.tab.cmbDTTL, five);
        }
    };
    rig.changer.peer.sendStatusReport();
    rig.sim.runForMs(1000);
    rig.changer.peer.onWire = nullptr;
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(c.playFrames().isEmpty());
    EXPECT_EQ(c.tab.cmbDTTL->listIndex(), c.state().CurDiscIndex);
    EXPECT_TRUE(c.w.picOrn()->isEnabled());
    EXPECT_EQ(rig.shared.TarminalState, TARMINAL_FREE);

    clickPopupItem(c.tab.cmbDTTL, five);
    EXPECT_EQ(c.playFrames(), QStringList({"02 0B 0A 00 01 05 00 00 01 00 00 00 01 00 E3"}));
}
