#include "support/ProgramRig.h"

#include "link/Shared.h"
#include "link/UfnFile.h"
#include "platform/Codec.h"
#include "platform/Messages.h"
#include "sim/ChangerPeer.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <QToolTip>
#include <gtest/gtest.h>

#include <functional>
#include <utility>

using namespace tarvex;

namespace {

// The program with the changer started, the editor's check list and "ufn.txt" holding names.
struct EditorRig : test::ProgramRig {
    explicit EditorRig(bool changer = true)
    {
        if (!changer)
            sim.line().setAvailablePorts({});
        window->Form_Load();
        EXPECT_TRUE(runUntil([&] { return window->stMain()->isVisible(); }, 10 * 60 * 1000));
        for (int i = 0; i < UfnFile::NameCount; ++i)
            list.addItem(QStringLiteral("old"));
        editor().setUserFileList(&list);
        EXPECT_TRUE(UfnFile(shared.DataDir).writeNames({"Jazz", "Rock", "Pop", "Folk", "", "Six", "Seven", "Eight"}));
    }

    UfnEditor& editor() { return panels->ufnEditor(); }
    QByteArray ufnBytes() const
    {
        QFile f(shared.DataDir + "ufn.txt");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("missing");
    }
    QStringList listTexts() const
    {
        QStringList out;
        for (int i = 0; i < list.count(); ++i)
            out << list.item(i)->text();
        return out;
    }
    QString statusLine() const { return window->lbTextInfo()->text(); }
    void open()
    {
        editor().cmdUFEdit_Click();
        ASSERT_FALSE(editor().picUFEdit()->isHidden());
    }

    QListWidget list;
};

const QString kCafe = QStringLiteral("Caf\u00e9");

} // namespace

// The open button shows the file's names; an edit enables UPDATE, which uploads all eight
// names, stores them in "ufn.txt" and puts them into the check list.
TEST(UfnEditor, UpdateUploadsTheNamesAndStoresThem)
{
    EditorRig rig;
    UfnEditor& e = rig.editor();
    rig.open();
    EXPECT_TRUE(rig.shared.PanelFlags & PANEL_UFEDIT_OPEN);
    EXPECT_TRUE(rig.list.isHidden());
    EXPECT_EQ(rig.statusLine(), messageText(903));
    EXPECT_EQ(e.cmdUFESave()->text(), messageText(378));
    EXPECT_EQ(e.cmdUFEEnd()->text(), messageText(379));
    EXPECT_EQ(e.Text1(1)->text(), "Jazz");
    EXPECT_EQ(e.Text1(5)->text(), "");
    EXPECT_FALSE(e.cmdUFESave()->isEnabledTo(e.picUFEdit()));

    e.Text1(2)->setText(kCafe);
    EXPECT_TRUE(e.UfnChanged());
    ASSERT_TRUE(e.cmdUFESave()->isEnabledTo(e.picUFEdit()));
    e.cmdUFESave_Click();

    const sim::SlotDatabase& db = rig.changer.model.database;
    EXPECT_EQ(db.userFileNames[0], "Jazz");
    EXPECT_EQ(db.userFileNames[1], toCp1252(kCafe));
    EXPECT_EQ(db.userFileNames[7], "Eight");
    UfnFile ufn(rig.shared.DataDir);
    EXPECT_EQ(ufn.name(2), "Caf\xe9");
    EXPECT_EQ(ufn.name(5), "USER FILE 5");
    EXPECT_EQ(rig.listTexts(),
              (QStringList{"Jazz", kCafe, "Pop", "Folk", "USER FILE 5", "Six", "Seven", "Eight"}));
    EXPECT_TRUE(e.picUFEdit()->isHidden());
    EXPECT_FALSE(rig.list.isHidden());
    EXPECT_FALSE(rig.shared.PanelFlags & PANEL_UFEDIT_OPEN);
    EXPECT_FALSE(rig.shared.FormBusy);
    EXPECT_EQ(rig.statusLine(), messageText(904));
    EXPECT_EQ(rig.shared.TarminalState, TARMINAL_FREE);

    // Reopening reads the stored names.
    rig.open();
    EXPECT_EQ(e.Text1(2)->text(), kCafe);
    EXPECT_EQ(e.Text1(5)->text(), "USER FILE 5");
}

