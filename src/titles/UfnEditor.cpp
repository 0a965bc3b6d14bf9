#include "titles/UfnEditor.h"

#include "frame/FieldText.h"
#include "frame/TabWindow.h"
#include "frame/Twips.h"
#include "link/ChangerLink.h"
#include "link/FrameCodec.h"
#include "link/LinkUi.h"
#include "link/Shared.h"
#include "link/Uploads.h"
#include "platform/Codec.h"
#include "platform/Messages.h"
#include "platform/RecordFile.h"

#include <QEvent>
#include <QFocusEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>
#include <utility>

namespace tarvex {

namespace {
// The permission bit the changer gives for user-file names.
constexpr uint8_t kUfnPermission = 2;
// How often an UPDATE that waits for the line looks whether it is free.
constexpr int kLineLookMs = 50;
} // namespace

// The boxes' focus and key events, which QLineEdit offers only as overrides.
class UfnEditor::BoxFilter : public QObject
{
public:
    explicit BoxFilter(UfnEditor& editor) : m_editor(editor) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_editor.m_cmdUFEQuit && event->type() == QEvent::FocusOut) {
            // The focus cycles inside the panel with the keyboard; a click keeps its target.
            const Qt::FocusReason why = static_cast<QFocusEvent*>(event)->reason();
            if (why == Qt::TabFocusReason || why == Qt::BacktabFocusReason)
                m_editor.cmdUFEQuit_LostFocus();
            return false;
        }
        const int index = m_editor.boxIndex(watched);
        if (index == 0)
            return false;
        switch (event->type()) {
        case QEvent::FocusIn:
            m_editor.Text1_GotFocus(index);
            break;
        case QEvent::FocusOut:
            m_editor.checkChanged(m_editor.m_UfnFocusIndex);
            break;
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                m_editor.Text1_KeyDown(index);
                return true;
            }
            // A shortcut (Ctrl+V and the like) types nothing itself; what it pastes keeps to
            // the same rule afterwards.
            const QString text = key->text();
            const bool shortcut = key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
            if (!shortcut && !text.isEmpty() && text.at(0).isPrint() && m_editor.Text1_KeyPress(index, text.at(0)))
                return true;
            break;
        }
        default:
            break;
        }
        return false;
    }

private:
    UfnEditor& m_editor;
};

UfnEditor::UfnEditor(TabPanels& window, Uploads& uploads, QPushButton* cmdUFEdit)
    : m_window(window), m_uploads(uploads), m_cmdUFEdit(cmdUFEdit),
      m_lineWait(window.link().platform(), QStringLiteral("tmUfnLine"), kLineLookMs)
{
    m_lineWait.onTick = [this] {
        if (m_pendingStatus == 0) {
            m_lineWait.stop();
        } else if (lineReady()) {
            m_lineWait.stop();
            runPendingUpdate();
        }
    };
    auto* panel = new QFrame(window.picStab(0));
    panel->setObjectName(QStringLiteral("picUFEdit"));
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Raised);
    panel->setAutoFillBackground(true);
    m_picUFEdit = panel;

    auto* grid = new QGridLayout(panel);
    auto* title = new QLabel(QStringLiteral("USER FILE EDIT"), panel);
    title->setObjectName(QStringLiteral("lbUFEtitle"));
    m_cmdUFEQuit = new QPushButton(QStringLiteral("X"), panel);
    m_cmdUFEQuit->setObjectName(QStringLiteral("cmdUFEQuit"));
    grid->addWidget(title, 0, 0, 1, 2);
    grid->addWidget(m_cmdUFEQuit, 0, 2, Qt::AlignRight);

    m_filter = new BoxFilter(*this);
    for (int i = 1; i <= UfnFile::NameCount; ++i) {
        auto* caption = new QLabel(QStringLiteral("FILE %1:").arg(i), panel);
        caption->setObjectName(QStringLiteral("lbUF1_%1").arg(i - 1));
        auto* box = new QLineEdit(panel);
        box->setObjectName(QStringLiteral("Text1_%1").arg(i));
        caption->setBuddy(box);
        box->installEventFilter(m_filter);
        QObject::connect(box, &QLineEdit::textChanged, panel, [this, i] { Text1_Change(i); });
        QObject::connect(box, &QLineEdit::textEdited, panel, [this, i] { Text1_Edited(i); });
        m_Text1[size_t(i - 1)] = box;
        grid->addWidget(caption, i, 0);
        grid->addWidget(box, i, 1, 1, 2);
    }
    m_cmdUFESave = new QPushButton(panel);
    m_cmdUFESave->setObjectName(QStringLiteral("cmdUFESave"));
    m_cmdUFEEnd = new QPushButton(panel);
    m_cmdUFEEnd->setObjectName(QStringLiteral("cmdUFEEnd"));
    grid->addWidget(m_cmdUFESave, UfnFile::NameCount + 1, 1);
    grid->addWidget(m_cmdUFEEnd, UfnFile::NameCount + 1, 2);
    QObject::connect(m_cmdUFESave, &QPushButton::clicked, panel, [this] { cmdUFESave_Click(); });
    QObject::connect(m_cmdUFEEnd, &QPushButton::clicked, panel, [this] { cmdUFEEnd_Click(); });
    QObject::connect(m_cmdUFEQuit, &QPushButton::clicked, panel, [this] { cmdUFEQuit_Click(); });
    m_cmdUFEQuit->installEventFilter(m_filter);
    panel->adjustSize();
    panel->hide();
    panel->setEnabled(false);

    if (m_cmdUFEdit)
        QObject::connect(m_cmdUFEdit, &QPushButton::clicked, panel, [this] { cmdUFEdit_Click(); });
    m_uploads.UFN_to_List = [this] { UFN_to_List(); };
}

