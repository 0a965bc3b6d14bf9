#pragma once

#include <QPersistentModelIndex>
#include <QPoint>
#include <QTreeView>

class QFileSystemModel;

namespace tarvex {

// The options dialog's folder list: the file system's folders as a tree from "/". The file
// system fills the tree in batches from another thread, sorting each folder anew, so rows
// come in above and below any row. The folder it is given stays selected and in view while
// they come, until the user takes the list in hand; the row the user aims at (the one under
// the pointer once it moved, else the selected one, else the top one) keeps its place.
class FolderList : public QTreeView
{
public:
    explicit FolderList(QWidget* parent = nullptr);

    QFileSystemModel* folders() const { return m_folders; }
    // Selects the folder, opens it and keeps it in view; false when there is no such folder.
    bool showFolder(const QString& path);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QModelIndex rowAt(int y) const;
    QModelIndex aimedRow();
    bool pointerAims();
    void holdAim();
    void keepAim();
    void placeAim(const QPersistentModelIndex& aim, int top);
    void keepFolderInView();
    void centreFolder();
    // A scroll, click or key of the user's: the folder given need no longer stay in view,
    // and where the last aim stood is past.
    void userTakesOver()
    {
        m_keepFolder = false;
        m_lastAim = QPersistentModelIndex();
    }

    QFileSystemModel* m_folders;
    bool m_keepFolder = false; // the folder given stays in view
    QPoint m_pointerAtShow;
    bool m_pointerMoved = false;
    bool m_holding = false;
    QPersistentModelIndex m_aim;
    int m_aimTop = 0;
    // The last aim, looked at again once the events of the change have run.
    QPersistentModelIndex m_lastAim;
    int m_lastAimTop = 0;
    bool m_lookAgain = false;
};

} // namespace tarvex
