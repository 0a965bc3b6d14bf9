/*
 * Turns the changer status kept in the window's shared state into the Control tab's labels, text
 * boxes and list selections. The idle tick calls Refresh_Status_Display, which compares the status
 * with cache and with PanelState and redraws one kind of change per call, returning true while
 * more remains, so a burst of changes spreads over several ticks. In the random modes tmDelay
 * debounces track changes: showTrackChange starts it, tmDelay_Timer stops it, and a stopped timer
 * means the wait is over. Reset_Status_Cache makes the following refreshes redraw everything, and
 * WakeOnShow restarts the tick when the panel appears.
 */
#include "panel/PlayStatusDisplay.h"

#include "frame/TabWindow.h"
#include "link/ChangerLink.h"
#include "link/DiscReads.h"
#include "link/LinkUi.h"
#include "link/ProgramPlayFile.h"
#include "panel/ChangerControlTab.h"
#include "platform/SharedProcs.h"
#include "frame/ProgramTitle.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

namespace tarvex {

namespace {

// The modes without random play; isRandomMode takes 1, 2, 6 and 8, each sharing its name with a
// plain one (1 and 2 with 0, 6 with 5, 8 with 7).
bool isPlainMode(int mode)
{
    return mode == 0 || mode == 3 || mode == 4 || mode == 5 || mode == 7;
}

const char* playModeName(int mode)
{
    switch (mode) {
    case 0:
    case 1:
    case 2:
        return "Track Mode";
    case 3:
        return "Program Mode";
    case 4:
        return "Best Sel Mode";
    case 5:
    case 6:
        return "Music Type Mode";
    case 7:
    case 8:
        return "User File Mode";
    default:
        // An unknown mode gives null, and Show_Play_Mode_Name then leaves the label's text as it
        // was.
        return nullptr;
    }
}

void setIfDiffers(QLineEdit* box, const QString& text)
{
    // Equal text is not written again, since the refresh reaches these boxes on many ticks.
    if (box->text() != text)
        box->setText(text);
}

// Wakes the sleeping idle tick when the Control tab's panel comes into view, so what the
// changer reported meanwhile is drawn at once.
class WakeOnShow : public QObject
{
public:
    // Parented to the panel, so the filter is deleted together with it.
    WakeOnShow(QWidget* panel, Timer& tick) : QObject(panel), m_tick(tick) { panel->installEventFilter(this); }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            m_tick.start();
        // False lets the Show event reach the panel as usual.
        return false;
    }

private:
    Timer& m_tick;
};

} // namespace

PlayStatusDisplay::PlayStatusDisplay(ControlTabWindow& window, ChangerControlTab& control, DiscReads& reads)
    : m_window(window), m_control(control), m_reads(reads)
{
    // The delay timer's tick only stops it; showTrackChange reads the stopped timer as the end of
    // the wait.
    window.link().tmDelay.onTick = [this] { tmDelay_Timer(); };
    new WakeOnShow(window.picStab(1), window.link().TM232c);
}

PlayStatusDisplay::~PlayStatusDisplay()
{
    // Cleared so that a tick after this object is gone calls nothing.
    m_window.link().tmDelay.onTick = nullptr;
}

QString PlayStatusDisplay::playStateText(int playState, int discKind)
{
    // Bit 0 of the disc kind picks the noun: state 0x70 with kind 0x01 gives "Movie/Video is
    // playing.", with kind 0x10 "Music is playing.".
    const QString noun = (discKind & 1) ? QStringLiteral("Movie/Video") : QStringLiteral("Music");
    switch (playState) {
    case 0x40:
        return noun + QStringLiteral(" is stopped.");
    case 0x41:
        return noun + QStringLiteral(" is Resume Stopped.");
    case 0x60:
        return QStringLiteral("Now searching music. Please Wait...");
    case 0x70:
        return noun + QStringLiteral(" is playing.");
    case 0x80:
        return noun + QStringLiteral(" is paused.");
    case 0x90:
        return QStringLiteral("Fast-Forward.");
    case 0xA0:
        return QStringLiteral("Fast-Backward.");
    default:
        // An unlisted state shows the noun alone.
        return noun;
    }
}

