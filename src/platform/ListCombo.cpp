#include "platform/ListCombo.h"

#include "platform/Codec.h"

#include <QScopedValueRollback>
#include <QSignalBlocker>

namespace tarvex {

ListCombo::ListCombo(QWidget* parent) : QComboBox(parent)
{
    setInsertPolicy(QComboBox::NoInsert);
    connect(this, &QComboBox::activated, this, [this] { runClick(); });
}

void ListCombo::addItem(const QByteArray& text)
{
    insertItem(count(), text);
}

void ListCombo::insertItem(int index, const QByteArray& text)
{
    const QSignalBlocker block(this);
    const int selected = currentIndex();
    QComboBox::insertItem(index, fromCp1252(text));
    // Qt selects the first item put into an empty box; an item list starts unselected.
    if (selected < 0 && currentIndex() >= 0)
        QComboBox::setCurrentIndex(-1);
}

void ListCombo::addItems(const std::vector<QByteArray>& texts)
{
    QStringList decoded;
    decoded.reserve(qsizetype(texts.size()));
    for (const QByteArray& text : texts)
        decoded << fromCp1252(text);
    const QSignalBlocker block(this);
    const int selected = currentIndex();
    QComboBox::insertItems(count(), decoded);
    if (selected < 0 && currentIndex() >= 0)
        QComboBox::setCurrentIndex(-1);
}

void ListCombo::removeItem(int index)
{
    const QSignalBlocker block(this);
    QComboBox::removeItem(index);
}

QByteArray ListCombo::item(int index) const
{
    if (index < 0 || index >= count())
        return {};
    return toCp1252(itemText(index));
}

void ListCombo::setItem(int index, const QByteArray& text)
{
    if (index < 0 || index >= count())
        return;
    const QSignalBlocker block(this);
    setItemText(index, fromCp1252(text));
}

void ListCombo::clearItems()
{
    const QSignalBlocker block(this);
    clear();
}

void ListCombo::setListIndex(int index)
{
    if (index < -1 || index >= count())
        return;
    {
        const QSignalBlocker block(this);
        QComboBox::setCurrentIndex(index);
    }
    if (!m_inClick)
        runClick();
}

QByteArray ListCombo::text() const
{
    return toCp1252(currentText());
}

void ListCombo::runClick()
{
    if (m_inClick || !onClick)
        return;
    const QScopedValueRollback<bool> inClick(m_inClick, true);
    onClick();
}

} // namespace tarvex