UfnEditor::~UfnEditor()
{
    m_uploads.UFN_to_List = nullptr;
    // The panel may go with the window first.
    delete m_picUFEdit.data();
    delete m_filter;
}

int UfnEditor::boxIndex(const QObject* box) const
{
    for (int i = 1; i <= UfnFile::NameCount; ++i) {
        if (m_Text1[size_t(i - 1)] == box)
            return i;
    }
    return 0;
}

void UfnEditor::cmdUFEdit_Click()
{
    Shared& s = m_window.shared();
    if (s.PanelFlags & PANEL_UFEDIT_OPEN)
        return;
    if (m_lstTextUFile) {
        m_lstTextUFile->hide();
        m_lstTextUFile->setEnabled(false);
    }
    Open_UF_Edit();
    m_window.Show_Status_Message(kEditLine, 3);
    m_picUFEdit->setEnabled(true);
    m_picUFEdit->show();
    m_picUFEdit->raise();
}

void UfnEditor::cmdUFEQuit_LostFocus()
{
    if (m_picUFEdit && m_picUFEdit->isEnabled())
        Text1(1)->setFocus();
}

void UfnEditor::Open_UF_Edit()
{
    Shared& s = m_window.shared();
    m_cmdUFESave->setText(messageText(378));
    m_cmdUFEEnd->setText(messageText(379));
    m_cmdUFESave->setEnabled(false);
    m_picUFEdit->move(twipsToPx(315), twipsToPx(645));
    Open_UFN_File(s.DataDir + QLatin1String("ufn.txt"));
    m_UfnChanged = false;
    m_cmdUFESave->setEnabled(false);
    m_UfnFocusIndex = 255;
    s.PanelFlags |= PANEL_UFEDIT_OPEN;
}

void UfnEditor::Open_UFN_File(const QString& path)
{
    const RecordFile file(path);
    if (!file.read(1).value_or(QByteArray()).isEmpty()) {
        for (int i = 1; i <= UfnFile::NameCount; ++i)
            Text1(i)->setText(fromCp1252(file.read(i).value_or(QByteArray())));
    } else {
        UfnFile::Names names;
        for (int i = 1; i <= UfnFile::NameCount; ++i) {
            names[size_t(i - 1)] = UfnFile::defaultName(i);
            Text1(i)->setText(fromCp1252(names[size_t(i - 1)]));
        }
        // Records 1 to 8 are replaced in one rewrite; a failure leaves the file as it was.
        QFileInfo info(path);
        QString error;
        if (!UfnFile(info.absolutePath() + QLatin1Char('/')).writeNames(names, &error))
            m_window.ui().Show_Error_Dialog(error, messageText(415), 0);
    }
    m_UfnChanged = false;
}

