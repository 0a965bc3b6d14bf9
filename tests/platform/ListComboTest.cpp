/*
 * Checks ListCombo, a combo box whose items are byte strings. Items added through its own byte
 * calls or through QComboBox's QString calls read back the same. Nothing is selected until code or
 * a key picks an item. The onClick handler runs once for each change of selection, also when the
 * handler itself moves the selection.
 */
#include "platform/ListCombo.h"

#include <QAbstractItemView>
#include <QTest>
#include <gtest/gtest.h>

using namespace tarvex;

TEST(ListComboTest, ItemsAreEightBitTextAndStartUnselected)
{
    ListCombo box;
    int runs = 0;
    box.onClick = [&] { ++runs; };
    box.addItem("[  1] Caf\xE9 \x80");
    box.addItem("[  2] Two");
    box.insertItem(0, "[  0] First");
    EXPECT_EQ(box.listIndex(), -1);
    EXPECT_EQ(box.item(1), "[  1] Caf\xE9 \x80");
    box.setItem(2, "[  2] Renamed");
    EXPECT_EQ(box.item(2), "[  2] Renamed");
    // Index 3 is one past the last of three items, and it reads as an empty byte array rather than
    // failing.
    EXPECT_EQ(box.item(3), QByteArray());
    box.removeItem(0);
    EXPECT_EQ(box.count(), 2);
    box.clearItems();
    EXPECT_EQ(box.count(), 0);

    // Many at once, as one by one: at the end, unselected, no handler run.
    box.addItem("[  1] One");
    box.addItems({"[  2] Caf\xE9", "[  3] Three"});
    EXPECT_EQ(box.count(), 3);
    EXPECT_EQ(box.item(1), "[  2] Caf\xE9");
    EXPECT_EQ(box.listIndex(), -1);
    EXPECT_EQ(runs, 0);
}

TEST(ListComboTest, SelectionFromCodeOrByTheUserRunsTheHandlerOnce)
{
    ListCombo box;
    for (const char* item : {"a", "b", "c"})
        box.addItem(item);
    std::vector<int> seen;
    box.onClick = [&] { seen.push_back(box.listIndex()); };

    box.setListIndex(1);
    // -1 clears the selection and counts as a change, so the handler runs and sees -1.
    box.setListIndex(-1);
    box.setListIndex(7); // no such item: nothing happens
    EXPECT_EQ(seen, (std::vector<int>{1, -1}));

    seen.clear();
    box.setListIndex(0);
    // Down from item 0 moves to item 1, a change made by the user, so the handler sees 1 and
    // text() gives that item's bytes.
    QTest::keyClick(&box, Qt::Key_Down);
    EXPECT_EQ(seen, (std::vector<int>{0, 1}));
    EXPECT_EQ(box.text(), "b");
}

TEST(ListComboTest, HandlerThatPutsTheSelectionBackDoesNotBounce)
{
    ListCombo box;
    for (const char* item : {"a", "b", "c"})
        box.addItem(item);
    int runs = 0;
    // The nested setListIndex(2) changes the selection without running the handler again, so each
    // change from outside counts as exactly one run.
    box.onClick = [&] {
        ++runs;
        box.setListIndex(2); // back to the disc in the player
    };
    box.setListIndex(0);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(box.listIndex(), 2);
    QTest::keyClick(&box, Qt::Key_Up);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(box.listIndex(), 2);
}

TEST(ListComboTest, ItemsServeTheComboBoxsOwnCallsThePopupAndAnEditableBox)
{
    ListCombo box;
    box.addItems({"[  1] One", "[  3] Three"});
    box.insertItem(1, "[  2] Two");
    box.insertItem(99, "[  4] Four"); // past the end: appended
    EXPECT_EQ(box.count(), 4);
    EXPECT_EQ(box.itemText(1), QStringLiteral("[  2] Two"));
    EXPECT_EQ(box.findText(QStringLiteral("[  3] Three")), 2);
    EXPECT_EQ(box.view()->model()->rowCount(), 4);
    box.setItemText(0, QStringLiteral("[  1] Eins"));
    EXPECT_EQ(box.item(0), "[  1] Eins");
    // Through a QComboBox reference, addItem takes a QString, yet the byte list still gains the
    // item, with U+00E9 stored as the single byte E9.
    QComboBox& plain = box;
    plain.addItem(QStringLiteral("[  5] Caf\u00E9"));
    EXPECT_EQ(box.item(4), "[  5] Caf\xE9");
    box.removeItem(3);
    EXPECT_EQ(box.item(3), "[  5] Caf\xE9");
    EXPECT_EQ(box.listIndex(), -1);
    EXPECT_TRUE(box.model()->flags(box.model()->index(0, 0)).testFlag(Qt::ItemIsEnabled));

    // An editable box shows the chosen item in its field; emptying the list empties it.
    box.setEditable(true);
    box.setListIndex(1);
    EXPECT_EQ(box.text(), "[  2] Two");
    box.clearItems();
    EXPECT_EQ(box.count(), 0);
    EXPECT_EQ(box.text(), QByteArray());
    EXPECT_EQ(box.listIndex(), -1);
}