// A refused permission and a failed upload send nothing further, keep "ufn.txt" byte for
// byte and show a box; the panel stays open with the typed names, the check list keeps its
// names and no success is told. UPDATE then tries again.
TEST(UfnEditor, RefusedOrFailedUploadKeepsThePanelAndTheFile)
{
    for (const bool refuse : {true, false}) {
        SCOPED_TRACE(refuse ? "refused" : "failed");
        EditorRig rig;
        UfnEditor& e = rig.editor();
        const QByteArray before = rig.ufnBytes();
        const auto namesBefore = rig.changer.model.database.userFileNames;
        if (refuse) {
            rig.changer.model.permissions = 0x05;
        } else {
            rig.changer.peer.onPcDataFrame = [&rig, done = false](const QByteArray&) mutable {
                if (!std::exchange(done, true))
                    rig.changer.peer.faults.nakFrames = 4;
            };
        }
        const qsizetype boxes = rig.boxesOpened.size();
        rig.open();
        e.Text1(1)->setText("Blues");
        e.cmdUFESave_Click();
        EXPECT_EQ(rig.ufnBytes(), before);
        if (refuse) {
            EXPECT_EQ(rig.changer.model.database.userFileNames, namesBefore);
        }
        EXPECT_GT(rig.boxesOpened.size(), boxes);
        EXPECT_EQ(rig.listTexts().value(0), "old");
        EXPECT_FALSE(e.picUFEdit()->isHidden());
        EXPECT_TRUE(rig.shared.PanelFlags & PANEL_UFEDIT_OPEN);
        EXPECT_EQ(e.Text1(1)->text(), "Blues");
        EXPECT_TRUE(e.UfnChanged());
        EXPECT_TRUE(e.cmdUFESave()->isEnabledTo(e.picUFEdit()));
        EXPECT_NE(rig.statusLine(), messageText(904));
        EXPECT_FALSE(rig.shared.FormBusy);
        ASSERT_TRUE(rig.runUntil([&] { return rig.shared.TarminalState == TARMINAL_FREE; }, 60000));

        rig.changer.model.permissions = 0x07;
        e.cmdUFESave_Click();
        EXPECT_EQ(UfnFile(rig.shared.DataDir).name(1), "Blues");
        EXPECT_EQ(rig.listTexts().value(0), "Blues");
        EXPECT_TRUE(e.picUFEdit()->isHidden());
        EXPECT_EQ(rig.statusLine(), messageText(904));
    }
}

// UPDATE clicked while a changer report holds the line waits for it: nothing goes out during
// the report, no box says the names were refused, and they are sent once the report ends.
TEST(UfnEditor, UpdateClickedDuringAReportIsSentWhenTheLineIsFree)
{
    EditorRig rig;
    UfnEditor& e = rig.editor();
    QTabBar* tabs = rig.window->stMain()->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    rig.open();
    e.Text1(3)->setText("Soul");
    ASSERT_TRUE(e.cmdUFESave()->isVisible() && e.cmdUFESave()->isEnabled());
    ASSERT_TRUE(rig.runUntil([&] { return rig.shared.TarminalState == TARMINAL_FREE; }, 60000));
    const qsizetype boxes = rig.boxesOpened.size();

    // The click comes as the changer sends its report frame: the PC waits for it, holding
    // the line for the report.
    bool clicked = false;
    rig.changer.peer.onWire = [&](const sim::WireEntry& w) {
        if (clicked || w.fromPc || w.unit.size() < 4)
            return;
        clicked = true;
        ASSERT_EQ(rig.shared.TarminalState, TARMINAL_READ);
        rig.changer.peer.clearWire();
        QTest::mouseClick(e.cmdUFESave(), Qt::LeftButton);
        EXPECT_TRUE(rig.changer.peer.wire().empty()) << "nothing goes out inside the report";
        EXPECT_FALSE(e.picUFEdit()->isHidden());
    };
    rig.changer.peer.sendStatusReport();
    ASSERT_TRUE(rig.runUntil([&] { return clicked; }, 5000)) << "the report never held the line";

    ASSERT_TRUE(rig.runUntil([&] { return e.picUFEdit()->isHidden(); }, 10000));
    EXPECT_EQ(rig.changer.model.database.userFileNames[2], "Soul");
    EXPECT_EQ(UfnFile(rig.shared.DataDir).name(3), "Soul");
    EXPECT_EQ(rig.listTexts().value(2), "Soul");
    EXPECT_EQ(rig.statusLine(), messageText(904));
    const QStringList opened = rig.boxesOpened.mid(boxes);
    EXPECT_FALSE(opened.contains("frmInfo") || opened.contains("dlgError")) << opened.join(", ").toStdString();
    EXPECT_EQ(rig.shared.TarminalState, TARMINAL_FREE);
    EXPECT_FALSE(rig.shared.FormBusy);
}

