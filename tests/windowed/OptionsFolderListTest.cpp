// The options dialog's folder list on an X server, with the data folder five levels below
// the program's home and hundreds of folders beside it on each level: the folder model
// fills and sorts the tree in batches after the dialog is shown.

#include "frame/FolderList.h"
#include "frame/FrmOptions.h"
#include "support/MainWindowRig.h"
#include "windowed/ActiveWindow.h"
#include "windowed/SlowFolders.h"

#include <QAction>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QTest>
#include <gtest/gtest.h>

using namespace tarvex;
using namespace tarvex::test;

namespace {

constexpr int kBeside = 300; // folders beside the way down on each level, all sorted before it

struct FolderRig : MainWindowRig {
    QStringList way; // the folders on the way down, the data folder last
    QString folder;

    // The five levels start with `first` in the home.
    explicit FolderRig(const QString& first)
    {
        QString at = home.path();
        for (const QString& name : {first, QStringLiteral("second"), QStringLiteral("third"), QStringLiteral("fourth"),
                                    QStringLiteral("discs")}) {
            if (at != home.path()) {
                for (int n = 0; n < kBeside; ++n)
                    QDir(at).mkdir(QStringLiteral("a%1").arg(n, 3, 10, QLatin1Char('0')));
            }
            at += u'/' + name;
            QDir().mkpath(at);
            way << at;
        }
        folder = at;
        QFile config(this->config.configPath());
        if (config.open(QIODevice::WriteOnly))
            config.write("DATA DIR =\r\n" + QFile::encodeName(folder) + "/\r\n");
    }

    frmOptions& open()
    {
        makeActive(window.get());
        window->mnuopt()->trigger();
        return *window->optionsDialog();
    }

    // Every level holds all its folders.
    bool filled(const QFileSystemModel& folders) const
    {
        for (int level = 0; level + 1 < way.size(); ++level) {
            if (folders.rowCount(folders.index(way[level])) != kBeside + 1)
                return false;
        }
        return true;
    }
};

bool inView(const QTreeView& list, const QModelIndex& row)
{
    const QRect at = list.visualRect(row);
    return at.isValid() && list.viewport()->rect().contains(at);
}

// Runs the events until the tree is filled and sorted, checking at every turn.
bool fill(const FolderRig& rig, frmOptions& d, const std::function<void()>& check)
{
    const bool filled = QTest::qWaitFor([&] {
        check();
        return rig.filled(*d.dltDrive->folders());
    }, 30000);
    // The folder model sorts a little after the last batch.
    static_cast<void>(QTest::qWaitFor([&] {
        check();
        return false;
    }, 500));
    return filled;
}

TEST(OptionsFolderList, TheDataFolderFiveLevelsDownIsSelectedAndInViewWhileTheTreeFills)
{
    for (const bool slow : {false, true}) {
        SCOPED_TRACE(slow ? "a slow file system" : "a fast file system");
        FolderRig rig(slow ? kSlowFoldersMark : "folders");
        setSlowFolderPauseMs(slow ? 2 : 0);
        frmOptions& d = rig.open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        FolderList& list = *d.dltDrive;
        int turns = 0;
        QStringList misses;
        const bool filled = fill(rig, d, [&] {
            ++turns;
            const QModelIndex current = list.currentIndex();
            if (list.folders()->filePath(current) != rig.folder || !inView(list, current))
                misses << QStringLiteral("turn %1: %2 at %3").arg(turns).arg(list.folders()->filePath(current))
                              .arg(list.visualRect(current).top());
        });
        setSlowFolderPauseMs(0);
        EXPECT_TRUE(filled);
        EXPECT_TRUE(misses.isEmpty()) << misses.size() << " of " << turns << " turns, first "
                                      << qPrintable(misses.value(0));
        EXPECT_EQ(d.dltDrivePath(), rig.folder);
        d.cmdCancel->click();
    }
}

TEST(OptionsFolderList, TheRowTheUserAimsAtKeepsItsPlaceWhileTheFoldersFill)
{
    FolderRig rig(kSlowFoldersMark);
    // Slow enough that no folder of the levels has come in when the user points.
    setSlowFolderPauseMs(5);
    frmOptions& d = rig.open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    FolderList& list = *d.dltDrive;
    // The user points at the third level while its folders and those above are still read.
    const QPersistentModelIndex aimed = list.folders()->index(rig.way[2]);
    ASSERT_FALSE(rig.filled(*list.folders()));
    const QRect at = list.visualRect(aimed);
    ASSERT_TRUE(at.isValid() && list.viewport()->rect().contains(at));
    const QPoint pointer = at.center();
    QCursor::setPos(list.viewport()->mapToGlobal(pointer));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QCursor::pos() == list.viewport()->mapToGlobal(pointer); }));

    int turns = 0;
    QStringList moves;
    const bool filled = fill(rig, d, [&] {
        ++turns;
        if (list.indexAt(pointer) != aimed)
            moves << QStringLiteral("turn %1: %2").arg(turns).arg(list.folders()->filePath(list.indexAt(pointer)));
    });
    setSlowFolderPauseMs(0);
    EXPECT_TRUE(filled);
    EXPECT_TRUE(moves.isEmpty()) << moves.size() << " of " << turns << " turns, first " << qPrintable(moves.value(0));
    EXPECT_EQ(list.visualRect(aimed).top(), at.top());
    // The data folder is still the one chosen.
    EXPECT_EQ(d.dltDrivePath(), rig.folder);
    d.cmdCancel->click();
}

} // namespace
