/*
 * Lets the user build a play program of disc and track steps while the changer is stopped, then
 * send it to the changer or clear it. cmdPGMPlay_Click opens the panel through
 * Open_Program_Setting, which fills three lists. The disc list comes from the disc-list file. The
 * track list is built by Create_PGS_Track_List from a title file or a changer read. The program
 * list comes from the program-play file read from the unit. While the panel is open, tmcheck keeps
 * the buttons in step with the play state, and steps are added and removed by buttons, double
 * clicks and drags between the lists. SET writes the program-play file and uploads it; CLEAR
 * deletes it; both hold m_shared.FormBusy and claim the line per exchange.
 */
#include "panel/ProgramPanel.h"

#include "frame/Configuration.h"
#include "frame/TabWindow.h"
#include "frame/Twips.h"
#include "link/ChangerLink.h"
#include "link/ChangerTextFile.h"
#include "link/DiscReads.h"
#include "link/LinkUi.h"
#include "link/ProgramPlayFile.h"
#include "link/TitleReception.h"
#include "link/Uploads.h"
#include "panel/ControlTab.h"
#include "platform/LineFile.h"
#include "platform/Messages.h"
#include "platform/SharedProcs.h"
#include "store/DataFiles.h"
#include "store/DiscList.h"
#include "store/TitleFile.h"

#include <QEvent>
#include <QFocusEvent>
#include <QFile>
#include <QPushButton>

#include <map>
#include <optional>

namespace tarvex {

namespace {

// stopped() compares status.PlayState with this value; every edit of the program, drag included,
// needs it.
constexpr uint8_t PLAY_STOPPED = 0x40;
// Bit tested in the reply byte of CMD_SET_PGM: without it Send_PGM_to_changer uploads nothing and
// its result stays 255.
constexpr int16_t PGM_PERMISSION = 4;
// Group field written between the disc and track fields of each program-play record; Add_PGS_List
// takes it but does not use it.
constexpr char kGroupField[] = "[000]";
// Heads the track list when the changer's record 0 came; isNumberField refuses it, so it never
// becomes a step.
constexpr char kAllTracks[] = "[ALL]";

// Runs a callback when the focus leaves a widget by the Tab key: a click elsewhere keeps
// the focus where the user put it.
class FocusOutFilter : public QObject
{
public:
    // Parented to the panel's m_receiver, so the filter is deleted along with the panel.
    FocusOutFilter(QObject* parent, std::function<void()> onFocusOut)
        : QObject(parent), m_onFocusOut(std::move(onFocusOut))
    {
    }

    // Always returns false, so the focus event still reaches the widget itself.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::FocusOut || !m_onFocusOut)
            return false;
        // The cast holds because the event type was checked to be FocusOut just above.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
            m_onFocusOut();
        return false;
    }

private:
    std::function<void()> m_onFocusOut;
};

} // namespace

