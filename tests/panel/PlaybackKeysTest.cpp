#include "panel/PlaybackKeys.h"

#include "panel/ControlTab.h"
#include "panel/KeyButton.h"
#include "panel/MainWindowPanels.h"
#include "platform/Messages.h"
#include "frame/FrmOrn.h"
#include "support/LinkRig.h"
#include "support/MainWindowRig.h"

#include <QAction>
#include <QLabel>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

using namespace tarvex;
using Kind = test::RecordingLinkUi::Kind;

namespace {

// A linked changer of unit 2 on simulated time, the Control tab's keys, and the main
// window's part played by a gate timer and two recording hooks.
struct KeysRig : test::LinkRig {
    KeysRig()
    {
        model().unit = 2;
        EXPECT_TRUE(connect());
        sim.runForMs(1000);
        EXPECT_EQ(shared.status.UnitNo, 2);
        peer().clearWire();
        start = sim.nowMs();
    }

    // The key frames the PC sent, with their times since the start.
    QStringList keyFrames() const
    {
        QStringList out;
        for (const sim::WireEntry& e : peer().wire())
            if (e.fromPc && e.unit.size() > 2 && uint8_t(e.unit.at(1)) == 0x0A)
                out << QStringLiteral("%1 %2").arg(e.atMs - start).arg(sim::hexOf(e.unit));
        return out;
    }
    qint64 since() const { return sim.nowMs() - start; }

    static void press(KeyButton* key, Qt::MouseButton button = Qt::LeftButton) { QTest::mousePress(key, button); }
    static void release(KeyButton* key, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseRelease(key, button);
    }
    static void click(KeyButton* key, Qt::MouseButton button = Qt::LeftButton) { QTest::mouseClick(key, button); }

    Timer tmContinue_disable{sim, QStringLiteral("tmContinue_disable"), 2000, true};
    ControlTab tab;
    std::vector<std::pair<qint64, bool>> contentEnabled; // (time since start, enabled)
    int restingTextShown = 0;
    PlaybackKeys keys{link, tab, tmContinue_disable,
                      {[this](bool on) { contentEnabled.emplace_back(since(), on); },
                       [this] { ++restingTextShown; }}};
    qint64 start = 0;
};

QString keyFrame(const char* codeAndSum)
{
    return QStringLiteral("0 02 0A 03 00 02 0C ") + QLatin1String(codeAndSum);
}

} // namespace

// Every key sends one frame with the changer's unit, key group 0Ch and its code, whatever
// mouse button works it; FormBusy is set only while a click key's frame goes out.
TEST(PlaybackKeys, EachKeySendsItsFrame)
{
    struct Case {
        const char* name;
        std::function<KeyButton*(ControlTab&)> key;
        bool clickKey;
        const char* frame;
    };
    const Case cases[] = {
        {"PLAY", [](ControlTab& t) { return t.cmdPlay; }, true, "13 D2"},
        {"STOP", [](ControlTab& t) { return t.cmdStop; }, true, "11 D4"},
        {"PAUSE", [](ControlTab& t) { return t.cmdPause; }, true, "12 D3"},
        {"RANDOM", [](ControlTab& t) { return t.cmdRandom; }, true, "4F 96"},
        {"REPEAT", [](ControlTab& t) { return t.cmdRepeat; }, true, "19 CC"},
        {"skip back", [](ControlTab& t) { return t.cmdContinueKEY[0]; }, false, "16 CF"},
        {"skip forward", [](ControlTab& t) { return t.cmdContinueKEY[1]; }, false, "17 CE"},
        {"search back", [](ControlTab& t) { return t.cmdContinueKEY[2]; }, false, "14 D1"},
        {"search forward", [](ControlTab& t) { return t.cmdContinueKEY[3]; }, false, "15 D0"},
    };
    for (const Case& c : cases) {
        for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
            SCOPED_TRACE(std::string(c.name) + " button " + std::to_string(int(button)));
            KeysRig rig;
            bool busyAtFrame = false;
            int16_t ownerAtFrame = -1;
            rig.peer().onWire = [&](const sim::WireEntry& e) {
                if (e.fromPc && e.unit.size() > 2) {
                    busyAtFrame = bool(rig.shared.FormBusy);
                    ownerAtFrame = rig.shared.TarminalState;
                }
            };
            KeyButton* key = c.key(rig.tab);
            if (c.clickKey) {
                // Nothing goes out before the button comes up over the key.
                KeysRig::press(key, button);
                EXPECT_TRUE(rig.keyFrames().isEmpty());
                KeysRig::release(key, button);
            } else {
                KeysRig::press(key, button);
                EXPECT_EQ(rig.keyFrames().size(), 1);
                KeysRig::release(key, button);
            }
            rig.sim.runForMs(3000);
            EXPECT_EQ(rig.keyFrames(), QStringList({keyFrame(c.frame)}));
            EXPECT_EQ(ownerAtFrame, TARMINAL_AUDIO);
            EXPECT_EQ(busyAtFrame, c.clickKey);
            EXPECT_FALSE(rig.shared.FormBusy);
            EXPECT_EQ(rig.shared.TarminalState, TARMINAL_FREE);
            EXPECT_FALSE(rig.ui.busyPointer);
            EXPECT_TRUE(rig.ui.boxes.empty());
            // A release puts the status line back to its resting text; a click key leaves it.
            EXPECT_EQ(rig.restingTextShown, c.clickKey ? 0 : 1);
        }
    }
}

