#include "titles/EditTabLoad.h"

#include "frame/Configuration.h"
#include "frame/TabWindow.h"
#include "link/ChangerLink.h"
#include "link/ChangerTextFile.h"
#include "link/DiscReads.h"
#include "link/DiscText.h"
#include "link/LinkUi.h"
#include "link/Shared.h"
#include "link/TitleReception.h"
#include "link/UfnFile.h"
#include "platform/Codec.h"
#include "platform/LineFile.h"
#include "platform/Messages.h"
#include "store/DataFiles.h"
#include "titles/CddbLookup.h"
#include "titles/DiscData.h"
#include "titles/DiscId.h"
#include "titles/EditTabChanges.h"
#include "titles/EditTabModel.h"
#include "titles/EditTabSources.h"
#include "titles/SlotCheck.h"
#include "titles/TextEditTab.h"
#include "titles/TitleFiles.h"

#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace tarvex {

namespace {

constexpr char kNowLoading[] = "Now loading...";
constexpr char kNowLoaded[] = "Now loaded...";

bool isDvdOrMp3(int kind)
{
    return (kind & 0x32) == 0x10 || (kind & 0x32) == 0x22;
}

} // namespace

Shared& EditTabLoad::shared()
{
    return m_window.shared();
}

QString EditTabLoad::changerTextPath() const
{
    return m_window.config().programFolder() + QStringLiteral("/texttmp.txt");
}

// ---- First visit ---------------------------------------------------------------------