bool PlayStatusDisplay::Refresh_Status_Display()
{
    Shared& shared = m_window.shared();
    const ChangerStatus& status = shared.status;
    // In changer mode 2 the Control tab is left if it is current, then disabled; false lets the
    // tick stop.
    if (status.ChangerMode == 2) {
        QTabWidget* tabs = m_window.stMain();
        if (tabs->currentIndex() == 1) {
            m_window.selectTab(0);
            m_window.stMain_Click(1);
        }
        // Written only when it changes: the refresh runs after every report.
        if (tabs->isTabEnabled(1))
            tabs->setTabEnabled(1, false);
        return false;
    }
    // While Read ALL DISCS runs or the panel is hidden nothing is drawn; cache keeps the old
    // values, so once WakeOnShow restarts the tick the differences are drawn then.
    if (shared.AllReadContinue || !m_window.picStab(1)->isVisible())
        return false;

    // Keeps bits 0x20, 0x10 and 0x02: kind 0x13 gives 0x12 and shows the track widgets, kinds
    // giving 0x10 or 0x22 hide them, and 0 counts as no disc in showDiscAndTrack.
    const int16_t group = status.DiscKind & 0x32;
    if (group != cache.LastKindGroup) {
        cache.LastKindGroup = group;
        setTrackWidgetsVisible(group != 0x10 && group != 0x22);
    }

    // One kind of change per refresh, in this order.
    if (status.PlayMode != cache.LastPlayMode || status.RepeatMode != cache.LastRepeatMode) {
        // Show_Play_Mode updates both LastPlayMode and LastRepeatMode, so the next tick moves on
        // to the play state.
        Show_Play_Mode();
        return true;
    }
    if (status.PlayState != cache.LastPlayState) {
        Show_Play_Status();
        return true;
    }
    if (status.PlayMusicType != cache.LastMusicType) {
        // Music type and status byte 15 draw nothing; they are only noted, and true keeps the tick
        // running.
        cache.LastMusicType = status.PlayMusicType;
        return true;
    }
    if (status.StatusByte15 != cache.LastStatusByte15) {
        cache.LastStatusByte15 = status.StatusByte15;
        return true;
    }
    bool more = showDiscAndTrack(group);
    // The program step is followed only in program mode (3), and is drawn in the same tick as the
    // disc and track.
    if (cache.LastPlayMode == 3 && status.CurProgramStep != cache.LastProgramStep) {
        Show_Program_No();
        more = true;
    }
    return more;
}

bool PlayStatusDisplay::showDiscAndTrack(int16_t group)
{
    const ChangerStatus& status = m_window.shared().status;
    PanelState& state = m_control.state();
    // No disc ready: outside the random modes the numbers are written directly, and the CD text
    // picture is hidden.
    if (status.DiscReady != 1 || group == 0) {
        if (!isRandomMode(status.PlayMode)) {
            Show_Current_Track_No();
            Show_Current_Disc_No();
        }
        m_control.tab().picCDTEXT->hide();
        return false;
    }
    if (status.CurDiscNo != state.ShownDiscNo) {
        // Zeroed so the new disc's track is taken as changed on a later tick.
        cache.LastTrackNo = 0;
        if (Show_Loaded_Disc)
            Show_Loaded_Disc();
        else
            state.ShownDiscNo = status.CurDiscNo;
        Show_Current_Disc_No();
        cache.LastDiscKind = status.DiscKind;
        return true;
    }
    // Same disc with a new kind: it is presented again without touching ShownDiscNo.
    if (status.DiscKind != cache.LastDiscKind) {
        cache.LastDiscKind = status.DiscKind;
        cache.LastTrackNo = 0;
        if (Show_Loaded_Disc)
            Show_Loaded_Disc();
        Show_Current_Disc_No();
        return true;
    }
    // Select_Current_Track records LastTrackNo, so once a track is shown this returns false until
    // it changes.
    if (status.CurTrackNo == cache.LastTrackNo)
        return false;
    if (isRandomMode(status.PlayMode))
        showTrackChange();
    else {
        Select_Current_Track();
        Show_Current_Track_No();
    }
    // While a change waits for its debounce the tick keeps looking.
    return true;
}

void PlayStatusDisplay::showTrackChange()
{
    Timer& delay = m_window.link().tmDelay;
    // First sight of a change: arm and start tmDelay, and draw nothing yet.
    if (!TrackDebounceArmed) {
        TrackDebounceArmed = true;
        delay.start();
        return;
    }
    // Still running: the track must stay for the whole delay before it is shown.
    if (delay.enabled())
        return;
    // The wait is over; disarmed so the next change starts a new wait.
    TrackDebounceArmed = false;
    // A change seen while searching is taken up by a new debounce, since the track still differs.
    if (m_window.shared().status.PlayState != 0x60) {
        Select_Current_Track();
        Show_Current_Track_No();
    }
}

