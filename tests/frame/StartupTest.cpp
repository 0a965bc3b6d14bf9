/*
 * Drives Startup::Main for a program folder inside a temporary directory. SimPlatform supplies
 * simulated time, and RecordingStartupUi stands in for message boxes and the main window. Tests
 * advance the clock with runForMs to check what happens just before and at three seconds after the
 * load: the first-run notice, the proxy question, the proxy dialog and the main window. Other
 * tests prepare leftovers of killed processes, an unwritable folder, a live or dead copy holding
 * the single-copy lock, or an oversized configuration line, then check what the next start
 * removes, keeps or shows.
 */
#include "RecordingStartupUi.h"

#include "frame/FrmSetProxy.h"
#include "frame/FrmSplash.h"
#include "frame/ProgramTitle.h"
#include "frame/ProxyFile.h"
#include "frame/SingleCopy.h"
#include "frame/Startup.h"
#include "platform/AtomicFile.h"
#include "platform/Messages.h"
#include "platform/SimPlatform.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QLockFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

using namespace tarvex;
using tarvex::test::RecordingStartupUi;

namespace {

using Icon = StartupUi::Icon;
using Buttons = StartupUi::Buttons;

// The fixture's folder does not exist yet, so first-run tests see the start create it. Tests that
// need files in it create it themselves.
class StartupTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QByteArray get(const QString& name) const
    {
        QFile file(folder + u'/' + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    void put(const QString& name, const QByteArray& content) const
    {
        QFile file(folder + u'/' + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(content), content.size());
    }
    // Writes a configuration in the layout the start reads, with the data folder under the program
    // folder. Tests use proxySet 1 to mean the proxy question was already answered.
    void putConfig(int initMode, int proxySet) const
    {
        put("config.AMB", "DATA DIR =\r\n" + QFile::encodeName(folder) + "/data/\r\nCOM No =\r\n 1 \r\nSILENT =\r\n 0 \r\n"
                          "INIT =\r\n " + QByteArray::number(initMode) + " \r\nWEB =\r\n 0 \r\n 0 \r\nProxy set =\r\n "
                          + QByteArray::number(proxySet) + " \r\n");
    }
    // All four fields must match, so another box that happens to have the same text does not count
    // as the question.
    bool isQuestion(const RecordingStartupUi::Message& m) const
    {
        return m.text == "Are you connecting to the internet through a proxy ?" && m.caption == "First Setting"
            && m.icon == Icon::None && m.buttons == Buttons::YesNo;
    }

    QTemporaryDir dir;
    QString folder = dir.path() + "/home"; // made by the start
    SimPlatform platform;
    RecordingStartupUi ui;
};

} // namespace

// With no folder at all the start is a first run. It uses the default settings, creates the data
// folder, shows the splash with a wait cursor, and shows the notice during Main. The proxy
// question appears at 3000 ms, not at 2999. Answering No stores ProxySet 1, and the main window
// opens while the splash is still visible.
TEST_F(StartupTest, FirstRunNoticeThenProxyQuestionAfterThreeSecondsAnsweredNo)
{
    Startup startup(folder, platform, ui);
    bool splashDuringLoad = false;
    // Checked at the moment showMainWindow runs, because the splash is gone afterwards.
    ui.onMainWindow = [&] { splashDuringLoad = startup.splash() && startup.splash()->isVisible(); };

    ASSERT_TRUE(startup.Main());
    const Configuration& config = startup.config();
    EXPECT_TRUE(config.FirstRun);
    EXPECT_EQ(config.settings, config.defaults());
    EXPECT_TRUE(QDir(folder + "/data").exists());
    EXPECT_FALSE(config.FontName.isEmpty());
    ASSERT_NE(startup.splash(), nullptr);
    EXPECT_TRUE(startup.splash()->isVisible());
    EXPECT_EQ(startup.splash()->cursor().shape(), Qt::WaitCursor);

    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, messageText(303) + "\r" + messageText(304));
    EXPECT_EQ(ui.messages[0].caption, programTitle());
    EXPECT_EQ(ui.messages[0].icon, Icon::None);
    EXPECT_EQ(ui.messages[0].buttons, Buttons::Ok);

