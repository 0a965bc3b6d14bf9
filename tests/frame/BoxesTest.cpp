/*
 * Tests for Boxes, the error, question and progress dialogs, run on a SimPlatform virtual clock so
 * that countdowns and waits take no real time. Show_Error_Dialog and Show_Info_Dialog do not
 * return until their box closes, so each test reaches an open box only through the onBoxOpened
 * hook, which hands it to the test's whenOpened. From there it schedules clicks, keys and checks
 * with at(). Progress boxes return at once and are driven directly. Across all cases the main
 * window stays disabled while any box is open and enabled again when the last one closes.
 */
#include "frame/Boxes.h"
#include "frame/Twips.h"
#include "link/Shared.h"
#include "platform/SimPlatform.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace tarvex;

namespace {

// Looks a button up by object name; a missing one fails the test with that name and yields null.
QPushButton* button(QDialog* box, const char* name)
{
    auto* b = box->findChild<QPushButton*>(QLatin1String(name));
    EXPECT_NE(b, nullptr) << name;
    return b;
}

QLabel* label(QDialog* box, const char* name)
{
    auto* l = box->findChild<QLabel*>(QLatin1String(name));
    EXPECT_NE(l, nullptr) << name;
    return l;
}

QProgressBar* bar(QDialog* box)
{
    auto* b = box->findChild<QProgressBar*>(QStringLiteral("PbAction"));
    EXPECT_NE(b, nullptr);
    return b;
}

// Texts of the buttons a user can see, left to right.
QStringList visibleButtons(QDialog* box)
{
    // Sorted by each button's x in window coordinates, because findChildren gives no left-to-right
    // order.
    QList<QPushButton*> buttons = box->findChildren<QPushButton*>();
    std::sort(buttons.begin(), buttons.end(), [](QPushButton* a, QPushButton* b) {
        return a->mapTo(a->window(), QPoint()).x() < b->mapTo(b->window(), QPoint()).x();
    });
    QStringList texts;
    for (QPushButton* b : buttons) {
        // Visibility is judged relative to the box, so buttons a style hides, such as the third
        // one of a yes/no box, drop out of the list.
        if (b->isVisibleTo(box))
            texts << b->text();
    }
    return texts;
}

class BoxesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mainWindow.setGeometry(100, 80, 900, 700);
        mainWindow.show();
        ASSERT_TRUE(mainWindow.isEnabled());
        // The blocking Show_* calls leave this hook as the only place to reach a fresh box. It
        // keeps every box in opened, whose size tells a test which box of a sequence it is, then
        // runs the current test's whenOpened.
        boxes.onBoxOpened = [this](QDialog* box) {
            opened.push_back(box);
            if (whenOpened)
                whenOpened(box);
        };
    }

    // Runs fn at now + ms on the virtual clock.
    void at(qint64 ms, std::function<void()> fn) { sim.scheduleMs(ms, std::move(fn)); }

    SimPlatform sim;
    Shared shared;
    QWidget mainWindow;
    // Declared after sim and shared, which it takes by reference, so those are built first and
    // destroyed after it.
    Boxes boxes{sim, shared, &mainWindow};
    // QPointer turns to null once a closed box is deleted, so later checks never touch a dead
    // dialog.
    std::vector<QPointer<QDialog>> opened;
    std::function<void(QDialog*)> whenOpened;
};

