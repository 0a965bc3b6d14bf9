#include "titles/TitleGrid.h"

#include "frame/FieldText.h"
#include "frame/Twips.h"
#include "link/FrameCodec.h"
#include "titles/EditTabModel.h"
#include "platform/Codec.h"
#include "platform/LineFile.h"

#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>

namespace tarvex {

namespace {

constexpr int kColumns = 3;
constexpr int kTextRole = Qt::UserRole;

int shiftBits(Qt::KeyboardModifiers m)
{
    return (m & Qt::ShiftModifier ? GRID_SHIFT : 0) | (m & Qt::ControlModifier ? GRID_CTRL : 0)
        | (m & Qt::AltModifier ? GRID_ALT : 0);
}

// The handlers' code of a key, 0 for the keys they leave alone. Both Enter keys count as Enter.
int keyCode(const QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return GRID_KEY_ENTER;
    case Qt::Key_Escape:
        return GRID_KEY_ESC;
    case Qt::Key_Space:
        return GRID_KEY_SPACE;
    case Qt::Key_Up:
        return GRID_KEY_UP;
    case Qt::Key_Down:
        return GRID_KEY_DOWN;
    default:
        return 0;
    }
}

} // namespace

// ---- TitleGrid -----------------------------------------------------------------------

TitleGrid::TitleGrid(QWidget* parent) : QTableWidget(0, kColumns, parent)
{
    setObjectName(QStringLiteral("grdWin"));
    verticalHeader()->hide();
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setTabKeyNavigation(false);
    for (int c = 0; c < kColumns; ++c)
        setHorizontalHeaderItem(c, new QTableWidgetItem);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (onScroll)
            onScroll();
    });
}

void TitleGrid::setRows(int n)
{
    setRowCount(std::max(n, FixedRows) - FixedRows);
}

QTableWidgetItem* TitleGrid::cell(int row, int col) const
{
    if (col < 0 || col >= kColumns)
        return nullptr;
    return row == 0 ? horizontalHeaderItem(col) : item(row - FixedRows, col);
}

QByteArray TitleGrid::cellText(int row, int col) const
{
    const QTableWidgetItem* c = cell(row, col);
    return c ? c->data(kTextRole).toByteArray() : QByteArray();
}

void TitleGrid::setCellText(int row, int col, const QByteArray& text)
{
    if (row < 0 || row >= rows() || col < 0 || col >= kColumns)
        return;
    QTableWidgetItem* c = cell(row, col);
    if (!c) {
        // Filled before it goes into the table: one change for the view, not one a role.
        c = newCell(col);
        c->setData(kTextRole, text);
        c->setText(fromCp1252(text));
        setItem(row - FixedRows, col, c);
        return;
    }
    if (c->data(kTextRole).toByteArray() == text && c->data(Qt::DisplayRole).isValid())
        return;
    // Both roles in one change.
    const QModelIndex at = c->row() >= 0 ? model()->index(c->row(), col) : QModelIndex();
    if (at.isValid()) {
        model()->setItemData(at, {{kTextRole, text}, {Qt::DisplayRole, fromCp1252(text)}});
    } else {
        c->setData(kTextRole, text);
        c->setText(fromCp1252(text));
    }
}

QTableWidgetItem* TitleGrid::newCell(int col)
{
    const int alignment = horizontalHeaderItem(col)->textAlignment();
    std::unique_ptr<QTableWidgetItem>& pattern = m_patterns[size_t(col)];
    const qint64 colours = col == 0 ? palette().cacheKey() : 0;
    if (!pattern || pattern->textAlignment() != alignment || (col == 0 && colours != m_patternColours)) {
        pattern = std::make_unique<QTableWidgetItem>();
        pattern->setTextAlignment(Qt::Alignment(alignment));
        if (col == 0) {
            // The track number column is fixed: never current, drawn like the header.
            pattern->setFlags(Qt::NoItemFlags);
            pattern->setForeground(palette().buttonText());
            pattern->setBackground(palette().button());
            m_patternColours = colours;
        }
        // Both roles in place, so a copy's texts change what is there.
        pattern->setData(kTextRole, QByteArray());
        pattern->setText(QString());
    }
    return new QTableWidgetItem(*pattern);
}

