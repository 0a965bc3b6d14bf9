// Where the focus goes on the Edit tab with the keyboard, in the active main window on an
// X server.

#include "titles/EditTabRig.h"
#include "titles/UfnEditor.h"
#include "windowed/ActiveWindow.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

using namespace tarvex;
using namespace tarvex::test;

namespace {

TEST(EditTabFocus, TheFocusCyclesFromTheUserFileButtonsWithTheKeyboard)
{
    EditTabRig rig;
    ASSERT_TRUE(rig.started);
    ASSERT_TRUE(makeActive(rig.window.get()));
    TextEditTab& tab = rig.tab();
    UfnEditor& editor = rig.panels->ufnEditor();

    // The editor closed: Tab from its open button goes back to the number box.
    tab.cmdUFEdit()->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(tab.cmdUFEdit(), Qt::Key_Tab);
    EXPECT_TRUE(tab.cmbTextDno()->hasFocus() || tab.cmbTextDno()->lineEdit()->hasFocus())
        << qPrintable(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : "none");
    // A click elsewhere keeps its target.
    tab.cmdUFEdit()->setFocus(Qt::OtherFocusReason);
    tab.TxtDTitle1()->setFocus(Qt::MouseFocusReason);
    EXPECT_TRUE(tab.TxtDTitle1()->hasFocus());

    // The editor open: Tab from its close button goes to the first name box.
    tab.cmdUFEdit()->click();
    ASSERT_TRUE(editor.picUFEdit()->isVisible());
    editor.cmdUFEQuit()->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(editor.cmdUFEQuit(), Qt::Key_Tab);
    EXPECT_TRUE(editor.Text1(1)->hasFocus());
}

} // namespace
