// The Edit tab's disc number box as a user types into it: real key and mouse events to
// the focused widget of the active main window on an X server, where an inline completion
// or a focus rule shows itself as it would to the user.

#include "titles/EditTabRig.h"
#include "windowed/ActiveWindow.h"

#include "link/Shared.h"
#include "titles/DiscData.h"
#include "titles/EditTabModel.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

using namespace tarvex;
using namespace tarvex::test;

namespace {

struct NumberBoxTyping : ::testing::Test {
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "these tests need an X server";
        ASSERT_TRUE(rig.started);
        // Each disc known to the PC, so that no box takes the focus from the window.
        for (int n : {1, 12, 13, 130}) {
            sim::Slot cd = sim::Slot::audioCd(2, "Memory " + QByteArray::number(n), "Artist");
            cd.trackTitles = {{1, "M1"}, {2, "M2"}};
            rig.changer.model.database.slot(n) = cd;
            ASSERT_TRUE(rig.knownDisc(n, 2, qPrintable("PC " + QString::number(n))));
        }
        ASSERT_TRUE(rig.chooseDisc(12));
        ASSERT_EQ(model().EditDiscNo, 12);

        activeAgain();
        // The user clicks into the box, which then holds the loaded disc's item.
        QTest::mouseClick(box()->lineEdit(), Qt::LeftButton);
        ASSERT_TRUE(box()->hasFocus() || box()->lineEdit()->hasFocus());
        ASSERT_EQ(box()->currentText(), " 12");
        rig.boxes.clear();
    }

    void activeAgain() { ASSERT_TRUE(makeActive(rig.window.get())); }
    EditTabModel& model() { return rig.tab().model(); }
    DiscNumberBox* box() { return rig.tab().cmbTextDno(); }
    static QWidget* focused()
    {
        QWidget* w = QApplication::focusWidget();
        EXPECT_NE(w, nullptr) << "the focus left the window";
        return w ? w : QApplication::activeWindow();
    }
    static void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(focused(), k, mods); }
    static void type(const char* digits) { QTest::keyClicks(focused(), QString::fromLatin1(digits)); }

    EditTabRig rig;
};

TEST_F(NumberBoxTyping, ATypedNumberIsTheNumberLoaded)
{
    // Over the selected item: the digits replace it, and Load takes the typed number.
    key(Qt::Key_End);
    key(Qt::Key_Home, Qt::ShiftModifier);
    type("13");
    EXPECT_EQ(box()->currentText(), "13");
    ASSERT_TRUE(rig.tab().loadButton()->isEnabled());
    QTest::mouseClick(rig.tab().loadButton(), Qt::LeftButton);
    EXPECT_EQ(model().EditDiscNo, 13);
    EXPECT_EQ(rig.tab().TxtDTitle1()->text(), "PC 13");
    activeAgain();

    // Backspace empties the box and disables Load; a digit typed enables it, Enter loads.
    QTest::mouseClick(box()->lineEdit(), Qt::LeftButton);
    key(Qt::Key_Backspace);
    EXPECT_EQ(box()->currentText(), "");
    EXPECT_FALSE(rig.tab().loadButton()->isEnabled());
    type("1");
    EXPECT_TRUE(rig.tab().loadButton()->isEnabled());
    key(Qt::Key_Return);
    EXPECT_EQ(model().EditDiscNo, 1);
    EXPECT_EQ(rig.tab().TxtDTitle1()->text(), "PC 1");
    activeAgain();

    // Three digits, no completion to another item: 130 is 130, and a fourth digit is swallowed.
    QTest::mouseClick(box()->lineEdit(), Qt::LeftButton);
    key(Qt::Key_Delete);
    type("130");
    EXPECT_EQ(box()->currentText(), "130");
    key(Qt::Key_End);
    type("4");
    EXPECT_EQ(box()->currentText(), "130");
    key(Qt::Key_Return);
    EXPECT_EQ(model().EditDiscNo, 130);
    EXPECT_EQ(rig.tab().TxtDTitle1()->text(), "PC 130");
    EXPECT_TRUE(rig.boxes.isEmpty()) << rig.boxes.join('|').toStdString();
}

TEST_F(NumberBoxTyping, ANumberTheListRefusesLeavesLoadDisabledAndSaysWhy)
{
    // In changer mode 1 only the list's numbers may be loaded; the list holds 1 to 400.
    rig.shared.status.ChangerMode = 1;
    key(Qt::Key_Backspace);
    type("0");
    EXPECT_FALSE(rig.tab().loadButton()->isEnabled());
    EXPECT_EQ(rig.window->lbTextInfo()->text(), "Disc 0 is not in the changer's disc list.");
    key(Qt::Key_Return);
    EXPECT_EQ(model().EditDiscNo, 12);
    activeAgain();
    // The number finished to one the list holds enables Load again.
    type("13");
    EXPECT_EQ(box()->currentText(), "013");
    EXPECT_TRUE(rig.tab().loadButton()->isEnabled());
    key(Qt::Key_Return);
    EXPECT_EQ(model().EditDiscNo, 13);
    rig.shared.status.ChangerMode = 2;
}

} // namespace
