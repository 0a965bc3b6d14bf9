/*
 * Lets the user play a chosen disc or track from the Control tab, either from the disc and track
 * lists or by typing into the number boxes. A KeyFilter on the lists, their overlays and the
 * number boxes turns Qt key, wheel and focus events into key codes and sends them to the matching
 * handler. Browsing only moves a list's selection, with SuppressListClick set so that the click
 * handler it sets off returns early. A real choice first needs a LineClaim. It then marks the form
 * busy and sends one play request. EnableTM puts the changer's current numbers back into the boxes
 * once typing or a choice has gone quiet.
 */
#include "panel/DiscTrackChoice.h"

#include "link/ChangerLink.h"
#include "panel/ControlTab.h"
#include "panel/PanelState.h"
#include "platform/SharedProcs.h"
#include "store/DataFiles.h"
#include "titles/DiscListFile.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QWheelEvent>

#include <algorithm>

namespace tarvex {

namespace {

// Codes the handlers take; keyCodeOf gives 0 for any other key, and every handler ignores 0.
constexpr int kEnter = 13;
constexpr int kLeft = 37;
constexpr int kUp = 38;
constexpr int kRight = 39;
constexpr int kDown = 40;
constexpr int kBackspace = 8;

// Passed to the Access_inhibit hook when a disc chosen in the list is sent.
constexpr int16_t kLockMs = 15000;
// EnableTM interval on focusing a number box and after each key the box accepts.
constexpr int16_t kTypingRevertMs = 8000;
// Shorter EnableTM interval after Enter in a number box, whether or not the request went out.
constexpr int16_t kChosenRevertMs = 5000;

int keyCodeOf(const QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return kEnter;
    case Qt::Key_Left:
        return kLeft;
    case Qt::Key_Up:
        return kUp;
    case Qt::Key_Right:
        return kRight;
    case Qt::Key_Down:
        return kDown;
    default:
        return 0;
    }
}

// Tab and Backtab are never filtered, so focus can still move through the controls.
bool isFocusKey(const QKeyEvent* e)
{
    return e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab;
}

// Characters 2 to 4 of a list item: its disc or track number.
int16_t numberOfItem(const QByteArray& item)
{
    // An item "[  5] Title" gives 5. toInt yields 0 when those columns hold no number.
    return int16_t(slotColumns(item).trimmed().toInt());
}

// A box's number; false when it is empty or holds anything but digits.
bool boxNumber(const QLineEdit* box, int& value)
{
    // The all_of check rejects signs and blanks, which toInt alone would accept. The INT16_MAX
    // bound matters because callers narrow the value to int16_t.
    const QString text = box->text();
    if (text.isEmpty() || !std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); }))
        return false;
    bool ok = false;
    value = text.toInt(&ok);
    return ok && value <= INT16_MAX;
}

} // namespace

// Routes the keys and focus changes of the lists, overlays and number boxes to the handlers.
class DiscTrackChoice::KeyFilter : public QObject
{
public:
    // Watches exactly six widgets. Any watched object that is not a list or an overlay is
    // therefore txtDISC or txtTRACK.
    explicit KeyFilter(DiscTrackChoice& c) : m_c(c)
    {
        const ControlTab& tab = c.m_tab;
        for (QObject* o : std::initializer_list<QObject*>{tab.cmbDTTL, tab.cmbTTTL, tab.txtDTTL, tab.txtTTTL,
                                                          tab.txtDISC, tab.txtTRACK})
            o->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const ControlTab& tab = m_c.m_tab;
        switch (event->type()) {
        // Focus events are only observed. Returning false lets each widget handle its own focus
        // change as usual.
        case QEvent::FocusIn:
            if (watched == tab.cmbTTTL)
                m_c.cmbTTTL_GotFocus();
            else if (watched == tab.txtDISC)
                m_c.txtDISC_GotFocus();
            else if (watched == tab.txtTRACK)
                m_c.txtTRACK_GotFocus();
            return false;
        case QEvent::FocusOut:
            if (watched == tab.txtDTTL)
                m_c.txtDTTL_LostFocus();
            else if (watched == tab.txtTRACK)
                m_c.txtTRACK_LostFocus();
            return false;
        case QEvent::KeyPress:
            return keyPress(watched, static_cast<QKeyEvent*>(event));
        case QEvent::Wheel:
            return wheel(watched, static_cast<QWheelEvent*>(event));
        default:
            return false;
        }
    }

private:
    // The wheel over a closed list, or over the box laid on it, browses like the arrow keys:
    // it never plays.
    bool wheel(QObject* watched, QWheelEvent* e)
    {
        const ControlTab& tab = m_c.m_tab;
        // The wheel is consumed even when its vertical delta is 0, so the list never scrolls its
        // own selection. A positive delta counts as Up, one item back.
        const bool discList = watched == tab.cmbDTTL || watched == tab.txtDTTL;
        if (!discList && watched != tab.cmbTTTL && watched != tab.txtTTTL)
            return false;
        const int delta = e->angleDelta().y();
        if (delta != 0)
            m_c.listKeyDown(delta > 0 ? kUp : kDown, discList);
        e->accept();
        return true;
    }