ProgramPanel::ProgramPanel(TabPanels& window, ControlTab& tab, DiscReads& reads, TitleReception& titles,
                           Uploads& uploads)
    : tmcheck(window.link().platform(), QStringLiteral("tmcheck"), 3),
      m_window(window),
      m_link(window.link()),
      m_shared(window.shared()),
      m_tab(tab),
      m_reads(reads),
      m_titles(titles),
      m_uploads(uploads)
{
    // Panel width less a 315-twip margin on each side; height reaches the status line less 70
    // twips and 8 px. Open_Program_Setting moves it to (315, 70) twips, so the margins match.
    picPgmSetting = new ProgramPanelWidget(
        window.picStab(1), QSize(TabPanels::kPanelWidth - 2 * twipsToPx(315), TabPanels::kStatusTop - twipsToPx(70) - 8));
    tmcheck.onTick = [this] { tmcheck_Timer(); };

    QObject::connect(m_tab.cmdPGMPlay, &QPushButton::clicked, &m_receiver, [this] { cmdPGMPlay_Click(); });
    QObject::connect(ui().cmdPGSQuit, &QPushButton::clicked, &m_receiver, [this] { cmdPGSQuit_Click(); });
    QObject::connect(ui().cmdPGSADD, &QPushButton::clicked, &m_receiver, [this] { cmdPGSADD_Click(); });
    QObject::connect(ui().cmdPGSDEL, &QPushButton::clicked, &m_receiver, [this] { cmdPGSDEL_Click(); });
    QObject::connect(ui().cmdPGSDELALL, &QPushButton::clicked, &m_receiver, [this] { cmdPGSDELALL_Click(); });
    QObject::connect(ui().cmdPGSSET, &QPushButton::clicked, &m_receiver, [this] { cmdPGSSET_Click(); });
    QObject::connect(ui().cmdPGSClear, &QPushButton::clicked, &m_receiver, [this] { cmdPGSClear_Click(); });
    // The two filters route Tab-key focus moves out of the open and Quit buttons to the handlers
    // below.
    m_tab.cmdPGMPlay->installEventFilter(new FocusOutFilter(&m_receiver, [this] { cmdPGMPlay_LostFocus(); }));
    ui().cmdPGSQuit->installEventFilter(new FocusOutFilter(&m_receiver, [this] { cmdPGSQuit_LostFocus(); }));

    ui().lstPGSDNO->onClick = [this] { lstPGSDNO_Click(); };
    ui().lstPGSTNO->onDoubleClick = [this] { lstPGSTNO_DblClick(); };
    ui().lstPGSPGM->onDoubleClick = [this] { lstPGSPGM_DblClick(); };
    // Drags start only while stopped; with Manual drop mode, each list's acceptsDrop decides what
    // it takes.
    for (PanelList* l : {ui().lstPGSTNO, ui().lstPGSPGM}) {
        l->mayDrag = [this] { return stopped(); };
        l->setDropMode(PanelList::DropMode::Manual);
    }
    // Only the panel's own items are taken, each from the other list: a track when it holds
    // a number; a step only when it is the selected one, the one dragged from the step list.
    ui().lstPGSPGM->acceptsDrop = [this](const QByteArray& text, const QObject* source) {
        return source == ui().lstPGSTNO && stopped() && m_shared.PgsStepCount < MaxProgramSteps
            && isNumberField(field(text));
    };
    ui().lstPGSTNO->acceptsDrop = [this](const QByteArray& text, const QObject* source) {
        return source == ui().lstPGSPGM && stopped() && !text.isEmpty() && text == ui().lstPGSPGM->text();
    };
    ui().lstPGSPGM->onDrop = [this](const QByteArray& text) { lstPGSPGM_OLEDragDrop(text); };
    ui().lstPGSTNO->onDrop = [this](const QByteArray& text) { lstPGSTNO_OLEDragDrop(text); };
}

ProgramPanel::~ProgramPanel()
{
    tmcheck.stop();
    tmcheck.onTick = nullptr;
    // The panel may go with the window first.
    delete picPgmSetting.data();
}

bool ProgramPanel::stopped() const
{
    return m_shared.status.PlayState == PLAY_STOPPED;
}

QString ProgramPanel::dataDir() const
{
    return m_shared.DataDir;
}

bool ProgramPanel::isNumberField(const QByteArray& field)
{
    if (field.size() != 5 || field.at(0) != '[' || field.at(4) != ']')
        return false;
    int at = 1;
    while (at < 4 && field.at(at) == ' ')
        ++at;
    if (at == 4)
        return false;
    for (; at < 4; ++at)
        if (field.at(at) < '0' || field.at(at) > '9')
            return false;
    return true;
}

// Keeps the tag four bytes for one- and two-digit numbers: 3 gives "P-03", 12 gives "P-12".
// Renumber_PGS_List and the SET offsets rely on that width.
QByteArray ProgramPanel::stepTag(int n)
{
    return (n <= 9 ? QByteArray("P-0") : QByteArray("P-")) + QByteArray::number(n);
}

// Reads the three characters after the opening bracket; an item whose characters do not parse
// gives 0.
int16_t ProgramPanel::discNumberOf(const QByteArray& item)
{
    return int16_t(parseNumber(item.mid(1, 3)).value_or(0));
}

void ProgramPanel::selectQuietly(PanelList* list, int index)
{
    // FormBusy keeps the disc list's handler from acting on the program's own choice.
    const FormBusyScope busy(m_shared.FormBusy);
    list->setListIndex(index);
}