TEST_F(BoxesTest, ErrorBoxCountsDownAndClosesOnTheThirdTick)
{
    struct Sample {
        qint64 ms;
        QString rest;
        bool restVisible;
        bool open;
        bool mainEnabled;
    };
    std::vector<Sample> samples;
    whenOpened = [&](QDialog* box) {
        EXPECT_EQ(box->objectName(), "dlgError");
        EXPECT_EQ(box->windowTitle(), "Link");
        EXPECT_EQ(label(box, "lbError")->text(), "No answer\nfrom the changer");
        EXPECT_FALSE(box->isModal());
        // The scheduled checks run seconds later, so they hold a guard and fail cleanly if the box
        // is already gone.
        QPointer<QDialog> guard(box);
        // Sample points fall between the one-second ticks. At 500 ms nothing is counted yet, after
        // the first and second ticks the label reads 2 and 1, and 2999 ms is the last moment
        // before the third tick closes the box.
        for (qint64 ms : {500, 1500, 2500, 2999}) {
            at(ms, [&, guard] {
                ASSERT_TRUE(guard);
                samples.push_back({sim.nowMs(), label(guard, "lbRest")->text(), label(guard, "lbRest")->isVisible(),
                                   guard->isVisible(), mainWindow.isEnabled()});
            });
        }
    };
    // Starting at 40 ms rather than 0 shows the countdown is measured from the call. Three ticks
    // later the clock reads 3040, and the CR in the message has become a line break in the label.
    sim.runForMs(40);
    boxes.Show_Error_Dialog("No answer\rfrom the changer", "Link", 3);
    EXPECT_EQ(sim.nowMs(), 3040);
    ASSERT_EQ(samples.size(), 4u);
    EXPECT_EQ(samples[0].rest, "");
    EXPECT_EQ(samples[1].rest, "2 Seconds Remaining");
    EXPECT_EQ(samples[2].rest, "1 Seconds Remaining");
    EXPECT_EQ(samples[3].rest, "1 Seconds Remaining");
    for (const Sample& s : samples) {
        EXPECT_TRUE(s.restVisible && s.open) << s.ms;
        EXPECT_FALSE(s.mainEnabled) << s.ms;
    }
    EXPECT_TRUE(mainWindow.isEnabled());
    EXPECT_EQ(boxes.openCount(), 0);
}

TEST_F(BoxesTest, ErrorBoxWithoutCountWaitsForItsUser)
{
    // Each way of closing it lets the caller go on at exactly that moment.
    const std::vector<std::pair<const char*, std::function<void(QDialog*)>>> closings = {
        {"OK clicked", [](QDialog* box) { QTest::mouseClick(button(box, "cmdOKButton"), Qt::LeftButton); }},
        {"Enter", [](QDialog* box) { QTest::keyClick(box, Qt::Key_Return); }},
        {"close command", [](QDialog* box) { box->close(); }},
        {"Esc", [](QDialog* box) { QTest::keyClick(box, Qt::Key_Escape); }},
    };
    for (const auto& [name, close] : closings) {
        SCOPED_TRACE(name);
        const qint64 start = sim.nowMs();
        // Each pass installs a fresh hook. The box it opens is closed 60 s later by that pass's
        // own method, and the blocking call must return exactly then.
        whenOpened = [&](QDialog* box) {
            // A count of 0 hides the countdown line and makes OK the default button, which is why
            // Enter closes the box.
            EXPECT_FALSE(label(box, "lbRest")->isVisibleTo(box));
            EXPECT_TRUE(button(box, "cmdOKButton")->isDefault());
            QPointer<QDialog> guard(box);
            at(60000, [&, guard] {
                ASSERT_TRUE(guard);
                close(guard);
            });
        };
        boxes.Show_Error_Dialog("Bad", "Caption", 0);
        EXPECT_EQ(sim.nowMs() - start, 60000);
        EXPECT_TRUE(mainWindow.isEnabled());
    }
}

TEST_F(BoxesTest, ErrorBoxCountdownRunsOnWhileANestedBoxWaits)
{
    int inner = 0;
    qint64 outerGone = -1;
    // The outer error box counts 3 from time 0. At 500 ms the inner question opens and blocks, and
    // its own times are counted from that moment: the outer check runs at 500 + 2600 = 3100, and
    // Yes is clicked at 500 + 4500 = 5000.
    whenOpened = [&](QDialog* box) {
        if (opened.size() == 1) {
            at(500, [&] { inner = boxes.Show_Info_Dialog("Inner", "Q", 4); });
        } else {
            QPointer<QDialog> guard(box);
            at(4500, [&, guard] { button(guard, "cmdYES")->click(); });
            QPointer<QDialog> outer = opened[0];
            at(2600, [&, outer] {
                // By 3100 the outer box has closed on its third tick, even though the inner
                // question still blocks inside it.
                if (outer && !outer->isVisible())
                    outerGone = sim.nowMs();
                EXPECT_FALSE(mainWindow.isEnabled()); // the inner box is still open
            });
        }
    };
    boxes.Show_Error_Dialog("Outer", "E", 3);
    EXPECT_EQ(outerGone, 3100);
    // 6 is the Yes answer of the inner style-4 question.
    EXPECT_EQ(inner, 6);
    EXPECT_EQ(sim.nowMs(), 5000);
    EXPECT_TRUE(mainWindow.isEnabled());
}

