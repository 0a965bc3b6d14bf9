/*
 * Wires the Edit tab's title boxes, music-type list, user-file list, Copy and Save buttons to the
 * model's change mark, and runs the save question. Each field remembers its value at focus entry,
 * so only a change that leaves it different counts. Save_Text_Ask builds an EditTabSave for the
 * loaded disc's place; online it gets a LinkChanger, which asks the changer for title permission
 * and then uploads. Each save result is told on the status line when Save was clicked, else in a
 * box.
 */
#include "titles/EditTabChanges.h"

#include "frame/TabWindow.h"
#include "link/ChangerLink.h"
#include "link/FrameCodec.h"
#include "link/LinkUi.h"
#include "link/Shared.h"
#include "link/Uploads.h"
#include "platform/Codec.h"
#include "platform/Messages.h"
#include "titles/DiscData.h"
#include "titles/EditTabModel.h"
#include "titles/EditTabSave.h"
#include "titles/TextEditTab.h"
#include "titles/TitleFiles.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>

namespace tarvex {

namespace {

// Never kept as the choice: a move onto it steps to the entry above (index - 1).
constexpr char kErotic[] = "Erotic";
constexpr char kChangerSideKept[] =
    "Saved on the PC. The changer's titles were not read, so they were left as they are.";
// %1 comes from unreadValues().
constexpr char kChangerValuesKept[] =
    "Saved on the PC. The changer's %1 could not be read, so the changer and the disc data file keep theirs.";
constexpr char kChangerUnitUnknown[] =
    "Saved on the PC. The changer side was not written: the disc was loaded before the changer told its unit "
    "number, so no changer unit can be asked. Load the disc again to write it.";
// %1 is the unit of the save's place, %2 the unit reporting now.
constexpr char kChangerUnitGone[] =
    "Saved on the PC. The changer side was not written: unit %1, which the disc was loaded from, did not answer "
    "(the changer now reports unit %2).";

// The save's changer steps over the serial line: the title permission, then the upload.
class LinkChanger : public EditTabSave::Changer
{
public:
    // uploads may be null; permit then refuses every frame after showing its box.
    LinkChanger(TabServices& window, Uploads* uploads) : m_window(window), m_uploads(uploads) {}

    // The frames name the unit of the save's place, never the one reporting now.
    bool permit(const EditTabSave::TitleFrame& frame) override
    {
        ChangerLink& link = m_window.link();
        std::optional<uint8_t> status;
        if (const LineClaim claim = LineClaim::wait(link, LineClaim::Use::Title))
            status = link.Execute_command_reply(claim, CMD_SET_TITLE, frame);
        // Permission is bit 0 of the reply; without uploads nothing could be sent, so even a
        // granted frame counts as refused. A claim that could not be taken leaves status empty.
        if ((status.value_or(0) & 1) && m_uploads)
            return true;
        // No reply while another unit reports points at the save's unit being gone; any other
        // refusal gets message 406.
        const int16_t reporting = m_window.shared().status.UnitNo;
        if (!status && reporting != frame.unit)
            m_window.ui().Show_Info_Dialog(QString::fromLatin1(kChangerUnitGone).arg(frame.unit).arg(reporting),
                                           messageText(407), 0);
        else
            m_window.ui().Show_Info_Dialog(messageText(406), messageText(407), 0);
        return false;
    }

