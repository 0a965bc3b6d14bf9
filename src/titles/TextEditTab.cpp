/*
 * Builds the Edit tab's panel, lays out its widgets and ties them to the EditTabModel in both
 * directions. Widget signals copy each edit into the model, and the model's onShow callback writes
 * model values back into the widgets. Loading, change tracking and saving are handed to
 * EditTabLoad, EditTabChanges and EditTabSave. bindModel runs before EditTabChanges is made, and
 * Qt calls slots in the order they were connected, so the model is already current when any
 * handler connected later sees a change. Title files enter the PC side through Parse_DISC_File and
 * leave through Write_DISC_File, which then updates the Control tab.
 */
#include "titles/TextEditTab.h"

#include "frame/DiscKindPicture.h"
#include "frame/FieldText.h"
#include "frame/TabWindow.h"
#include "frame/Twips.h"
#include "link/Shared.h"
#include "platform/AtomicFile.h"
#include "platform/Codec.h"
#include "platform/LineFile.h"
#include "platform/Messages.h"
#include "store/TitleFile.h"
#include "titles/DiscId.h"
#include "titles/EditTabChanges.h"
#include "titles/EditTabLoad.h"
#include "titles/EditTabModel.h"
#include "titles/EditTabSave.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <map>
#include <optional>

namespace tarvex {

const char* const TextEditTab::kMusicTypes[] = {
    "Not Defined", "Adult Contemporary", "Alternative Rock", "Children 's Music", "Classical",
    "Contemporary Christian", "Country", "Dance", "Easy Listening", "Erotic", "Folk", "Gospel", "Hip Hop", "Jazz",
    "Latin", "Musical", "New Age", "Opera", "Operetta", "Pop Music", "RAP", "Reggae", "Rock Music",
    "Rhythm & Blues", "Sound Effects", "Sound Track", "Spoken Word", "World Music"};

// Dispatches by the watched object to the hook registered for it; a widget with no hook, or an
// empty hook, gets its event as usual.
bool TextEditTab::WidgetHooks::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::FocusIn:
    case QEvent::FocusOut: {
        // Focus-in and focus-out share this branch and differ only in which map is searched; the
        // event is never consumed, so the widget still handles its own focus change.
        const auto& hooks = event->type() == QEvent::FocusIn ? m_in : m_out;
        if (const auto it = hooks.find(watched); it != hooks.end() && it->second)
            it->second(static_cast<QFocusEvent*>(event)->reason());
        return false;
    }
    // A key hook's result is returned as is: true stops the key from reaching the widget, false
    // lets it through.
    case QEvent::KeyPress:
        if (const auto it = m_keys.find(watched); it != m_keys.end() && it->second)
            return it->second(static_cast<QKeyEvent*>(event)->key());
        return false;
    default:
        return false;
    }
}