void PlayStatusDisplay::setTrackWidgetsVisible(bool visible)
{
    ControlTab& tab = m_control.tab();
    for (QWidget* w : std::initializer_list<QWidget*>{tab.ImgTGost, tab.ImgIconTrack, tab.txtTRACK, tab.txtTTTL,
                                                      tab.cmbTTTL})
        w->setVisible(visible);
}

void PlayStatusDisplay::Show_Play_Mode()
{
    Shared& shared = m_window.shared();
    const ChangerStatus& status = shared.status;
    PanelState& state = m_control.state();
    ControlTab& tab = m_control.tab();
    const int16_t mode = status.PlayMode;
    // Name, list enabling and the PGM button are set again on every mode or repeat change.
    Show_Play_Mode_Name(mode);
    Enable_PGM_Button(mode);

    if (isPlainMode(mode)) {
        tab.lbRandom->setText(QStringLiteral("OFF"));
        // ShownPlayMode tells a real mode change from a repeat-only one; after Reset_Status_Cache
        // its 255 makes any plain mode count as new.
        if (mode != state.ShownPlayMode) {
            state.ShownPlayMode = mode;
            const bool program = mode == 3;
            tab.lbPGM->setVisible(program);
            tab.txtPNO->setVisible(program);
            if (!program) {
                // Leaving program mode records the current step, so no program step is drawn, and
                // deletes the program play file, a failure being shown as an error dialog.
                cache.LastProgramStep = status.CurProgramStep;
                QString error;
                if (!deleteProgramPlayFile(programPlayFilePath(shared.DataDir), &error))
                    m_window.ui().Show_Error_Dialog(error, programTitle(), 0);
            }
        }
    } else {
        // Random modes: 1 shows "ONE DISC", 2 "ALL DISC", 6 and 8 "ON"; any other value falls to
        // "OFF".
        tab.lbRandom->setText(mode == 1   ? QStringLiteral("ONE DISC")
                              : mode == 2 ? QStringLiteral("ALL DISC")
                              : mode == 6 || mode == 8 ? QStringLiteral("ON")
                                                       : QStringLiteral("OFF"));
    }

    const int16_t last = cache.LastPlayMode;
    // The message is posted only when the mode crosses between random and plain, e.g. 0 to 2 but
    // not 0 to 3; values outside 0 to 8 belong to neither and post nothing.
    if (mode != last
        && ((isRandomMode(mode) && isPlainMode(last)) || (isRandomMode(last) && isPlainMode(mode))))
        m_window.Show_Status_Message(1, 23);
    cache.LastPlayMode = mode;

    if (status.RepeatMode != cache.LastRepeatMode) {
        cache.LastRepeatMode = status.RepeatMode;
        tab.lbRepeatONOFF->setText(status.RepeatMode != 0 ? QStringLiteral("ON") : QStringLiteral("OFF"));
        m_window.Show_Status_Message(1, 26);
    }
    // The disc lists are reread on every call, a repeat-only change included.
    m_control.lists().ALL_DTTL_READ(shared.DataDir);
}

void PlayStatusDisplay::Show_Play_Mode_Name(int16_t mode)
{
    const Shared& shared = m_window.shared();
    ControlTab& tab = m_control.tab();
    if (const char* name = playModeName(mode))
        tab.lbAudioPLAYMODE->setText(QLatin1String(name));

    const bool choosing = mode == 0;
    // Example: mode 0 with disc 5 in the player and MaxDiscNo 3 enables the disc list, disables
    // the track list and shows the txtDTTL and txtTTTL boxes instead.
    const bool tracksReadable = choosing && shared.status.CurDiscNo <= shared.MaxDiscNo && shared.status.DiscReady == 1;
    tab.cmbDTTL->setEnabled(choosing);
    tab.cmbTTTL->setEnabled(tracksReadable);
    tab.txtDTTL->setVisible(!tracksReadable);
    tab.txtTTTL->setVisible(!tracksReadable);
    tab.txtDISC->setEnabled(choosing);
    tab.txtTRACK->setEnabled(choosing);
}