void UfnEditor::Close_UF_Edit()
{
    m_pendingStatus = 0;
    m_lineWait.stop();
    if (m_picUFEdit) {
        m_picUFEdit->setEnabled(false);
        m_picUFEdit->hide();
    }
    m_window.shared().PanelFlags &= int16_t(~PANEL_UFEDIT_OPEN);
    if (m_lstTextUFile) {
        m_lstTextUFile->setEnabled(true);
        m_lstTextUFile->show();
    }
    if (m_cmdUFEdit)
        m_cmdUFEdit->setFocus();
}

void UfnEditor::UFN_to_List()
{
    if (!m_lstTextUFile)
        return;
    for (int i = 1; i <= UfnFile::NameCount; ++i) {
        QListWidgetItem* item = m_lstTextUFile->item(i - 1);
        if (!item)
            continue;
        const QString text = Text1(i)->text();
        item->setText(text.isEmpty() ? fromCp1252(UfnFile::defaultName(i)) : text);
    }
}

UfnFile::Names UfnEditor::boxNames() const
{
    UfnFile::Names names;
    for (int i = 1; i <= UfnFile::NameCount; ++i)
        names[size_t(i - 1)] = toCp1252(Text1(i)->text());
    return names;
}

bool UfnEditor::Send_UFN_to_changer()
{
    Shared& s = m_window.shared();
    ChangerLink& link = m_window.link();
    if (s.TarminalState != TARMINAL_OFFLINE) {
        // The unit and folder as the update begins: the permission, the names and their
        // file all go there, whatever unit reports meanwhile.
        const DiscPlace place = s.place();
        const auto target = [&] {
            RequestTarget t;
            t.unit = place.unit;
            t.musicType = uint8_t(musicTypeIndex ? musicTypeIndex() : 0);
            t.userFile = UFListindex_byte ? UFListindex_byte() : 0;
            return t;
        };
        // The line is taken only when nothing below this handler holds it or waits on it:
        // waiting for such an owner could never end. Then the permission counts as refused.
        uint8_t permission = 0;
        bool sent = false;
        if (const LineClaim claim = LineClaim::ifFree(link, LineClaim::Use::Title))
            permission = link.Execute_command_reply(claim, CMD_SET_UFN, target()).value_or(0);
        if ((permission & kUfnPermission) != kUfnPermission) {
            m_window.ui().Show_Info_Dialog(messageText(414), messageText(415), 0);
        } else if (const LineClaim claim = LineClaim::ifFree(link, LineClaim::Use::Title)) {
            sent = m_uploads.Execute_send_UFN_to_changer(claim, target(), boxNames(), place.folder);
        } else {
            m_window.ui().Show_Info_Dialog(messageText(414), messageText(415), 0);
        }
        // Refused or failed (the box has said so): the typed names stay for another try and
        // the check list keeps the names the changer has.
        if (!sent)
            return false;
    }
    UFN_to_List();
    m_UfnChanged = false;
    m_cmdUFESave->setEnabled(false);
    return true;
}

bool UfnEditor::runUpdate()
{
    Shared& s = m_window.shared();
    bool sent = false;
    {
        const FormBusyScope busy(s.FormBusy);
        sent = Send_UFN_to_changer();
    }
    if (sent)
        m_UfnFocusIndex = 255;
    return sent;
}

void UfnEditor::cmdUFESave_Click()
{
    if (m_window.shared().FormBusy || m_pendingStatus != 0)
        return;
    updateWhenLineFree(4);
}

// A click handled inside a report's or another request's wait cannot wait for the line
// there (its owner runs below and could never end): the names go out when that has ended.
void UfnEditor::updateWhenLineFree(int statusId)
{
    m_pendingStatus = statusId;
    if (lineReady())
        runPendingUpdate();
    else
        m_lineWait.start();
}