void TitleGrid::setColumnTexts(int col, int firstRow, const std::vector<QByteArray>& texts)
{
    const int last = std::min(firstRow + int(texts.size()), rows()) - 1;
    if (col < 0 || col >= kColumns || firstRow < FixedRows || last < firstRow)
        return;
    {
        const QSignalBlocker quiet(model());
        for (int r = firstRow; r <= last; ++r)
            setCellText(r, col, texts[size_t(r - firstRow)]);
    }
    emit model()->dataChanged(model()->index(firstRow - FixedRows, col), model()->index(last - FixedRows, col));
}

void TitleGrid::setColAlignment(int col, Qt::Alignment alignment)
{
    for (int row = 0; row < rows(); ++row) {
        if (QTableWidgetItem* c = cell(row, col))
            c->setTextAlignment(alignment);
    }
}

void TitleGrid::setRow(int row)
{
    setCell(row, Col() >= 1 ? Col() : 1);
}

void TitleGrid::setCell(int row, int col)
{
    if (row < FixedRows || row >= rows() || col < 1 || col >= kColumns)
        return;
    setCurrentCell(row - FixedRows, col);
}

QRect TitleGrid::cellRect() const
{
    const QTableWidgetItem* c = currentItem();
    QRect r = c ? visualItemRect(c)
                : QRect(columnViewportPosition(Col()), rowViewportPosition(currentRow()), columnWidth(std::max(Col(), 0)),
                        currentRow() >= 0 ? rowHeight(currentRow()) : 0);
    return r.translated(viewport()->pos());
}

int TitleGrid::TopRow() const
{
    return std::max(rowAt(0), 0) + FixedRows;
}

void TitleGrid::setTopRow(int row)
{
    verticalScrollBar()->setValue(row - FixedRows);
}

bool TitleGrid::RowIsVisible(int row) const
{
    if (row < FixedRows || row >= rows())
        return false;
    const int top = rowViewportPosition(row - FixedRows);
    return top >= 0 && top + rowHeight(row - FixedRows) <= viewport()->height();
}

void TitleGrid::keyPressEvent(QKeyEvent* event)
{
    const int key = keyCode(event);
    if (key == GRID_KEY_SPACE || key == GRID_KEY_ENTER) {
        if (onKeyDown)
            onKeyDown(key, shiftBits(event->modifiers()));
        event->accept();
        return;
    }
    QTableWidget::keyPressEvent(event);
}

void TitleGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTableWidget::mouseDoubleClickEvent(event);
    if (onDblClick)
        onDblClick();
}

// ---- CellEditor ----------------------------------------------------------------------

CellEditor::CellEditor(QWidget* parent) : QLineEdit(parent)
{
    setObjectName(QStringLiteral("TxtForEdit"));
    hide();
}

void CellEditor::keyPressEvent(QKeyEvent* event)
{
    const int key = keyCode(event);
    if (key == GRID_KEY_ESC || key == GRID_KEY_ENTER || key == GRID_KEY_UP || key == GRID_KEY_DOWN) {
        if (onKeyDown)
            onKeyDown(key, shiftBits(event->modifiers()));
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void CellEditor::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // The editor's own context menu, or the user turning to another window, is no end of the edit.
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason)
        return;
    if (onLostFocus)
        onLostFocus();
}

// ---- TitleGridEditor -----------------------------------------------------------------

TitleGridEditor::TitleGridEditor(EditTabModel& model, TitleGrid& grid, CellEditor& editor)
    : m_model(model), m_grid(grid), m_editor(editor)
{
    m_grid.onKeyDown = [this](int key, int shift) { grdWin_KeyDown(key, shift); };
    m_grid.onDblClick = [this] { grdWin_DblClick(); };
    m_grid.onScroll = [this] { grdWin_Scroll(); };
    m_editor.onKeyDown = [this](int key, int shift) { Grid_Edit_KeyDown(key, shift); };
    m_editor.onLostFocus = [this] { TxtForEdit_LostFocus(); };
    QObject::connect(&m_editor, &QLineEdit::textEdited, &m_editor, [this] {
        showStorable(&m_editor, EditCellCol == 2 ? FieldStore::Changer : FieldStore::TitleFile);
    });
}

