/*
 * Checks the window-placement helpers and the help document. Positions go into a QSettings store
 * under "WindowsPosition" and read back as zero when a field is missing or unreadable.
 * visibleWindowRect moves a rect that no screen shows well enough to the origin, and it gives an
 * empty size the fitting size. provideHelpDocument writes the help page once into the program
 * folder, or else into a temporary folder it hands back. The last test points every settings store
 * at a chosen program home and relies on the guard to restore the test's own folder.
 */
#include "frame/HelpDocument.h"
#include "frame/WindowPosition.h"
#include "platform/ProgramFolder.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

using namespace tarvex;

namespace {

TEST(WindowPosition, StoredAsDecimalTwipsAndMissingOrBadValuesReadAsZero)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QSettings store(dir.filePath("MYAPP.ini"), QSettings::IniFormat);
    EXPECT_EQ(readWindowPosition(store), WindowPosition{});

    // The field order is Top, Left, Width, Height, as the keys read below and the zeros for Width
    // and Height show.
    ASSERT_TRUE(storeWindowPosition(store, {1500, -300, 14520, 10200}));
    EXPECT_EQ(store.value("WindowsPosition/Top").toString(), "1500");
    EXPECT_EQ(store.value("WindowsPosition/Left").toString(), "-300");
    EXPECT_EQ(readWindowPosition(store), (WindowPosition{1500, -300, 14520, 10200}));

    store.setValue("WindowsPosition/Width", "wide");
    store.remove("WindowsPosition/Height");
    // A non-numeric value and a missing key both read as 0, while the other two fields keep their
    // values.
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
    // The screens sit side by side, the second from x = 1024 to 2304. A rect at x = 2250 overlaps
    // it by only 54 pixels and moves to the origin. One at x = -500 still shows 300 pixels of the
    // first screen and stays. Moved rects keep their size, and sizes of zero or below take fit but
    // keep the position.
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
    // The program folder took the document, so no temporary folder was made.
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
    // The second call reuses the temporary folder already held in spare and never creates the
    // missing folder.
    EXPECT_EQ(provideHelpDocument(missing, spare), path);
}

} // namespace

namespace {

// Puts the test's own settings folder back, whatever a test pointed the stores at.
class SettingsFolderGuard {
public:
    SettingsFolderGuard()
    {
        // The probe's file lies in a folder named after the organization. Chopping that name and
        // its slash leaves the settings folder: "/c/Org" with organization "Org" loses 4
        // characters and becomes "/c".
        const QSettings probe(QCoreApplication::organizationName(), QCoreApplication::applicationName());
        m_folder = QFileInfo(probe.fileName()).dir().absolutePath();
        m_folder.chop(QCoreApplication::organizationName().size() + 1);
    }
    ~SettingsFolderGuard()
    {
        // Both user-scope paths go back, the native one and the INI one, whichever of them a test
        // redirected.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_folder);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_folder);
    }

private:
    QString m_folder;
};

} // namespace

TEST(WindowPosition, TwoHomesKeepTheirOwnPositionAndSettings)
{
    SettingsFolderGuard guard;
    QTemporaryDir first, second;
    ASSERT_TRUE(first.isValid() && second.isValid());
    const WindowPosition one{1500, 300, 14520, 10200};
    const WindowPosition two{60, 4000, 9000, 7000};
    auto openHome = [](const ProgramHome& home) {
        keepSettingsInHome(home);
        return std::make_unique<QSettings>(QCoreApplication::organizationName(),
                                           QLatin1String(WindowPositionStoreName));
    };

    {
        // The --home flag with a separate value picks the home. Both this store and a default
        // QSettings then live under that folder.
        auto store = openHome(resolveProgramHome({"prog", "--home", first.path()}));
        ASSERT_TRUE(storeWindowPosition(*store, one));
        EXPECT_TRUE(store->fileName().startsWith(first.path() + "/")) << qPrintable(store->fileName());
        // Every other setting of the program goes there too (the serial devices).
        EXPECT_TRUE(QSettings().fileName().startsWith(first.path() + "/")) << qPrintable(QSettings().fileName());
    }
    // Without a flag, the environment variable picks the second home, whose fresh store reads an
    // all-zero position.
    qputenv("TARVEXPLUS_HOME", second.path().toLocal8Bit());
    {
        auto store = openHome(resolveProgramHome({"prog"}));
        EXPECT_EQ(readWindowPosition(*store), WindowPosition{});
        ASSERT_TRUE(storeWindowPosition(*store, two));
        EXPECT_TRUE(store->fileName().startsWith(second.path() + "/")) << qPrintable(store->fileName());
    }
    // The variable is removed so the flags alone pick the homes below and it cannot leak into
    // later tests.
    qunsetenv("TARVEXPLUS_HOME");
    // Both flag spellings, "--home=path" and "--home path", reopen each home and find its own
    // stored position.
    EXPECT_EQ(readWindowPosition(*openHome(resolveProgramHome({"prog", "--home=" + first.path()}))), one);
    EXPECT_EQ(readWindowPosition(*openHome(resolveProgramHome({"prog", "--home", second.path()}))), two);
    // Without a chosen home the desktop's settings folder stays where it is.
    EXPECT_FALSE(resolveProgramHome({"prog"}).chosen);
}
