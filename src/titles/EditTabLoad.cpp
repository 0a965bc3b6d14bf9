#include "titles/EditTabLoad.h"

#include "frame/Configuration.h"
#include "frame/FrmOrn.h"
#include "link/ChangerLink.h"
#include "link/DiscReads.h"
#include "link/DiscText.h"
#include "link/Shared.h"
#include "link/TitleReception.h"
#include "link/UfnFile.h"
#include "platform/Codec.h"
#include "platform/LineFile.h"
#include "platform/Messages.h"
#include "titles/CddbLookup.h"
#include "titles/DataFiles.h"
#include "titles/DiscData.h"
#include "titles/DiscId.h"
#include "titles/EditTabChanges.h"
#include "titles/PastList.h"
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

constexpr int kEditLine = 0;
constexpr char kNowLoading[] = "Now loading...";
constexpr char kNowLoaded[] = "Now loaded...";

QString joined(int a, int b)
{
    return messageText(a) + QLatin1Char('\r') + messageText(b);
}

bool isDvdOrMp3(int kind)
{
    return (kind & 0x32) == 0x10 || (kind & 0x32) == 0x22;
}

} // namespace

// The number box's keys, which a combo box offers only as overrides.
class EditTabLoad::KeyFilter : public QObject
{
public:
    explicit KeyFilter(EditTabLoad& load) : m_load(load) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            m_load.cmbTextDno_KeyDown(13);
            return true;
        case Qt::Key_Backspace:
            m_load.cmbTextDno_KeyDown(8);
            return false;
        case Qt::Key_Delete:
            m_load.cmbTextDno_KeyDown(46);
            return false;
        case Qt::Key_Up:
            m_load.cmbTextDno_KeyDown(38);
            return false;
        case Qt::Key_Down:
            m_load.cmbTextDno_KeyDown(40);
            return false;
        default:
            break;
        }
        const QString text = key->text();
        if (text.isEmpty() || !text.at(0).isPrint() || (key->modifiers() & Qt::ControlModifier))
            return false;
        return m_load.cmbTextDno_KeyPress(text.at(0));
    }

private:
    EditTabLoad& m_load;
};

EditTabLoad::EditTabLoad(TextEditTab& tab, DiscReads& reads, TitleReception& titles, DiscText& text,
                         CddbLookup& cddb)
    : m_tab(tab), m_window(tab.window()), m_reads(reads), m_titles(titles), m_text(text), m_cddb(cddb)
{
    DiscNumberBox* box = m_tab.cmbTextDno();
    m_keyFilter = new KeyFilter(*this);
    // The edit field has the focus; the keys it leaves reach the box itself afterwards.
    if (box->lineEdit())
        box->lineEdit()->installEventFilter(m_keyFilter);
    else
        box->installEventFilter(m_keyFilter);
    box->onClick = [this] { cmbTextDno_Click(); };
    QObject::connect(m_tab.loadButton(), &QPushButton::clicked, box, [this] { cmdLoad_Click(); });
    QObject::connect(m_tab.reloadButton(), &QPushButton::clicked, box, [this] { cmdReload_Click(); });
    m_tab.setLoader(this);
}

EditTabLoad::~EditTabLoad()
{
    m_tab.setLoader(nullptr);
    m_tab.cmbTextDno()->onClick = nullptr;
    delete m_keyFilter;
}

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
    s.EditLoadState = 0;
    m_tab.cmbTextMType()->setCurrentIndex(0);
    s.EditDiscId.value(1) = 0;
    s.EditMinTno = 1;
    s.EditMaxTno = 1;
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

// ---- The roads and the number box -----------------------------------------------------

bool EditTabLoad::mayStart() const
{
    const Shared& s = m_window.shared();
    if (s.FormBusy)
        return false;
    ChangerLink& link = m_window.link();
    if (s.TarminalState == TARMINAL_OFFLINE)
        return link.platform().waitDepth() == 0;
    return link.lineFreeForHandler();
}