struct InfoCase {
    int style;
    // Button names do not match roles across styles. In style 4 a click on cmdCancel answers 7
    // like NO, and in style 0 the single OK is cmdNO, answering 1.
    QStringList buttons; // visible, left to right
    const char* press;   // button name, "Enter", or "close"
    int answer;
};

TEST_F(BoxesTest, InfoBoxButtonsAndAnswersByStyle)
{
    const QStringList yesNo{"YES", "NO"};
    const QStringList yesNoCancel{"YES", "NO", "Cancel"};
    const QStringList ok{"OK"};
    // Answers: Yes 6, No 7, Cancel 2, OK 1. Enter gives the default, which is Yes or OK. Closing
    // or Esc gives No in style 4, Cancel in style 3 and OK in styles 0 and 64.
    const std::vector<InfoCase> cases = {
        {4, yesNo, "cmdYES", 6},        {4, yesNo, "cmdCancel", 7},  {4, yesNo, "Enter", 6},
        {4, yesNo, "close", 7},         {4, yesNo, "Esc", 7},        {3, yesNoCancel, "cmdYES", 6},
        {3, yesNoCancel, "cmdNO", 7},   {3, yesNoCancel, "cmdCancel", 2}, {3, yesNoCancel, "Enter", 6},
        {3, yesNoCancel, "close", 2},   {0, ok, "cmdNO", 1},         {0, ok, "Enter", 1},
        {0, ok, "close", 1},            {64, ok, "cmdNO", 1},        {64, ok, "close", 1},
    };
    for (const InfoCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style << " " << c.press);
        whenOpened = [&](QDialog* box) {
            EXPECT_EQ(box->objectName(), "frmInfo");
            EXPECT_EQ(visibleButtons(box), c.buttons);
            EXPECT_FALSE(mainWindow.isEnabled());
            QPointer<QDialog> guard(box);
            at(250, [&, guard] {
                ASSERT_TRUE(guard);
                const QString press = QLatin1String(c.press);
                if (press == "Enter")
                    QTest::keyClick(guard, Qt::Key_Return);
                else if (press == "Esc")
                    QTest::keyClick(guard, Qt::Key_Escape);
                else if (press == "close")
                    guard->close();
                else
                    QTest::mouseClick(button(guard, c.press), Qt::LeftButton);
            });
        };
        const qint64 start = sim.nowMs();
        EXPECT_EQ(boxes.Show_Info_Dialog("Save the titles?", "Question", c.style), c.answer);
        // Every case returns exactly when the press scheduled 250 virtual ms after opening ran,
        // and not before.
        EXPECT_EQ(sim.nowMs() - start, 250);
        EXPECT_TRUE(mainWindow.isEnabled());
    }
}

TEST_F(BoxesTest, InfoBoxPlacesItsButtonsAndCentresOverTheMainWindow)
{
    // The key is the call number, 1 to 3, matching styles 4, 3 and 0 in the calls below.
    std::map<int, std::vector<int>> lefts; // style -> visible button lefts, in twips
    whenOpened = [&](QDialog* box) {
        // An unwrapped box is 4200 by 1905 twips and centred within a pixel of the main window's
        // frame.
        EXPECT_EQ(box->size(), QSize(twipsToPx(4200), twipsToPx(1905)));
        const QPoint centre = box->frameGeometry().center();
        EXPECT_LE(std::abs(centre.x() - mainWindow.frameGeometry().center().x()), 1);
        EXPECT_LE(std::abs(centre.y() - mainWindow.frameGeometry().center().y()), 1);
        for (const char* name : {"cmdYES", "cmdNO", "cmdCancel"}) {
            QPushButton* b = button(box, name);
            if (b->isVisibleTo(box))
                lefts[opened.size()].push_back(pxToTwips(b->x()));
        }
        // Closing from inside the hook makes each Show_Info_Dialog call below return without the
        // clock moving.
        box->close();
    };
    boxes.Show_Info_Dialog("a", "b", 4);
    boxes.Show_Info_Dialog("a", "b", 3);
    boxes.Show_Info_Dialog("a", "b", 0);
    EXPECT_EQ(lefts[1], (std::vector<int>{615, 2160}));
    EXPECT_EQ(lefts[2], (std::vector<int>{120, 1440, 2760}));
    EXPECT_EQ(lefts[3], (std::vector<int>{1440}));
}