// A key finding the serial line owned (by a report, a read, no changer at all) is dropped
// without a word, and the next press works.
TEST(PlaybackKeys, APressWhileTheLineIsOwnedIsDropped)
{
    for (int16_t owner : {TARMINAL_TITLE, TARMINAL_AUDIO, TARMINAL_READ, TARMINAL_OFFLINE}) {
        SCOPED_TRACE(owner);
        KeysRig rig;
        rig.shared.TarminalState = owner;
        KeysRig::click(rig.tab.cmdPlay);
        KeysRig::press(rig.tab.cmdContinueKEY[1]);
        rig.sim.runForMs(2000);
        KeysRig::release(rig.tab.cmdContinueKEY[1]);
        KeysRig::click(rig.tab.cmdContinueKEY[3]);
        EXPECT_TRUE(rig.keyFrames().isEmpty());
        EXPECT_FALSE(rig.keys.tmGoon.enabled());
        EXPECT_FALSE(rig.shared.FormBusy);
        EXPECT_EQ(rig.shared.TarminalState, owner);
        EXPECT_TRUE(rig.ui.boxes.empty());

        rig.shared.TarminalState = TARMINAL_FREE;
        KeysRig::click(rig.tab.cmdPlay);
        EXPECT_EQ(rig.keyFrames().size(), 1);
    }
}

// PLAY clicked while the changer's status report is being answered: the click is handled
// inside the report's wait and sends nothing; the report completes.
TEST(PlaybackKeys, AClickDuringAChangerReportSendsNothing)
{
    KeysRig rig;
    rig.model().track = 7;
    int clicks = 0;
    rig.peer().onWire = [&](const sim::WireEntry& e) {
        if (!e.fromPc && e.unit.size() > 2 && uint8_t(e.unit.at(1)) == 0x12 && clicks++ == 0) {
            EXPECT_EQ(rig.shared.TarminalState, TARMINAL_READ);
            KeysRig::click(rig.tab.cmdPlay);
            KeysRig::click(rig.tab.cmdContinueKEY[1]);
        }
    };
    rig.peer().sendStatusReport();
    rig.sim.runForMs(1000);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(rig.keyFrames().isEmpty());
    EXPECT_FALSE(rig.keys.tmGoon.enabled());
    EXPECT_EQ(rig.shared.status.CurTrackNo, 7);
    EXPECT_EQ(rig.shared.TarminalState, TARMINAL_FREE);
}

// Held for 2.5 s, skip forward goes out at the press and at 1.0, 1.4, 1.8 and 2.2 s;
// the release ends the repeat. Skip back repeats its own code.
TEST(PlaybackKeys, AHeldSkipKeyRepeats)
{
    struct Case {
        int index;
        const char* codeAndSum;
    };
    for (const Case& c : {Case{1, "17 CE"}, Case{0, "16 CF"}}) {
        SCOPED_TRACE(c.index);
        KeysRig rig;
        KeyButton* key = rig.tab.cmdContinueKEY[size_t(c.index)];
        KeysRig::press(key);
        EXPECT_TRUE(rig.keys.tmGoon.enabled());
        rig.sim.runForMs(2500);
        KeysRig::release(key);
        EXPECT_FALSE(rig.keys.tmGoon.enabled());
        rig.sim.runForMs(3000);
        const QString frame = QStringLiteral(" 02 0A 03 00 02 0C ") + QLatin1String(c.codeAndSum);
        EXPECT_EQ(rig.keyFrames(), QStringList({"0" + frame, "1000" + frame, "1400" + frame, "1800" + frame,
                                                "2200" + frame}));
        EXPECT_EQ(rig.restingTextShown, 1);
        // Five skips forward stop at the last of disc 1's four tracks.
        EXPECT_EQ(rig.shared.status.CurTrackNo, c.index == 1 ? 4 : 1);
    }
}

