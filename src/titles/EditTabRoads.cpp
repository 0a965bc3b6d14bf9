#include "titles/EditTabLoad.h"

#include "frame/Configuration.h"
#include "frame/TabWindow.h"
#include "link/ChangerLink.h"
#include "link/DiscText.h"
#include "link/LinkUi.h"
#include "link/Shared.h"
#include "platform/LineFile.h"
#include "platform/Messages.h"
#include "store/DataFiles.h"
#include "titles/DiscData.h"
#include "titles/EditTabModel.h"
#include "titles/EditTabSources.h"
#include "titles/SlotCheck.h"
#include "titles/TextEditTab.h"
#include "titles/TitleFiles.h"

#include <QEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

namespace tarvex {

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
    : m_tab(tab), m_model(tab.model()), m_window(tab.window()), m_reads(reads), m_titles(titles), m_text(text),
      m_cddb(cddb),
      m_sources(std::make_unique<EditTabSources>(m_model, m_place, m_window.config().settings,
                                                 m_window.ui()))
{
    m_sources->lookUp = [this](const TocTable& toc) { return lookUp(toc); };
    m_sources->cdText = [this] {
        return m_text.CD_TEXT_load_Not_CDDB(*m_place, m_model.EditDiscId, m_model.EditMinTno, m_model.EditMaxTno,
                                            uint8_t(m_model.EditDiscKind));
    };
    m_sources->dvdText = [this] {
        return m_text.DVD_TEXT_load_Not_CDDB(*m_place, m_model.EditDiscId, 0, uint8_t(m_model.EditDiscKind));
    };
    DiscNumberBox* box = m_tab.cmbTextDno();
    m_keyFilter = new KeyFilter(*this);
    // The box has the focus and hands the keys to its edit field directly, past any
    // filter of the field's: the keys are taken at the box (and at the field for keys sent
    // to it alone).
    box->installEventFilter(m_keyFilter);
    if (box->lineEdit()) {
        box->lineEdit()->installEventFilter(m_keyFilter);
        // Only the user's edits: a number typed (or pasted) is a choice as an item is.
        QObject::connect(box->lineEdit(), &QLineEdit::textEdited, box, [this] { cmbTextDno_Typed(); });
    }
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

// ---- The roads and the number box -----------------------------------------------------

void EditTabLoad::guarded(Road road, const std::function<void()>& action)
{
    if (!m_window.link().sequenceMayStart())
        return;
    Shared& s = shared();
    const FormBusyScope busy(s.FormBusy);
    // The window is held while the load waits for the changer. Without one a load waits only
    // inside its boxes, which hold the window themselves, and inside a lookup, which frees it
    // again: disabling every widget of the window and enabling it again is then all it would
    // cost.
    const bool holdsWindow = road != Road::Enter && !(road == Road::LoadButton && s.TarminalState == TARMINAL_OFFLINE);
    QWidget* picture = holdsWindow ? m_window.picOrn() : nullptr;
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
    m_tab.saveButton()->setEnabled(m_model.TextChanged);
}

void EditTabLoad::cmdLoad_Click()
{
    guarded(Road::LoadButton, [this] { Load_Disc_Text(); });
}

void EditTabLoad::cmdReload_Click()
{
    guarded(Road::ReloadButton, [this] { Reload_Disc_Text(); });
}

void EditTabLoad::guardedFromMenu(const std::function<void()>& action)
{
    guarded(Road::ReloadButton, action);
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
    if (typed >= QLatin1Char('0') && typed <= QLatin1Char('9')) {
        // A digit typed over selected text replaces it: three digits count what it leaves.
        const DiscNumberBox* box = m_tab.cmbTextDno();
        const QLineEdit* edit = box->lineEdit();
        return box->currentText().size() - (edit ? edit->selectedText().size() : 0) > 2;
    }
    return true;
}

void EditTabLoad::cmbTextDno_Typed()
{
    DiscNumberBox* box = m_tab.cmbTextDno();
    const QByteArray text = box->text();
    const std::optional<int> n = parseNumber(text);
    const bool accepted = n && box->Check_DNO_in_List(*n) == 0;
    m_tab.loadButton()->setEnabled(accepted);
    if (accepted || text.trimmed().isEmpty())
        return;
    m_window.Show_Status_Text(kEditLine, n ? QStringLiteral("Disc %1 is not in the changer's disc list.").arg(*n)
                                          : QStringLiteral("\"%1\" is not a disc number.").arg(QString::fromLatin1(text)));
}

int EditTabLoad::boxNumber() const
{
    return parseNumber(m_tab.cmbTextDno()->text()).value_or(0);
}

void EditTabLoad::selectLoadedItem()
{
    DiscNumberBox* box = m_tab.cmbTextDno();
    for (int i = 0; i < box->count(); ++i) {
        if (parseNumber(box->item(i)) == m_model.EditDiscNo) {
            box->setListIndex(i);
            return;
        }
    }
}

// ---- Submit Changes ---------------------------------------------------------------------

void EditTabLoad::showSubmittedDisc(const DiscIdRecord& disc)
{
    const Shared& s = m_window.shared();
    const int n = disc.value(1);
    // A tab never set up has loaded nothing; its first load reads the new title file.
    if (n < 1 || n > s.MaxDiscNo || !(s.PanelFlags & PANEL_EDIT_READY))
        return;
    // The loaded disc: its new titles into the PC side, marked as an edit to save.
    if (m_model.submitRoad(disc) == EditTabModel::SubmitRoad::ShowLoaded && m_model.place) {
        m_tab.Open_DISC_File(titleFilePath(m_model.place->folder, n));
        return;
    }
    // Another disc is loaded: the looked-up disc is loaded through the load's own road,
    // with the save question for the loaded disc's edits, and never shown under another.
    if (!slotStillHolds(disc)) {
        cannotLoad(n);
        return;
    }
    DiscNumberBox* box = m_tab.cmbTextDno();
    const QString before = box->currentText();
    box->setEditText(QString::number(n));
    for (int i = 0; i < box->count(); ++i) {
        if (parseNumber(box->item(i)) == n) {
            box->setListIndex(i);
            break;
        }
    }
    const int loadedBefore = m_model.EditDiscNo;
    Load_Disc_Text();
    if (m_model.isLoaded(disc))
        return;
    if (m_model.EditDiscNo == loadedBefore && m_model.loaded()) {
        // The load did not start (Cancel to the save question, a number the box refused).
        box->setEditText(before);
        if (m_model.TextChanged)
            return;
    }
    cannotLoad(n);
}

bool EditTabLoad::mayReplaceEdits(const DiscIdRecord& disc)
{
    if (!m_model.TextChanged || m_model.submitRoad(disc) != EditTabModel::SubmitRoad::ShowLoaded)
        return true;
    return m_tab.Save_Text_Ask() != 2;
}

void EditTabLoad::dataFolderChanged()
{
    const Shared& s = m_window.shared();
    const int n = m_model.EditDiscNo;
    if (!(s.PanelFlags & PANEL_EDIT_READY) || n == 0 || !m_model.place || m_model.place->folder == s.DataDir)
        return;
    if (s.FormBusy || !m_window.link().sequenceMayStart()) {
        if (!m_folderFollow) {
            m_folderFollow = std::make_unique<Timer>(m_window.link().platform(), QStringLiteral("editFolderFollow"),
                                                     kFolderFollowMs, true);
            m_folderFollow->onTick = [this] { dataFolderChanged(); };
        }
        m_folderFollow->restart();
        return;
    }
    DiscNumberBox* box = m_tab.cmbTextDno();
    (void)box->Create_cmbDNO_List(s.DataDir);
    box->setEditText(QString::number(n));
    guarded(Road::Enter, [this] { Load_Disc_Text(); });
}

bool EditTabLoad::slotStillHolds(const DiscIdRecord& disc) const
{
    const Shared& s = m_window.shared();
    if (!QFileInfo::exists(discDataPath(s.DataDir)))
        return disc.value(1) == s.status.CurDiscNo; // the load reads its id from the changer
    return checkSlot(s.DataDir, disc).holds;
}

void EditTabLoad::cannotLoad(int n)
{
    m_window.ui().Show_Info_Dialog(
        QStringLiteral("Disc %1 can no longer be loaded on the Edit tab: its slot holds another disc or none.").arg(n),
        messageText(393), 0);
}

} // namespace tarvex