    bool upload(const EditTabSave::TitleFrame& frame, const EditTitles& titles) override
    {
        // The line is claimed again for the upload; without a claim nothing is sent and the upload
        // fails.
        const LineClaim claim = LineClaim::wait(m_window.link(), LineClaim::Use::Title);
        return claim && m_uploads->Execute_send_edit_text_to_changer(claim, frame, titles);
    }

private:
    TabServices& m_window;
    Uploads* m_uploads;
};

} // namespace

EditTabChanges::EditTabChanges(TextEditTab& tab) : m_tab(tab), m_model(tab.model())
{
    // Save stays enabled exactly while the model reports changes.
    m_model.onChangedMark = [this](bool changed) { m_tab.saveButton()->setEnabled(changed); };
    connectFields();
}

Shared& EditTabChanges::shared()
{
    return m_tab.window().shared();
}

void EditTabChanges::connectFields()
{
    TextEditTab::WidgetHooks& hooks = m_tab.widgetHooks();
    QObject* context = &hooks;

    // The four title boxes: a change that leaves the text other than it was at focus
    // entry marks the titles changed.
    const auto titleBox = [&](QLineEdit* box, QString& remembered, bool changerSide) {
        // The text at focus entry; a change that comes back to it marks nothing.
        hooks.onFocusIn(box, [box, &remembered](Qt::FocusReason) { remembered = box->text(); });
        QObject::connect(box, &QLineEdit::textChanged, context, [this, &remembered, changerSide](const QString& text) {
            if (text == remembered)
                return;
            // Changer-side boxes go through changerSideEdited, PC-side boxes through the plain
            // change mark.
            if (changerSide)
                m_model.changerSideEdited();
            else
                Set_Text_Changed();
        });
    };
    titleBox(m_tab.TxtDTitle1(), m_DTitle1FocusText, false);
    titleBox(m_tab.TxtDTitle2(), m_DTitle2FocusText, true);
    titleBox(m_tab.txtArtist1(), m_Artist1FocusText, false);
    titleBox(m_tab.txtArtist2(), m_Artist2FocusText, true);
    // The changer side holds what its title memory holds, so what is seen is what is sent.
    m_tab.TxtDTitle2()->setMaxLength(kMemoryTitleLength);
    m_tab.txtArtist2()->setMaxLength(kMemoryTitleLength);

    QComboBox* types = m_tab.cmbTextMType();
    // A change back to the focus-entry index is ignored, like the title boxes.
    hooks.onFocusIn(types, [this, types](Qt::FocusReason) { m_MTypeFocusIndex = types->currentIndex(); });
    QObject::connect(types, &QComboBox::currentIndexChanged, context, [this, types](int index) {
        if (index == m_MTypeFocusIndex)
            return;
        if (types->currentText() == QLatin1String(kErotic)) {
            types->setCurrentIndex(index - 1);
            return; // the move runs this handler again
        }
        // After the first real change any later move counts, even back to the original entry.
        m_MTypeFocusIndex = -1;
        // musicTypeKnown is set only when markChanged returns true, so a refused mark leaves it as
        // the load read it.
        if (m_model.markChanged())
            m_model.musicTypeKnown = true;
    });

    QListWidget* files = m_tab.lstTextUFile();
    // The tick byte at focus entry; leaving the list drops its selection row.
    hooks.onFocusIn(files, [this](Qt::FocusReason) { m_UFileFocusByte = UFListindex_byte(); });
    hooks.onFocusOut(files, [files](Qt::FocusReason) { files->setCurrentRow(-1); });
    QObject::connect(files, &QListWidget::itemChanged, context, [this] {
        // itemChanged also fires on a caption change. Example: ticks 0x05, a caption edited, the
        // byte is still 0x05 equal to m_lastTicks, so nothing is marked; ticking item 1 makes 0x07
        // and goes on.
        const int byte = UFListindex_byte();
        if (byte == m_lastTicks)
            return; // a new caption, not a tick
        m_lastTicks = byte;
        // Ticks returned to what they were at focus entry mark nothing.
        if (byte != m_UFileFocusByte) {
            m_UFileFocusByte = -1;
            if (m_model.markChanged())
                m_model.userFileKnown = true;
        }
    });

    hooks.onKeyPress(m_tab.cmdCopy(), [this](int key) {
        // Tab is taken from Copy only while the user-file-name editor offers a first box; true
        // stops the default focus move.
        if (key != Qt::Key_Tab || !ufEditFirstBox || !ufEditFirstBox())
            return false;
        cmdCopy_KeyDown(9);
        return true;
    });
    QObject::connect(m_tab.cmdCopy(), &QPushButton::clicked, context, [this] { cmdCopy_Click(); });
    QObject::connect(m_tab.saveButton(), &QPushButton::clicked, context, [this] { cmdSave_Click(); });
}

void EditTabChanges::Set_Text_Changed()
{
    m_model.markChanged();
}

void EditTabChanges::Clear_Text_Changed()
{
    m_model.clearChanged();
}

uint8_t EditTabChanges::UFListindex_byte() const
{
    return m_tab.userFileByte();
}

void EditTabChanges::UFByte_to_Listindex(uint8_t& byte)
{
    m_model.setUserFile(byte);
    // The byte is handed to the model and then zeroed, as the header states.
    byte = 0;
}

void EditTabChanges::showMusicType(int code)
{
    m_model.setMusicType(code);
}

// ---- Copy -----------------------------------------------------------------------------

void EditTabChanges::cmdCopy_Click()
{
    using Side = EditTabModel::Side;
    // The changer side shows what the changer will store of the PC side.
    const auto cut = [](const QString& text) {
        // Cut to kMemoryTitleLength characters before encoding, then passed through
        // changerStoredText and back, so the box shows what the changer keeps.
        return fromCp1252(changerStoredText(toCp1252(text.left(kMemoryTitleLength))));
    };
    // An empty PC field leaves the changer field as it is; each copied field marks the changer
    // side edited first.
    if (!m_model.pc.discTitle.isEmpty()) {
        m_model.changerSideEdited();
        m_model.setDiscTitle(Side::Changer, cut(m_model.pc.discTitle));
    }
    if (!m_model.pc.artist.isEmpty()) {
        m_model.changerSideEdited();
        m_model.setArtist(Side::Changer, cut(m_model.pc.artist));
    }
    if ((m_model.EditDiscKind & 0x30) == 0x20) {
        // Never past the rows the grid has, whatever the track range says.
        const int rows = std::min({m_model.EditMaxTno - m_model.EditMinTno + 1, kCopiedRows, m_model.trackRowCount()});
        for (int r = 1; r <= rows; ++r) {
            // Row r is trackRows[r - 1]; empty PC rows keep their changer text.
            const QByteArray pc = m_model.trackRows[size_t(r - 1)].pc;
            if (pc.isEmpty())
                continue;
            m_model.changerSideEdited();
            m_model.setTrackTitle(Side::Changer, r, changerStoredText(pc.left(kMemoryTitleLength)));
        }
    }
    // Status message 9 reports the copy.
    m_tab.window().Show_Status_Message(kEditLine, 9);
}

void EditTabChanges::cmdCopy_KeyDown(int key)
{
    if (key != 9 || !ufEditFirstBox)
        return;
    if (QWidget* first = ufEditFirstBox())
        first->setFocus(Qt::TabFocusReason);
}

// ---- Save -----------------------------------------------------------------------------

void EditTabChanges::cmdSave_Click()
{
    Shared& s = shared();
    // Not while the line is owned or a wait runs below this click.
    if (!m_model.TextChanged || !m_tab.window().link().sequenceMayStart())
        return;
    // Buttons are off and FormBusy is held for the whole question; m_fromSaveButton makes tell()
    // use the status line meanwhile.
    m_tab.window().Show_Status_Message(kEditLine, 6);
    const FormBusyScope busy(s.FormBusy);
    m_tab.loadButton()->setEnabled(false);
    m_tab.saveButton()->setEnabled(false);
    m_tab.reloadButton()->setEnabled(false);
    m_fromSaveButton = true;
    Save_Text_Ask();
    m_fromSaveButton = false;
    // Reload is offered again only in changer mode 1; Save follows whatever change mark the save
    // left.
    m_tab.reloadButton()->setEnabled(s.status.ChangerMode == 1);
    m_tab.saveButton()->setEnabled(m_model.TextChanged);
    m_tab.loadButton()->setEnabled(true);
}

void EditTabChanges::tell(const QString& text)
{
    // The status line is used only from the Save button; other callers replace it at once.
    if (m_fromSaveButton)
        m_tab.window().Show_Status_Text(kEditLine, text);
    else
        m_tab.window().ui().Show_Info_Dialog(text, messageText(403), 0);
}

QString EditTabChanges::unreadValues() const
{
    // Names the values whose reads failed, for kChangerValuesKept.
    if (!m_model.userFileKnown && !m_model.musicTypeKnown)
        return QStringLiteral("user files and music type");
    return m_model.userFileKnown ? QStringLiteral("music type") : QStringLiteral("user files");
}

void EditTabChanges::showError(const QString& error)
{
    m_tab.window().ui().Show_Error_Dialog(error, messageText(403), 0);
}

int EditTabChanges::Save_Text_Ask()
{
    Shared& s = shared();
    EditTabWindow& window = m_tab.window();
    // The loaded disc, whatever number the box shows now.
    const int n = m_model.EditDiscNo;
    int answer = window.ui().Show_Info_Dialog(messageText(402), messageText(403), s.AllReadContinue ? 4 : 3);
    // Answer 6 is Yes, 7 No and 2 Cancel.
    if (answer == 6) {
        // With no disc loaded or no place the save cannot run; it is shown as message 404 and
        // treated as Cancel, so the edits stay marked.
        if (n == 0 || !m_model.place) {
            window.ui().Show_Info_Dialog(messageText(404), QStringLiteral(" "), 0);
            answer = 2;
        } else {
            // Offline the PC's files are the save.
            LinkChanger changer(window, uploads);
            // The disc's own place, the unit and folder it was loaded from, whatever unit
            // reports now.
            EditTabSave save(m_model, *m_model.place, window.ui(),
                             s.TarminalState == TARMINAL_OFFLINE ? nullptr : &changer);
            // Lets the tab react to each title file the save writes.
            save.titlesWritten = [this](const QString& path, const QString& target) {
                m_tab.titleFileWritten(path, target);
            };
            QString error;
            switch (save.save(&error)) {
            case EditTabSave::Result::Saved:
                break;
            case EditTabSave::Result::ChangerSideKept:
                tell(QLatin1String(kChangerSideKept));
                break;
            case EditTabSave::Result::ChangerValuesKept:
                tell(QString::fromLatin1(kChangerValuesKept).arg(unreadValues()));
                break;
            case EditTabSave::Result::ChangerUnitUnknown:
                tell(QLatin1String(kChangerUnitUnknown));
                break;
            // The answer stays 6, so the change mark is cleared below.
            case EditTabSave::Result::SlotChanged:
                // The edits are safe in the stash: the question's road goes on.
                window.ui().Show_Info_Dialog(error, messageText(403), 0);
                break;
            // Cancel keeps the edits marked for another try.
            case EditTabSave::Result::FileNotWritten:
                showError(error);
                answer = 2;
                break;
            // No box here: permit has shown its own.
            case EditTabSave::Result::ChangerFailed:
                answer = 2;
                break;
            }
        }
    }
    // Yes after a save that completed, and No, both clear the mark; on No the edits are dropped.
    if (answer != 2)
        Clear_Text_Changed();
    return answer;
}

} // namespace tarvex