// A search key sends once however long it is held, and its release still puts the status
// line back.
TEST(PlaybackKeys, AHeldSearchKeySendsOnce)
{
    KeysRig rig;
    KeysRig::press(rig.tab.cmdContinueKEY[2]);
    EXPECT_FALSE(rig.keys.tmGoon.enabled());
    rig.sim.runForMs(5000);
    KeysRig::release(rig.tab.cmdContinueKEY[2]);
    EXPECT_EQ(rig.keyFrames(), QStringList({keyFrame("14 D1")}));
    EXPECT_EQ(rig.restingTextShown, 1);
    EXPECT_EQ(rig.shared.status.PlayState, 0xA0);
}

// A repeat tick that finds the line owned sends nothing; the next tick tries again.
TEST(PlaybackKeys, ARepeatTickFindingTheLineOwnedWaitsForTheNext)
{
    KeysRig rig;
    KeysRig::press(rig.tab.cmdContinueKEY[1]);
    rig.sim.runForMs(900);
    rig.shared.TarminalState = TARMINAL_READ;
    rig.sim.runForMs(200); // the tick at 1000 finds the line owned
    rig.shared.TarminalState = TARMINAL_FREE;
    rig.sim.runForMs(800);
    KeysRig::release(rig.tab.cmdContinueKEY[1]);
    const QStringList frames = rig.keyFrames();
    ASSERT_EQ(frames.size(), 3);
    EXPECT_TRUE(frames[0].startsWith("0 "));
    EXPECT_TRUE(frames[1].startsWith("1400 ")) << frames[1].toStdString();
    EXPECT_TRUE(frames[2].startsWith("1800 ")) << frames[2].toStdString();
}

// For 2 seconds after the gate starts (the tab switch starts it when the Control tab is
// entered) the skip and search keys do nothing; the click keys work at once.
TEST(PlaybackKeys, SkipAndSearchAreHeldBackForTwoSecondsAfterTheGateStarts)
{
    KeysRig rig;
    rig.tmContinue_disable.start();
    for (KeyButton* key : rig.tab.cmdContinueKEY)
        KeysRig::click(key);
    rig.sim.runForMs(1000);
    KeysRig::press(rig.tab.cmdContinueKEY[1]);
    rig.sim.runForMs(900);
    KeysRig::release(rig.tab.cmdContinueKEY[1]);
    EXPECT_TRUE(rig.keyFrames().isEmpty());
    EXPECT_FALSE(rig.keys.tmGoon.enabled());

    KeysRig::click(rig.tab.cmdStop);
    EXPECT_EQ(rig.keyFrames(), QStringList({QStringLiteral("1900 02 0A 03 00 02 0C 11 D4")}));

    rig.sim.runForMs(100); // 2000 ms: the gate's tick stops it
    EXPECT_FALSE(rig.tmContinue_disable.enabled());
    KeysRig::click(rig.tab.cmdContinueKEY[3]);
    EXPECT_EQ(rig.keyFrames().size(), 2);
    EXPECT_TRUE(rig.keyFrames().last().endsWith("15 D0"));
}