    platform.runForMs(2999);
    EXPECT_EQ(ui.messages.size(), 1u);
    // Set before the tick that asks, because platformMessage reads yesNoAnswer when it is called.
    ui.yesNoAnswer = StartupUi::AnswerNo;
    platform.runForMs(1);
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_TRUE(isQuestion(ui.messages[1]));

    EXPECT_EQ(startup.config().settings.ProxySet, 1);
    EXPECT_TRUE(get("config.AMB").endsWith("Proxy set =\r\n 1 \r\n"));
    EXPECT_EQ(ui.mainWindowShown, 1);
    EXPECT_TRUE(splashDuringLoad); // the splash stays up until the load has finished
    EXPECT_EQ(startup.splash(), nullptr);

    // Another ten seconds bring no new box, no second main window and no termination.
    platform.runForMs(10000); // initTM acts once
    EXPECT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.mainWindowShown, 1);
    EXPECT_EQ(ui.terminated, 0);
}

TEST_F(StartupTest, TheSplashIsDrawnWithinItsThreeSecondsNotBeforeThem)
{
    ASSERT_TRUE(QDir(folder).mkpath("data"));
    putConfig(1, 1);
    Startup startup(folder, platform, ui);
    // Whether initTM ran when the splash was first drawn.
    struct PaintWatch : QObject {
        Startup* startup = nullptr;
        std::optional<bool> timerRan;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            // The filter watches every object in the application, so the object name picks out the
            // splash. The check on timerRan keeps only its first paint.
            if (e->type() == QEvent::Paint && o->objectName() == QLatin1String("frmSplash") && !timerRan)
                timerRan = startup->initTM.enabled();
            // Returns false, so every paint still goes through.
            return false;
        }
    } watch;
    watch.startup = &startup;
    qApp->installEventFilter(&watch);
    ASSERT_TRUE(startup.Main());
    // Main returns before the splash is painted. The real event loop below must then paint it
    // while initTM is enabled.
    EXPECT_FALSE(watch.timerRan.has_value()); // not drawn inside the load, before the wait
    QElapsedTimer waited;
    waited.start();
    while (!watch.timerRan && waited.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    qApp->removeEventFilter(&watch);
    ASSERT_TRUE(watch.timerRan.has_value());
    EXPECT_TRUE(*watch.timerRan);
}