void EditTabLoad::guarded(Road road, const std::function<void()>& action)
{
    if (!mayStart())
        return;
    Shared& s = shared();
    s.FormBusy = true;
    QWidget* picture = road == Road::Enter ? nullptr : m_window.picOrn();
    m_tab.loadButton()->setEnabled(false);
    m_tab.saveButton()->setEnabled(false);
    m_tab.reloadButton()->setEnabled(false);
    if (picture)
        picture->setEnabled(false);
    action();
    if (picture)
        picture->setEnabled(true);
    m_tab.loadButton()->setEnabled(true);
    const bool linked = s.status.ChangerMode == 1;
    m_tab.reloadButton()->setEnabled(road == Road::LoadButton ? linked && s.status.CurDiscNo != 0 : linked);
    m_tab.saveButton()->setEnabled(s.TextChanged);
    s.FormBusy = false;
}

void EditTabLoad::cmdLoad_Click()
{
    guarded(Road::LoadButton, [this] { Load_Disc_Text(); });
}

void EditTabLoad::cmdReload_Click()
{
    guarded(Road::ReloadButton, [this] { Reload_Disc_Text(); });
}

void EditTabLoad::reloadFromMenu()
{
    guarded(Road::ReloadButton, [this] { Reload_Disc_Text(); });
}

void EditTabLoad::cmbTextDno_Click()
{
    m_tab.loadButton()->setEnabled(true);
}

void EditTabLoad::cmbTextDno_KeyDown(int key)
{
    switch (key) {
    case 13:
        if (m_tab.loadButton()->isEnabled())
            guarded(Road::Enter, [this] { Load_Disc_Text(); });
        break;
    case 8:
    case 46:
        m_tab.cmbTextDno()->setListIndex(-1);
        m_tab.cmbTextDno()->setEditText(QString());
        m_tab.loadButton()->setEnabled(false);
        m_tab.saveButton()->setEnabled(false);
        break;
    case 38:
    case 40:
        m_tab.loadButton()->setEnabled(false);
        m_tab.saveButton()->setEnabled(false);
        break;
    default:
        break;
    }
}

bool EditTabLoad::cmbTextDno_KeyPress(QChar typed) const
{
    if (typed >= QLatin1Char('0') && typed <= QLatin1Char('9'))
        return m_tab.cmbTextDno()->currentText().size() > 2;
    return true;
}

int EditTabLoad::boxNumber() const
{
    return parseNumber(m_tab.cmbTextDno()->text()).value_or(0);
}

void EditTabLoad::selectLoadedItem()
{
    DiscNumberBox* box = m_tab.cmbTextDno();
    for (int i = 0; i < box->count(); ++i) {
        if (parseNumber(box->item(i)) == shared().EditDiscNo) {
            box->setListIndex(i);
            return;
        }
    }
}

// ---- Changer requests -----------------------------------------------------------------

void EditTabLoad::readChangerValues(int n, uint8_t& userFile, uint8_t& musicType)
{
    Shared& s = shared();
    ChangerLink& link = m_window.link();
    userFile = 0;
    musicType = 0;
    const auto read = [&](uint8_t& value, const std::function<void(uint8_t&)>& request) {
        if (!m_window.link().waitForFreeLine())
            return;
        link.Set_Tarminal_TITLE();
        FrameParams& f = s.frame;
        f.FrameUnit = s.status.UnitNo;
        f.FrameDiscNo = int16_t(n);
        f.FrameGroupNo = 0;
        f.FrameItemNo = 0;
        f.DataKind = 0;
        request(value);
        link.Clear_Tarminal_TITLE();
        // A failed read has reported itself; its value counts as 0.
        if (s.CommResult != 0)
            value = 0;
    };
    if (s.TarminalState != TARMINAL_OFFLINE) {
        read(userFile, [this](uint8_t& v) { m_reads.Read_UF_Byte(v); });
        read(musicType, [this](uint8_t& v) { m_reads.Read_Music_Type(v); });
    }
    uint8_t ticks = userFile;
    m_tab.changes().UFByte_to_Listindex(ticks);
    m_tab.changes().showMusicType(musicType);
}

