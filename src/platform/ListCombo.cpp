/*
 * Holds the box's items as decoded strings in a flat list model it owns, converting between 8-bit
 * bytes and QString with the CP1252 codec on every add, read and write. Item and selection changes
 * made through its methods run under a signal blocker, so the box's own signals report none of
 * them. The click handler runs on a user's activation or from setListIndex, and m_inClick, set
 * while it runs, keeps it from starting again inside itself.
 */
#include "platform/ListCombo.h"

#include "platform/Codec.h"

#include <QAbstractListModel>
#include <QScopedValueRollback>
#include <QSignalBlocker>

#include <algorithm>

namespace tarvex {

// The items as plain texts: a list of 400 discs goes in as one block of strings, without
// an item object and a value map for each, as a standard item model would make.
class ListCombo::Texts : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

    // Only the invisible root has rows; any valid parent has none, which keeps the model a flat
    // list.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_texts.size()); }

    QVariant data(const QModelIndex& index, int role) const override
    {
        // Only the display and edit roles carry text; any other role, or an index that is foreign
        // or out of range, gives an empty variant.
        if (!holds(index) || (role != Qt::DisplayRole && role != Qt::EditRole))
            return {};
        return m_texts.at(index.row());
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (!holds(index) || (role != Qt::DisplayRole && role != Qt::EditRole))
            return false;
        m_texts[index.row()] = value.toString();
        emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
        return true;
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return holds(index) ? Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
    }

    bool insertRows(int row, int count, const QModelIndex& parent = {}) override
    {
        if (parent.isValid() || count < 1 || row < 0 || row > m_texts.size())
            return false;
        // New rows hold empty strings and go in through the same path as decoded texts.
        insert(row, QStringList(count));
        return true;
    }

    bool removeRows(int row, int count, const QModelIndex& parent = {}) override
    {
        if (parent.isValid() || count < 1 || row < 0 || row + count > m_texts.size())
            return false;
        beginRemoveRows({}, row, row + count - 1);
        m_texts.remove(row, count);
        endRemoveRows();
        return true;
    }

    void insert(int row, const QStringList& texts)
    {
        if (texts.isEmpty())
            return;
        beginInsertRows({}, row, row + int(texts.size()) - 1);
        if (m_texts.isEmpty()) {
            m_texts = texts; // shared, not copied
        } else {
            // Blanks go in first so the tail moves once, then are overwritten: inserting x, y at
            // row 1 of a, b gives a, x, y, b.
            m_texts.insert(row, texts.size(), QString());
            std::copy(texts.begin(), texts.end(), m_texts.begin() + row);
        }
        endInsertRows();
    }

    // As the standard item model's clear: one reset.
    void clear()
    {
        beginResetModel();
        m_texts.clear();
        endResetModel();
    }

private:
    bool holds(const QModelIndex& index) const
    {
        return index.isValid() && !index.parent().isValid() && index.model() == this && index.column() == 0
               && index.row() < m_texts.size();
    }

    QStringList m_texts;
};

ListCombo::ListCombo(QWidget* parent) : QComboBox(parent), m_texts(new Texts(this))
{
    setModel(m_texts);
    setInsertPolicy(QComboBox::NoInsert);
    // activated fires only on a user's choice, not when code sets the index, so code reaches the
    // handler through setListIndex instead.
    connect(this, &QComboBox::activated, this, [this] { runClick(); });
}

void ListCombo::addItem(const QByteArray& text)
{
    insertItem(count(), text);
}

void ListCombo::insertItem(int index, const QByteArray& text)
{
    // An index past the end appends and a negative one prepends: with three items, insertItem(9,
    // t) puts t at position 3.
    insertTexts(std::clamp(index, 0, count()), {fromCp1252(text)});
}

void ListCombo::addItems(const std::vector<QByteArrayView>& texts)
{
    QStringList decoded;
    decoded.reserve(qsizetype(texts.size()));
    for (const QByteArrayView text : texts)
        decoded << fromCp1252(text);
    insertTexts(count(), decoded);
}

void ListCombo::insertTexts(int index, const QStringList& texts)
{
    const QSignalBlocker block(this);
    // Read before the insert, so the check below can tell a box that was unselected from one that
    // already had a selection.
    const int selected = currentIndex();
    m_texts->insert(index, texts);
    // Qt selects the first item put into an empty box; an item list starts unselected.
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
    // An out-of-range position gives empty bytes, the same as an empty item.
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
    m_texts->clear();
}

void ListCombo::setListIndex(int index)
{
    // Only -1 or an existing position is taken; anything else changes nothing and runs no handler.
    if (index < -1 || index >= count())
        return;
    {
        const QSignalBlocker block(this);
        // Blocked so the box's own change signals stay silent; the handler runs once below
        // instead.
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
    // Put back to false when the handler returns, even by an exception, so the next click runs it
    // again.
    const QScopedValueRollback<bool> inClick(m_inClick, true);
    onClick();
}

} // namespace tarvex
