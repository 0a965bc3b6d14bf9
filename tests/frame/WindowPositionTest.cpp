#include "frame/HelpDocument.h"
#include "frame/WindowPosition.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tarvex;

namespace {

TEST(WindowPosition, StoredAsDecimalTwipsAndMissingOrBadValuesReadAsZero)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QSettings store(dir.filePath("MYAPP.ini"), QSettings::IniFormat);
    EXPECT_EQ(readWindowPosition(store), WindowPosition{});

    ASSERT_TRUE(storeWindowPosition(store, {1500, -300, 14520, 10200}));
    EXPECT_EQ(store.value("WindowsPosition/Top").toString(), "1500");
    EXPECT_EQ(store.value("WindowsPosition/Left").toString(), "-300");
    EXPECT_EQ(readWindowPosition(store), (WindowPosition{1500, -300, 14520, 10200}));

    store.setValue("WindowsPosition/Width", "wide");
    store.remove("WindowsPosition/Height");
    EXPECT_EQ(readWindowPosition(store), (WindowPosition{1500, -300, 0, 0}));
}

TEST(WindowPosition, OpensVisibleAndWithASize)
{
    const QSize fit(960, 680);
    const QList<QRect> screens{QRect(0, 0, 1024, 738), QRect(1024, 0, 1280, 1024)};
    struct Case {
        const char* name;
        QRect wanted;
        QRect expected;
    };
    const Case cases[] = {
        {"on the first screen", QRect(10, 20, 800, 600), QRect(10, 20, 800, 600)},
        {"on the second screen", QRect(1500, 300, 800, 600), QRect(1500, 300, 800, 600)},
        {"zero size", QRect(10, 20, 0, 0), QRect(10, 20, 960, 680)},
        {"negative height", QRect(10, 20, 500, -5), QRect(10, 20, 960, 680)},
        {"right of every screen", QRect(5000, 100, 800, 600), QRect(0, 0, 800, 600)},
        {"above every screen", QRect(100, -2000, 800, 600), QRect(0, 0, 800, 600)},
        {"title bar just off the top", QRect(100, -10, 800, 600), QRect(0, 0, 800, 600)},
        {"only a sliver on screen", QRect(2250, 100, 800, 600), QRect(0, 0, 800, 600)},
        {"partly off the left edge", QRect(-500, 100, 800, 600), QRect(-500, 100, 800, 600)},
        {"off screen and zero size", QRect(-9000, -9000, 0, 0), QRect(0, 0, 960, 680)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(visibleWindowRect(c.wanted, fit, screens), c.expected) << c.name;
}

TEST(HelpDocument, WrittenIntoTheProgramFolderOnceAndKeptWhenThere)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    std::unique_ptr<QTemporaryDir> spare;

    const QString path = provideHelpDocument(home.path(), spare);
    EXPECT_EQ(path, home.path() + "/tarvexplus help contents.htm");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("<title>tarvexplus help</title>"));
    file.close();
    EXPECT_FALSE(spare);

    // The user's own document stays as it is.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("mine");
    file.close();
    EXPECT_EQ(provideHelpDocument(home.path(), spare), path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "mine");
}

TEST(HelpDocument, ATemporaryCopyWhenTheProgramFolderCannotTakeIt)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString missing = home.filePath("no/such/folder");
    std::unique_ptr<QTemporaryDir> spare;

    const QString path = provideHelpDocument(missing, spare);
    ASSERT_TRUE(spare);
    EXPECT_EQ(path, spare->filePath("tarvexplus help contents.htm"));
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_FALSE(QDir(missing).exists());
    EXPECT_EQ(provideHelpDocument(missing, spare), path);
}

} // namespace