    // True when the key is dropped.
    bool keyPress(QObject* watched, QKeyEvent* e)
    {
        if (isFocusKey(e))
            return false;
        const ControlTab& tab = m_c.m_tab;
        const int code = keyCodeOf(e);
        // listKeyDown returns false for every code, so every non-Tab key reaching a list is
        // consumed here.
        if (watched == tab.cmbDTTL)
            return !m_c.cmbDTTL_KeyDown(code);
        if (watched == tab.cmbTTTL)
            return !m_c.cmbTTTL_KeyDown(code);
        if (watched == tab.txtDTTL)
            return !m_c.txtDTTL_KeyDown(code);
        if (watched == tab.txtTTTL)
            return !m_c.txtTTTL_KeyDown(code);
        // Enter is consumed after the KeyDown handler has run.
        const bool disc = watched == tab.txtDISC;
        if (code == kEnter) {
            disc ? m_c.txtDISC_KeyDown(code) : m_c.txtTRACK_KeyDown(code);
            return true;
        }
        // Keys without a character (arrows, Delete) go on to the box.
        if (e->text().isEmpty())
            return false;
        // Only the first character of the key's text is checked. A character that numberKeyPress
        // refuses is dropped before the box sees it.
        const int character = e->key() == Qt::Key_Backspace ? kBackspace : e->text().at(0).unicode();
        return !(disc ? m_c.txtDISC_KeyPress(character) : m_c.txtTRACK_KeyPress(character));
    }

    DiscTrackChoice& m_c;
};

// EnableTM starts with the typing interval; Restart_EnableTM sets the interval again before each
// run.
DiscTrackChoice::DiscTrackChoice(ChangerLink& link, ControlTab& tab, PanelState& state, Hooks hooks)
    : EnableTM(link.platform(), QStringLiteral("EnableTM"), kTypingRevertMs),
      m_link(link),
      m_shared(link.shared()),
      m_tab(tab),
      m_state(state),
      m_hooks(std::move(hooks))
{
    EnableTM.onTick = [this] { EnableTM_Timer(); };
    tab.cmbDTTL->onClick = [this] { cmbDTTL_Click(); };
    tab.cmbTTTL->onClick = [this] { cmbTTTL_Click(); };
    // Typed text is capped at DiscDigits and TrackDigits. numberKeyPress also checks this cap, but
    // lets a digit replace selected text.
    tab.txtDISC->setMaxLength(DiscDigits);
    tab.txtTRACK->setMaxLength(TrackDigits);
    // Made last, so no event reaches a handler before the click handlers and the timer are
    // connected.
    m_filter = std::make_unique<KeyFilter>(*this);
}

DiscTrackChoice::~DiscTrackChoice()
{
    // The filter goes first, and Qt removes a filter when it is destroyed, so no further key or
    // focus events reach this object's handlers.
    m_filter.reset();
    m_tab.cmbDTTL->onClick = [this] { m_state.SuppressListClick = false; };
    m_tab.cmbTTTL->onClick = [this] { m_state.SuppressListClick = false; };
}

int16_t DiscTrackChoice::startTrackOf(const DataFolder& dataDir, int16_t discNo)
{
    // The disc list file cannot be read: the disc starts at track 1.
    const auto records = readDiscList(discListPath(dataDir));
    if (!records)
        return 1;
    const QByteArray tag = Bracket_Number(discNo);
    for (const DiscListRecord& r : *records) {
        // Only the first record whose first line begins with the disc's tag counts.
        if (!r.line1.startsWith(tag))
            continue;
        bool ok = false;
        const int groups = r.groups.trimmed().toInt(&ok);
        // The file's writers always put a count here; anything else starts at track 1.
        return ok && groups >= 0 && groups <= INT16_MAX ? int16_t(groups) : int16_t(1);
    }
    return 1;
}