// ---- The panel ---------------------------------------------------------------------------

void ProgramPanel::cmdPGMPlay_Click()
{
    // The open is refused when the panel is already open or already opening, or when a sequence
    // holds FormBusy. It is also refused when the line is not free for a handler;
    // Open_Program_Setting relies on this check when it takes the line outright.
    if ((m_shared.PanelFlags & PANEL_PGM_OPEN) || m_opening || m_shared.FormBusy || !m_link.lineFreeForHandler())
        return;
    m_opening = true;
    Open_Program_Setting();
    m_opening = false;
    m_window.Show_Status_Message(1, 10);
    if (picPgmSetting) {
        picPgmSetting->setEnabled(true);
        picPgmSetting->show();
        picPgmSetting->raise();
    }
}

void ProgramPanel::cmdPGSQuit_Click()
{
    if (!(m_shared.PanelFlags & PANEL_PGM_OPEN))
        return;
    if (picPgmSetting) {
        picPgmSetting->setEnabled(false);
        picPgmSetting->hide();
    }
    Close_Program_Setting();
    m_window.Show_Status_Message(1, 29);
}

void ProgramPanel::Open_Program_Setting()
{
    ui().cmdPGSSET->setText(messageText(451));
    ui().cmdPGSClear->setText(messageText(452));
    ui().cmdPGSADD->setText(messageText(453));
    ui().cmdPGSDEL->setText(messageText(454));
    ui().cmdPGSDELALL->setText(messageText(455));
    const QString& face = m_window.config().FontName;
    if (!face.isEmpty()) {
        for (PanelList* l : {ui().lstPGSDNO, ui().lstPGSTNO, ui().lstPGSPGM}) {
            QFont f = l->font();
            f.setFamily(face);
            l->setFont(f);
        }
    }
    if (picPgmSetting)
        picPgmSetting->move(twipsToPx(315), twipsToPx(70));

    const ChangerStatus& status = m_shared.status;
    // Set to the disc in the player first, so the range query below asks about that disc.
    PgsDiscNo = status.CurDiscNo;

    // The track range of the disc in the player.
    if (status.DiscReady != 1) {
        int16_t groups = PgsGroupCount, lowest = PgsMinTno, highest = PgsMaxTno, kind = 0;
        bool rangeRead = false;
        {
            // The panel opens only from a click that found the line free.
            const LineClaim claim = LineClaim::take(m_link, LineClaim::Use::Audio);
            rangeRead = m_reads.Read_MinMax_TNO(claim, status.UnitNo, PgsDiscNo, groups, lowest, highest, kind);
        }
        // A failed query leaves the range as it was.
        if (rangeRead) {
            PgsGroupCount = groups;
            PgsMinTno = lowest;
            PgsMaxTno = highest;
        }
    } else {
        PgsGroupCount = 0;
        PgsMinTno = 1;
        PgsMaxTno = 99;
    }

    // The discs that can be programmed: CDs, VCDs and slots of kind 0.
    ui().lstPGSDNO->clearItems();
    if (const auto records = readDiscList(discListPath(dataDir()))) {
        for (const DiscListRecord& r : *records) {
            const std::optional<int> kind = parseNumber(r.mediaKind);
            // A kind is listed when its bits under mask 0x32 equal 0x20, or when it is 0. For
            // example, 0x21 & 0x32 = 0x20 is listed, while 0x30 & 0x32 = 0x30 is not.
            if (kind && ((*kind & 0x32) == 0x20 || *kind == 0))
                ui().lstPGSDNO->addItem(r.line1);
        }
    }

    // The disc in the player, found by its number: the two disc lists hold different discs,
    // so a position would name another one. Not listed (a DVD), no disc is preselected.
    int inPlayer = -1;
    for (int i = 0; i < ui().lstPGSDNO->listCount() && inPlayer < 0; ++i) {
        if (discNumberOf(ui().lstPGSDNO->item(i)) == status.CurDiscNo)
            inPlayer = i;
    }
    selectQuietly(ui().lstPGSDNO, inPlayer);
    // With no disc preselected, the list index stays below 0, so PgsDiscNo becomes 0 and the track
    // list is built for disc 0.
    PgsDiscNo = ui().lstPGSDNO->listIndex() >= 0 ? discNumberOf(ui().lstPGSDNO->text()) : 0;

    // For the playing disc, the Control tab's cmbTTTL items are copied instead of reading the
    // changer. If that list is empty, the list is built as for any disc. Selecting CurTrackNo - 1
    // picks the playing track when items run one per track from track 1.
    if (PgsDiscNo == status.CurDiscNo) {
        ui().lstPGSTNO->clearItems();
        for (int i = 0; i < m_tab.cmbTTTL->count(); ++i)
            ui().lstPGSTNO->addItem(m_tab.cmbTTTL->item(i));
        if (ui().lstPGSTNO->listCount() == 0)
            Create_PGS_Track_List();
        ui().lstPGSTNO->setListIndex(status.CurTrackNo - 1);
    } else {
        Create_PGS_Track_List();
    }

    ui().lstPGSPGM->clearItems();
    m_shared.PgsStepCount = 0;
    // The program is read only when PlayMode is nonzero; otherwise the step list stays empty and
    // CLEAR is disabled.
    if (status.PlayMode != 0) {
        // The program is read from this unit into its folder, and shown from there.
        const DiscPlace place = m_shared.place();
        {
            const FormBusyScope busy(m_shared.FormBusy);
            if (const LineClaim claim = LineClaim::ifFree(m_link, LineClaim::Use::Audio))
                m_reads.Read_PGM_List(claim, place);
        }
        // Each record holds the disc field in bytes 0–4, the group field in 5–9 and the track
        // field in 10–14, the layout cmdPGSSET_Click writes. Steps read this way carry no titles.
        for (const QByteArray& record : readProgramPlayFile(programPlayFilePath(place.folder))) {
            if (ui().lstPGSPGM->listCount() >= MaxProgramSteps)
                break;
            const QByteArray disc = record.left(5);
            const QByteArray track = record.mid(10, 5);
            // A record edited by hand could carry a field that is no number; it makes no step.
            if (!isNumberField(disc) || !isNumberField(track))
                continue;
            ui().lstPGSPGM->addItem(stepTag(ui().lstPGSPGM->listCount() + 1) + " : DISC " + disc + ", TRACK " + track);
        }
        // PgsStepCount mirrors the list count; the selection goes to the last step, or to -1 when
        // there is none.
        m_shared.PgsStepCount = int16_t(ui().lstPGSPGM->listCount());
        ui().lstPGSPGM->setListIndex(m_shared.PgsStepCount - 1);
        ui().cmdPGSClear->setEnabled(true);
    } else {
        ui().cmdPGSClear->setEnabled(false);
    }

    ui().cmdPGSSET->setEnabled(false);
    // The open flag is set last, after the lists are filled; from here tmcheck keeps the buttons
    // current.
    tmcheck.start();
    m_shared.PanelFlags |= PANEL_PGM_OPEN;
}