// A key whose exchange fails: the error box for 3 seconds, then the line, the pointer and
// FormBusy are given back, and the next key goes out. A held skip key goes on repeating
// after the failure.
TEST(PlaybackKeys, AFailedKeyExchangeShowsTheBoxAndFreesTheLine)
{
    KeysRig rig;
    rig.ui.errorBoxesTakeTheirTime = true;
    rig.peer().faults.silent = true;
    bool busyDuringBox = false;
    rig.ui.onBox = [&](const test::RecordingLinkUi::Box&) {
        busyDuringBox = bool(rig.shared.FormBusy);
        rig.peer().faults.silent = false;
    };
    KeysRig::click(rig.tab.cmdPlay);
    ASSERT_EQ(rig.ui.boxes.size(), 1u);
    EXPECT_EQ(rig.ui.boxes[0].kind, Kind::Error);
    EXPECT_EQ(rig.ui.boxes[0].message, messageText(438));
    EXPECT_EQ(rig.ui.boxes[0].caption, messageText(439));
    EXPECT_EQ(rig.ui.boxes[0].arg, 3);
    EXPECT_TRUE(busyDuringBox);
    EXPECT_EQ(rig.since(), rig.ui.boxes[0].atMs - rig.start + 3000) << "the click returns when the box closes";
    EXPECT_EQ(rig.shared.TarminalState, TARMINAL_FREE);
    EXPECT_FALSE(rig.shared.FormBusy);
    EXPECT_FALSE(rig.ui.busyPointer);

    rig.peer().clearWire();
    rig.start = rig.sim.nowMs();
    KeysRig::click(rig.tab.cmdStop);
    EXPECT_EQ(rig.keyFrames(), QStringList({keyFrame("11 D4")}));

    // Skip forward held against a silent changer: the first send fails (its box open from
    // 600 to 3600 ms), the ticks meanwhile send nothing, the next tick after it sends.
    rig.peer().faults.silent = true;
    rig.peer().clearWire();
    rig.start = rig.sim.nowMs();
    KeysRig::press(rig.tab.cmdContinueKEY[1]);
    EXPECT_EQ(rig.since(), 3600);
    rig.sim.runForMs(700);
    KeysRig::release(rig.tab.cmdContinueKEY[1]);
    EXPECT_EQ(rig.ui.boxes.size(), 2u);
    const QStringList frames = rig.keyFrames();
    ASSERT_EQ(frames.size(), 2);
    EXPECT_TRUE(frames[0].startsWith("3800 ")) << frames[0].toStdString();
    EXPECT_TRUE(frames[1].startsWith("4200 ")) << frames[1].toStdString();
    EXPECT_EQ(rig.shared.TarminalState, TARMINAL_FREE);
}

// A held key that is disabled (a box opens over the window) comes up: the release made
// meanwhile never reaches it, and the repeat must not outlive the hold.
TEST(PlaybackKeys, AHeldSkipKeyComesUpWhenItIsDisabled)
{
    KeysRig rig;
    KeysRig::press(rig.tab.cmdContinueKEY[1]);
    rig.sim.runForMs(1200);
    rig.tab.setEnabled(false);
    EXPECT_FALSE(rig.keys.tmGoon.enabled());
    EXPECT_EQ(rig.restingTextShown, 1);
    rig.sim.runForMs(3000);
    rig.tab.setEnabled(true);
    KeysRig::release(rig.tab.cmdContinueKEY[1]);
    EXPECT_EQ(rig.keyFrames().size(), 2);
    EXPECT_EQ(rig.restingTextShown, 1);
    EXPECT_FALSE(rig.tab.cmdContinueKEY[1]->isDown());
}

// The input lock of a disc choice while the changer takes 19.8 s to load: the content
// stays disabled for the watchdog's 15 s, is checked every 500 ms after that, and comes
// back at the first check that finds the disc ready; the lock itself ends with
// Access_Enable.
TEST(PlaybackKeys, TheInputLockEndsWhenTheWatchdogFindsTheDiscReady)
{
    KeysRig rig;
    rig.model().loadDelayMs = 19800;
    ASSERT_TRUE(rig.link.Tarminal_Base_check());
    LineClaim line = LineClaim::take(rig.link, LineClaim::Use::Audio);
    int16_t track = 1;
    ASSERT_TRUE(rig.link.Play_Request(line, rig.shared.status.UnitNo, 9, 0, track, PlayRequestKind::userChoice(0)));
    line.release();
    rig.keys.Access_inhibit(15000);
    EXPECT_TRUE(rig.shared.FormBusy);
    EXPECT_EQ(rig.contentEnabled, (std::vector<std::pair<qint64, bool>>{{0, false}}));

    rig.sim.runForMs(15000);
    EXPECT_EQ(rig.shared.status.DiscReady, 0);
    EXPECT_EQ(rig.keys.tmNot_access.interval(), 500);
    rig.sim.runForMs(4900);
    EXPECT_EQ(rig.shared.status.DiscReady, 1);
    EXPECT_EQ(rig.contentEnabled.size(), 1u) << "still locked at 19.9 s";
    rig.sim.runForMs(100);
    ASSERT_EQ(rig.contentEnabled.size(), 2u);
    EXPECT_EQ(rig.contentEnabled[1], std::make_pair(qint64(20000), true));
    // The watchdog and FormBusy stay until the lock is taken off.
    EXPECT_TRUE(rig.keys.tmNot_access.enabled());
    EXPECT_TRUE(rig.shared.FormBusy);
    rig.sim.runForMs(500);
    EXPECT_EQ(rig.contentEnabled.size(), 3u);

    rig.keys.Access_Enable();
    EXPECT_FALSE(rig.shared.FormBusy);
    EXPECT_FALSE(rig.keys.tmNot_access.enabled());
    EXPECT_EQ(rig.contentEnabled.back().second, true);
    const size_t after = rig.contentEnabled.size();
    rig.sim.runForMs(5000);
    EXPECT_EQ(rig.contentEnabled.size(), after);
}