namespace {

enum class ButtonPicture { Load, Reload, Save, Copy, UserFile };

// The picture buttons' pictures, drawn in code.
QPixmap buttonPicture(ButtonPicture kind, int size = 28)
{
    // Every shape is placed in fractions of s so the picture scales with size; at the default 28,
    // s * 0.1 is 2.8 px. The transparent fill leaves only the drawn shapes over the button face.
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(0x1f, 0x3b, 0x5c);
    const QColor accent(0x2e, 0x86, 0xc1);
    p.setPen(QPen(ink, 2));
    const qreal s = size;
    switch (kind) {
    case ButtonPicture::Load:
        p.setBrush(QColor(0xd6, 0xe4, 0xf0));
        // The larger ellipse with a small one inside it draws a disc, and the three lines at the
        // right draw a downward arrow.
        p.drawEllipse(QRectF(s * 0.1, s * 0.3, s * 0.6, s * 0.6));
        p.drawEllipse(QRectF(s * 0.35, s * 0.55, s * 0.1, s * 0.1));
        p.setPen(QPen(accent, 3));
        p.drawLine(QPointF(s * 0.8, s * 0.1), QPointF(s * 0.8, s * 0.6));
        p.drawLine(QPointF(s * 0.65, s * 0.45), QPointF(s * 0.8, s * 0.6));
        p.drawLine(QPointF(s * 0.95, s * 0.45), QPointF(s * 0.8, s * 0.6));
        break;
    case ButtonPicture::Reload: {
        p.setPen(QPen(accent, 3));
        // Qt gives arc angles in sixteenths of a degree: the arc starts at 60° and sweeps 280° to
        // 340°, leaving an 80° gap at the upper right where the arrow head below is drawn.
        p.drawArc(QRectF(s * 0.15, s * 0.15, s * 0.7, s * 0.7), 60 * 16, 280 * 16);
        QPainterPath head;
        head.moveTo(s * 0.62, s * 0.08);
        head.lineTo(s * 0.9, s * 0.2);
        head.lineTo(s * 0.65, s * 0.38);
        head.closeSubpath();
        p.setBrush(accent);
        p.drawPath(head);
        break;
    }
    // An outlined body with a filled band at the top and a white label at the bottom.
    case ButtonPicture::Save:
        p.setBrush(QColor(0xd6, 0xe4, 0xf0));
        p.drawRoundedRect(QRectF(s * 0.12, s * 0.12, s * 0.76, s * 0.76), 3, 3);
        p.setBrush(accent);
        p.drawRect(QRectF(s * 0.3, s * 0.12, s * 0.4, s * 0.25));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(s * 0.25, s * 0.55, s * 0.5, s * 0.33));
        break;
    // Two overlapping white pages joined by a line from the first to the second.
    case ButtonPicture::Copy:
        p.setBrush(Qt::white);
        p.drawRect(QRectF(s * 0.08, s * 0.15, s * 0.4, s * 0.55));
        p.drawRect(QRectF(s * 0.52, s * 0.3, s * 0.4, s * 0.55));
        p.setPen(QPen(accent, 3));
        p.drawLine(QPointF(s * 0.28, s * 0.45), QPointF(s * 0.72, s * 0.55));
        break;
    case ButtonPicture::UserFile:
        p.setBrush(QColor(0xf5, 0xd7, 0x6e));
        p.drawRect(QRectF(s * 0.1, s * 0.25, s * 0.8, s * 0.6));
        p.drawRect(QRectF(s * 0.1, s * 0.15, s * 0.35, s * 0.12));
        p.setPen(QPen(ink, 1.5));
        // Three ruled lines across the folder body.
        for (qreal y : {0.45, 0.6, 0.75})
            p.drawLine(QPointF(s * 0.22, s * y), QPointF(s * 0.78, s * y));
        break;
    }
    return pm;
}