TEST_F(BoxesTest, InfoBoxFitsLongMessages)
{
    QSize wrapped, widened;
    QRect labelRect, stripRect;
    whenOpened = [&](QDialog* box) {
        QWidget* strip = box->findChild<QWidget*>(QStringLiteral("picInfo"));
        labelRect = label(box, "lbInfomation")->geometry();
        stripRect = strip->geometry();
        (opened.size() == 1 ? wrapped : widened) = box->size();
        box->close();
    };
    // Many words wrap into a taller box whose buttons stay below the text.
    boxes.Show_Info_Dialog(QString("word ").repeated(80), "Long", 0);
    EXPECT_EQ(wrapped.width(), twipsToPx(4200));
    EXPECT_GT(wrapped.height(), twipsToPx(1905));
    EXPECT_GE(stripRect.top(), labelRect.bottom());

    // One word too long to wrap widens the box to the label plus 30 twips, buttons centred.
    boxes.Show_Info_Dialog(QString(120, QLatin1Char('W')), "Long", 4);
    EXPECT_GT(labelRect.width(), twipsToPx(4140));
    EXPECT_EQ(widened.width(), labelRect.width() + twipsToPx(30));
    // The button strip stays centred in the widened box, within one pixel.
    EXPECT_LE(std::abs(stripRect.center().x() - widened.width() / 2), 1);
}

TEST_F(BoxesTest, AHugePathIsCutToAReadableLength)
{
    // A data folder line of 1 MB, as a damaged configuration file can hold.
    const QString path = "/home/" + QString(1024 * 1024, QLatin1Char('d')) + "/tempdisc.txt";
    QString shown;
    QSize size;
    whenOpened = [&](QDialog* box) {
        shown = label(box, box->objectName() == "dlgError" ? "lbError" : "lbInfomation")->text();
        size = box->size();
        box->close();
    };
    QElapsedTimer clock;
    clock.start();
    boxes.Show_Error_Dialog("Cannot write " + path + ": there is no space left on the disk.", "Error", 0);
    // Generous for the sanitizer build on a loaded machine; the uncut text froze for 23 s.
    EXPECT_LT(clock.elapsed(), 5000);
    // The error text is cut to at most 1001 characters. A U+2026 ellipsis takes the middle out, so
    // the start of the message and the end of the path with its tail both remain.
    EXPECT_LE(shown.size(), 1001);
    EXPECT_TRUE(shown.startsWith("Cannot write /home/ddd")) << shown.left(100).toStdString();
    EXPECT_TRUE(shown.contains(QChar(0x2026)));
    EXPECT_TRUE(shown.contains("d/tempdisc.txt: there")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("there is no space left on the disk.")) << shown.toStdString();

    // Here the path is followed by over a million characters of words, and the text is cut at its
    // end instead. The box still stays within 1000 pixels wide.
    boxes.Show_Info_Dialog(path + "\r" + QString("many words ").repeated(100000), "Info", 0);
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_LE(shown.size(), 1001);
    EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
    EXPECT_LE(size.width(), 1000);

    // Short texts stay as they are; a CR breaks the line.
    EXPECT_EQ(boxText("one\rtwo\r\nthree"), "one\ntwo\nthree");
    // Forty CR-ended lines come out with only 19 breaks, so the number of lines shown is capped as
    // well.
    EXPECT_EQ(boxText(QString("line\r").repeated(40)).count('\n'), 19);
}