// Answering Yes replaces the splash with the proxy dialog at 3000 ms, and the main window waits
// for the dialog. OK writes proxy.dt with an empty password line, stores ProxySet 1, drops the
// dialog and shows the main window.
TEST_F(StartupTest, ProxyQuestionAnsweredYesOpensTheDialogWhoseOkOpensTheMainWindow)
{
    Startup startup(folder, platform, ui);
    ui.yesNoAnswer = StartupUi::AnswerYes;
    ASSERT_TRUE(startup.Main());
    platform.runForMs(3000);

    frmSetProxy* dialog = startup.proxyDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(startup.splash(), nullptr);
    EXPECT_EQ(ui.mainWindowShown, 0);
    EXPECT_EQ(startup.config().settings.ProxySet, 0);

    dialog->txtProxyName->setText("proxy.example");
    dialog->txtProxyPort->setText("3128");
    dialog->txtClientName->setText("me");
    dialog->cmdOK->click();
    EXPECT_EQ(ui.mainWindowShown, 1);
    EXPECT_EQ(startup.proxyDialog(), nullptr);
    EXPECT_EQ(startup.config().settings.ProxySet, 1);
    EXPECT_EQ(get("proxy.dt"), "proxy.example\r\n\r\n3128\r\nme\r\n");
    // Runs pending deferred deletions before the startup object goes out of scope.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Cancelling the dialog terminates the program without any main window, and the configuration
// keeps Proxy set 0.
TEST_F(StartupTest, ProxyDialogCancelEndsTheProgramWithoutTheMainWindow)
{
    Startup startup(folder, platform, ui);
    ui.yesNoAnswer = StartupUi::AnswerYes;
    ASSERT_TRUE(startup.Main());
    platform.runForMs(3000);
    ASSERT_NE(startup.proxyDialog(), nullptr);
    startup.proxyDialog()->cmdCancel->click();
    EXPECT_EQ(ui.terminated, 1);
    EXPECT_EQ(ui.mainWindowShown, 0);
    EXPECT_TRUE(get("config.AMB").endsWith("Proxy set =\r\n 0 \r\n"));
}

TEST_F(StartupTest, AnsweredBeforeAndNoNoticeWanted)
{
    // Each case: the main window built while the splash shows and shown 3 s after the load,
    // with no box before it.
    const struct {
        const char* name;
        int initMode;
        bool discData;
    } cases[] = {{"notice turned off", 1, false}, {"disc data present", 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir caseDir;
        // The helpers put and get use folder, so pointing it at this case's directory keeps the
        // two cases apart.
        folder = caseDir.path();
        // A fresh ui per case, so messages and counts from the previous case do not carry over.
        ui = RecordingStartupUi();
        ASSERT_TRUE(QDir(folder).mkdir("data"));
        putConfig(c.initMode, 1);
        if (c.discData)
            put("data/discdata.txt", "x");
        Startup startup(folder, platform, ui);
        ASSERT_TRUE(startup.Main());
        EXPECT_FALSE(startup.config().FirstRun);
        EXPECT_EQ(ui.mainWindowPrepared, 0);
        platform.runForMs(2999);
        EXPECT_EQ(ui.mainWindowPrepared, 1);
        EXPECT_EQ(ui.mainWindowShown, 0);
        platform.runForMs(1);
        EXPECT_EQ(ui.mainWindowShown, 1);
        EXPECT_TRUE(ui.messages.empty());
        EXPECT_EQ(startup.splash(), nullptr);
    }
}

// The leftovers are named through replaceTempPath itself, so the test follows whatever names the
// replace uses. The kept names come close to those, with other suffixes, one letter short, an
// extra character, or no leading dot. A directory and a symbolic link with leftover-like names
// must also survive, so only regular files count.
TEST_F(StartupTest, LeftoversOfAnInterruptedReplaceAreRemovedAndTheUsersFilesKept)
{
    ASSERT_TRUE(QDir(folder).mkpath("data"));
    ASSERT_TRUE(QDir(folder).mkpath("data1"));
    putConfig(1, 1);
    // The temporary files of replaces, named as the replace names them.
    QStringList leftovers;
    for (const char* name : {"config.AMB", "texttmp.txt", "audiotmp.txt", "pgmtrack.txt", "data/tempdisc.txt",
                             "data/DISC12.txt", "data/t0b025603._xt", "data1/ufn.txt", "data/my own list.txt"})
        leftovers << QDir(folder).relativeFilePath(replaceTempPath(folder + u'/' + name));
    // The user's files, among them names like the program's with a suffix of six letters.
    const QStringList kept = {"config.AMB.backup", "data/discdata.txt.backup", "data/DISC12.txt.before",
                              "config.AMB.UHkUQX", "data/tempdisc.txt.abMUhb", "holiday.jpg",
                              "data/.tempdisc.txt.tarvexplus-abMUh", "data/.tempdisc.txt.tarvexplus-abMUh!",
                              "data/tempdisc.txt.tarvexplus-abMUhb", "data1/DISC12.txt"};
    for (const QString& name : leftovers + kept)
        put(name, "bytes of " + name.toUtf8() + "\r\n\x01");
    ASSERT_TRUE(QDir(folder).mkpath("data/.ufn.txt.tarvexplus-Folder")); // not a file
    ASSERT_TRUE(QFile::link(folder + "/data/DISC12.txt.before", folder + "/data/.DISC12.txt.tarvexplus-Linked"));

    Startup startup(folder, platform, ui);
    ASSERT_TRUE(startup.Main());
    for (const QString& name : leftovers)
        EXPECT_FALSE(QFileInfo::exists(folder + u'/' + name)) << name.toStdString();
    for (const QString& name : kept)
        EXPECT_EQ(get(name), "bytes of " + name.toUtf8() + "\r\n\x01") << name.toStdString();
    EXPECT_TRUE(QFileInfo(folder + "/data/.ufn.txt.tarvexplus-Folder").isDir());
    EXPECT_TRUE(QFileInfo(folder + "/data/.DISC12.txt.tarvexplus-Linked").isSymLink());
}

// For each file the program rewrites, a forked child starts the replace and exits through the
// beforeReplaceRename hook. That leaves exactly one temporary file per name. The next start must
// remove every one, and DISC12.txt must never appear because no rename ran.
TEST_F(StartupTest, AKillAtTheRenameOfAnyRewriteLeavesNothingAfterTheNextStart)
{
    ASSERT_TRUE(QDir(folder).mkpath("data"));
    putConfig(1, 1);
    const QStringList rewritten = {"config.AMB", "proxy.dt", "alldisc.txt", "tempcdt.txt", "texttmp.txt",
                                   "audiotmp.txt", "pgmtrack.txt", "help.htm", "data/discdata.txt",
                                   "data/tempdisc.txt", "data/ufn.txt", "data/pastlist.lst", "data/temppgm.txt",
                                   "data/DISC12.txt", "data/DISC12.tmp", "data/t0b025603._xt"};
    for (const QString& name : rewritten) {
        // A child replaces the file and is killed as the rename is about to run.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // _exit ends the child without running the parent's destructors. Among them is the
            // QTemporaryDir, which would otherwise remove the folder. Exit status 0 tells the
            // parent that the hook was reached.
            detail::beforeReplaceRename = [](const QString&) { ::_exit(0); };
            const QString path = folder + u'/' + name;
            if (name == "proxy.dt")
                writeOwnerOnlyFileAtomic(path, "new");
            else
                writeFileAtomic(path, "new");
            ::_exit(1); // the rename ran: no kill happened
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << name.toStdString();
    }
    // Lists regular and hidden files in the program folder and in data whose names match the
    // replace's temporary pattern.
    const auto temporaries = [this] {
        QStringList found;
        for (const QString& sub : {QString(), QStringLiteral("/data")}) {
            for (const QString& entry : QDir(folder + sub).entryList(QDir::Files | QDir::Hidden))
                if (isReplaceTempName(entry))
                    found << entry;
        }
        return found;
    };
    ASSERT_EQ(temporaries().size(), rewritten.size());

    Startup startup(folder, platform, ui);
    ASSERT_TRUE(startup.Main());
    EXPECT_EQ(temporaries(), QStringList());
    EXPECT_EQ(get("data/DISC12.txt"), "<missing>"); // the interrupted replaces never took place
}

// A kill between a read from the changer and its caller leaves the exchange file; a kill
// while a stale lock is taken over leaves the removal lock, with or without the stale lock.
// The next start removes them.
TEST_F(StartupTest, AKillAfterAReadOrDuringTheLocksTakeOverLeavesNothingAfterTheNextStart)
{
    // In one case the child takes the removal lock alone; in the other it takes the program lock
    // and then the removal lock. Either way it exits without unlocking, so the lock files stay.
    // The next start must remove the removal lock and the exchange files in the program folder,
    // but keep the user's alldisc.txt in data.
    for (const bool staleLockToo : {false, true}) {
        SCOPED_TRACE(staleLockToo ? "with the stale lock" : "the removal lock alone");
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        folder = home.path();
        ASSERT_TRUE(QDir(folder).mkpath("data"));
        putConfig(1, 1);
        for (const char* name : {"alldisc.txt", "texttmp.txt", "audiotmp.txt", "pgmtrack.txt", "tempcdt.txt"})
            put(name, "##1\r\nTitle\r\n");
        put("data/alldisc.txt", "a user's file of that name elsewhere\r\n");

        const QString lock = SingleCopy::lockPath(folder);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            QLockFile held(lock);
            QLockFile removal(lock + ".rmlock");
            // Without staleLockToo the && stops before held.tryLock runs, so only the removal lock
            // is taken.
            const bool taken = (!staleLockToo || held.tryLock(0)) && removal.tryLock(0);
            ::_exit(taken ? 0 : 1); // killed holding them: the files stay
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        ASSERT_TRUE(QFileInfo::exists(lock + ".rmlock"));
        ASSERT_EQ(QFileInfo::exists(lock), staleLockToo);

        Startup startup(folder, platform, ui);
        ASSERT_TRUE(startup.Main());
        EXPECT_FALSE(QFileInfo::exists(lock + ".rmlock"));
        for (const char* name : {"alldisc.txt", "texttmp.txt", "audiotmp.txt", "pgmtrack.txt", "tempcdt.txt"})
            EXPECT_FALSE(QFileInfo::exists(folder + u'/' + name)) << name;
        EXPECT_EQ(get("data/alldisc.txt"), "a user's file of that name elsewhere\r\n");
    }
}

// A regular file stands where the program folder should be, so nothing can be created inside it.
// The start shows an exclamation box naming config.AMB, then the notice. The default No answer at
// 3000 ms fails to rewrite the configuration and says so, and the main window still opens.
TEST_F(StartupTest, AConfigurationThatCannotBeWrittenIsShownAndTheStartGoesOn)
{
    // A file where the program folder should be: nothing can be created in it.
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Startup startup(folder, platform, ui);
    ASSERT_TRUE(startup.Main());
    ASSERT_GE(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[0].icon, Icon::Exclamation);
    EXPECT_TRUE(ui.messages[0].text.contains("config.AMB")) << ui.messages[0].text.toStdString();
    EXPECT_EQ(ui.messages[1].text, messageText(303) + "\r" + messageText(304));
    platform.runForMs(3000); // answered No: the rewrite fails and says so
    EXPECT_EQ(ui.mainWindowShown, 1);
    EXPECT_EQ(ui.messages.back().icon, Icon::Exclamation);
}

namespace {

// A child process that takes the program's lock. It reports the result through a pipe,
// then either dies at once holding it, or holds it until the parent closes `release`.
class LockHolder {
public:
    // The report pipe carries one byte, y or n, from the child. The hold pipe keeps a holding
    // child blocked until the parent closes its write end. With dieHolding the child exits right
    // after reporting, and the constructor reaps it. If a pipe cannot be made, no child starts and
    // locked stays false.
    LockHolder(const QString& folder, bool dieHolding)
    {
        int report[2];
        int hold[2];
        if (::pipe(report) != 0 || ::pipe(hold) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(report[0]);
            ::close(hold[1]);
            SingleCopy lock(folder);
            const char taken = lock.acquire() == SingleCopy::Result::Acquired ? 'y' : 'n';
            (void)!::write(report[1], &taken, 1);
            char c;
            // read returns 0 once the parent closes m_release, which ends the loop.
            if (!dieHolding)
                while (::read(hold[0], &c, 1) > 0) {
                }
            ::_exit(0); // no unlock: the lock file stays behind
        }
        ::close(report[1]);
        ::close(hold[0]);
        m_release = hold[1];
        char taken = 0;
        // Blocks until the child reports, so the lock state is settled when the constructor
        // returns.
        m_locked = ::read(report[0], &taken, 1) == 1 && taken == 'y';
        ::close(report[0]);
        if (dieHolding)
            reap();
    }
    ~LockHolder() { reap(); }

    bool locked() const { return m_locked; }
    // Closes the release end first so a holding child sees end of file and exits, then waits for
    // it. The fields are reset afterwards, so the destructor's second call does nothing.
    void reap()
    {
        if (m_release >= 0)
            ::close(m_release);
        m_release = -1;
        if (m_pid > 0)
            ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    int m_release = -1;
    bool m_locked = false;
};

} // namespace

// The lock file is dated an hour back to show that its age alone does not make it stale. The
// second copy must return false, show message 302 under the versioned title and terminate. It must
// write no configuration, and no main window may open later.
TEST_F(StartupTest, ASecondCopyEndsWithMessage302)
{
    ASSERT_TRUE(QDir().mkpath(folder));
    LockHolder running(folder, false);
    ASSERT_TRUE(running.locked());
    // However long the first copy has run, its lock holds.
    const QByteArray lock = QFile::encodeName(SingleCopy::lockPath(folder));
    utimbuf longAgo{::time(nullptr) - 3600, ::time(nullptr) - 3600};
    ASSERT_EQ(::utime(lock.constData(), &longAgo), 0);

    Startup second(folder, platform, ui);
    EXPECT_FALSE(second.Main());
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, messageText(302));
    EXPECT_EQ(ui.messages[0].caption, programTitleWithVersion());
    EXPECT_EQ(ui.messages[0].icon, Icon::Exclamation);
    EXPECT_EQ(ui.messages[0].buttons, Buttons::Ok);
    EXPECT_EQ(ui.terminated, 1);
    EXPECT_EQ(second.splash(), nullptr);
    EXPECT_FALSE(QFile::exists(folder + "/config.AMB")); // nothing of the start ran
    platform.runForMs(5000);
    EXPECT_EQ(ui.mainWindowShown, 0);
}

// The child exited holding the lock, leaving its file behind. The start takes the lock over and
// records this process's pid in it. After that, another Startup in this process counts as a second
// copy.
TEST_F(StartupTest, ALockLeftByADeadCopyIsTakenOver)
{
    ASSERT_TRUE(QDir().mkpath(folder));
    LockHolder crashed(folder, true);
    ASSERT_TRUE(crashed.locked());
    ASSERT_TRUE(QFile::exists(SingleCopy::lockPath(folder)));

    Startup startup(folder, platform, ui);
    EXPECT_TRUE(startup.Main());
    EXPECT_EQ(ui.terminated, 0);
    qint64 pid = 0;
    QString host, app;
    ASSERT_TRUE(QLockFile(SingleCopy::lockPath(folder)).getLockInfo(&pid, &host, &app));
    EXPECT_EQ(pid, QCoreApplication::applicationPid());

    // And a copy started now is the second one.
    RecordingStartupUi secondUi;
    Startup second(folder, platform, secondUi);
    EXPECT_FALSE(second.Main());
    EXPECT_EQ(secondUi.terminated, 1);
}

TEST(ProgramTitle, CaptionOfTheSecondCopyMessage)
{
    EXPECT_EQ(programTitleWithVersion(), "tarvexplus ver0.1.0");
}

TEST(PlatformMessageBox, ShowsLinesAndAnswers)
{
    struct Case {
        StartupUi::Buttons buttons;
        QMessageBox::StandardButton press;
        int answer;
    };
    for (const Case& c : {Case{Buttons::YesNo, QMessageBox::Yes, StartupUi::AnswerYes},
                          Case{Buttons::YesNo, QMessageBox::No, StartupUi::AnswerNo},
                          Case{Buttons::Ok, QMessageBox::Ok, StartupUi::AnswerOk}}) {
        QString shownText;
        // A zero-delay timer fires inside the modal box's own event loop. There it finds the box,
        // records its text and clicks the chosen button.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            shownText = box->text();
            box->button(c.press)->click();
        });
        // Each pressed button must map to its answer, and the \r line break in the text must
        // appear as \n.
        EXPECT_EQ(showPlatformMessageBox("one\rtwo", "Caption", Icon::Exclamation, c.buttons), c.answer);
        EXPECT_EQ(shownText, "one\ntwo");
    }
}

