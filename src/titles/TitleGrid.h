#pragma once

#include "titles/EditTabModel.h"

#include <QByteArray>
#include <QLineEdit>
#include <QRect>
#include <QTableWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace tarvex {


// Key codes and shift bits of the grid's and the editor's key handlers.
enum GridKey : int {
    GRID_KEY_ENTER = 13,
    GRID_KEY_ESC = 27,
    GRID_KEY_SPACE = 32,
    GRID_KEY_UP = 38,
    GRID_KEY_DOWN = 40,
};
enum GridShift : int { GRID_SHIFT = 1, GRID_CTRL = 2, GRID_ALT = 4 };

// The title grid `grdWin`, addressed as a grid with one fixed row and one fixed column:
// row 0 is the header (the table's horizontal header, so it stays in view when the rows
// scroll), column 0 the track numbers, which the user cannot make current. Rows and cell
// texts are counted with the header row; texts are 8-bit, shown through the codec.
class TitleGrid : public QTableWidget
{
    Q_OBJECT

public:
    explicit TitleGrid(QWidget* parent = nullptr);

    static constexpr int FixedRows = 1;

    // Row count with the header row (at least 1).
    int rows() const { return rowCount() + FixedRows; }
    void setRows(int n);

    QByteArray cellText(int row, int col) const;
    void setCellText(int row, int col, const QByteArray& text);
    // Rows firstRow, firstRow + 1, ... of column col from texts, told to the view and to
    // whoever follows the cells as one change.
    void setColumnTexts(int col, int firstRow, const std::vector<QByteArray>& texts);
    void setColAlignment(int col, Qt::Alignment alignment);

    // The current cell; 0 when there is none.
    int Row() const { return currentRow() + FixedRows; }
    int Col() const { return currentColumn(); }
    // Makes row (from 1) current, keeping the column (a title column).
    void setRow(int row);
    void setCell(int row, int col);

    // The current cell's place within the grid, in pixels.
    QRect cellRect() const;
    int TopRow() const;
    void setTopRow(int row);
    bool RowIsVisible(int row) const;

    // Key code (GridKey), shift bits (GridShift). Only Space and Enter reach it; the other
    // keys keep their usual meaning in the table.
    std::function<void(int key, int shift)> onKeyDown;
    std::function<void()> onDblClick;
    std::function<void()> onScroll;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    // Typing a letter does not move the current cell.
    void keyboardSearch(const QString&) override {}

private:
    QTableWidgetItem* cell(int row, int col) const;
    // A new cell of column col, as its column's cells start: copied from a pattern kept
    // while the header's alignment (and, for the track numbers, the colours) stay.
    QTableWidgetItem* newCell(int col);

    std::array<std::unique_ptr<QTableWidgetItem>, 3> m_patterns;
    qint64 m_patternColours = 0;
};

// The cell editor `TxtForEdit`: a single-line box laid over the cell under edit. Esc,
// Enter, Up and Down go to onKeyDown and never into the text; losing the focus to a
// widget of the window runs onLostFocus (a context menu or another window does not).
class CellEditor : public QLineEdit
{
    Q_OBJECT

public:
    explicit CellEditor(QWidget* parent = nullptr);

    std::function<void(int key, int shift)> onKeyDown;
    std::function<void()> onLostFocus;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

// The editing of the grid: builds its rows, opens the editor over a cell, commits it, and
// adds or removes the last track row. EditMinTno and EditMaxTno live in the Edit tab model.
class TitleGridEditor
{
public:
    TitleGridEditor(EditTabModel& model, TitleGrid& grid, CellEditor& editor);

    static constexpr int kTrackColWidth = 800;   // twips
    static constexpr int kFullColWidth = 4075;
    static constexpr int kMemoryColWidth = 4025;
    // What the changer-side column keeps of a title: what its boxes and the upload keep.
    static constexpr int kMemoryTitleLength = EditTabModel::kMemoryTitleLength;
    static constexpr int kAnyLength = 32767;
    static constexpr int kMaxRowsByKey = 100;    // 99 track rows
    static constexpr int kEditorMargin = 1100;   // twips an editor as wide as the grid leaves free

    // Rows for the tracks minTno to maxTno, headers, track numbers, column widths. Writes no
    // title cell. A range below one track gives the header row alone. The rows then hold
    // CD tracks (the model's dvdTitles). An open edit is closed without its commit.
    void Init_Title_Grid(int16_t minTno, int16_t maxTno);
    // A load's start: the grid is to be Init_Title_Grid(1, 1)'s, the current cell and the
    // view where that leaves them, unless the load sets the rows first. The rows stay until
    // then, so that a load that sets them makes and frees none; the next turn of the event
    // loop (a box, a wait), or settleLoad(), brings the one row.
    void beginLoad();
    void settleLoad();
    void Set_Grid_ColWidth();
    void Refresh_Grid_Cols(int16_t& trackCount);
    void Set_Edit_Box_Position();

    void Start_Grid_Edit(int16_t& charCode);
    void Move_Edit_Box();
    void Grid_Edit_KeyDown(int key, int shift);

    void grdWin_DblClick();
    void grdWin_KeyDown(int key, int shift);
    void grdWin_Scroll();
    // The commit.
    void TxtForEdit_LostFocus();

    // Whether the editor is open.
    bool editing() const { return !m_editor.isHidden(); }
    int16_t EditCellCol = 0;
    int16_t EditCellRow = 0;

    // Runs after a committed change of a cell of column col (Set_Text_Changed).
    std::function<void(int col)> onCellChanged;

private:
    // The focus goes to the grid, and the commit has run when this returns.
    void focusGridAndCommit();

    EditTabModel& m_model;
    TitleGrid& m_grid;
    bool m_oneRowPending = false;
    CellEditor& m_editor;
};

} // namespace tarvex