void TitleGridEditor::beginLoad()
{
    m_editor.hide();
    // Where taking away the rows below the first leaves the current cell: on the first row,
    // in its column; from the numbers' column, on the first title.
    if (m_grid.currentRow() > 0)
        m_grid.setCell(TitleGrid::FixedRows, m_grid.currentColumn() >= 1 ? m_grid.currentColumn() : 1);
    m_grid.setTopRow(TitleGrid::FixedRows);
    m_model.dvdTitles = false;
    m_oneRowPending = true;
    QTimer::singleShot(0, &m_grid, [this] { settleLoad(); });
}

void TitleGridEditor::settleLoad()
{
    if (m_oneRowPending)
        Init_Title_Grid(1, 1);
}

void TitleGridEditor::Init_Title_Grid(int16_t minTno, int16_t maxTno)
{
    m_oneRowPending = false;
    // An edit left open belongs to the titles being replaced: it closes without a commit, so
    // its text never lands in the next disc's cell.
    m_editor.hide();
    const int tracks = std::max(int(maxTno) - int(minTno) + 1, 0);
    m_grid.setRows(tracks + 1);
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    const Qt::Alignment alignments[] = {Qt::AlignCenter, left, left};
    for (int c = 0; c < 3; ++c) {
        // A cell takes its header's alignment as it is made: while the header keeps it, so
        // do the cells.
        if (m_grid.horizontalHeaderItem(c)->textAlignment() == int(alignments[c]))
            continue;
        m_grid.horizontalHeaderItem(c)->setTextAlignment(alignments[c]);
        m_grid.setColAlignment(c, alignments[c]);
    }
    m_grid.setCellText(0, 0, "TRACK");
    m_grid.setCellText(0, 1, "FULL Length Title");
    m_grid.setCellText(0, 2, "CD Memory's Title");
    std::vector<QByteArray> numbers;
    for (int i = 1; i <= tracks; ++i)
        numbers.push_back(plainNumber(minTno + i - 1));
    m_grid.setColumnTexts(0, 1, numbers);
    Set_Grid_ColWidth();
    if (m_grid.Row() < TitleGrid::FixedRows)
        m_grid.setCell(1, 1);
    m_model.dvdTitles = false;
}

void TitleGridEditor::Set_Grid_ColWidth()
{
    m_grid.setColumnWidth(0, twipsToPx(kTrackColWidth));
    m_grid.setColumnWidth(1, twipsToPx(kFullColWidth));
    m_grid.setColumnWidth(2, twipsToPx(kMemoryColWidth));
}

void TitleGridEditor::Refresh_Grid_Cols(int16_t& /*trackCount*/)
{
    Set_Grid_ColWidth();
}

void TitleGridEditor::Set_Edit_Box_Position()
{
    Set_Grid_ColWidth();
    int16_t count = int16_t(m_model.EditMaxTno - m_model.EditMinTno + 1);
    Refresh_Grid_Cols(count);
    const QPoint gridPos = m_grid.mapTo(m_editor.parentWidget(), QPoint(0, 0));
    const QRect cell = m_grid.cellRect();
    m_editor.setGeometry(QRect(gridPos + cell.topLeft(), cell.size()));
}

void TitleGridEditor::Start_Grid_Edit(int16_t& /*charCode*/)
{
    // Only a title cell can be edited; a grid without track rows has none.
    if (m_grid.Row() < TitleGrid::FixedRows || m_grid.Col() < 1)
        return;
    // The changer-side column holds what the title memory holds: what is typed or pasted
    // there is what an upload sends.
    m_editor.setMaxLength(m_grid.Col() == 2 ? kMemoryTitleLength : kAnyLength);
    m_editor.setText(fromCp1252(m_grid.cellText(m_grid.Row(), m_grid.Col())));
    m_editor.setCursorPosition(0);
    Move_Edit_Box();
    EditCellCol = int16_t(m_grid.Col());
    EditCellRow = int16_t(m_grid.Row());
}