void ProgramPanel::Close_Program_Setting()
{
    tmcheck.stop();
    if (picPgmSetting) {
        picPgmSetting->setEnabled(false);
        picPgmSetting->hide();
    }
    m_shared.PanelFlags &= ~PANEL_PGM_OPEN;
    // Focus returns to the open button only when it can take it.
    if (m_tab.cmdPGMPlay->isVisible() && m_tab.cmdPGMPlay->isEnabled())
        m_tab.cmdPGMPlay->setFocus();
}

void ProgramPanel::lstPGSDNO_Click()
{
    // FormBusy, set by selectQuietly or by a running sequence, makes the click a no-op, so a
    // choice made by code never rebuilds the track list.
    if (m_shared.FormBusy)
        return;
    const FormBusyScope busy(m_shared.FormBusy);
    const int16_t n = discNumberOf(ui().lstPGSDNO->text());
    if (n != PgsDiscNo) {
        const QString file = titleFilePath(dataDir(), n);
        const bool fromFile = !file.isEmpty() && QFile::exists(file);
        // A title file builds the list without the line; without one, the changer must be
        // reachable or the choice is undone.
        if (fromFile || m_link.lineFreeForHandler()) {
            PgsDiscNo = n;
            Create_PGS_Track_List();
        } else {
            // The changer is busy below this click: the choice goes back to the disc the
            // track list shows, so the two lists never disagree.
            for (int i = 0; i < ui().lstPGSDNO->listCount(); ++i)
                if (discNumberOf(ui().lstPGSDNO->item(i)) == PgsDiscNo)
                    ui().lstPGSDNO->setListIndex(i);
        }
    }
}