void EditTabLoad::Init_Text_Edit_Tab()
{
    Shared& s = shared();
    const QString& fontName = m_window.config().FontName;
    if (!fontName.isEmpty()) {
        for (QWidget* w : std::initializer_list<QWidget*>{m_tab.TxtDTitle1(), m_tab.TxtDTitle2(), m_tab.txtArtist1(),
                                                          m_tab.txtArtist2(), m_tab.TxtForEdit(), m_tab.grdWin()}) {
            QFont f = w->font();
            f.setFamily(fontName);
            w->setFont(f);
        }
    }

    m_tab.changes().Clear_Text_Changed();
    m_model.EditLoadState = 0;
    m_model.setMusicType(0);
    m_model.EditDiscId.value(1) = 0;
    m_model.EditMinTno = 1;
    m_model.EditMaxTno = 1;
    m_tab.grid().Init_Title_Grid(1, 1);

    // The user-file names; a missing file is made with the eight default names.
    UfnFile ufn(s.DataDir);
    UfnFile::Names names;
    if (QFileInfo::exists(ufn.path())) {
        for (int i = 1; i <= UfnFile::NameCount; ++i)
            names[size_t(i - 1)] = ufn.name(i);
    } else {
        for (int i = 1; i <= UfnFile::NameCount; ++i)
            names[size_t(i - 1)] = UfnFile::defaultName(i);
        (void)ufn.writeNames(names);
    }
    QListWidget* list = m_tab.lstTextUFile();
    list->clear();
    for (const QByteArray& name : names) {
        auto* item = new QListWidgetItem(fromCp1252(name), list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(Qt::Unchecked);
    }

    DiscNumberBox* box = m_tab.cmbTextDno();
    (void)box->Create_cmbDNO_List(s.DataDir);
    s.PanelFlags |= PANEL_EDIT_READY;
    list->setCurrentRow(-1);
    m_window.Show_Tab_Panel(0);

    // The disc in the player is loaded at once.
    const int current = s.status.CurDiscNo;
    if (current != 0) {
        for (int i = 0; i < box->count(); ++i) {
            if (parseNumber(box->item(i)) == current) {
                box->setListIndex(i);
                guarded(Road::Enter, [this] { Load_Disc_Text(); });
                break;
            }
        }
    }

    m_tab.grid().Set_Edit_Box_Position();
    if (box->isVisible())
        box->setFocus();
}

// ---- Changer requests -----------------------------------------------------------------

void EditTabLoad::readChangerValues(int n, uint8_t& userFile, uint8_t& musicType)
{
    Shared& s = shared();
    userFile = 0;
    musicType = 0;
    // Each value is known only when its read ended well: a save never writes a value that
    // was not read over the changer's or the disc data file's.
    m_model.userFileKnown = false;
    m_model.musicTypeKnown = false;
    using ByteRead = std::optional<uint8_t> (DiscReads::*)(const LineClaim&, int16_t, int16_t);
    const auto read = [&](uint8_t& value, ByteRead request) {
        const LineClaim claim = LineClaim::wait(m_window.link(), LineClaim::Use::Title);
        if (!claim)
            return false;
        // A failed read has reported itself; its value counts as 0.
        const std::optional<uint8_t> got = (m_reads.*request)(claim, m_place->unit, int16_t(n));
        value = got.value_or(0);
        return got.has_value();
    };
    bool userFileRead = false;
    bool musicTypeRead = false;
    if (s.TarminalState != TARMINAL_OFFLINE) {
        userFileRead = read(userFile, &DiscReads::Read_UF_Byte);
        musicTypeRead = read(musicType, &DiscReads::Read_Music_Type);
    }
    m_model.setUserFile(userFile);
    m_model.setMusicType(musicType);
    m_model.userFileKnown = userFileRead;
    m_model.musicTypeKnown = musicTypeRead;
}

bool EditTabLoad::requestDisc(int n, QString& savedCaption)
{
    ChangerLink& link = m_window.link();
    bool requested = false;
    {
        const LineClaim claim = LineClaim::wait(link, LineClaim::Use::Title);
        if (!claim)
            return false;
        int16_t track = 1;
        requested = link.Play_Request(claim, m_place->unit, int16_t(n), 0, track, PlayRequestKind::discLoad());
    }
    m_tab.lbNewLoad()->setText(QLatin1String(kNowLoading));
    savedCaption = m_tab.lbTextDNO()->text();
    m_tab.lbTextDNO()->setText(QString::number(n));
    return requested;
}

bool EditTabLoad::waitForDisc(const QString& savedCaption)
{
    Shared& s = shared();
    ChangerLink& link = m_window.link();
    const bool ready = link.waitWithTocTimer(kDiscWaitMs, [&] { return s.status.DiscReady == 1; });
    m_tab.lbNewLoad()->setText(QLatin1String(kNowLoaded));
    if (!ready)
        m_tab.lbTextDNO()->setText(savedCaption);
    return ready;
}

bool EditTabLoad::readDiscId(int n, TocTable& toc)
{
    m_model.EditDiscId = DiscIdRecord{};
    int16_t kind = 0;
    {
        const LineClaim claim = LineClaim::wait(m_window.link(), LineClaim::Use::Title);
        if (!claim
            || !m_reads.Read_DISC_ID_TOC(claim, m_place->unit, int16_t(n), toc, m_model.EditMinTno,
                                         m_model.EditMaxTno, kind))
            return false;
    }
    m_model.EditDiscKind = kind;
    // A table that makes no id would match another disc's files: the read counts as failed.
    if (!Make_DISC_ID(toc, m_model.EditDiscId, kind)) {
        m_model.EditDiscId = DiscIdRecord{};
        return false;
    }
    m_model.EditDiscId.value(1) = int16_t(n);
    m_model.EditDiscSig = discSignature(toc, kind);
    return true;
}

void EditTabLoad::readChangerTitles(int n)
{
    Shared& s = shared();
    if (s.TarminalState == TARMINAL_OFFLINE)
        return;
    // A file left by an earlier or interrupted read never stands for this disc's titles.
    const ChangerTextFile file(changerTextPath());
    bool read = false;
    if (const LineClaim claim = LineClaim::wait(m_window.link(), LineClaim::Use::Title)) {
        TitleRequest request;
        request.unit = m_place->unit;
        request.discNo = int16_t(n);
        request.itemTotal = m_model.EditMaxTno;
        read = m_titles.Read_Changer_Text_to_File(claim, request, file.path());
    }
    Open_Changer_Text(file.path());
    m_model.changerSideRead = read;
}

// ---- Title sources --------------------------------------------------------------------

int16_t EditTabLoad::lookUp(const TocTable& toc)
{
    // The window stays usable while the server is waited for (its line actions refuse
    // inside the wait); only the Edit tab, which the load fills afterwards, is held.
    QWidget* picture = m_window.picOrn();
    QWidget* editTab = m_window.picStab(0);
    // Their own settings, not what their parents make of them.
    const bool pictureEnabled = !picture->testAttribute(Qt::WA_ForceDisabled);
    const bool editTabEnabled = !editTab->testAttribute(Qt::WA_ForceDisabled);
    editTab->setEnabled(false);
    picture->setEnabled(true);
    const auto result =
        int16_t(m_cddb.Web_search_CDDB(*m_place, m_model.EditDiscId, toc, m_model.EditMinTno, m_model.EditMaxTno));
    picture->setEnabled(pictureEnabled);
    editTab->setEnabled(editTabEnabled);
    return result;
}


void EditTabLoad::openTitleFile(int n, bool found)
{
    const QString path = titleFilePath(m_place->folder, n);
    std::optional<TitleFileParse> read = std::exchange(m_sources->titleFileRead, std::nullopt);
    // A source that answered without leaving a file gives an empty PC side, as one that failed.
    if (found && (read || QFileInfo::exists(path))) {
        m_tab.Open_DISC_File(path, std::move(read));
    } else {
        m_tab.grid().Init_Title_Grid(m_model.EditMinTno, m_model.EditMaxTno);
        m_window.lbBackTextInfo()->clear();
    }
}

void EditTabLoad::loadFromDiscData(int n, TocTable& toc)
{
    if (m_sources->fromDiscData(n, toc))
        openTitleFile(n, true);
    else
        m_tab.grid().Init_Title_Grid(m_model.EditMinTno, m_model.EditMaxTno);
}

// ---- The load -------------------------------------------------------------------------

void EditTabLoad::startLoad(int n, int statusId)
{
    // From here the load is of disc n, whatever the box shows meanwhile, and nothing of the
    // disc loaded before stays: a save after a failed load or reload writes the set-aside
    // file, never the slot's title file under the old id.
    shared().CddbDiscLoaded = 0;
    m_place = shared().place(int16_t(n));
    m_model.startLoad(n);
    m_sources->titleFileRead.reset();
    m_model.place = m_place;
    m_window.Show_Status_Message(kEditLine, statusId);
    m_tab.lmgIcon()->clear();
    // The grid is to show one empty row: its rows are emptied now and go when the load sets
    // none of its own (at its end, or before anything is shown meanwhile).
    m_tab.grid().beginLoad();
    Clear_Text_Edit();
    m_window.lbBackTextInfo()->clear();
}

void EditTabLoad::Load_Disc_Text()
{
    Shared& s = shared();
    DiscNumberBox* box = m_tab.cmbTextDno();
    const int n = boxNumber();

    if (!box->text().isEmpty() && box->Check_DNO_in_List(n) != 0) {
        box->setEditText(QString::number(m_model.EditDiscNo));
        return;
    }
    if (m_model.TextChanged && m_tab.Save_Text_Ask() == 2)
        return;
    if (n < 1 || n > s.MaxDiscNo) {
        m_window.ui().Show_Info_Dialog(messageText(392), messageText(393), 0);
        selectLoadedItem();
        return;
    }

    startLoad(n, 8);

    uint8_t userFile = 0;
    uint8_t musicType = 0;
    readChangerValues(n, userFile, musicType);

    TocTable toc;
    if (QFileInfo::exists(discDataPath(m_place->folder))) {
        loadFromDiscData(n, toc);
    } else if (s.TarminalState == TARMINAL_OFFLINE) {
        finish();
        return;
    } else if (n != s.status.CurDiscNo) {
        m_window.ui().Show_Info_Dialog(messageLines(401, 398), messageText(393), 64);
    } else {
        QString saved = m_tab.lbTextDNO()->text();
        if (s.status.DiscReady == 0)
            requestDisc(n, saved);
        if (!waitForDisc(saved) || !readDiscId(n, toc))
            return;
        openTitleFile(n, m_sources->forThePlayersDisc(n, toc, userFile, musicType));
    }
    readChangerTitles(n);
    finish();
}

// ---- The reload -----------------------------------------------------------------------

void EditTabLoad::Reload_Disc_Text()
{
    Shared& s = shared();
    ChangerLink& link = m_window.link();
    const int n = boxNumber();

    if (n < 1 || n > s.MaxDiscNo) {
        m_window.ui().Show_Info_Dialog(messageText(392), messageText(393), 0);
        selectLoadedItem();
        return;
    }
    if (n != s.status.CurDiscNo && m_window.ui().Show_Info_Dialog(messageLines(394, 395), messageText(396), 4) == 7)
        return;
    if (m_model.TextChanged && m_tab.Save_Text_Ask() == 2)
        return;

    startLoad(n, 7);

    TocTable toc;
    // The result of whatever exchange ran last is no reason to fail: each step below
    // judges its own request.
    bool failed = s.TarminalState == TARMINAL_OFFLINE;
    if (!failed) {
        m_window.link().waitForFreeLine();
        if (s.status.PlayMode != 0) {
            if (const LineClaim claim = LineClaim::wait(link, LineClaim::Use::Title)) {
                int16_t track = 0;
                link.Play_Request(claim, m_place->unit, 0, 0, track, PlayRequestKind::clear());
            }
            // Bounded like the disc wait: a changer that never leaves its play mode fails
            // the reload instead of freezing the window.
            failed = !link.waitWithTocTimer(kPlayModeWaitMs, [&] { return s.status.PlayMode == 0; });
        }
    }
    if (!failed) {
        QString saved = m_tab.lbTextDNO()->text();
        const bool other = n != s.status.CurDiscNo;
        if (other || s.status.DiscReady == 0) {
            failed = !requestDisc(n, saved);
            if (other)
                s.status.DiscReady = 0;
        }
        failed = failed || !waitForDisc(saved);
    }
    if (!failed && !readDiscId(n, toc))
        return;

    uint8_t userFile = 0;
    uint8_t musicType = 0;
    readChangerValues(n, userFile, musicType);

    if (!failed) {
        openTitleFile(n, m_sources->forAReload(n, toc, userFile, musicType));
    } else {
        m_model.EditMinTno = 1;
        m_model.EditMaxTno = 1;
    }
    readChangerTitles(n);
    finish();
}

void EditTabLoad::finish()
{
    m_tab.grid().settleLoad();
    int16_t count = int16_t(m_model.EditMaxTno - m_model.EditMinTno + 1);
    m_tab.grid().Refresh_Grid_Cols(count);
    const bool hidden = isDvdOrMp3(m_model.EditDiscKind);
    m_tab.grdWin()->setVisible(!hidden);
    m_tab.IngTrackTitle()->setVisible(!hidden);
    m_tab.Show_Disc_Kind_Icon(m_model.EditDiscKind);
    DiscIdRecord loaded = m_model.EditDiscId;
    loaded.value(1) = m_model.EditDiscNo;
    // The slot as the load's read of the disc data file found it, while the file stays as
    // read; else read now, the file taken as read (nothing runs in between).
    if (!m_model.slotSeen.unchanged(discDataPath(m_place->folder))) {
        m_model.slotSeen.take(discDataPath(m_place->folder));
        const SlotHolder holder = slotHolder(m_place->folder, loaded.value(1));
        m_model.slotAtLoad = holder.state == SlotHolder::State::Disc ? holder.id : DiscIdRecord{};
        m_model.slotAtLoadSig = holder.sig;
    }
    m_model.finishLoad();
}

// ---- The fields -----------------------------------------------------------------------

bool EditTabLoad::Open_Changer_Text(const QString& path)
{
    const auto text = ChangerTextFile::takeFile(path);
    if (!text)
        return false;
    m_model.fillChangerSide(*text);
    return true;
}

void EditTabLoad::Clear_Text_Edit()
{
    m_model.clearTexts();
}

} // namespace tarvex
