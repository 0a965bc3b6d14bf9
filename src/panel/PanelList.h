#pragma once

#include <QByteArray>
#include <QListWidget>
#include <QPoint>

#include <functional>

class QMimeData;

namespace tarvex {

// A list box of plain 8-bit text items addressed by position from 0, whose items can be
// dragged to another list as plain text. Choosing an item runs the click handler; so does
// writing the selected position from code, once; a write from inside the handler only
// moves the selection.
class PanelList : public QListWidget
{
    Q_OBJECT

public:
    explicit PanelList(QWidget* parent = nullptr);

    std::function<void()> onClick;
    std::function<void()> onDoubleClick;

    void addItem(const QByteArray& text);
    void removeItem(int index);
    QByteArray item(int index) const;
    void setItem(int index, const QByteArray& text);
    // Removes every item; nothing is selected and no handler runs.
    void clearItems();
    int listCount() const { return count(); }

    int listIndex() const { return currentRow(); }
    // -1 selects nothing; a position the list does not have leaves it without a selection.
    void setListIndex(int index);
    // The selected item, empty when none is.
    QByteArray text() const { return item(listIndex()); }

    // ---- Drag and drop (plain text) ----------------------------------------------

    // Whether a press of a mouse button may start a drag of the selected item.
    std::function<bool()> mayDrag;
    // Dropping on this list: off (None) or decided by onDrop (Manual).
    enum class DropMode { None, Manual };
    DropMode dropMode() const { return m_dropMode; }
    void setDropMode(DropMode mode) { m_dropMode = mode; }
    // Whether the text dragged from source (the widget the drag started in, null for
    // another program) may be dropped here; a drop that passes runs onDrop.
    std::function<bool(const QByteArray& text, const QObject* source)> acceptsDrop;
    std::function<void(const QByteArray& text)> onDrop;

    // The start of a drag: the selected item's text into data, dropping on this list
    // turned off. False when no item is selected (nothing put, the drop mode stays).
    bool startDragData(QMimeData& data);
    // The end of a drag from this list, dropped or not: dropping on it is as before.
    void endDrag(DropMode before) { m_dropMode = before; }
    // Whether data from source would be taken by a drop here.
    bool wouldAccept(const QMimeData* data, const QObject* source) const;
    // A drop of data from source: true when it was taken (and onDrop ran).
    bool dropData(const QMimeData* data, const QObject* source);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void runClick();

    bool m_inClick = false;
    bool m_pressed = false;
    QPoint m_pressAt;
    DropMode m_dropMode = DropMode::None;
};

} // namespace tarvex