// A disc that never becomes ready keeps the content disabled; Access_Enable (the
// presentation of the new disc) may end the lock straight from its on state.
TEST(PlaybackKeys, TheInputLockStaysWhileTheDiscIsNotReady)
{
    KeysRig rig;
    rig.shared.status.DiscReady = 0;
    rig.model().access = 0;
    rig.keys.Access_inhibit(15000);
    rig.sim.runForMs(60000);
    EXPECT_EQ(rig.contentEnabled.size(), 1u);
    EXPECT_TRUE(rig.keys.tmNot_access.enabled());
    EXPECT_TRUE(rig.shared.FormBusy);

    KeysRig early;
    early.keys.Access_inhibit(15000);
    early.sim.runForMs(3000);
    early.keys.Access_Enable();
    early.sim.runForMs(20000);
    EXPECT_EQ(early.contentEnabled, (std::vector<std::pair<qint64, bool>>{{0, false}, {3000, true}}));
    EXPECT_FALSE(early.shared.FormBusy);
}

// The keys against the simulated changer: each key's effect comes back in the changer's
// next reports and lands in ChangerStatus.
TEST(PlaybackKeys, TheChangersReportsFollowTheKeys)
{
    KeysRig rig;
    rig.model().setCurrentDisc(11);
    rig.model().track = 4;
    rig.sim.runForMs(2500); // past any gate
    ControlTab& t = rig.tab;
    using Status = const ChangerStatus&;
    struct Step {
        const char* name;
        KeyButton* key;
        std::function<bool(Status)> reported;
    };
    const Step steps[] = {
        {"PLAY", t.cmdPlay, [](Status s) { return s.PlayState == 0x70; }},
        {"skip forward", t.cmdContinueKEY[1], [](Status s) { return s.CurTrackNo == 5; }},
        {"skip back", t.cmdContinueKEY[0], [](Status s) { return s.CurTrackNo == 4; }},
        {"PAUSE", t.cmdPause, [](Status s) { return s.PlayState == 0x80; }},
        {"search forward", t.cmdContinueKEY[3], [](Status s) { return s.PlayState == 0x90; }},
        {"RANDOM", t.cmdRandom, [](Status s) { return s.PlayMode == 1; }},
        {"RANDOM again", t.cmdRandom, [](Status s) { return s.PlayMode == 2; }},
        {"REPEAT", t.cmdRepeat, [](Status s) { return s.RepeatMode == 1; }},
        {"STOP", t.cmdStop, [](Status s) { return s.PlayState == 0x40; }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        EXPECT_FALSE(step.reported(rig.shared.status));
        KeysRig::click(step.key);
        rig.sim.runForMs(500);
        EXPECT_TRUE(step.reported(rig.shared.status));
        EXPECT_EQ(rig.shared.TarminalState, TARMINAL_FREE);
    }
    EXPECT_TRUE(rig.ui.boxes.empty());
}

// RANDOM steps the simulated changer's play mode through its random cycle; program play
// and best selection have none and report nothing.
TEST(PlaybackKeys, TheSimulatedRandomKeyStepsThePlayMode)
{
    struct Case {
        uint8_t from, to;
        bool reported;
    };
    for (const Case& c : {Case{0, 1, true}, Case{1, 2, true}, Case{2, 0, true}, Case{3, 3, false}, Case{4, 4, false},
                          Case{5, 6, true}, Case{6, 5, true}, Case{7, 8, true}, Case{8, 7, true}}) {
        sim::ChangerModel model;
        model.playMode = c.from;
        const int reports = c.reported ? sim::ChangerModel::ModeChanged : sim::ChangerModel::None;
        EXPECT_EQ(model.applyKey(sim::kKeyRandom), reports) << int(c.from);
        EXPECT_EQ(model.playMode, c.to) << int(c.from);
    }
}

// The simulated changer skips within the tracks of the disc in the player, as its slot
// gives them: a CD's range, a DVD title's chapters; with no disc nothing moves.
TEST(PlaybackKeys, TheSimulatedSkipKeysStayOnTheDisc)
{
    struct Case {
        const char* name;
        int disc;
        uint8_t group;
        uint16_t from;
        uint8_t key;
        uint16_t to;
    };
    sim::ChangerModel model;
    model.database.slot(1) = sim::Slot::audioCd(4);
    model.database.slot(2) = sim::Slot::dvd("00000002", {5, 2});
    model.database.slot(3) = sim::Slot{};
    for (const Case& c : {Case{"CD, last track", 1, 0, 4, sim::kKeySkipForward, 4},
                          Case{"CD, first track", 1, 0, 1, sim::kKeySkipBack, 1},
                          Case{"CD, inside", 1, 0, 2, sim::kKeySkipForward, 3},
                          Case{"DVD title 2, last chapter", 2, 2, 2, sim::kKeySkipForward, 2},
                          Case{"DVD title 1", 2, 1, 2, sim::kKeySkipForward, 3},
                          Case{"empty slot", 3, 0, 1, sim::kKeySkipForward, 1}}) {
        SCOPED_TRACE(c.name);
        model.setCurrentDisc(c.disc);
        model.group = c.group;
        model.track = c.from;
        model.applyKey(c.key);
        EXPECT_EQ(model.track, c.to);
    }
}

// ---- With the main window ----------------------------------------------------------------

// The keys on the main window's Control tab: entering the tab holds skip and search back
// for 2 seconds, a release puts the status line back to the play state, and the input lock
// disables the whole window content, keys included.
TEST(PlaybackKeysInTheMainWindow, TheTabSwitchTheStatusLineAndTheLock)
{
    test::MainWindowRig rig;
    frmOrn& w = *rig.window;
    auto* tab = new ControlTab(w.picStab(1));
    PlaybackKeys keys(w.link(), *tab, w.tmContinue_disable, MainWindowPanels::keysHooks(w));
    w.Form_Load();
    rig.sim.runForMs(1000); // the changer's first reports: PC control, disc 1
    ASSERT_EQ(rig.shared.TarminalState, TARMINAL_FREE);
    ASSERT_EQ(rig.shared.status.ChangerMode, 1);
    rig.changer.peer.clearWire();
    auto keyFramesSent = [&] {
        int n = 0;
        for (const QByteArray& unit : rig.changer.peer.unitsFromPc())
            n += unit.size() > 2 && uint8_t(unit.at(1)) == 0x0A;
        return n;
    };

    w.stMain()->setCurrentIndex(1);
    w.stMain_Click(0);
    ASSERT_TRUE(w.tmContinue_disable.enabled());
    rig.sim.runForMs(1500);
    QTest::mouseClick(tab->cmdContinueKEY[1], Qt::LeftButton);
    EXPECT_EQ(keyFramesSent(), 0);
    rig.sim.runForMs(500);
    EXPECT_FALSE(w.tmContinue_disable.enabled());
    w.lbPLAYINFO()->setText(QStringLiteral("CD is playing."));
    QTest::mouseClick(tab->cmdContinueKEY[1], Qt::LeftButton);
    EXPECT_EQ(keyFramesSent(), 1);
    EXPECT_EQ(w.lbAudioInfo()->text(), QStringLiteral("CD is playing."));

    rig.changer.model.access = 0;
    rig.shared.status.DiscReady = 0;
    keys.Access_inhibit(15000);
    EXPECT_FALSE(w.picOrn()->isEnabled());
    EXPECT_FALSE(tab->cmdPlay->isEnabled());
    EXPECT_TRUE(w.mnuopt()->isEnabled()) << "the menus stay";
    rig.sim.runForMs(15500);
    EXPECT_FALSE(w.picOrn()->isEnabled());
    rig.changer.model.access = 1;
    rig.changer.peer.sendStatusReport();
    rig.sim.runForMs(500);
    EXPECT_TRUE(w.picOrn()->isEnabled());
    keys.Access_Enable();
    EXPECT_FALSE(rig.shared.FormBusy);
    EXPECT_TRUE(tab->cmdPlay->isEnabled());
}