// tooltip is a message number that messageText turns into text; the icon size matches
// buttonPicture's default of 28, so the picture is shown without scaling.
QPushButton* pictureButton(QWidget* parent, const char* name, const QString& caption, ButtonPicture picture,
                           int tooltip)
{
    auto* b = new QPushButton(QIcon(buttonPicture(picture)), caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setIconSize(QSize(28, 28));
    b->setToolTip(messageText(tooltip));
    return b;
}

// A label with its own font made bold, used for section headings.
QLabel* heading(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

} // namespace

TextEditTab::TextEditTab(EditTabWindow& window) : m_window(window), m_model(std::make_unique<EditTabModel>())
{
    // The panel's band above its status line.
    m_content = new QWidget(window.picStab(0));
    m_content->setObjectName(QStringLiteral("TextEditTab"));
    m_content->setGeometry(0, 0, TabPanels::kPanelWidth, TabPanels::kStatusTop);
    // Parented to m_content, the hooks object, and every connection that uses it as context, goes
    // away with the panel.
    m_hooks = new WidgetHooks;
    m_hooks->setParent(m_content);

    m_cmbTextDno = new DiscNumberBox(window.shared(), m_content);
    m_cmbTextDno->setObjectName(QStringLiteral("cmbTextDno"));
    m_cmbTextDno->setMaxVisibleItems(20);
    m_cmbTextDno->setMinimumContentsLength(4);
    m_cmbTextDno->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    auto* numberLabel = new QLabel(QStringLiteral("Disc No."), m_content);
    numberLabel->setBuddy(m_cmbTextDno);

    m_cmdLoad = pictureButton(m_content, "cmdLoad", QStringLiteral("LOAD"), ButtonPicture::Load, 384);
    m_cmdReload = pictureButton(m_content, "cmdReload", QStringLiteral("RELOAD"), ButtonPicture::Reload, 389);
    m_cmdSave = pictureButton(m_content, "cmdSave", QStringLiteral("SAVE"), ButtonPicture::Save, 386);
    m_cmdCopy = pictureButton(m_content, "cmdCopy", QStringLiteral("COPY"), ButtonPicture::Copy, 388);
    m_cmdUFEdit = pictureButton(m_content, "cmdUFEdit", QStringLiteral("USER FILE"), ButtonPicture::UserFile, 387);
    m_cmdSave->setEnabled(false);
    // Only the user-file button gets a focus-out hook here; the other widgets are hooked
    // elsewhere, if at all.
    m_hooks->onFocusOut(m_cmdUFEdit, [this](Qt::FocusReason why) {
        // The focus cycles with the keyboard; a click elsewhere keeps its target.
        if (why == Qt::TabFocusReason || why == Qt::BacktabFocusReason)
            cmdUFEdit_LostFocus();
    });

    m_lmgIcon = new QLabel(m_content);
    m_lmgIcon->setObjectName(QStringLiteral("lmgIcon"));
    m_lmgIcon->setFixedSize(48, 48);
    m_lmgIcon->setAlignment(Qt::AlignCenter);
    m_lbNewLoad = new QLabel(QStringLiteral("Now loaded..."), m_content);
    m_lbNewLoad->setObjectName(QStringLiteral("lbNewLoad"));
    auto* loadedLabel = new QLabel(QStringLiteral("Disc No. "), m_content);
    m_lbTextDNO = heading(QString(), m_content);
    m_lbTextDNO->setObjectName(QStringLiteral("lbTextDNO"));
    m_lbTextDNO->setMinimumWidth(40);

    m_TxtDTitle1 = new QLineEdit(m_content);
    m_TxtDTitle1->setObjectName(QStringLiteral("TxtDTitle1"));
    m_txtArtist1 = new QLineEdit(m_content);
    m_txtArtist1->setObjectName(QStringLiteral("txtArtist1"));
    m_TxtDTitle2 = new QLineEdit(m_content);
    m_TxtDTitle2->setObjectName(QStringLiteral("TxtDTitle2"));
    m_txtArtist2 = new QLineEdit(m_content);
    m_txtArtist2->setObjectName(QStringLiteral("txtArtist2"));
    for (QLineEdit* box : {m_TxtDTitle1, m_txtArtist1})
        keepStorable(box, FieldStore::TitleFile);
    for (QLineEdit* box : {m_TxtDTitle2, m_txtArtist2})
        keepStorable(box, FieldStore::Changer);

    m_IngTrackTitle = heading(QStringLiteral("TRACK TITLES"), m_content);
    m_IngTrackTitle->setObjectName(QStringLiteral("IngTrackTitle"));
    m_grdWin = new TitleGrid(m_content);
    // Room for the three columns and the scroll bar, no sideways scrolling.
    const int columns = twipsToPx(TitleGridEditor::kTrackColWidth + TitleGridEditor::kFullColWidth
                                  + TitleGridEditor::kMemoryColWidth);
    // Besides the columns, the width makes room for the frame on both sides, the vertical scroll
    // bar and two spare pixels, so the horizontal bar that is switched off below is never needed.
    m_grdWin->setFixedWidth(columns + 2 * m_grdWin->frameWidth()
                            + m_grdWin->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2);
    m_grdWin->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grdWin->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Laid over the cell under edit, outside the layout.
    m_TxtForEdit = new CellEditor(m_content);
    m_grid = std::make_unique<TitleGridEditor>(*m_model, *m_grdWin, *m_TxtForEdit);
    // Column 2 is the changer's column, as in bindModel's column mapping, so an edit there goes to
    // changerSideEdited; edits in the track-number and PC columns mark the text changed.
    m_grid->onCellChanged = [this](int col) {
        if (col == 2)
            m_model->changerSideEdited();
        else
            Set_Text_Changed();
    };
    m_grid->Init_Title_Grid(m_model->EditMinTno, m_model->EditMaxTno);

    m_cmbTextMType = new QComboBox(m_content);
    m_cmbTextMType->setObjectName(QStringLiteral("cmbTextMType"));
    // Entries are added in kMusicTypes order, so a combo index is also an index into that array;
    // musicTypeCode and musicTypeIndex convert between it and the model's code.
    for (const char* entry : kMusicTypes)
        m_cmbTextMType->addItem(QLatin1String(entry));
    m_lstTextUFile = new QListWidget(m_content);
    m_lstTextUFile->setObjectName(QStringLiteral("lstTextUFile"));
    bindModel();
    // Made after bindModel so that the model's own connections on the widgets come first in Qt's
    // slot order.
    m_changes = std::make_unique<EditTabChanges>(*this);

    // Top: the number box and buttons, then the loaded disc's picture, state and number.
    auto* top = new QHBoxLayout;
    top->addWidget(numberLabel);
    top->addWidget(m_cmbTextDno);
    for (QPushButton* b : {m_cmdLoad, m_cmdReload, m_cmdSave, m_cmdCopy, m_cmdUFEdit})
        top->addWidget(b);
    top->addStretch(1);
    top->addWidget(m_lmgIcon);
    auto* state = new QVBoxLayout;
    state->addWidget(m_lbNewLoad);
    auto* number = new QHBoxLayout;
    number->addWidget(loadedLabel);
    number->addWidget(m_lbTextDNO);
    number->addStretch(1);
    state->addLayout(number);
    top->addLayout(state);

    // The two sides: the PC's title file on the left, the changer's memory on the right.
    auto* fields = new QGridLayout;
    fields->addWidget(heading(QStringLiteral("PC-LINK"), m_content), 0, 1);
    fields->addWidget(heading(QStringLiteral("CD MEMORY"), m_content), 0, 2);
    fields->addWidget(new QLabel(QStringLiteral("Disc Title"), m_content), 1, 0);
    fields->addWidget(m_TxtDTitle1, 1, 1);
    fields->addWidget(m_TxtDTitle2, 1, 2);
    fields->addWidget(new QLabel(QStringLiteral("Artist"), m_content), 2, 0);
    fields->addWidget(m_txtArtist1, 2, 1);
    fields->addWidget(m_txtArtist2, 2, 2);
    fields->setColumnStretch(1, 1);
    fields->setColumnStretch(2, 1);

    auto* gridColumn = new QVBoxLayout;
    gridColumn->addWidget(m_IngTrackTitle);
    gridColumn->addWidget(m_grdWin, 1);
    auto* discColumn = new QVBoxLayout;
    discColumn->addWidget(heading(QStringLiteral("MUSIC TYPE"), m_content));
    discColumn->addWidget(m_cmbTextMType);
    discColumn->addWidget(heading(QStringLiteral("USER FILE"), m_content));
    discColumn->addWidget(m_lstTextUFile, 1);
    auto* lower = new QHBoxLayout;
    lower->addLayout(gridColumn);
    lower->addLayout(discColumn, 1);

    // The outer column owns the three bands; only the lower band, the grid and the lists, takes
    // extra height.
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(16, 12, 16, 8);
    column->addLayout(top);
    column->addLayout(fields);
    column->addLayout(lower, 1);
}

// m_content is a QPointer and becomes null if the window already deleted it, in which case the
// delete does nothing.
TextEditTab::~TextEditTab()
{
    // The panel may go with the window first.
    delete m_content.data();
}

QWidget* TextEditTab::cmdLoad()
{
    return m_cmdLoad;
}

QWidget* TextEditTab::cmdSave()
{
    return m_cmdSave;
}

QWidget* TextEditTab::cmdReload()
{
    return m_cmdReload;
}

void TextEditTab::Init_Text_Edit_Tab()
{
    // When a loader is set, its set-up replaces this one entirely.
    if (m_load) {
        m_load->Init_Text_Edit_Tab();
        return;
    }
    m_window.Show_Tab_Panel(0);
    m_grid->Set_Edit_Box_Position();
    // Sets the edit-ready bit in the shared panel flags and leaves the other bits as they are.
    m_window.shared().PanelFlags |= PANEL_EDIT_READY;
}

int TextEditTab::Save_Text_Ask()
{
    return m_changes->Save_Text_Ask();
}

bool TextEditTab::TextChanged() const
{
    return m_model->TextChanged;
}

int TextEditTab::EditDiscNo() const
{
    return m_model->EditDiscNo;
}

void TextEditTab::dataFolderChanged()
{
    if (m_load)
        m_load->dataFolderChanged();
}

void TextEditTab::Set_Text_Changed()
{
    m_changes->Set_Text_Changed();
}

// Each item shifts the byte right and then sets bit 7 when ticked, so the last item ends in bit 7.
// With eight items only item 0 ticked, the 0x80 it sets is shifted seven more times to 0x01. With
// three items, item i lands in bit i + 5; with more than eight, the first ones drop off the low
// end.
uint8_t TextEditTab::userFileByte() const
{
    unsigned byte = 0;
    for (int i = 0; i < m_lstTextUFile->count(); ++i) {
        byte >>= 1;
        if (m_lstTextUFile->item(i)->checkState() == Qt::Checked)
            byte |= 0x80;
    }
    return uint8_t(byte);
}

void TextEditTab::bindModel()
{
    using Side = EditTabModel::Side;
    using Field = EditTabModel::Field;
    EditTabModel& m = *m_model;
    const auto title = [this](Side s) { return s == Side::Pc ? m_TxtDTitle1 : m_TxtDTitle2; };
    const auto artist = [this](Side s) { return s == Side::Pc ? m_txtArtist1 : m_txtArtist2; };
    const auto column = [](Side s) { return s == Side::Pc ? 1 : 2; };

    // The user's edits (and every other change of a widget) into the model, before the
    // change marks look at them.
    for (Side s : {Side::Pc, Side::Changer}) {
        // m refers to the model owned by the tab, and m_hooks as the context ends each connection
        // when the panel goes.
        QObject::connect(title(s), &QLineEdit::textChanged, m_hooks,
                         [&m, s](const QString& text) { m.texts(s).discTitle = text; });
        QObject::connect(artist(s), &QLineEdit::textChanged, m_hooks,
                         [&m, s](const QString& text) { m.texts(s).artist = text; });
    }
    // The row's cells of columns first to last.
    const auto pullRow = [this, &m](int r, int first = 0, int last = 2) {
        if (r < 1 || r > m.trackRowCount())
            return;
        EditTabModel::TrackRow& row = m.trackRows[size_t(r - 1)];
        QByteArray* const cells[] = {&row.trackNo, &row.pc, &row.changer};
        for (int c = std::max(first, 0); c <= std::min(last, 2); ++c)
            *cells[c] = m_grdWin->cellText(r, c);
    };
    // Rebuilds trackRows from scratch: one entry per grid row after the first, none if the grid
    // has no rows, then every cell of each row copied in.
    const auto pullRows = [this, &m, pullRow] {
        m.trackRows.assign(size_t(std::max(m_grdWin->rows() - 1, 0)), {});
        for (int r = 1; r <= m.trackRowCount(); ++r)
            pullRow(r);
    };
    QAbstractItemModel* cells = m_grdWin->model();
    for (auto rowsSignal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        QObject::connect(cells, rowsSignal, m_hooks, pullRows);
    QObject::connect(cells, &QAbstractItemModel::modelReset, m_hooks, pullRows);
    // dataChanged reports model rows, which are shifted by the grid's fixed rows to get the grid
    // row pullRow expects.
    QObject::connect(cells, &QAbstractItemModel::dataChanged, m_hooks,
                     [pullRow](const QModelIndex& from, const QModelIndex& to) {
                         for (int i = from.row(); i <= to.row(); ++i)
                             pullRow(i + TitleGrid::FixedRows, from.column(), to.column());
                     });
    QObject::connect(m_cmbTextMType, &QComboBox::currentIndexChanged, m_hooks,
                     [&m](int index) { m.musicType = EditTabModel::musicTypeCode(index); });
    // The whole byte is recomputed on any tick or any insertion or removal of items, because each
    // item's bit depends on how many items the list holds.
    const auto pullTicks = [this, &m] { m.userFile = userFileByte(); };
    QObject::connect(m_lstTextUFile, &QListWidget::itemChanged, m_hooks, pullTicks);
    for (auto rowsSignal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        QObject::connect(m_lstTextUFile->model(), rowsSignal, m_hooks, pullTicks);

    // A road's writes into the widgets. A box that shows the text already, with no edit to
    // undo, is left as it is: its text is laid out again for nothing else.
    const auto show = [](QLineEdit* box, const QString& text) {
        // QLineEdit::setText clears the undo and redo history, so a box with history is written
        // even when its text is already equal, and its old edits can no longer be undone.
        if (box->text() != text || box->isUndoAvailable() || box->isRedoAvailable())
            box->setText(text);
    };
    m.onShow = [this, &m, title, artist, column, show](Field f, Side s, int row) {
        switch (f) {
        case Field::DiscTitle:
            show(title(s), m.texts(s).discTitle);
            break;
        case Field::Artist:
            show(artist(s), m.texts(s).artist);
            break;
        case Field::TrackTitle: {
            // Row 0 stands for all rows: one column write starting at grid row 1 replaces the
            // cell-by-cell path.
            if (row == 0) {
                // Every row at once.
                std::vector<QByteArray> texts;
                for (const EditTabModel::TrackRow& r : m.trackRows)
                    texts.push_back(r.title(s));
                m_grdWin->setColumnTexts(column(s), 1, texts);
                break;
            }
            // A copy: the cell's own change hands the row back while it is written.
            const QByteArray text = m.trackRows[size_t(row - 1)].title(s);
            m_grdWin->setCellText(row, column(s), text);
            break;
        }
        case Field::UserFile: {
            // Item i from bit i; each tick hands the list's byte back, the last one this byte.
            unsigned byte = m.userFile;
            for (int i = m_lstTextUFile->count() - 1; i >= 0; --i) {
                m_lstTextUFile->item(i)->setCheckState(byte >= 128 ? Qt::Checked : Qt::Unchecked);
                byte = (byte << 1) & 0xff;
            }
            // A list without eight items keeps what it can show.
            m.userFile = userFileByte();
            break;
        }
        case Field::MusicType:
            m_cmbTextMType->setCurrentIndex(EditTabModel::musicTypeIndex(m.musicType));
            break;
        }
    };
}

// Pictures are cached by kind and label width; the first request for a key draws it with
// discKindPicture, and later loads reuse it.
void TextEditTab::Show_Disc_Kind_Icon(int kind)
{
    const std::pair<int, int> key(kind, m_lmgIcon->width());
    auto drawn = m_kindPictures.find(key);
    if (drawn == m_kindPictures.end())
        drawn = m_kindPictures.emplace(key, discKindPicture(kind, key.second)).first;
    const QPixmap& pixmap = drawn->second;
    // A kind without a picture is cached as a null pixmap too, and clears the label each time it
    // is shown.
    if (pixmap.isNull())
        m_lmgIcon->clear();
    else
        m_lmgIcon->setPixmap(pixmap);
}

void TextEditTab::cmdUFEdit_LostFocus()
{
    // When the editor sets no ufEditShown, the editor counts as hidden and the focus moves.
    if (ufEditShown && ufEditShown())
        return;
    m_cmbTextDno->setFocus();
}

bool TextEditTab::Parse_DISC_File(const QString& path, std::optional<TitleFileParse> read)
{
    // Without a parse handed in, the file is read here; if that fails too, nothing has been
    // changed yet.
    if (!read)
        read = readTitleFile(path);
    if (!read)
        return false;
    const TitleFileForEdit file = titleFileForEdit(*read);
    // The grid is re-initialised with the file's track range before the titles are set, so the
    // model writes into rows that already exist.
    m_grid->Init_Title_Grid(file.minTno, file.maxTno);
    m_model->dvdTitles = file.dvd;

    using Side = EditTabModel::Side;
    if (file.discTitle)
        m_model->setDiscTitle(Side::Pc, fromCp1252(*file.discTitle));
    // Track line r goes to row r; lines beyond the grid's rows have no place and are left out.
    std::vector<QByteArray> titles(file.titles.begin(),
                                   file.titles.begin() + std::clamp<qsizetype>(file.maxTno, 0, qsizetype(file.titles.size())));
    m_model->setTrackTitles(Side::Pc, titles);
    if (file.artist)
        m_model->setArtist(Side::Pc, fromCp1252(*file.artist));
    return true;
}

bool TextEditTab::Open_DISC_File(const QString& path, std::optional<TitleFileParse> read)
{
    // Only a load changes the loaded disc: the number box may show a number not loaded.
    const bool parsed = Parse_DISC_File(path, std::move(read));
    // A file that exists but fails to parse still shows its path; only a missing file empties the
    // label.
    m_window.lbBackTextInfo()->setText(parsed || QFileInfo::exists(path) ? DataFolder::shownPath(path) : QString());
    return parsed;
}

bool TextEditTab::Write_DISC_File(const QString& path, QString* error)
{
    QString target;
    // target receives where the titles actually went, the file at path or its .tmp file; on
    // failure the Control tab is left untouched.
    if (!EditTabSave::writeTitleFile(*m_model, path, &target, error))
        return false;
    titleFileWritten(path, target);
    return true;
}

void TextEditTab::titleFileWritten(const QString& path, const QString& target)
{
    const Shared& shared = m_window.shared();
    MainWindowControlTab* control = m_window.controlTab();
    // Nothing happens until the Control tab exists and has marked itself ready.
    if (!(shared.PanelFlags & PANEL_CONTROL_READY) || !control)
        return;
    // The titles written are those of the loaded disc, whatever the number box shows now.
    if (m_model->EditDiscNo != shared.status.CurDiscNo)
        control->discTitleChanged(m_model->EditDiscNo, m_model->pc.discTitle);
    else if (target == path && Open_Track_Title) {
        Open_Track_Title(path);
    }
}

} // namespace tarvex