void PlayStatusDisplay::Enable_PGM_Button(int16_t mode)
{
    // Values outside 0 to 8 leave the button as it was.
    if (mode == 0 || mode == 3)
        m_control.tab().cmdPGMPlay->setEnabled(true);
    else if (mode >= 1 && mode <= 8)
        m_control.tab().cmdPGMPlay->setEnabled(false);
}

void PlayStatusDisplay::Show_Play_Status()
{
    const ChangerStatus& status = m_window.shared().status;
    QLabel* label = m_window.lbPLAYINFO();
    const QString text = playStateText(status.PlayState, status.DiscKind);
    QFont f = label->font();
    // Example: "Fast-Forward." has 13 characters and gets 20 points, "Music is playing." has 17
    // and gets 15.
    f.setPointSize(text.size() > 16 ? 15 : 20);
    label->setFont(f);
    label->setText(text);
    cache.LastPlayState = status.PlayState;
}

void PlayStatusDisplay::Select_Current_Track()
{
    const ChangerStatus& status = m_window.shared().status;
    PanelState& state = m_control.state();
    ListCombo& tracks = *m_control.tab().cmbTTTL;
    // Items are matched on characters 1 to 3 of their text against the same span of the bracketed
    // track number.
    const QByteArray wanted = Bracket_Number(status.CurTrackNo).mid(1, 3);
    int found = -1;
    for (int i = 0; i < tracks.count(); ++i) {
        if (tracks.item(i).mid(1, 3) == wanted) {
            found = i;
            break;
        }
    }
    // SelectedTrackNo counts from 1; with no match it keeps its value while the list loses its
    // selection through setListIndex(-1).
    if (found >= 0)
        state.SelectedTrackNo = int16_t(found + 1);
    // The flag marks this selection as the program's own, so the list's click handler sends
    // nothing.
    state.SuppressListClick = true;
    tracks.setListIndex(found);
    state.SuppressListClick = false;
    ControlTab::setText(m_control.tab().txtTTTL, tracks.text());
    cache.LastTrackNo = status.CurTrackNo;
    Show_Current_Track_No();
}

void PlayStatusDisplay::Show_Current_Disc_No()
{
    const QString n = QString::number(m_window.shared().status.CurDiscNo);
    setIfDiffers(m_control.tab().txtDISC, n);
    if (showEditDiscNo)
        showEditDiscNo(n);
}

void PlayStatusDisplay::Show_Current_Track_No()
{
    setIfDiffers(m_control.tab().txtTRACK, QString::number(m_window.shared().status.CurTrackNo));
}

void PlayStatusDisplay::Show_Program_No()
{
    Shared& shared = m_window.shared();
    // The refresh runs only while the line is free; should it be taken, the next tick retries.
    {
        // The claim is released at the end of the block, before the text box is written.
        const LineClaim claim = LineClaim::ifFree(m_window.link(), LineClaim::Use::Audio);
        if (!claim)
            return;
        m_reads.Read_PGM_List(claim, shared.place());
    }
    const int16_t step = shared.status.CurProgramStep;
    // Two digits: step 7 shows as "07".
    m_control.tab().txtPNO->setText(QString::number(step).rightJustified(2, QLatin1Char('0')));
    cache.LastProgramStep = step;
}

void PlayStatusDisplay::Reset_Status_Cache()
{
    const ChangerStatus& status = m_window.shared().status;
    PanelState& state = m_control.state();
    // 0 makes the disc in the player count as new, so it is presented again.
    state.ShownDiscNo = 0;
    // Each value set one above the status differs from it, so every step of the refresh fires
    // once.
    cache.LastTrackNo = int16_t(status.CurTrackNo + 1);
    cache.LastProgramStep = int16_t(status.CurProgramStep + 1);
    cache.LastMusicType = int16_t(status.PlayMusicType + 1);
    cache.LastStatusByte15 = int16_t(status.StatusByte15 + 1);
    cache.LastPlayMode = int16_t(status.PlayMode + 1);
    cache.LastPlayState = int16_t(status.PlayState + 1);
    cache.LastRepeatMode = int16_t(status.RepeatMode + 1);
    // 255 and 254 lie outside the play modes 0 to 8, so the next mode seen differs from both.
    state.ShownPlayMode = 255;
    state.ListReloadPlayMode = 254;
}

void PlayStatusDisplay::tmDelay_Timer()
{
    // The timer runs once: it is stopped at its first tick.
    m_window.link().tmDelay.stop();
}

} // namespace tarvex