// Takes the tracks from a title file first, then from the changer for slot numbers, else leaves an
// empty enabled list. PgsLoading makes tmcheck disable the lists and every button meanwhile.
void ProgramPanel::Create_PGS_Track_List()
{
    PgsLoading = true;
    ui().lstPGSTNO->setEnabled(false);
    ui().lstPGSTNO->clearItems();

    const QString file = titleFilePath(dataDir(), PgsDiscNo);
    if (!file.isEmpty() && QFile::exists(file)) {
        ui().lstPGSTNO->setEnabled(true);
        Open_DISC_File_PGS(file);
    } else if (isSlotNumber(PgsDiscNo)) {
        bool rangeRead = false;
        if (LineClaim claim = LineClaim::ifFree(m_link, LineClaim::Use::Audio)) {
            int16_t groups = PgsGroupCount, lowest = PgsMinTno, highest = PgsMaxTno, kind = 0;
            rangeRead = m_reads.Read_MinMax_TNO(claim, m_shared.status.UnitNo, PgsDiscNo, groups, lowest, highest,
                                                kind);
            // Released here so the title read below can claim the line with ifFree.
            claim.release();
            if (rangeRead) {
                PgsGroupCount = groups;
                PgsMinTno = lowest;
                PgsMaxTno = highest;
            }
        }
        ui().lstPGSTNO->setEnabled(true);
        // With no range read, tracks run from 1 to 99, and the title request asks for 99 items.
        if (!rangeRead) {
            PgsMinTno = 1;
            PgsMaxTno = 99;
        }
        // A file left from an earlier disc must not stand for this one.
        const ChangerTextFile file(m_window.config().programFolder() + QStringLiteral("/pgmtrack.txt"));
        const QString& path = file.path();
        if (const LineClaim claim = LineClaim::ifFree(m_link, LineClaim::Use::Audio)) {
            TitleRequest request;
            request.unit = m_shared.status.UnitNo;
            request.discNo = PgsDiscNo;
            request.itemTotal = PgsMaxTno;
            m_titles.Read_Changer_Text_to_File(claim, request, path);
        }
        Open_Changer_Text_PGS(path);

        // Fillers for the tracks the changer holds no title for, each in its place among
        // the tracks it gave.
        PanelList& list = *ui().lstPGSTNO;
        // Merges the changer's titles with fillers in a map keyed by track number. emplace keeps
        // an existing entry, so a title always beats its filler, and the map orders them. Example:
        // titles for 2 and 5 with PgsMaxTno 6 give 1 filler, 2 title, 3 and 4 filler, 5 title, 6
        // filler.
        bool all = false;
        std::map<int, QByteArray> items;
        for (int i = 0; i < list.listCount(); ++i) {
            if (list.item(i) == kAllTracks)
                all = true;
            else
                items.emplace(discNumberOf(list.item(i)), list.item(i));
        }
        const int last = std::min<int>(PgsMaxTno, MaxTrackItems);
        // The lower bound is PgsMinTno only after a successful range read, and never below 1.
        for (int t = std::max<int>(1, rangeRead ? PgsMinTno : 1); t <= last; ++t)
            items.emplace(t, Bracket_Number(int16_t(t)).chopped(1) + " * Can't Memory *");
        list.clearItems();
        if (all)
            list.addItem(kAllTracks);
        for (const auto& [t, item] : items)
            list.addItem(item);
    } else {
        ui().lstPGSTNO->setEnabled(true);
    }

    // The first item is selected whichever source filled the list.
    ui().lstPGSTNO->setListIndex(0);
    PgsLoading = false;
}