bool EditTabLoad::requestDisc(int n, QString& savedCaption)
{
    Shared& s = shared();
    ChangerLink& link = m_window.link();
    if (!m_window.link().waitForFreeLine())
        return false;
    link.Set_Tarminal_TITLE();
    s.frame.FrameUnit = s.status.UnitNo;
    int16_t track = 1;
    link.Play_Request(int16_t(n), 0, track, 0, 0, 2, 0);
    link.Clear_Tarminal_TITLE();
    m_tab.lbNewLoad()->setText(QLatin1String(kNowLoading));
    savedCaption = m_tab.lbTextDNO()->text();
    m_tab.lbTextDNO()->setText(QString::number(n));
    return s.CommResult == 0;
}

bool EditTabLoad::waitForDisc(const QString& savedCaption)
{
    Shared& s = shared();
    ChangerLink& link = m_window.link();
    link.tmTocOK.setInterval(kDiscWaitMs);
    link.tmTocOK.start();
    link.platform().waitUntil([&] { return s.status.DiscReady == 1 || !link.tmTocOK.enabled(); });
    const bool ready = s.status.DiscReady == 1;
    link.tmTocOK.stop();
    m_tab.lbNewLoad()->setText(QLatin1String(kNowLoaded));
    if (!ready)
        m_tab.lbTextDNO()->setText(savedCaption);
    return ready;
}

bool EditTabLoad::readDiscId(int n, TocTable& toc)
{
    Shared& s = shared();
    ChangerLink& link = m_window.link();
    s.EditDiscId = DiscIdRecord{};
    if (!m_window.link().waitForFreeLine())
        return false;
    link.Set_Tarminal_TITLE();
    s.frame.FrameUnit = s.status.UnitNo;
    s.frame.FrameDiscNo = int16_t(n);
    int16_t kind = 0;
    m_reads.Read_DISC_ID_TOC(toc, s.EditMinTno, s.EditMaxTno, kind);
    link.Clear_Tarminal_TITLE();
    if (s.CommResult != 0)
        return false;
    s.EditDiscKind = kind;
    // A table that makes no id would match another disc's files: the read counts as failed.
    if (!Make_DISC_ID(toc, s.EditDiscId, kind)) {
        s.EditDiscId = DiscIdRecord{};
        return false;
    }
    s.EditDiscId.value(1) = int16_t(n);
    return true;
}

void EditTabLoad::readChangerTitles(int n)
{
    Shared& s = shared();
    if (s.TarminalState == TARMINAL_OFFLINE)
        return;
    ChangerLink& link = m_window.link();
    const QString path = changerTextPath();
    if (m_window.link().waitForFreeLine()) {
        link.Set_Tarminal_TITLE();
        FrameParams& f = s.frame;
        f.FrameUnit = s.status.UnitNo;
        f.FrameItemNo = 0;
        f.FrameDiscNo = int16_t(n);
        f.FrameGroupNo = 0;
        f.DataKind = READ_ONE_DISC;
        f.ItemTotal = s.EditMaxTno;
        m_titles.Read_Changer_Text_to_File(path, nullptr, s.EditMinTno);
        link.Clear_Tarminal_TITLE();
    }
    Open_Changer_Text(path);
}

// ---- Title sources --------------------------------------------------------------------

void EditTabLoad::showFileError(const QString& error)
{
    if (!error.isEmpty())
        m_window.ui().Show_Error_Dialog(error, messageText(396), 0);
}

bool EditTabLoad::askForLookup()
{
    const Shared& s = m_window.shared();
    return m_window.ui().Show_Info_Dialog(joined(325, 326), messageText(324) + QString::number(s.EditDiscId.value(1)),
                                          4)
        == 6;
}

