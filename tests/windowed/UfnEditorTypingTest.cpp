// What the user-file-name boxes say as the user types, in the active main window on an X
// server: the keys go to the focused box as the window system delivers them.

#include "titles/EditTabRig.h"
#include "titles/UfnEditor.h"
#include "windowed/ActiveWindow.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>

using namespace tarvex;
using namespace tarvex::test;

namespace {

// Press and release of the key of one character, to the widget that has the focus, with the
// key code the X server's keyboard gives it (a letter's capital, else the character).
void type(QChar c)
{
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    const auto key = Qt::Key(c.toUpper().unicode());
    QTest::sendKeyEvent(QTest::Press, focus, key, QString(c), Qt::NoModifier);
    QTest::qWait(30); // the key is held a moment, as a finger holds it
    QTest::sendKeyEvent(QTest::Release, focus, key, QString(c), Qt::NoModifier);
    QTest::qWait(30);
}

TEST(UfnEditorTyping, TheBoxSaysWhatTheChangerKeepsAndWhereTypingStops)
{
    EditTabRig rig;
    ASSERT_TRUE(rig.started);
    ASSERT_TRUE(makeActive(rig.window.get()));
    UfnEditor& editor = rig.panels->ufnEditor();
    rig.tab().cmdUFEdit()->click();
    ASSERT_TRUE(editor.picUFEdit()->isVisible());
    QLineEdit* box = editor.Text1(1);
    box->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([box] { return box->hasFocus(); }));
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    QToolTip::hideText();

    // An em dash: the changer stores a blank for it, and the box says so after the key is up.
    type(QChar(0x2014));
    EXPECT_EQ(box->text(), " ");
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("The changer cannot store \"\u2014\"")))
        << QToolTip::text().toStdString();

    // Typing up to 25 characters: the 25th says that typing stops there; a 26th letter is
    // dropped and says so again; a full stop still goes in.
    for (const QChar c : QStringLiteral("abcdefghijklmnopqrstuvw"))
        type(c);
    ASSERT_EQ(box->text().size(), 24);
    QToolTip::hideText();
    type(u'x');
    EXPECT_EQ(box->text().size(), 25);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("A name takes 25 typed characters"))) << QToolTip::text().toStdString();
    QToolTip::hideText();
    type(u'y');
    EXPECT_EQ(box->text().size(), 25);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("A name takes 25 typed characters"))) << QToolTip::text().toStdString();
    type(u'.');
    EXPECT_EQ(box->text().size(), 26);
    QToolTip::hideText();
}

} // namespace