// A maxTno in the file replaces PgsMaxTno. Titles are then listed from track 1 up to the smallest
// of PgsMaxTno, MaxTrackItems and the number of titles; for example, maxTno 12 with 10 titles
// gives 10 items.
void ProgramPanel::Open_DISC_File_PGS(const QString& path)
{
    const auto read = readTitleFile(path);
    if (!read)
        return;
    const TitleFileForProgram file = titleFileForProgram(*read);
    if (file.maxTno)
        PgsMaxTno = *file.maxTno;
    if (!file.titles)
        return;
    const int last = std::min<int>(PgsMaxTno, MaxTrackItems);
    for (int t = 1; t <= last && size_t(t) <= file.titles->size(); ++t)
        ui().lstPGSTNO->addItem(Bracket_Number(int16_t(t)) + (*file.titles)[size_t(t - 1)]);
}

void ProgramPanel::Open_Changer_Text_PGS(const QString& path)
{
    const auto text = ChangerTextFile::takeFile(path);
    if (!text)
        return;
    // Every track the read gave, in track order, whatever tracks it left out or began with;
    // "[ALL]" heads them when the changer's record 0 came.
    const auto tracks = text->tracks(0);
    // An empty read leaves the list as it stands, so the fillers are built over whatever is there.
    if (tracks.empty())
        return;
    ui().lstPGSTNO->clearItems();
    for (const auto& [k, title] : tracks) {
        // Stopping at the first key over MaxTrackItems relies on the tracks coming in ascending
        // order.
        if (k > MaxTrackItems)
            break;
        ui().lstPGSTNO->addItem(k == 0 ? kAllTracks : Bracket_Number(int16_t(k)) + title);
    }
}

// While loading, both lists and all buttons are off. When stopped: ADD needs room and both lists
// non-empty; DEL, DELALL and SET need steps; CLEAR needs a nonzero PlayMode. When playing: only
// CLEAR with a nonzero PlayMode, otherwise only SET when steps exist.
void ProgramPanel::tmcheck_Timer()
{
    const bool listsOn = !PgsLoading;
    bool add = false, del = false, set = false, clear = false;
    const int steps = ui().lstPGSPGM->listCount();
    if (!PgsLoading) {
        if (stopped()) {
            add = steps < MaxProgramSteps && ui().lstPGSTNO->listCount() > 0 && ui().lstPGSDNO->listCount() > 0;
            del = steps > 0;
            set = steps > 0;
            clear = m_shared.status.PlayMode != 0;
        } else if (m_shared.status.PlayMode != 0) {
            clear = true;
        } else {
            set = steps > 0;
        }
    }
    ui().lstPGSDNO->setEnabled(listsOn);
    ui().lstPGSPGM->setEnabled(listsOn);
    ui().cmdPGSADD->setEnabled(add);
    ui().cmdPGSDEL->setEnabled(del);
    ui().cmdPGSDELALL->setEnabled(del);
    ui().cmdPGSSET->setEnabled(set);
    ui().cmdPGSClear->setEnabled(clear);
}

void ProgramPanel::cmdPGMPlay_LostFocus()
{
    // With the panel hidden, a Tab from the open button goes on to cmbDTTL.
    if (picPgmSetting && !picPgmSetting->isVisible() && m_tab.cmbDTTL->isVisible() && m_tab.cmbDTTL->isEnabled())
        m_tab.cmbDTTL->setFocus();
}

void ProgramPanel::cmdPGSQuit_LostFocus()
{
    if (!picPgmSetting)
        return;
    // With the panel shown, Tab from Quit wraps to the disc list; with it hidden, focus goes back
    // to the open button.
    if (picPgmSetting->isVisible() && picPgmSetting->isEnabled())
        ui().lstPGSDNO->setFocus();
    else if (!picPgmSetting->isVisible() && m_tab.cmdPGMPlay->isVisible() && m_tab.cmdPGMPlay->isEnabled())
        m_tab.cmdPGMPlay->setFocus();
}

// ---- Steps --------------------------------------------------------------------------------

void ProgramPanel::cmdPGSADD_Click()
{
    if (!stopped() || m_shared.PgsStepCount >= MaxProgramSteps)
        return;
    const QByteArray disc = ui().lstPGSDNO->text();
    const QByteArray track = ui().lstPGSTNO->text();
    if (disc.isEmpty() || track.isEmpty())
        return;
    Add_PGS_List(field(disc), kGroupField, field(track));
}