LineClaim DiscTrackChoice::claimLine()
{
    // Refused when an exchange is still waiting below this handler, even if the line itself is
    // free. An empty LineClaim tests false.
    if (!m_link.lineFreeForHandler())
        return LineClaim();
    return LineClaim::ifFree(m_link, LineClaim::Use::Audio);
}

void DiscTrackChoice::playRequest(LineClaim claim, int16_t disc, int16_t group, int16_t& track)
{
    // track is passed by reference. Callers display its value after the call, so any change
    // Play_Request makes shows up in the track box.
    m_link.Play_Request(claim, m_shared.status.UnitNo, disc, group, track,
                        PlayRequestKind::userChoice(m_shared.status.PlayMode));
}

void DiscTrackChoice::showDiscNo(const QString& text)
{
    m_tab.txtDISC->setText(text);
    // Keeps the Edit tab's disc label in step with txtDISC; the hook is optional.
    if (m_hooks.showEditDiscNo)
        m_hooks.showEditDiscNo(text);
}

// ---- Lists -------------------------------------------------------------------------------

void DiscTrackChoice::cmbDTTL_Click()
{
    ListCombo& list = *m_tab.cmbDTTL;
    const ChangerStatus& status = m_shared.status;
    // Outside changer mode 1 nothing is sent, and the list goes back to the disc in the player.
    if (status.ChangerMode != 1) {
        list.setListIndex(m_state.CurDiscIndex);
        return;
    }
    // A click set off from code clears the flag once and sends nothing.
    if (m_state.SuppressListClick) {
        m_state.SuppressListClick = false;
        return;
    }
    if (m_state.ShownPlayMode != 0)
        return;
    // Nothing is selected: the overlay stays in front of the list.
    if (list.listIndex() < 0) {
        m_tab.txtDTTL->show();
        return;
    }
    const int16_t n = numberOfItem(list.text());
    // Choosing the disc already in the player sends nothing; only the overlay text is refreshed.
    if (n != status.CurDiscNo) {
        LineClaim claim = claimLine();
        if (!claim) {
            // Dropped: the list goes back to the disc in the player.
            list.setListIndex(m_state.CurDiscIndex);
        } else {
            m_state.SelectedDiscNo = n;
            // The new disc's start track comes from the disc list file and is sent as the track.
            // The value after the request then goes into txtTRACK.
            m_state.SelectedTrackNo = startTrackOf(m_shared.DataDir, n);
            // The busy mark ends with the send; the input lock keeps the window disabled
            // until the new disc is ready.
            const FormBusyScope busy(m_shared.FormBusy);
            if (m_hooks.Access_inhibit)
                m_hooks.Access_inhibit(kLockMs);
            playRequest(std::move(claim), m_state.SelectedDiscNo, 0, m_state.SelectedTrackNo);
            showDiscNo(QString::number(n));
            ControlTab::setText(m_tab.txtArtistAUDIO, QByteArray());
            m_tab.txtTRACK->setText(QString::number(m_state.SelectedTrackNo));
        }
    }
    // Runs for a sent choice, a dropped one and an unchanged disc alike. After a drop the list is
    // back on the playing disc, so the overlay shows that disc.
    if (list.listIndex() >= 0)
        ControlTab::setText(m_tab.txtDTTL, list.text());
}

void DiscTrackChoice::cmbTTTL_Click()
{
    const ChangerStatus& status = m_shared.status;
    if (status.ChangerMode != 1) {
        m_tab.cmbDTTL->setListIndex(m_state.CurDiscIndex);
        return;
    }
    if (m_state.SuppressListClick) {
        m_state.SuppressListClick = false;
        return;
    }
    if (m_state.ShownPlayMode != 0 || m_tab.cmbTTTL->listIndex() < 0)
        return;
    const int16_t track = numberOfItem(m_tab.cmbTTTL->text());
    // Sends when the disc picked in the disc list is not the one playing, even if the track number
    // is the same.
    if (m_state.SelectedDiscNo != status.CurDiscNo || track != status.CurTrackNo) {
        LineClaim claim = claimLine();
        if (!claim) {
            // Dropped: the list goes back to the track in the player.
            selectPlayingTrack();
            return;
        }
        m_state.SelectedTrackNo = track;
        const FormBusyScope busy(m_shared.FormBusy);
        playRequest(std::move(claim), m_state.SelectedDiscNo, status.CurTitleNo, m_state.SelectedTrackNo);
    } else {
        // The same disc and track as playing: only the selection is recorded.
        m_state.SelectedTrackNo = track;
    }
    ControlTab::setText(m_tab.txtTTTL, m_tab.cmbTTTL->text());
}