// A data folder line of one mebibyte must not stall the start. The real message box must cut the
// resulting reason to at most 1001 characters and still name ufn.txt.
TEST_F(StartupTest, AOneMegabyteDataFolderLineIsShownCut)
{
    ASSERT_TRUE(QDir(folder).mkpath("data"));
    put("config.AMB", "DATA DIR =\r\n/" + QByteArray(1024 * 1024, 'd') + "/\r\nCOM No =\r\n 1 \r\nSILENT =\r\n 0 \r\n"
                      "INIT =\r\n 1 \r\nWEB =\r\n 0 \r\n 0 \r\nProxy set =\r\n 1 \r\n");
    QElapsedTimer clock;
    clock.start();
    Startup startup(folder, platform, ui);
    ASSERT_TRUE(startup.Main());
    // Generous for the sanitizer build on a loaded machine; the uncut text froze for 23 s.
    EXPECT_LT(clock.elapsed(), 15000);
    ASSERT_FALSE(ui.messages.empty());
    // The platform message box shows the reason cut to a readable length.
    QString shownText;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        shownText = box->text();
        box->button(QMessageBox::Ok)->click();
    });
    clock.restart();
    showPlatformMessageBox(ui.messages[0].text, "Caption", Icon::Exclamation, Buttons::Ok);
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_LE(shownText.size(), 1001);
    EXPECT_TRUE(shownText.contains("ufn.txt")) << shownText.toStdString();
}
