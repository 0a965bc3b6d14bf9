#include "titles/AllDiscRead.h"

#include "frame/Boxes.h"
#include "frame/Configuration.h"
#include "frame/TabWindow.h"
#include "frame/Twips.h"
#include "link/ChangerLink.h"
#include "link/DiscReads.h"
#include "link/DiscText.h"
#include "link/LinkUi.h"
#include "platform/Codec.h"
#include "platform/LineFile.h"
#include "platform/Messages.h"
#include "store/DataFiles.h"
#include "titles/AllReadPanel.h"
#include "titles/CddbLookup.h"
#include "titles/DiscData.h"
#include "titles/DiscId.h"
#include "titles/DiscListFile.h"
#include "titles/SlotCheck.h"
#include "titles/TitleFiles.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>

#include <algorithm>
#include <optional>

namespace tarvex {

namespace {

const QByteArray kJoin = "_@_";
const QByteArray kNoTitle = " * NO TITLE *";

// Left by earlier versions that kept the run's lists in files; removed at every start and end.
constexpr const char* kWorkFiles[] = {"AllReadList.tmp", "weblist.tmp", "loopfl.tmp"};

} // namespace

QByteArray allReadOnlineItem(const QByteArray& hiddenItem)
{
    const qsizetype p = hiddenItem.lastIndexOf(kJoin);
    if (p < 0) {
        // A bare tag item ("[  7]"): the number alone.
        return hiddenItem.mid(1, 3) + ' ';
    }
    return hiddenItem.mid(p + kJoin.size() + 1, 3) + ' ' + hiddenItem.left(p);
}

std::vector<QByteArray> allReadOfflineItems(const DataFolder& dataDir)
{
    // The discs as the disc data module finds their blocks, so that the run reads each one
    // listed here.
    std::vector<QByteArray> items;
    const auto file = readDiscData(discDataPath(dataDir));
    if (!file)
        return items;
    for (const int n : file->discs()) {
        if (!isSlotNumber(n))
            continue;
        const std::optional<QByteArray> title = titleFileDiscTitle(dataDir, n);
        const bool untitled = !title || title->isEmpty();
        items.push_back(QByteArray::number(n).rightJustified(3, '0') + (untitled ? kNoTitle : *title + ' '));
    }
    return items;
}

std::optional<int> allReadItemDiscNo(const QByteArray& item)
{
    const std::optional<int> n = parseNumber(item.left(3));
    if (!n || !isSlotNumber(*n))
        return std::nullopt;
    return n;
}

AllDiscRead::AllDiscRead(EditTabWindow& window, DiscReads& reads, DiscText& text, CddbLookup& lookup,
                         DiscListFile& discList, Needs needs)
    : m_window(window),
      m_reads(reads),
      m_text(text),
      m_lookup(lookup),
      m_discList(discList),
      m_needs(std::move(needs)),
      m_panel(new AllReadPanel(window.picOrn()))
{
    if (!window.config().FontName.isEmpty()) {
        QFont f = m_panel->lstAllRead->font();
        f.setFamily(window.config().FontName);
        m_panel->lstAllRead->setFont(f);
    }
    QObject::connect(window.mnuAllRead(), &QAction::triggered, m_panel, [this] { mnuAllRead_Click(); });
    QObject::connect(m_panel->cmdAllGo, &QPushButton::clicked, m_panel, [this] { cmdAllGo_Click(); });
    QObject::connect(m_panel->cmdAllStop, &QPushButton::clicked, m_panel, [this] { cmdAllStop_Click(); });
    QObject::connect(m_panel->cmdAllClear, &QPushButton::clicked, m_panel, [this] { cmdAllClear_Click(); });
}

AllDiscRead::~AllDiscRead()
{
    delete m_panel;
}

// ---- The panel ---------------------------------------------------------------------------

void AllDiscRead::mnuAllRead_Click()
{
    const Shared& s = m_window.shared();
    QListWidget* list = m_panel->lstAllRead;
    list->clear();

    const bool offline = s.TarminalState == TARMINAL_OFFLINE;
    std::vector<QByteArray> items;
    if (offline) {
        items = allReadOfflineItems(s.DataDir);
    } else if (m_needs.cmbDTNS) {
        for (const QByteArray& hidden : m_needs.cmbDTNS())
            items.push_back(allReadOnlineItem(hidden));
    }
    for (const QByteArray& text : items) {
        auto* item = new QListWidgetItem(fromCp1252(text), list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    if (list->count() > 0)
        list->setCurrentRow(0);
    for (int i = 0; i < list->count(); ++i) {
        if (allReadItemDiscNo(toCp1252(list->item(i)->text())) == s.status.CurDiscNo) {
            list->setCurrentRow(i);
            break;
        }
    }

    if (m_discList.DiscListLoaded || offline)
        Show_AllRead_Panel();
}

void AllDiscRead::Show_AllRead_Panel()
{
    m_panel->lbAllRead0->setText(messageText(350) + QLatin1Char('\n') + messageText(351) + QLatin1Char('\n')
                                 + messageText(352));
    m_panel->lbAllRead1->setText(messageText(461));
    m_window.stMain()->hide();
    m_panel->move((m_window.picOrn()->width() - m_panel->width()) / 2, twipsToPx(750));
    m_panel->raise();
    m_panel->show();
}

void AllDiscRead::cmdAllGo_Click()
{
    // A run started inside another handler's wait, or while the line is owned, would mix
    // its requests into that handler's sequence.
    if (m_window.shared().AllReadContinue || !m_window.link().sequenceMayStart()) {
        QApplication::beep();
        return;
    }
    setMenus(false);
    Execute_ALL_DISC_READ();
    setMenus(true);
}

void AllDiscRead::cmdAllStop_Click()
{
    m_panel->hide();
    m_window.stMain()->show();
}

void AllDiscRead::cmdAllClear_Click()
{
    QListWidget* list = m_panel->lstAllRead;
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(Qt::Unchecked);
    const int index = m_needs.cmbDTTLIndex ? m_needs.cmbDTTLIndex() : -1;
    if (index >= 0 && index < list->count())
        list->setCurrentRow(index);
}

std::vector<int> AllDiscRead::tickedDiscs() const
{
    std::vector<int> discs;
    const QListWidget* list = m_panel->lstAllRead;
    for (int i = 0; i < list->count(); ++i) {
        const QListWidgetItem* item = list->item(i);
        if (item->checkState() != Qt::Checked)
            continue;
        if (const auto n = allReadItemDiscNo(toCp1252(item->text())))
            discs.push_back(*n);
    }
    return discs;
}

void AllDiscRead::setMenus(bool enabled)
{
    m_window.mnuAllRead()->setEnabled(enabled);
    m_window.mnuCDDB2()->menuAction()->setEnabled(enabled);
    m_window.mnuHelp()->setEnabled(enabled);
}

void AllDiscRead::removeWorkFiles() const
{
    for (const char* name : kWorkFiles)
        QFile::remove(m_place->folder + QLatin1String(name));
}

// ---- The run -------------------------------------------------------------------------------

void AllDiscRead::Execute_ALL_DISC_READ()
{
    Shared& s = m_window.shared();
    ChangerLink& link = m_window.link();
    Boxes& boxes = m_window.boxes();

    std::optional<FormBusyScope> busy(std::in_place, s.FormBusy);
    s.AllReadContinue = true;
    m_writeFailed = false;
    m_place = s.place();
    m_window.stMain()->hide();
    m_window.mnuopt()->setEnabled(false);
    removeWorkFiles();
    const std::vector<int> discs = tickedDiscs();
    m_panel->hide();

    if (s.TarminalState == TARMINAL_OFFLINE) {
        if (!discs.empty())
            Web_search_ALL_DISC(*m_place, discs);
    } else if (!discs.empty()) {
        // Program or random play is ended first, so that each play request loads the disc asked for.
        if (s.status.PlayMode != 0) {
            request([&](const LineClaim& claim) {
                int16_t track = 0;
                return link.Play_Request(claim, m_place->unit, 0, 0, track, PlayRequestKind::discLoad());
            });
        }
        m_progress = boxes.openProgress(messageText(354), messageText(353), int(discs.size()), 0);
        // The discs whose blocks this run has written: a block it could not renew is no
        // ground for a lookup.
        std::vector<int> read;
        int k = 0;
        bool otherUnit = false;
        for (const int n : discs) {
            if (!s.AllReadContinue)
                break;
            // The discs the changer loads now are another unit's: they are no part of this
            // run, nor of its folder.
            if (s.status.UnitNo != m_place->unit) {
                otherUnit = true;
                break;
            }
            ++k;
            boxes.setProgressValue(m_progress, k);
            if (readDisc(n))
                read.push_back(n);
        }
        boxes.closeProgress(m_progress);
        m_progress = 0;

        if (otherUnit)
            m_window.ui().Show_Info_Dialog(
                QStringLiteral("The changer now reports unit %1: READ ALL DISCS stopped before its next disc.\r"
                               "The %2 discs read are filed in %3.")
                    .arg(s.status.UnitNo)
                    .arg(read.size())
                    .arg(QDir::toNativeSeparators(m_place->folder.text())),
                QStringLiteral("ALL DISC READ"), 0);
        else if (s.AllReadContinue)
            Web_search_ALL_DISC(*m_place, read);
        else if (!m_writeFailed)
            m_window.ui().Show_Info_Dialog(messageText(355) + QLatin1Char('\r') + messageText(356),
                                           QStringLiteral("ALL DISC READ"), 0);
    }

    removeWorkFiles();
    m_place.reset();
    m_discData = DiscDataRewriter();
    s.AllReadContinue = false;
    busy.reset();
    m_window.stMain()->show();
    m_window.mnuopt()->setEnabled(true);
    // The next idle tick reads the disc list again and presents the disc in the player anew.
    link.raiseModeChange();
    if (m_needs.presentAgain)
        m_needs.presentAgain();
}

bool AllDiscRead::readDisc(int n)
{
    Shared& s = m_window.shared();
    ChangerLink& link = m_window.link();
    ChangerStatus& status = s.status;

    // Nothing of the previous disc carries over.
    TocTable toc;
    int16_t minTno = 1;
    int16_t maxTno = 1;
    int16_t kind = 0;
    int16_t titles = 0;
    DiscIdRecord id;
    // The unit of this disc's requests, and the one its text loaders send: the run's.
    const int16_t unit = m_place->unit;
    const auto disc = int16_t(n);

    if (n != status.CurDiscNo || status.DiscReady == 0) {
        const bool requested = request([&](const LineClaim& claim) {
            int16_t track = 1;
            return link.Play_Request(claim, unit, disc, 0, track, PlayRequestKind::discLoad());
        });
        status.DiscReady = 0;
        if (!requested)
            return false;
    }
    const bool ready = waitForDisc(n);
    // The changer reports the slot empty (no media kind): the PC knows no disc there any more.
    if (s.AllReadContinue && status.CurDiscNo == n && status.DiscKind == 0) {
        QString error;
        if (!recordSlotsEmpty(m_place->folder, {n}, &error))
            m_window.ui().Show_Error_Dialog(error, messageText(353), 3);
        return false;
    }
    if (!ready)
        return false;

    const auto read = [&](const std::function<bool(const LineClaim&)>& exchange) {
        return request(exchange) && s.AllReadContinue;
    };
    if (!read([&](const LineClaim& claim) {
            return m_reads.Read_DISC_ID_TOC(claim, unit, disc, toc, minTno, maxTno, kind);
        }))
        return false;
    if (kind & 0x10) {
        if (!read([&](const LineClaim& claim) {
                return m_reads.Read_MinMax_TNO(claim, unit, disc, titles, minTno, maxTno, kind);
            }))
            return false;
    }
    id.value(1) = disc;
    if (!Make_DISC_ID(toc, id, kind))
        return false;
    uint8_t userFile = 0;
    uint8_t musicType = 0;
    const auto readByte = [&](uint8_t& value, auto request) {
        return read([&](const LineClaim& claim) {
            const std::optional<uint8_t> got = (m_reads.*request)(claim, unit, disc);
            value = got.value_or(0);
            return got.has_value();
        });
    };
    if (!readByte(userFile, &DiscReads::Read_UF_Byte) || !readByte(musicType, &DiscReads::Read_Music_Type))
        return false;

    QString error;
    if (!Write_DISCDATA(m_place->folder, id, toc, minTno, maxTno, userFile, musicType, kind, &error, &m_discData)) {
        // What keeps one disc's block from the file keeps every other's: the run stops here,
        // with this one box.
        m_window.ui().Show_Error_Dialog(error + QStringLiteral("\rREAD ALL DISCS stopped before its next disc."),
                                        messageText(353), 3);
        m_writeFailed = true;
        s.AllReadContinue = false;
        return false;
    }
    // The disc's text fills only a slot without titles of this disc.
    if ((kind & 0x80) && !keepsOwnTitles(m_place->folder, id, discSignature(toc, kind))) {
        const DiscPlace place{m_place->unit, m_place->folder, disc};
        if (isAudioCd(kind))
            m_text.CD_TEXT_load_Not_CDDB_IN_ALL(place, id, minTno, maxTno, uint8_t(kind));
        else
            m_text.DVD_TEXT_load_Not_CDDB_IN_ALL(place, id, titles, uint8_t(kind));
    }
    return true;
}

bool AllDiscRead::waitForDisc(int n)
{
    Shared& s = m_window.shared();
    // Only the disc asked for counts as loaded.
    const auto ready = [&] { return s.status.DiscReady != 0 && s.status.CurDiscNo == n; };
    m_window.link().waitWithTocTimer(
        TocWaitMs, [&] { return ready() || !s.AllReadContinue; }, TocWaitPeriods);
    return s.AllReadContinue && ready();
}

bool AllDiscRead::request(const std::function<bool(const LineClaim&)>& exchange)
{
    if (!waitForLine())
        return false;
    // The line was waited for just above and nothing ran since.
    const LineClaim claim = LineClaim::take(m_window.link(), LineClaim::Use::Read);
    return exchange(claim);
}

bool AllDiscRead::waitForLine()
{
    const Shared& s = m_window.shared();
    ChangerLink& link = m_window.link();
    const auto free = [&] {
        return s.TarminalState == TARMINAL_FREE && !link.exchangeRunning() && !link.reportRunning();
    };
    if (free())
        return true;
    if (s.TarminalState == TARMINAL_OFFLINE)
        return false;
    // The changer's own report ends within its time-outs; the bound keeps the run going
    // should it not.
    Timer limit(link.platform(), QStringLiteral("allReadLineWait"), LineWaitMs, true);
    limit.start();
    link.platform().waitUntil([&] { return free() || !limit.enabled() || s.TarminalState == TARMINAL_OFFLINE; });
    return free();
}

// ---- The CDDB stage --------------------------------------------------------------------------

void AllDiscRead::Web_search_ALL_DISC(const DiscPlace& place, const std::vector<int>& discs)
{
    Shared& s = m_window.shared();
    const ConfigSettings& settings = m_window.config().settings;
    Boxes& boxes = m_window.boxes();
    if (settings.NoWebSearch == 1)
        return;
    const DataFolder& dataDir = place.folder;
    if (settings.AlwaysWebSearch == 0
        && m_window.ui().Show_Info_Dialog(messageText(326), messageText(324).left(20), 4) != 6)
        return;

    // The disc data file is read once; each disc's block is found wherever it stands, and
    // a disc without a complete block is passed over.
    struct Cd {
        DiscIdRecord id;
        TocTable toc;
        int16_t minTno = 1;
        int16_t maxTno = 1;
        int16_t kind = 0;
        bool lookUp = false;
    };
    std::vector<Cd> cds;
    if (const auto file = readDiscData(discDataPath(dataDir))) {
        for (const int n : discs) {
            Cd cd;
            cd.id.value(1) = int16_t(n);
            Get_DISCDATA_Record(*file, cd.id, cd.toc, cd.minTno, cd.maxTno, cd.kind);
            if (cd.id.value(1) == 0 || !isAudioCd(cd.kind))
                continue;
            // A disc with text has its titles from the text; titles of the disc's own are kept.
            cd.lookUp = !(cd.kind & 0x80) && !keepsOwnTitles(dataDir, cd.id, discSignature(cd.toc, cd.kind));
            cds.push_back(std::move(cd));
        }
    }
    if (cds.empty())
        return;

    m_progress = boxes.openProgress(messageText(354), messageText(448), int(cds.size()), 0);
    const auto toLookUp = [&](std::size_t from) {
        return int(std::count_if(cds.begin() + std::ptrdiff_t(from), cds.end(),
                                 [](const Cd& cd) { return cd.lookUp; }));
    };
    bool asked = false;
    int failed = 0;
    for (std::size_t i = 0; i < cds.size(); ++i) {
        const Cd& cd = cds[i];
        if (!s.AllReadContinue)
            break;
        boxes.setProgressValue(m_progress, int(i) + 1);
        if (!cd.lookUp)
            continue;
        if (m_lookup.Web_search_CDDB_IN_ALL({place.unit, dataDir, cd.id.value(1)}, cd.id, cd.toc, cd.minTno,
                                            cd.maxTno)
            != CddbLookup::LookupFailed)
            continue;
        ++failed;
        // A server that failed once is likely down: the user decides, once, whether every
        // other disc is to wait for it too.
        const int left = toLookUp(i + 1);
        if (asked || left == 0 || !s.AllReadContinue)
            continue;
        asked = true;
        if (m_window.ui().Show_Info_Dialog(QStringLiteral("The CDDB server could not be asked.\r"
                                                          "Look the other %1 discs up all the same?").arg(left),
                                           messageText(448), 4) != 6) {
            m_window.ui().Show_Info_Dialog(QStringLiteral("%1 discs were not looked up.").arg(failed + left),
                                           messageText(448), 0);
            break;
        }
    }
    boxes.closeProgress(m_progress);
    m_progress = 0;
}

} // namespace tarvex