void TitleGridEditor::Move_Edit_Box()
{
    const QPoint gridPos = m_grid.mapTo(m_editor.parentWidget(), QPoint(0, 0));
    const QRect cell = m_grid.cellRect();
    const int width = cell.width() < m_grid.width() ? cell.width() : m_grid.width() - twipsToPx(kEditorMargin);
    m_editor.setGeometry(gridPos.x() + cell.left(), gridPos.y() + cell.top(), width, cell.height());
    m_editor.show();
    m_editor.raise();
    m_editor.setFocus(Qt::OtherFocusReason);
}

void TitleGridEditor::focusGridAndCommit()
{
    m_grid.setFocus(Qt::OtherFocusReason);
    // Without an active window the focus change sends no event; the commit runs all the same
    // (a second run finds the editor hidden and does nothing).
    TxtForEdit_LostFocus();
}

void TitleGridEditor::Grid_Edit_KeyDown(int key, int /*shift*/)
{
    switch (key) {
    case GRID_KEY_ESC:
        m_editor.hide();
        m_grid.setFocus(Qt::OtherFocusReason);
        break;
    case GRID_KEY_ENTER:
        focusGridAndCommit();
        break;
    case GRID_KEY_UP:
        focusGridAndCommit();
        if (m_grid.Row() > TitleGrid::FixedRows) {
            m_grid.setRow(m_grid.Row() - 1);
            if (!m_grid.RowIsVisible(m_grid.Row()))
                m_grid.setTopRow(m_grid.TopRow() - 1);
        }
        break;
    case GRID_KEY_DOWN:
        focusGridAndCommit();
        if (m_grid.Row() < m_grid.rows() - 1) {
            m_grid.setRow(m_grid.Row() + 1);
            if (!m_grid.RowIsVisible(m_grid.Row()))
                m_grid.setTopRow(m_grid.TopRow() + 1);
        }
        break;
    default:
        break;
    }
}

void TitleGridEditor::grdWin_DblClick()
{
    int16_t space = GRID_KEY_SPACE;
    Start_Grid_Edit(space);
}

void TitleGridEditor::grdWin_KeyDown(int key, int shift)
{
    if (key == GRID_KEY_SPACE) {
        int16_t space = GRID_KEY_SPACE;
        Start_Grid_Edit(space);
        return;
    }
    if (key != GRID_KEY_ENTER || m_grid.Row() != m_grid.rows() - 1)
        return;
    if (shift == 0 && m_grid.rows() <= kMaxRowsByKey - 1) {
        const int r = m_grid.rows();
        m_grid.setRows(r + 1);
        // The new row is the track after the last one, whatever the first track number.
        m_grid.setCellText(r, 0, plainNumber(m_model.EditMinTno + r - 1));
        m_model.EditMaxTno = int16_t(m_model.EditMaxTno + 1);
        m_grid.setRow(r);
        int16_t count = int16_t(m_model.EditMaxTno - m_model.EditMinTno + 1);
        Refresh_Grid_Cols(count);
    } else if (shift == GRID_CTRL && m_grid.rows() >= 3) {
        m_grid.setRows(m_grid.rows() - 1);
        m_model.EditMaxTno = int16_t(m_model.EditMaxTno - 1);
        int16_t count = int16_t(m_model.EditMaxTno - m_model.EditMinTno + 1);
        Refresh_Grid_Cols(count);
    }
}

void TitleGridEditor::grdWin_Scroll()
{
    if (editing())
        focusGridAndCommit();
}

void TitleGridEditor::TxtForEdit_LostFocus()
{
    if (!editing())
        return;
    // Hidden first, so that the focus moving on while the cell is written commits nothing twice.
    m_editor.hide();
    // A grid rebuilt with fewer rows under the editor has no cell left to write.
    if (EditCellRow < TitleGrid::FixedRows || EditCellRow >= m_grid.rows() || EditCellCol < 1 || EditCellCol > 2)
        return;
    const QByteArray old = m_grid.cellText(EditCellRow, EditCellCol);
    // A pasted line break or TAB has no place in a title.
    QByteArray text = toCp1252(blankControls(m_editor.text()));
    if (EditCellCol == 2)
        text = changerStoredText(text.left(kMemoryTitleLength));
    if (text == old)
        return;
    m_grid.setCellText(EditCellRow, EditCellCol, text);
    Set_Grid_ColWidth();
    if (onCellChanged)
        onCellChanged(EditCellCol);
}

} // namespace tarvex