int16_t EditTabLoad::lookUp(const TocTable& toc)
{
    const Shared& s = m_window.shared();
    return int16_t(m_cddb.Web_search_CDDB(s.EditDiscId, toc, s.EditMinTno, s.EditMaxTno));
}

int16_t EditTabLoad::textOrLookup(const TocTable& toc, int16_t kept, bool mp3Kept)
{
    const Shared& s = m_window.shared();
    const ConfigSettings& settings = m_window.config().settings;
    const int kind = s.EditDiscKind;
    const bool text = kind & 0x80;
    if (isAudioCd(kind)) {
        if (text)
            return m_text.CD_TEXT_load_Not_CDDB(s.EditDiscId, s.EditMinTno, s.EditMaxTno, uint8_t(kind));
        if (settings.NoWebSearch != 0)
            return kept;
        if (settings.AlwaysWebSearch != 0 || askForLookup())
            return lookUp(toc);
        return kept;
    }
    if (mp3Kept && (kind & 0x32) == 0x22)
        return kept;
    if (text)
        return m_text.DVD_TEXT_load_Not_CDDB(s.EditDiscId, 0, uint8_t(kind));
    return kept;
}

void EditTabLoad::openTitleFile(int n, bool found)
{
    Shared& s = shared();
    const QString path = titleFilePath(s.DataDir, n);
    // A source that answered without leaving a file gives an empty PC side, as one that failed.
    if (found && QFileInfo::exists(path)) {
        m_tab.Open_DISC_File(path, false);
    } else {
        m_tab.grid().Init_Title_Grid(s.EditMinTno, s.EditMaxTno);
        m_window.lbBackTextInfo()->clear();
    }
}

bool EditTabLoad::stashOtherDiscTitles(int n)
{
    const Shared& s = m_window.shared();
    const QString path = titleFilePath(s.DataDir, n);
    if (!holdsOtherDiscTitles(path, s.EditDiscId))
        return true;
    QString error;
    if (Stash_DISC_File(s.DataDir, path, &error))
        return true;
    showFileError(error);
    return false;
}

void EditTabLoad::writeDiscData(const TocTable& toc, int userFile, int musicType)
{
    const Shared& s = m_window.shared();
    QString error;
    if (!Write_DISCDATA(s.DataDir, s.EditDiscId, toc, s.EditMinTno, s.EditMaxTno, userFile, musicType,
                        s.EditDiscKind, &error))
        showFileError(error);
}

void EditTabLoad::loadFromDiscData(int n, TocTable& toc)
{
    Shared& s = shared();
    const ConfigSettings& settings = m_window.config().settings;
    s.EditMinTno = 1;
    s.EditMaxTno = 1;
    s.EditDiscId.value(1) = int16_t(n);
    Get_DISCDATA_Record(discDataPath(s.DataDir), s.EditDiscId, toc, s.EditMinTno, s.EditMaxTno, s.EditDiscKind);
    if (s.EditDiscId.value(1) == 0) {
        m_window.ui().Show_Info_Dialog(joined(397, 398), messageText(396), 0);
        m_tab.grid().Init_Title_Grid(s.EditMinTno, s.EditMaxTno);
        return;
    }

    const QString path = titleFilePath(s.DataDir, n);
    const QString setAside = setAsideFilePath(s.DataDir, n);
    QString error;
    const bool audioLookup = isAudioCd(s.EditDiscKind) && settings.NoWebSearch == 0;
    if (QFileInfo::exists(path)) {
        if (Check_DISC_File_ID(path, s.EditDiscId) != 5 && Restore_DISC_File(s.DataDir, s.EditDiscId, &error) != 0) {
            showFileError(error);
            // Another disc's titles go to the stash under their own id, looked up or not;
            // a file without an id stays this slot's unless a lookup replaces it.
            const bool stashed = stashOtherDiscTitles(n);
            if (stashed && audioLookup && (settings.AlwaysWebSearch == 1 || askForLookup())) {
                error.clear();
                if (Stash_DISC_File(s.DataDir, path, &error)) {
                    lookUp(toc);
                    writeDiscData(toc, 0, 0);
                } else {
                    showFileError(error);
                }
            }
        }
    } else if (QFileInfo::exists(setAside)) {
        if (!Convert_DISC_File(s.DataDir, setAside, s.EditDiscId, s.EditMinTno, s.EditMaxTno, &error))
            showFileError(error);
    } else if (Restore_DISC_File(s.DataDir, s.EditDiscId, &error) != 0) {
        showFileError(error);
        if (Check_Past_List(s.DataDir, s.EditDiscId) != 255) {
            m_window.ui().Show_Info_Dialog(joined(399, 400), messageText(393), 64);
            if (audioLookup && (settings.AlwaysWebSearch != 0 || askForLookup()))
                lookUp(toc);
        }
    }
    openTitleFile(n, true);
}