void ProgramPanel::Add_PGS_List(const QByteArray& discField, const QByteArray&, const QByteArray& trackField)
{
    // Only numbers reach the program-play file and the changer: "[ALL]" makes no step.
    if (m_shared.PgsStepCount >= MaxProgramSteps || !isNumberField(discField) || !isNumberField(trackField))
        return;
    const int n = ui().lstPGSPGM->listCount() + 1;
    // The step text is "P-nn : DISC [ddd], TRACK [ttt] " followed by the titles. The disc field
    // sits at bytes 12–16 and the track field at 25–29, the offsets cmdPGSSET_Click reads back.
    ui().lstPGSPGM->addItem(stepTag(n) + " : DISC " + discField + ", TRACK " + trackField + " "
                       + titleOf(ui().lstPGSTNO->text()) + " / " + titleOf(ui().lstPGSDNO->text()));
    m_shared.PgsStepCount = int16_t(ui().lstPGSPGM->listCount());
    ui().lstPGSPGM->setListIndex(ui().lstPGSPGM->listCount() - 1);
    ui().cmdPGSSET->setEnabled(true);
}

void ProgramPanel::cmdPGSDEL_Click()
{
    if (!stopped() || m_shared.PgsStepCount == 0)
        return;
    const int selected = ui().lstPGSPGM->listIndex();
    if (selected < 0)
        return;
    ui().lstPGSPGM->removeItem(selected);
    m_shared.PgsStepCount = int16_t(ui().lstPGSPGM->listCount());
    if (m_shared.PgsStepCount > 0) {
        // After a delete, the selection moves to the last step and the remaining steps are
        // renumbered so the tags run 1..n again.
        ui().lstPGSPGM->setListIndex(m_shared.PgsStepCount - 1);
        Renumber_PGS_List();
        ui().cmdPGSSET->setEnabled(true);
    } else {
        ui().cmdPGSSET->setEnabled(false);
    }
}

void ProgramPanel::Renumber_PGS_List()
{
    for (int i = 0; i < ui().lstPGSPGM->listCount(); ++i)
        ui().lstPGSPGM->setItem(i, stepTag(i + 1) + ui().lstPGSPGM->item(i).mid(4));
}

void ProgramPanel::cmdPGSDELALL_Click()
{
    if (!stopped() || m_shared.PgsStepCount == 0)
        return;
    ui().lstPGSPGM->clearItems();
    m_shared.PgsStepCount = 0;
    ui().cmdPGSSET->setEnabled(false);
}

void ProgramPanel::lstPGSTNO_DblClick()
{
    if (stopped())
        cmdPGSADD_Click();
}

void ProgramPanel::lstPGSPGM_DblClick()
{
    if (stopped())
        cmdPGSDEL_Click();
}

void ProgramPanel::lstPGSPGM_OLEDragDrop(const QByteArray& text)
{
    if (!stopped())
        return;
    if (m_shared.PgsStepCount < MaxProgramSteps)
        Add_PGS_List(field(ui().lstPGSDNO->text()), kGroupField, field(text));
    ui().lstPGSTNO->setDropMode(PanelList::DropMode::Manual);
}

void ProgramPanel::lstPGSTNO_OLEDragDrop(const QByteArray&)
{
    if (!stopped())
        return;
    // acceptsDrop allowed only the selected step's text, so deleting the selection removes exactly
    // the dragged step.
    cmdPGSDEL_Click();
    ui().lstPGSPGM->setDropMode(PanelList::DropMode::Manual);
}

// ---- SET and CLEAR -----------------------------------------------------------------------

