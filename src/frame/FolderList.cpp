#include "frame/FolderList.h"

#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QScrollBar>
#include <QTimer>

#include <utility>

namespace tarvex {

FolderList::FolderList(QWidget* parent)
    : QTreeView(parent), m_folders(new QFileSystemModel(this))
{
    // Hidden folders too: the program's own home lies under one.
    m_folders->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Hidden);
    m_folders->setReadOnly(true);
    m_folders->setRootPath(QDir::rootPath());
    setModel(m_folders);
    setHeaderHidden(true);
    for (int column = 1; column < m_folders->columnCount(); ++column)
        hideColumn(column);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformRowHeights(true);
    // A row keeps its place to the pixel.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);

    // Connected after the view's own handlers: by the time these run the view knows the change.
    const auto hold = [this] { holdAim(); };
    const auto keep = [this] { keepAim(); };
    connect(m_folders, &QAbstractItemModel::rowsAboutToBeInserted, this, hold);
    connect(m_folders, &QAbstractItemModel::rowsInserted, this, keep);
    connect(m_folders, &QAbstractItemModel::rowsAboutToBeRemoved, this, hold);
    connect(m_folders, &QAbstractItemModel::rowsRemoved, this, keep);
    connect(m_folders, &QAbstractItemModel::layoutAboutToBeChanged, this, hold);
    connect(m_folders, &QAbstractItemModel::layoutChanged, this, keep);
    connect(m_folders, &QFileSystemModel::directoryLoaded, this, [this] { keepFolderInView(); });
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this] { userTakesOver(); });
}

bool FolderList::showFolder(const QString& path)
{
    const QString folder = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (!QFileInfo(folder).isDir())
        return false;
    const QModelIndex index = m_folders->index(folder);
    if (!index.isValid())
        return false;
    setCurrentIndex(index);
    expand(index);
    m_keepFolder = true;
    centreFolder();
    m_pointerAtShow = QCursor::pos();
    m_pointerMoved = false;
    return true;
}

bool FolderList::pointerAims()
{
    const QPoint pointer = QCursor::pos();
    m_pointerMoved = m_pointerMoved || pointer != m_pointerAtShow;
    return m_pointerMoved && isVisible() && viewport()->rect().contains(viewport()->mapFromGlobal(pointer));
}

QModelIndex FolderList::rowAt(int y) const
{
    // Wherever along the row the pointer stands.
    return indexAt(QPoint(columnViewportPosition(0), y));
}

QModelIndex FolderList::aimedRow()
{
    if (pointerAims()) {
        const QModelIndex row = rowAt(viewport()->mapFromGlobal(QCursor::pos()).y());
        if (row.isValid())
            return row;
    }
    const QModelIndex current = currentIndex();
    if (current.isValid() && (m_keepFolder || viewport()->rect().intersects(visualRect(current))))
        return current;
    return rowAt(0);
}

void FolderList::holdAim()
{
    // A change inside a change: the first one's aim holds.
    if (m_holding)
        return;
    m_holding = true;
    m_aim = aimedRow();
    const QRect at = m_aim.isValid() ? visualRect(m_aim) : QRect();
    if (at.isValid()) {
        m_aimTop = at.top();
    } else {
        // The view cannot lay its rows out in the middle of some changes: the last aim holds
        // where it was placed.
        m_aim = m_lastAim;
        m_aimTop = m_lastAimTop;
    }
}

void FolderList::keepAim()
{
    if (!m_holding)
        return;
    m_holding = false;
    placeAim(m_aim, m_aimTop);
    // The view may lay its rows out again once the change's events have run.
    m_lastAim = std::exchange(m_aim, QPersistentModelIndex());
    m_lastAimTop = m_aimTop;
    if (!std::exchange(m_lookAgain, true)) {
        QTimer::singleShot(0, this, [this] {
            m_lookAgain = false;
            if (!m_holding)
                placeAim(m_lastAim, m_lastAimTop);
        });
    }
    keepFolderInView();
}

void FolderList::placeAim(const QPersistentModelIndex& aim, int top)
{
    if (!aim.isValid())
        return;
    // visualRect lays the rows out anew, scroll range included.
    const QRect now = visualRect(aim);
    if (now.isValid() && now.top() != top)
        verticalScrollBar()->setValue(verticalScrollBar()->value() + now.top() - top);
}

void FolderList::centreFolder()
{
    scrollTo(currentIndex(), PositionAtCenter);
    // The aim a change falls back on is where the folder now stands.
    m_lastAim = currentIndex();
    m_lastAimTop = visualRect(m_lastAim).top();
}

void FolderList::keepFolderInView()
{
    if (!m_keepFolder || m_holding || pointerAims() || !currentIndex().isValid())
        return;
    if (!viewport()->rect().contains(visualRect(currentIndex())))
        centreFolder();
}

void FolderList::resizeEvent(QResizeEvent* event)
{
    QTreeView::resizeEvent(event);
    if (m_keepFolder && !pointerAims() && currentIndex().isValid())
        centreFolder();
}

void FolderList::mousePressEvent(QMouseEvent* event)
{
    userTakesOver();
    QTreeView::mousePressEvent(event);
}

void FolderList::wheelEvent(QWheelEvent* event)
{
    userTakesOver();
    QTreeView::wheelEvent(event);
}

void FolderList::keyPressEvent(QKeyEvent* event)
{
    userTakesOver();
    QTreeView::keyPressEvent(event);
}

} // namespace tarvex