TEST_F(BoxesTest, ProgressBoxOffersCancelOnlyDuringReadAll)
{
    for (bool readAll : {false, true}) {
        SCOPED_TRACE(readAll ? "read all" : "transfer");
        shared.AllReadContinue = readAll;
        boxes.Show_Progress_Dialog("Retrieving", "READ ALL", 10, 3);
        // opened is not cleared between passes, so the read-all box is the second one opened.
        ASSERT_EQ(opened.size(), readAll ? 2u : 1u);
        QDialog* box = opened.back();
        EXPECT_EQ(box->objectName(), "dlgProg");
        EXPECT_TRUE(box->isVisible());
        EXPECT_FALSE(box->isModal());
        // The read-all box is 2600 twips high instead of 1800 to hold its Cancel button.
        EXPECT_EQ(box->height(), twipsToPx(readAll ? 2600 : 1800));
        EXPECT_EQ(button(box, "cmdCancel")->isVisible(), readAll);
        EXPECT_EQ(bar(box)->maximum(), 10);
        EXPECT_EQ(bar(box)->value(), 3);
        EXPECT_EQ(label(box, "lbInfo")->text(), "Retrieving");
        EXPECT_FALSE(mainWindow.isEnabled());

        // In read-all mode Cancel clears AllReadContinue and closes the box at once. In transfer
        // mode neither this click nor the close command closes it; only Close_Progress_Dialog
        // does.
        button(box, "cmdCancel")->click();
        box->close(); // the window's close command leaves it to the job
        if (readAll) {
            EXPECT_FALSE(shared.AllReadContinue);
            EXPECT_FALSE(box->isVisible());
            EXPECT_TRUE(mainWindow.isEnabled());
        } else {
            EXPECT_TRUE(box->isVisible());
            boxes.Close_Progress_Dialog();
            EXPECT_FALSE(box->isVisible());
            EXPECT_TRUE(mainWindow.isEnabled());
        }
    }
}

TEST_F(BoxesTest, ProgressCancelDoesNothingOnceTheRunWasStopped)
{
    shared.AllReadContinue = true;
    const Boxes::ProgressId id = boxes.openProgress("Retrieving", "READ ALL", 5, 0);
    QPointer<QDialog> box = opened.back();
    // Once the run flag is already false, Cancel no longer closes the box; the holder must close
    // it by id.
    shared.AllReadContinue = false; // a changer-mode change
    button(box, "cmdCancel")->click();
    EXPECT_TRUE(boxes.progressOpen(id));
    EXPECT_TRUE(box->isVisible());
    EXPECT_FALSE(mainWindow.isEnabled());
    boxes.closeProgress(id);
    EXPECT_TRUE(mainWindow.isEnabled());
}

TEST_F(BoxesTest, ProgressBarTakesOnlyValuesItCanShow)
{
    boxes.Show_Progress_Dialog("Uploading", "Titles", 20, 0);
    QPointer<QDialog> box = opened.back();
    boxes.setProgressValue(7);
    EXPECT_EQ(bar(box)->value(), 7);
    // A value above the maximum is dropped rather than clamped, and a maximum below the current
    // value is dropped too.
    boxes.setProgressValue(21); // beyond the maximum: kept as it was
    EXPECT_EQ(bar(box)->value(), 7);
    boxes.setProgressMaximum(5); // below the value: skipped
    EXPECT_EQ(bar(box)->maximum(), 20);
    boxes.setProgressMaximum(21);
    boxes.setProgressValue(21);
    EXPECT_EQ(bar(box)->value(), 21);
    boxes.Close_Progress_Dialog();
    // Writes after the close, and a second close, change nothing.
    boxes.setProgressValue(3);
    boxes.setProgressMaximum(30);
    boxes.Close_Progress_Dialog();
    EXPECT_TRUE(mainWindow.isEnabled());
    EXPECT_EQ(boxes.openCount(), 0);

    // A maximum of 0 (nothing to do) leaves the bar a valid range.
    boxes.Show_Progress_Dialog("Nothing", "READ ALL", 0, 0);
    EXPECT_GT(bar(opened.back())->maximum(), 0);
    boxes.Close_Progress_Dialog();
}

