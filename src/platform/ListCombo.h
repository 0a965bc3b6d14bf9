#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QComboBox>

#include <functional>
#include <vector>

namespace tarvex {

// A combo box of plain 8-bit text items addressed by position from 0. Choosing an item
// runs the click handler; so does writing the selected position from code, once, as a
// user's choice would. A write made from inside the handler only moves the selection,
// so a handler that puts the selection back can never bounce it back and forth.
class ListCombo : public QComboBox
{
    Q_OBJECT

public:
    explicit ListCombo(QWidget* parent = nullptr);

    std::function<void()> onClick;

    void addItem(const QByteArray& text);
    // Adds the items at the end in one step.
    void addItems(const std::vector<QByteArrayView>& texts);
    void insertItem(int index, const QByteArray& text);
    void removeItem(int index);
    QByteArray item(int index) const;
    void setItem(int index, const QByteArray& text);
    // Removes every item; nothing is selected and no handler runs.
    void clearItems();

    int listIndex() const { return currentIndex(); }
    // -1 selects nothing.
    void setListIndex(int index);

    // The selected item, or what stands in the edit field of an editable box.
    QByteArray text() const;

private:
    class Texts;

    void runClick();
    // Puts decoded items in at index, leaving an unselected list unselected.
    void insertTexts(int index, const QStringList& texts);

    Texts* m_texts;
    bool m_inClick = false;
};

} // namespace tarvex