// A missing file opens as "USER FILE 1" to "USER FILE 8", written into the file. Typing
// stops at 25 characters but for full stops and Backspace. The close button with a change
// asks, and the rig's closed box (Cancel) keeps the panel open with its texts.
TEST(UfnEditor, DefaultsLengthLimitAndCloseQuestion)
{
    EditorRig rig;
    ASSERT_TRUE(QFile::remove(rig.shared.DataDir + "ufn.txt"));
    UfnEditor& e = rig.editor();
    const qsizetype boxes = rig.boxesOpened.size();
    rig.open();
    EXPECT_EQ(e.Text1(3)->text(), "USER FILE 3");
    EXPECT_EQ(UfnFile(rig.shared.DataDir).name(8), "USER FILE 8");

    rig.window->Show_Tab_Panel(0); // keys reach a box the user can see
    QLineEdit* box = e.Text1(1);
    const QString a24(24, QLatin1Char('a'));
    box->setText(a24);
    QTest::keyClicks(box, "bc");
    EXPECT_EQ(box->text(), a24 + "b");
    QTest::keyClicks(box, "..");
    EXPECT_EQ(box->text(), a24 + "b..");
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClicks(box, "xy");
    EXPECT_EQ(box->text(), a24 + "x");
    // A paste counts as typing its characters, and its line breaks and TABs become blanks.
    const auto paste = [box](const QString& text) {
        QApplication::clipboard()->setText(text);
        QTest::keySequence(box, QKeySequence::Paste);
    };
    paste("ab.c.");
    EXPECT_EQ(box->text(), a24 + "x..");
    box->clear();
    paste("Side\tA\r\n" + QString(30, QLatin1Char('z')));
    EXPECT_EQ(box->text(), "Side A  " + QString(17, QLatin1Char('z')));
    box->setText("Blues");
    box->setCursorPosition(0);
    paste("Cool\t");
    EXPECT_EQ(box->text(), "Cool Blues");

    box->setText("Blues");
    e.cmdUFEQuit_Click();
    EXPECT_EQ(rig.boxesOpened.size(), boxes + 1);
    EXPECT_FALSE(e.picUFEdit()->isHidden());
    EXPECT_EQ(box->text(), "Blues");

    e.cmdUFEEnd_Click();
    EXPECT_TRUE(e.picUFEdit()->isHidden());
    EXPECT_EQ(rig.statusLine(), messageText(905));
    EXPECT_EQ(UfnFile(rig.shared.DataDir).name(1), "USER FILE 1");
}

// Without a changer UPDATE sends nothing and writes no file: only the check list takes the
// typed names, until the next opening reads the file again.
TEST(UfnEditor, UpdateWithoutAChangerRenamesOnlyTheList)
{
    EditorRig rig(false);
    ASSERT_EQ(rig.shared.TarminalState, TARMINAL_OFFLINE);
    UfnEditor& e = rig.editor();
    const QByteArray before = rig.ufnBytes();
    const qsizetype boxes = rig.boxesOpened.size();
    rig.open();
    e.Text1(1)->setText("Blues");
    e.Text1(5)->setText("");
    e.cmdUFESave_Click();
    EXPECT_EQ(rig.ufnBytes(), before);
    EXPECT_EQ(rig.boxesOpened.size(), boxes);
    EXPECT_EQ(rig.listTexts(),
              (QStringList{"Blues", "Rock", "Pop", "Folk", "USER FILE 5", "Six", "Seven", "Eight"}));
    EXPECT_TRUE(e.picUFEdit()->isHidden());
    EXPECT_EQ(rig.statusLine(), messageText(904));

    rig.open();
    EXPECT_EQ(e.Text1(1)->text(), "Jazz");
}

// A name typed past what the changer keeps says, as it grows, what the changer will keep;
// a character the changer cannot store shows as it will be stored, and the box says so.
TEST(UfnEditor, ANameTypedPastWhatTheChangerKeepsSaysWhatItWillKeep)
{
    EditorRig rig;
    rig.open();
    rig.window->Show_Tab_Panel(0);
    QLineEdit* box = rig.editor().Text1(1);
    box->clear();
    QToolTip::hideText();
    QTest::keyClicks(box, "Twenty characters ok");
    EXPECT_FALSE(QToolTip::isVisible());
    QTest::keyClicks(box, "!!");
    EXPECT_EQ(box->text(), "Twenty characters ok!!");
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_TRUE(QToolTip::text().contains("first 20 characters of a name: \"Twenty characters ok\""))
        << QToolTip::text().toStdString();
    box->clear();
    QToolTip::hideText();
    QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString::fromUtf8("\u2014"), Qt::NoModifier);
    EXPECT_EQ(box->text(), " ");
    EXPECT_TRUE(QToolTip::text().contains("changer cannot store")) << QToolTip::text().toStdString();
    QToolTip::hideText();
}