bool UfnEditor::lineReady() const
{
    ChangerLink& link = m_window.link();
    if (m_window.shared().TarminalState == TARMINAL_OFFLINE)
        return link.platform().waitDepth() == 0;
    return link.lineFreeForHandler();
}

void UfnEditor::runPendingUpdate()
{
    const int statusId = std::exchange(m_pendingStatus, 0);
    if (runUpdate())
        closeWithStatus(statusId);
}

void UfnEditor::cmdUFEEnd_Click()
{
    closeWithStatus(5);
}

void UfnEditor::closeWithStatus(int id)
{
    Close_UF_Edit();
    m_window.Show_Status_Message(kEditLine, id);
}

void UfnEditor::cmdUFEQuit_Click()
{
    Shared& s = m_window.shared();
    if (!(s.PanelFlags & PANEL_UFEDIT_OPEN))
        return;
    if (!m_UfnChanged) {
        closeWithStatus(5);
        return;
    }
    const int answer = m_window.ui().Show_Info_Dialog(messageText(402), messageText(403), 3);
    if (answer == 6) {
        if (s.FormBusy || m_pendingStatus != 0)
            return;
        updateWhenLineFree(5);
    } else if (answer == 7) {
        closeWithStatus(5);
    }
}

void UfnEditor::Text1_GotFocus(int index)
{
    m_UfnFocusText = Text1(index)->text();
    m_UfnFocusIndex = index;
}

void UfnEditor::checkChanged(int index)
{
    if (index < 1 || index > UfnFile::NameCount)
        return;
    if (Text1(index)->text() != m_UfnFocusText) {
        m_UfnChanged = true;
        m_cmdUFESave->setEnabled(true);
    }
}

void UfnEditor::Text1_Change(int index)
{
    auto& [before, now] = m_boxTexts[size_t(index - 1)];
    before = std::exchange(now, Text1(index)->text());
    checkChanged(index);
}

QString UfnEditor::asTyped(const QString& before, const QString& after)
{
    // The part of after that the edit inserted, between what it kept of before.
    qsizetype head = 0;
    while (head < before.size() && head < after.size() && before[head] == after[head])
        ++head;
    qsizetype tail = 0;
    while (tail < before.size() - head && tail < after.size() - head
           && before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
        ++tail;
    const QString inserted = after.mid(head, after.size() - head - tail);
    QString kept;
    for (const QChar c : inserted) {
        if (head + tail + kept.size() < kTypedLimit || c == QLatin1Char('.'))
            kept += c;
    }
    return after.left(head) + kept + after.right(tail);
}

QStringList UfnEditor::notesFor(const QString& name)
{
    // The name is kept whole here and in the file; the changer keeps its beginning only,
    // and the user learns so as the name grows past it.
    QStringList notes;
    if (name.size() >= kTypedLimit)
        notes << QStringLiteral("A name takes %1 typed characters: only full stops go on after them.").arg(kTypedLimit);
    if (name.size() > kUfnNameCut)
        notes << QStringLiteral("The changer keeps the first %1 characters of a name: \"%2\".")
                     .arg(kUfnNameCut)
                     .arg(name.left(kUfnNameCut));
    return notes;
}

void UfnEditor::Text1_Edited(int index)
{
    QLineEdit* box = Text1(index);
    const QString text = box->text();
    // Whichever of the box's two signals came first, the text before this edit is known.
    const auto& [before, now] = m_boxTexts[size_t(index - 1)];
    showStorable(box, FieldStore::Changer, asTyped(now == text ? before : now, text), &UfnEditor::notesFor);
}

bool UfnEditor::Text1_KeyPress(int index, QChar typed) const
{
    QLineEdit* box = Text1(index);
    if (box->text().size() < kTypedLimit || typed == QLatin1Char('.'))
        return false;
    // The key does nothing; the box says why.
    showAtBox(box, notesFor(box->text()));
    return true;
}

void UfnEditor::Text1_KeyDown(int index)
{
    if (index < UfnFile::NameCount)
        Text1(index + 1)->setFocus();
    else if (m_cmdUFESave->isEnabled())
        m_cmdUFESave->setFocus();
    else
        m_cmdUFEEnd->setFocus();
}

} // namespace tarvex