void DiscTrackChoice::selectPlayingTrack()
{
    ListCombo& tracks = *m_tab.cmbTTTL;
    // Compares the slot columns of the playing track's tag with each item's. If no item matches,
    // at stays -1 and the list is left with no selection.
    const QByteArray playing = slotColumns(Bracket_Number(m_shared.status.CurTrackNo));
    int at = -1;
    for (int i = 0; i < tracks.count() && at < 0; ++i) {
        if (slotColumns(tracks.item(i)) == playing)
            at = i;
    }
    // The flag makes cmbTTTL_Click return early, so setting the index from code never sends.
    m_state.SuppressListClick = true;
    tracks.setListIndex(at);
    m_state.SuppressListClick = false;
}

bool DiscTrackChoice::listKeyDown(int keyCode, bool discList)
{
    QLineEdit* overlay = discList ? m_tab.txtDTTL : m_tab.txtTTTL;
    switch (keyCode) {
    case kUp:
    case kDown:
        overlay->hide();
        browse(discList ? *m_tab.cmbDTTL : *m_tab.cmbTTTL, keyCode == kUp ? -1 : 1);
        return false;
    // Left and Right bring up the overlay with its cursor at the start, so a long title can be
    // scrolled. The flag set here swallows the list's next click.
    case kLeft:
    case kRight:
        overlay->setCursorPosition(0);
        overlay->show();
        overlay->setFocus();
        m_state.SuppressListClick = true;
        return false;
    // Enter clears any pending swallow and runs the click handler directly, which plays the item
    // now selected.
    case kEnter:
        overlay->hide();
        m_state.SuppressListClick = false;
        discList ? cmbDTTL_Click() : cmbTTTL_Click();
        return false;
    default:
        return false;
    }
}

void DiscTrackChoice::browse(ListCombo& list, int step)
{
    // The list moves its selection and runs its click handler, which only clears the flag.
    // At either end the selection stays, and so does no flag that would swallow the next
    // real choice.
    const int to = list.listIndex() + step;
    // Example: a step of -1 at index 0 gives -1, so nothing changes.
    if (to < 0 || to >= list.count())
        return;
    m_state.SuppressListClick = true;
    list.setListIndex(to);
    m_state.SuppressListClick = false;
}

bool DiscTrackChoice::cmbDTTL_KeyDown(int keyCode)
{
    return listKeyDown(keyCode, true);
}

bool DiscTrackChoice::cmbTTTL_KeyDown(int keyCode)
{
    return listKeyDown(keyCode, false);
}

void DiscTrackChoice::cmbTTTL_GotFocus()
{
    // In play mode 0 the list itself is shown while it has focus.
    if (m_shared.status.PlayMode == 0)
        m_tab.txtTTTL->hide();
}

bool DiscTrackChoice::overlayKeyDown(int keyCode, bool discList)
{
    // Left and Right go on to the overlay to move its cursor.
    if (keyCode == kLeft || keyCode == kRight)
        return true;
    // Up or Down in play mode 0 returns focus to the list, and the key itself is dropped. Other
    // keys are dropped too.
    if ((keyCode == kUp || keyCode == kDown) && m_shared.status.PlayMode == 0)
        (discList ? static_cast<QWidget*>(m_tab.cmbDTTL) : m_tab.cmbTTTL)->setFocus();
    return false;
}

bool DiscTrackChoice::txtDTTL_KeyDown(int keyCode)
{
    return overlayKeyDown(keyCode, true);
}

bool DiscTrackChoice::txtTTTL_KeyDown(int keyCode)
{
    return overlayKeyDown(keyCode, false);
}

void DiscTrackChoice::txtDTTL_LostFocus()
{
    // Focus goes back only to a disc list that is enabled and visible.
    if (m_shared.status.PlayMode == 0 && m_tab.cmbDTTL->isEnabled() && m_tab.cmbDTTL->isVisible())
        m_tab.cmbDTTL->setFocus();
}

// ---- Number boxes --------------------------------------------------------------------------

void DiscTrackChoice::numberGotFocus(bool disc)
{
    QLineEdit* box = disc ? m_tab.txtDISC : m_tab.txtTRACK;
    if (!box->text().isEmpty()) {
        // Normalises the text and records it. For example, "007" becomes 7, and the box shows "7".
        // Text that is not a number gives 0.
        EnteredNo = int16_t(box->text().toInt());
        const QString plain = QString::number(EnteredNo);
        if (disc)
            showDiscNo(plain);
        else
            box->setText(plain);
    }
    Restart_EnableTM(kTypingRevertMs);
}

