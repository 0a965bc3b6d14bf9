/*
 * Wraps a list widget so items go in and out as 8-bit bytes through the Cp1252 codec helpers, and
 * replaces Qt's item drag and drop with a plain text drag of its own. The click handler runs from
 * currentRowChanged or from setListIndex, and m_inClick keeps it from re-entering itself; every
 * edit made from code blocks signals, so it runs no handler. A drag starts in mouseMoveEvent once
 * a press that mayDrag allowed has moved far enough. Every drop test goes through wouldAccept, so
 * drag enter, drag move and drop all give the same answer.
 */
#include "panel/PanelList.h"

#include "platform/Codec.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QSignalBlocker>

namespace tarvex {

PanelList::PanelList(QWidget* parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Qt's own item drag and drop stays off: the panel decides what a drop does.
    setDragDropMode(QAbstractItemView::NoDragDrop);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    // The user's choice of a row arrives here; writes from code block this signal and decide on
    // the click themselves.
    connect(this, &QListWidget::currentRowChanged, this, [this] { runClick(); });
    connect(this, &QListWidget::itemDoubleClicked, this, [this] {
        if (onDoubleClick)
            onDoubleClick();
    });
}

void PanelList::addItem(const QByteArray& text)
{
    // Blocked so that adding an item never selects anything or runs a click.
    const QSignalBlocker block(this);
    QListWidget::addItem(fromCp1252(text));
}

void PanelList::removeItem(int index)
{
    if (index < 0 || index >= count())
        return;
    const QSignalBlocker block(this);
    delete takeItem(index);
    // The list is left without a selection; the blocker keeps the click handler from running for
    // it.
    setCurrentRow(-1);
}

QByteArray PanelList::item(int index) const
{
    if (index < 0 || index >= count())
        return {};
    return toCp1252(QListWidget::item(index)->text());
}

void PanelList::setItem(int index, const QByteArray& text)
{
    if (index < 0 || index >= count())
        return;
    const QSignalBlocker block(this);
    QListWidget::item(index)->setText(fromCp1252(text));
}

void PanelList::clearItems()
{
    const QSignalBlocker block(this);
    clear();
}

void PanelList::setListIndex(int index)
{
    // Out-of-range positions, e.g. 7 in a list of 3 items or -2, fall back to -1.
    if (index < -1 || index >= count())
        index = -1;
    const bool changed = index != currentRow();
    {
        const QSignalBlocker block(this);
        setCurrentRow(index);
    }
    if (changed && !m_inClick)
        runClick();
}

void PanelList::runClick()
{
    if (m_inClick || !onClick)
        return;
    // Reset when the scope ends, so a selection that onClick itself writes is not clicked again.
    const QScopedValueRollback<bool> inClick(m_inClick, true);
    onClick();
}

bool PanelList::startDragData(QMimeData& data)
{
    const QByteArray selected = text();
    if (selected.isEmpty())
        return false;
    data.setText(fromCp1252(selected));
    // An item cannot be dropped on the list it comes from.
    m_dropMode = DropMode::None;
    return true;
}

bool PanelList::wouldAccept(const QMimeData* data, const QObject* source) const
{
    if (m_dropMode != DropMode::Manual || !data || !data->hasText())
        return false;
    // With no acceptsDrop set, any text passes while the mode is Manual.
    return !acceptsDrop || acceptsDrop(toCp1252(data->text()), source);
}

bool PanelList::dropData(const QMimeData* data, const QObject* source)
{
    if (!wouldAccept(data, source))
        return false;
    if (onDrop)
        onDrop(toCp1252(data->text()));
    return true;
}

void PanelList::mousePressEvent(QMouseEvent* event)
{
    QListWidget::mousePressEvent(event);
    // Only a press that mayDrag allows arms a drag; with no mayDrag set, none is armed.
    m_pressed = mayDrag && mayDrag();
    m_pressAt = event->position().toPoint();
}

void PanelList::mouseMoveEvent(QMouseEvent* event)
{
    // Below startDragDistance the move stays ordinary list handling, such as selecting by
    // dragging.
    if (!m_pressed || !(event->buttons() & Qt::LeftButton)
        || (event->position().toPoint() - m_pressAt).manhattanLength() < QApplication::startDragDistance()) {
        QListWidget::mouseMoveEvent(event);
        return;
    }
    // Disarmed first, so further moves in the same press start no second drag.
    m_pressed = false;
    auto* data = new QMimeData;
    // Saved before startDragData turns dropping off, so endDrag can put it back.
    const DropMode before = m_dropMode;
    if (!startDragData(*data)) {
        // Nothing is selected; the mime data, which nothing owns yet, is freed here.
        delete data;
        return;
    }
    auto* drag = new QDrag(this);
    // The drag takes ownership of data; exec blocks until a drop or cancel, offering copy or move
    // with move as the default.
    drag->setMimeData(data);
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
    // Dropped or cancelled, the drag is over: a cancelled one must not leave this list
    // refusing every drop.
    endDrag(before);
}

void PanelList::mouseReleaseEvent(QMouseEvent* event)
{
    m_pressed = false;
    QListWidget::mouseReleaseEvent(event);
}

void PanelList::dragEnterEvent(QDragEnterEvent* event)
{
    if (wouldAccept(event->mimeData(), event->source()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void PanelList::dragMoveEvent(QDragMoveEvent* event)
{
    if (wouldAccept(event->mimeData(), event->source()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void PanelList::dropEvent(QDropEvent* event)
{
    if (!wouldAccept(event->mimeData(), event->source())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The proposed action is accepted first; dropData repeats the same test before running onDrop.
    dropData(event->mimeData(), event->source());
}

} // namespace tarvex