// ---- The load -------------------------------------------------------------------------

void EditTabLoad::startLoad(int n, int statusId)
{
    // From here the load is of disc n, whatever the box shows meanwhile, and nothing of the
    // disc loaded before stays: a save after a failed load or reload writes the set-aside
    // file, never the slot's title file under the old id.
    Shared& s = shared();
    s.EditLoadState = 0;
    s.CddbDiscLoaded = 0;
    s.EditDiscId = DiscIdRecord{};
    s.EditDiscKind = 0;
    s.EditMinTno = 1;
    s.EditMaxTno = 1;
    s.EditDiscNo = int16_t(n);
    m_window.Show_Status_Message(kEditLine, statusId);
    m_tab.lmgIcon()->clear();
    Clear_Text_Edit();
    m_tab.grid().Init_Title_Grid(1, 1);
    m_window.lbBackTextInfo()->clear();
}

void EditTabLoad::Load_Disc_Text()
{
    Shared& s = shared();
    DiscNumberBox* box = m_tab.cmbTextDno();
    const int n = boxNumber();

    if (!box->text().isEmpty() && box->Check_DNO_in_List(n) != 0) {
        box->setEditText(QString::number(s.EditDiscNo));
        return;
    }
    if (s.TextChanged && m_tab.Save_Text_Ask() == 2)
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
    if (QFileInfo::exists(discDataPath(s.DataDir))) {
        loadFromDiscData(n, toc);
    } else if (s.TarminalState == TARMINAL_OFFLINE) {
        finish();
        return;
    } else if (n != s.status.CurDiscNo) {
        m_window.ui().Show_Info_Dialog(joined(401, 398), messageText(393), 64);
    } else {
        QString saved = m_tab.lbTextDNO()->text();
        if (s.status.DiscReady == 0)
            requestDisc(n, saved);
        if (!waitForDisc(saved) || !readDiscId(n, toc))
            return;
        int16_t result = 255;
        QString error;
        if (Restore_DISC_File(s.DataDir, s.EditDiscId, &error) == 0) {
            result = 0;
        } else {
            showFileError(error);
            if (stashOtherDiscTitles(n))
                result = textOrLookup(toc, 255, false);
        }
        writeDiscData(toc, userFile, musicType);
        openTitleFile(n, result != 255);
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
    if (n != s.status.CurDiscNo && m_window.ui().Show_Info_Dialog(joined(394, 395), messageText(396), 4) == 7)
        return;
    if (s.TextChanged && m_tab.Save_Text_Ask() == 2)
        return;

    startLoad(n, 7);

    TocTable toc;
    bool failed = s.TarminalState == TARMINAL_OFFLINE || s.CommResult != 0;
    if (!failed) {
        m_window.link().waitForFreeLine();
        if (s.status.PlayMode != 0) {
            if (m_window.link().waitForFreeLine()) {
                link.Set_Tarminal_TITLE();
                s.frame.FrameUnit = s.status.UnitNo;
                int16_t track = 0;
                link.Play_Request(0, 0, track, 0, 0, 0, 0);
                link.Clear_Tarminal_TITLE();
            }
            // Bounded like the disc wait: a changer that never leaves its play mode fails
            // the reload instead of freezing the window.
            link.tmTocOK.setInterval(kPlayModeWaitMs);
            link.tmTocOK.start();
            link.platform().waitUntil([&] { return s.status.PlayMode == 0 || !link.tmTocOK.enabled(); });
            link.tmTocOK.stop();
            failed = s.status.PlayMode != 0;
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
        writeDiscData(toc, userFile, musicType);
        const QString path = titleFilePath(s.DataDir, n);
        const QString setAside = setAsideFilePath(s.DataDir, n);
        int16_t result = 255;
        // Nothing is written over another disc's titles that could not be stashed.
        const bool stashed = stashOtherDiscTitles(n);
        if (stashed && QFileInfo::exists(setAside)) {
            QString error;
            if (!Convert_DISC_File(s.DataDir, setAside, s.EditDiscId, s.EditMinTno, s.EditMaxTno, &error))
                showFileError(error);
            result = QFileInfo::exists(path) ? 0 : 255;
        } else if (stashed) {
            const bool matching = Check_DISC_File_ID(path, s.EditDiscId) == 5;
            result = textOrLookup(toc, matching ? 0 : 255, true);
        }
        openTitleFile(n, result != 255);
    } else {
        s.EditMinTno = 1;
        s.EditMaxTno = 1;
    }
    readChangerTitles(n);
    finish();
}

void EditTabLoad::finish()
{
    Shared& s = shared();
    int16_t count = int16_t(s.EditMaxTno - s.EditMinTno + 1);
    m_tab.grid().Refresh_Grid_Cols(count);
    const bool hidden = isDvdOrMp3(s.EditDiscKind);
    m_tab.grdWin()->setVisible(!hidden);
    m_tab.IngTrackTitle()->setVisible(!hidden);
    m_tab.Show_Disc_Kind_Icon(s.EditDiscKind);
    s.EditLoadState = 255;
}

// ---- The fields -----------------------------------------------------------------------

void EditTabLoad::Open_Changer_Text(const QString& path)
{
    if (!QFileInfo::exists(path))
        return;
    const Shared& s = m_window.shared();
    const QByteArray disc = plainNumber(s.EditDiscNo);
    const auto cut = [](const QByteArray& text) { return fromCp1252(text.left(kMemoryTitleLength)); };
    TitleGrid* grid = m_tab.grdWin();
    if (const auto lines = readLines(path)) {
        int t = 1;
        for (size_t i = 0; i + 1 < lines->size(); ++i) {
            const QByteArray& line = (*lines)[i];
            const QByteArray& next = (*lines)[i + 1];
            if (line == "###" + disc) {
                m_tab.txtArtist2()->setText(cut(next));
            } else if (line == "##" + disc) {
                m_tab.TxtDTitle2()->setText(cut(next));
            } else if (line == "#" + plainNumber(t)) {
                for (int r = 1; r < grid->rows(); ++r) {
                    if (parseNumber(grid->cellText(r, 0)) == t) {
                        grid->setCellText(r, 2, next.left(kMemoryTitleLength));
                        break;
                    }
                }
                ++t;
            } else {
                continue;
            }
            ++i; // the value line
        }
    }
    QFile::remove(path);
}

void EditTabLoad::Clear_Text_Edit()
{
    m_tab.cmbTextMType()->setCurrentIndex(0);
    QListWidget* list = m_tab.lstTextUFile();
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(Qt::Unchecked);
    for (QLineEdit* box : {m_tab.TxtDTitle1(), m_tab.TxtDTitle2(), m_tab.txtArtist1(), m_tab.txtArtist2()})
        box->clear();
    TitleGrid* grid = m_tab.grdWin();
    for (int r = 1; r < grid->rows(); ++r) {
        grid->setCellText(r, 1, {});
        grid->setCellText(r, 2, {});
    }
}

} // namespace tarvex