void DiscTrackChoice::txtDISC_GotFocus()
{
    numberGotFocus(true);
}

void DiscTrackChoice::txtTRACK_GotFocus()
{
    numberGotFocus(false);
}

bool DiscTrackChoice::numberKeyPress(int character, bool disc)
{
    // Enter is taken here; txtDISC_KeyDown and txtTRACK_KeyDown act on it.
    if (character == kEnter)
        return true;
    const QLineEdit* box = disc ? m_tab.txtDISC : m_tab.txtTRACK;
    const bool digit = character >= '0' && character <= '9';
    // Example: with "123" in txtDISC, a fourth digit is refused unless part of the text is
    // selected and gets replaced.
    if (digit && box->text().size() >= (disc ? DiscDigits : TrackDigits) && !box->hasSelectedText())
        return false;
    if (!digit && character != kBackspace)
        return false;
    Restart_EnableTM(kTypingRevertMs);
    return true;
}

bool DiscTrackChoice::txtDISC_KeyPress(int character)
{
    return numberKeyPress(character, true);
}

bool DiscTrackChoice::txtTRACK_KeyPress(int character)
{
    return numberKeyPress(character, false);
}

void DiscTrackChoice::txtDISC_KeyDown(int keyCode)
{
    if (keyCode != kEnter)
        return;
    const ChangerStatus& status = m_shared.status;
    int n = 0;
    // A number that is not valid or is above the disc list's count puts the current disc back into
    // the box.
    if (!boxNumber(m_tab.txtDISC, n) || n > m_tab.cmbDTTL->count()) {
        m_tab.txtDISC->setText(QString::number(status.CurDiscNo));
        return;
    }
    // The revert timer stops before any further check. On the early returns below, the box keeps
    // the text it has.
    EnableTM.stop();
    if (status.ChangerMode != 1) {
        // Outside changer mode 1 the box shows the previous EnteredNo, not the number just typed.
        showDiscNo(QString::number(EnteredNo));
        return;
    }
    EnteredNo = int16_t(n);
    if (m_state.ShownPlayMode != 0)
        return;
    int16_t track = startTrackOf(m_shared.DataDir, EnteredNo);
    LineClaim claim = claimLine();
    if (!claim) {
        // Dropped: the boxes go back to the disc in the player.
        Restart_EnableTM(kChosenRevertMs);
        return;
    }
    const FormBusyScope busy(m_shared.FormBusy);
    playRequest(std::move(claim), EnteredNo, status.CurTitleNo, track);
    Restart_EnableTM(kChosenRevertMs);
    // The start track, as it stands after the request, goes into txtTRACK.
    m_tab.txtTRACK->setText(QString::number(track));
}

void DiscTrackChoice::txtTRACK_KeyDown(int keyCode)
{
    if (keyCode != kEnter)
        return;
    const ChangerStatus& status = m_shared.status;
    int n = 0;
    // Checked against the track list's count. An out-of-range number puts the current track back
    // into the box.
    if (!boxNumber(m_tab.txtTRACK, n) || n > m_tab.cmbTTTL->count()) {
        m_tab.txtTRACK->setText(QString::number(status.CurTrackNo));
        return;
    }
    EnableTM.stop();
    if (status.ChangerMode != 1) {
        m_tab.txtTRACK->setText(QString::number(EnteredNo));
        return;
    }
    EnteredNo = int16_t(n);
    if (m_state.ShownPlayMode != 0)
        return;
    LineClaim claim = claimLine();
    if (!claim) {
        Restart_EnableTM(kChosenRevertMs);
        return;
    }
    const FormBusyScope busy(m_shared.FormBusy);
    // The disc is whatever txtDISC shows now, read without the boxNumber check.
    playRequest(std::move(claim), int16_t(m_tab.txtDISC->text().toInt()), status.CurTitleNo, EnteredNo);
}

void DiscTrackChoice::Restart_EnableTM(int16_t interval)
{
    // Stopping first makes the whole interval count again from now.
    EnableTM.stop();
    EnableTM.setInterval(interval);
    EnableTM.start();
}

// Also runs directly when txtTRACK loses focus, so both boxes revert at once.
void DiscTrackChoice::EnableTM_Timer()
{
    if (m_hooks.Show_Current_Disc_No)
        m_hooks.Show_Current_Disc_No();
    if (m_hooks.Show_Current_Track_No)
        m_hooks.Show_Current_Track_No();
}

} // namespace tarvex