void ProgramPanel::cmdPGSSET_Click()
{
    if (m_shared.FormBusy || !m_link.lineFreeForHandler())
        return;
    ui().cmdPGSSET->setEnabled(false);
    // Held in an optional so the busy mark ends before the panel closes and the status message
    // shows.
    std::optional<FormBusyScope> busy(std::in_place, m_shared.FormBusy);

    std::vector<QByteArray> records;
    for (int k = 0; k < m_shared.PgsStepCount && k < ui().lstPGSPGM->listCount(); ++k) {
        const QByteArray step = ui().lstPGSPGM->item(k);
        // Rebuilds each record from the step text's offsets: disc field, group field, then track
        // field.
        records.push_back(step.mid(12, 5) + kGroupField + step.mid(25, 5));
    }
    // No steps leave no file at all. The file and the upload are this unit's, whatever
    // unit reports meanwhile.
    const DiscPlace place = m_shared.place();
    QString error;
    // The result stays 255 when the file cannot be written, so nothing is sent and the failure is
    // reported.
    int16_t result = 255;
    if (writeProgramPlayFile(programPlayFilePath(place.folder), records, &error))
        Send_PGM_to_changer(place, result);
    if (result == 255) {
        QString message = messageText(311);
        // A program that could not be written is not sent: say why.
        if (!error.isEmpty())
            message += QLatin1Char('\r') + error;
        m_link.Comm_Error_Report(message, messageText(312));
    }

    busy.reset();
    Close_Program_Setting();
    // After a failure the error box has said so: no success text.
    if (result == 0)
        m_window.Show_Status_Message(1, 11);
}

void ProgramPanel::cmdPGSClear_Click()
{
    if (m_shared.FormBusy || !m_link.lineFreeForHandler())
        return;
    ui().cmdPGSClear->setEnabled(false);
    std::optional<FormBusyScope> busy(std::in_place, m_shared.FormBusy);
    if (m_shared.PgsStepCount != 0) {
        ui().lstPGSPGM->clearItems();
        m_shared.PgsStepCount = 0;
        ui().cmdPGSSET->setEnabled(false);
    }
    const DiscPlace place = m_shared.place();
    QString error;
    const bool deleted = deleteProgramPlayFile(programPlayFilePath(place.folder), &error);
    int16_t result = 255;
    // Sent even when the deletion failed; either failure gives one error report, with the file
    // error added when the deletion failed.
    Send_PGM_to_changer(place, result);
    if (result == 255 || !deleted) {
        QString message = messageText(309);
        if (!deleted)
            message += QLatin1Char('\r') + error;
        m_link.Comm_Error_Report(message, messageText(310));
    }

    busy.reset();
    // The quiet clear request is skipped when the line is taken; that does not change the result
    // shown.
    if (const LineClaim claim = LineClaim::ifFree(m_link, LineClaim::Use::Audio))
        m_link.Play_Request_Quiet(claim, place.unit, 0, 0, 0, PlayRequestKind::clear());
    Close_Program_Setting();
    if (result == 0 && deleted)
        m_window.Show_Status_Message(1, 12);
}

// Two exchanges, each under its own claim that ends with its block, so the second ifFree can
// succeed. The CMD_SET_PGM reply is kept in m_shared.PgsReplyByte, and no reply counts as 0. A
// reply with bit 0x04 set, such as 0x04, leads to the upload; a reply of 0x00 leaves the result at
// 255.
void ProgramPanel::Send_PGM_to_changer(const DiscPlace& place, int16_t& result)
{
    result = 255;
    const auto target = [&] {
        RequestTarget t;
        t.unit = place.unit;
        t.musicType = m_shared.status.PlayMusicType;
        t.userFile = m_shared.status.PlayUserFile;
        return t;
    };
    // The line is free here unless something below this handler holds it: then nothing
    // is sent and the caller reports the failure.
    {
        const LineClaim claim = LineClaim::ifFree(m_link, LineClaim::Use::Audio);
        if (!claim)
            return;
        m_shared.PgsReplyByte = m_link.Execute_command_reply(claim, CMD_SET_PGM, target()).value_or(0);
    }
    if ((m_shared.PgsReplyByte & PGM_PERMISSION) == 0)
        return;

    bool sent = false;
    {
        const LineClaim claim = LineClaim::ifFree(m_link, LineClaim::Use::Audio);
        if (!claim)
            return;
        sent = m_uploads.Execute_send_PGM_to_changer(claim, target(), place.folder);
    }
    // An upload the changer did not take is a failure the user is told of.
    result = sent ? 0 : 255;
}

} // namespace tarvex