TEST_F(BoxesTest, ATransferInsideAHeldProgressBoxClosesOnlyItsOwn)
{
    shared.AllReadContinue = true;
    const Boxes::ProgressId run = boxes.openProgress("Retrieving", "READ ALL", 3, 0);
    QPointer<QDialog> runBox = opened.back();
    // A progress box opened by id is addressed by that id; id-less calls go to the box
    // Show_Progress_Dialog opened.
    boxes.setProgressValue(run, 1);

    boxes.Show_Progress_Dialog("Text", "Downloading", 9, 0); // a text read within the run
    QPointer<QDialog> readBox = opened.back();
    boxes.setProgressValue(4);
    EXPECT_EQ(bar(readBox)->value(), 4);
    EXPECT_EQ(bar(runBox)->value(), 1);
    // Closing the id-less box leaves the held run open, so the main window stays disabled.
    boxes.Close_Progress_Dialog();
    EXPECT_FALSE(readBox->isVisible());
    EXPECT_FALSE(mainWindow.isEnabled());

    boxes.Close_Progress_Dialog(); // a read that opened no box still closes "the" box
    EXPECT_TRUE(boxes.progressOpen(run));
    boxes.setProgressValue(run, 2);
    EXPECT_EQ(bar(runBox)->value(), 2);
    boxes.closeProgress(run);
    EXPECT_FALSE(runBox->isVisible());
    EXPECT_TRUE(mainWindow.isEnabled());
}

TEST_F(BoxesTest, NestedInfoBoxesEachKeepTheirOwnAnswer)
{
    int innerAnswer = 0;
    std::vector<std::pair<qint64, bool>> mainEnabled;
    whenOpened = [&](QDialog* box) {
        QPointer<QDialog> guard(box);
        if (opened.size() == 1) {
            // While the outer question waits, a timer asks another one.
            at(1000, [&] { innerAnswer = boxes.Show_Info_Dialog("Inner", "Q2", 3); });
            at(2000, [&, guard] { button(guard, "cmdYES")->click(); });
        } else {
            // Scheduled from the inner box at 1000 ms, this runs at 3000. The inner's Cancel runs
            // at 4000, when only the inner box is still open, so both calls return at 4000 with
            // answers 6 and 2.
            at(2000, [&] { mainEnabled.emplace_back(sim.nowMs(), mainWindow.isEnabled()); });
            at(3000, [&, guard] {
                EXPECT_EQ(boxes.openCount(), 1);
                button(guard, "cmdCancel")->click();
            });
        }
    };
    const int outerAnswer = boxes.Show_Info_Dialog("Outer", "Q1", 4);
    EXPECT_EQ(outerAnswer, 6);
    EXPECT_EQ(innerAnswer, 2);
    EXPECT_EQ(sim.nowMs(), 4000);
    EXPECT_EQ(mainEnabled, (std::vector<std::pair<qint64, bool>>{{3000, false}}));
    EXPECT_TRUE(mainWindow.isEnabled());
}

TEST_F(BoxesTest, MainWindowStaysDisabledUntilTheLastBoxCloses)
{
    boxes.Show_Progress_Dialog("Uploading", "Titles", 10, 0);
    EXPECT_FALSE(mainWindow.isEnabled());
    whenOpened = [&](QDialog* box) {
        EXPECT_EQ(boxes.openCount(), 2);
        // The error box has no countdown, so it closes only when this scheduled close runs 100 ms
        // later.
        at(100, [box] { box->close(); });
    };
    boxes.Show_Error_Dialog("Failed", "Upload", 0);
    // The progress box is still open, so closing the error box must not re-enable the window.
    EXPECT_FALSE(mainWindow.isEnabled());
    EXPECT_EQ(boxes.openCount(), 1);
    boxes.Close_Progress_Dialog();
    EXPECT_TRUE(mainWindow.isEnabled());
}

TEST(BoxesWithoutMainWindow, BoxesStillOpenAndAnswer)
{
    SimPlatform sim;
    Shared shared;
    // With no main window there is nothing to disable or centre on. Each box still opens, takes
    // its Enter 10 ms later and answers: 6 for the style-3 question, with the error box closing
    // too, so 20 ms pass.
    Boxes boxes(sim, shared, nullptr);
    boxes.onBoxOpened = [&](QDialog* box) {
        EXPECT_TRUE(box->isVisible());
        sim.scheduleMs(10, [box] { QTest::keyClick(box, Qt::Key_Return); });
    };
    EXPECT_EQ(boxes.Show_Info_Dialog("Hello", "", 3), 6);
    boxes.Show_Error_Dialog("Failed", "", 0);
    EXPECT_EQ(sim.nowMs(), 20);
}

} // namespace
