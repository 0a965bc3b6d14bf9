#include "panel/DiscTrackLists.h"

#include "panel/ControlTab.h"
#include "platform/LineFile.h"
#include "platform/SharedProcs.h"
#include "store/DataFiles.h"
#include "store/TitleFile.h"
#include "titles/DiscListFile.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <iterator>
#include <optional>

namespace tarvex {

namespace {

const QByteArray kJoin = "_@_";

// The bracketed number of a tag without its blank: "[  5]".
QByteArray tagKey(int16_t n)
{
    return Bracket_Number(n).chopped(1);
}

// Up to n bytes from pos on, as QByteArray::mid gives them, without a copy.
QByteArrayView midView(QByteArrayView text, qsizetype pos, qsizetype n = -1)
{
    const qsizetype from = std::clamp<qsizetype>(pos, 0, text.size());
    const qsizetype left = text.size() - from;
    return text.sliced(from, n < 0 || n > left ? left : n);
}

// A hidden list item split at its last "_@_", as views into it: the title, and the
// bracketed number with the kind group ("[  5]32"). A bare tag item is all tail.
struct HiddenItem {
    QByteArrayView title;
    QByteArrayView tail;
    bool bare;
};

HiddenItem splitHidden(QByteArrayView item)
{
    const qsizetype p = item.lastIndexOf(kJoin);
    if (p < 0)
        return {QByteArrayView(), item, true};
    return {item.first(p), item.sliced(p + kJoin.size()), false};
}

// The first item that begins with the bracketed number, -1 for none.
int findTag(const ListCombo& list, const QByteArray& key)
{
    for (int i = 0; i < list.count(); ++i) {
        if (list.item(i).startsWith(key))
            return i;
    }
    return -1;
}

} // namespace

DiscTrackLists::DiscTrackLists(ControlTab& tab, Shared& shared, PanelState& state)
    : m_tab(tab), m_shared(shared), m_state(state)
{
    for (ListCombo* list : {tab.cmbDTTL, tab.cmbTTTL}) {
        if (!list->onClick)
            list->onClick = [this] { m_state.SuppressListClick = false; };
    }
    for (int i = 0; i < int(tab.optDiscSellect.size()); ++i)
        QObject::connect(tab.optDiscSellect[size_t(i)], &QRadioButton::clicked, [this, i] { optDiscSellect_Click(i); });
    for (int i = 0; i < int(tab.optStringSellect.size()); ++i)
        QObject::connect(tab.optStringSellect[size_t(i)], &QRadioButton::clicked,
                         [this, i] { optStringSellect_Click(i); });
}

void DiscTrackLists::selectQuietly(int index)
{
    m_state.SuppressListClick = true;
    m_tab.cmbDTTL->setListIndex(index);
    m_state.SuppressListClick = false;
}

bool DiscTrackLists::Open_TMPFile_DISC(const QString& dataDir, QString* error)
{
    m_tab.cmbDTTL->clearItems();
    m_tab.cmbDTNS.clear();
    m_tab.cmbDTS.clear();
    const int16_t curDisc = m_shared.status.CurDiscNo;
    const QByteArray key = tagKey(curDisc);

    const auto content = readLineContent(discListPath(dataDir), error);
    if (content) {
        // Built from the file's lines in place and put into each list in one step.
        static const QByteArray defaultKind = DiscListRecord().mediaKind;
        std::vector<QByteArrayView> shown;
        std::vector<QByteArray> hidden;
        std::vector<int> current;
        forEachDiscListRecord(*content, [&](const auto& lines, size_t count) {
            const QByteArrayView line1 = lines[0];
            if (line1.startsWith(key))
                current.push_back(int(shown.size()));
            shown.push_back(line1);
            char group[12];
            const auto groupEnd =
                std::to_chars(group, std::end(group),
                              kindGroup(parseNumber(count > 1 ? lines[1] : QByteArrayView(defaultKind)).value_or(0)))
                    .ptr;
            // "<title>_@_<tag><group>", made in one allocation.
            const QByteArrayView parts[] = {midView(line1, 6), kJoin, midView(line1, 0, 5),
                                            QByteArrayView(group, groupEnd - group)};
            qsizetype size = 0;
            for (const QByteArrayView part : parts)
                size += part.size();
            QByteArray item(size, Qt::Uninitialized);
            char* out = item.data();
            for (const QByteArrayView part : parts)
                out = std::copy(part.begin(), part.end(), out);
            hidden.push_back(std::move(item));
        });
        m_tab.cmbDTTL->addItems(shown);
        // The disc in the player is selected as each of its items would be when added.
        for (const int i : current) {
            m_state.CurDiscIndex = int16_t(i);
            selectQuietly(i);
        }
        m_tab.cmbDTS.assign(hidden);
        m_tab.cmbDTNS.assign(std::move(hidden));
    }

    if (curDisc > m_shared.MaxDiscNo)
        ControlTab::setText(m_tab.txtDTTL, key + " * This DISC Slot cannot be supported. *");
    else
        ControlTab::setText(m_tab.txtDTTL, m_tab.cmbDTTL->text());
    return content.has_value();
}

void DiscTrackLists::optDiscSellect_Click(int index)
{
    const int excluded = index == 0 ? 255 : index == 1 ? 16 : 32;
    rebuildDiscList(excluded, !m_tab.optStringSellect[0]->isChecked());
}

void DiscTrackLists::optStringSellect_Click(int index)
{
    const int excluded = m_tab.optDiscSellect[0]->isChecked() ? 0 : m_tab.optDiscSellect[1]->isChecked() ? 16 : 32;
    rebuildDiscList(excluded, index == 1);
}

void DiscTrackLists::rebuildDiscList(int excludedGroup, bool byName)
{
    ListCombo& list = *m_tab.cmbDTTL;
    list.clearItems();
    const std::vector<QByteArray>& source = (byName ? m_tab.cmbDTS : m_tab.cmbDTNS).items();
    std::vector<QByteArray> items;
    items.reserve(source.size());
    // The disc in the player, else the nearest listed one; the first wins a tie.
    int best = 255;
    int nearest = -1;
    for (const QByteArray& hiddenItem : source) {
        const HiddenItem h = splitHidden(hiddenItem);
        const int k = parseNumber(midView(h.tail, 5)).value_or(0) & 0x30;
        if (k == excludedGroup)
            continue;
        const QByteArrayView tag = midView(h.tail, 0, 5);
        QByteArray item;
        item.reserve(tag.size() + 1 + h.title.size());
        item.append(tag).append(' ').append(h.title);
        const int n = parseNumber(midView(item, 1, 3)).value_or(-1000);
        const int distance = std::abs(m_shared.status.CurDiscNo - n);
        if (distance < best) {
            best = distance;
            nearest = int(items.size());
        }
        items.push_back(std::move(item));
    }
    list.addItems(std::vector<QByteArrayView>(items.begin(), items.end()));
    // Selecting each nearer item in turn, its click told to send nothing, leaves the last
    // of them selected: that one is selected alone.
    if (nearest >= 0)
        selectQuietly(nearest);
    m_state.SuppressListClick = false;
    m_tab.txtDTTL->setVisible(true);
}

int DiscTrackLists::Find_Disc_List_Index(int16_t discNo, int list)
{
    const QByteArray key = tagKey(discNo);
    if (list == 0) {
        ListCombo& combo = *m_tab.cmbDTTL;
        if (const int i = findTag(combo, key); i >= 0)
            return i;
        combo.addItem(Bracket_Number(discNo));
        return combo.count() - 1;
    }
    if (list != 1 && list != 2)
        return 0;
    HiddenList& hidden = list == 1 ? m_tab.cmbDTNS : m_tab.cmbDTS;
    for (int i = 0; i < hidden.count(); ++i) {
        if (splitHidden(hidden.item(i)).tail.startsWith(key))
            return i;
    }
    return hidden.add(Bracket_Number(discNo));
}

int16_t DiscTrackLists::Open_Track_Title(const QString& path)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return 255;
    const auto read = readTitleFile(path);
    if (!read)
        return 255;
    if (!read->lines().empty()) {
        const TitleFileForLists file = titleFileForLists(*read, HighestTrackNo);
        m_state.ShownMinTno = file.minTno;
        m_state.ShownMaxTno = file.maxTno;
        const int16_t curDisc = m_shared.status.CurDiscNo;

        if (const auto& title = file.discTitle) {
            const QByteArray& d = *title;
            ListCombo& combo = *m_tab.cmbDTTL;
            const int i = Find_Disc_List_Index(curDisc, 0);
            combo.setItem(i, combo.item(i).left(6) + d);
            for (int list : {1, 2}) {
                HiddenList& hidden = list == 1 ? m_tab.cmbDTNS : m_tab.cmbDTS;
                const int k = Find_Disc_List_Index(curDisc, list);
                const HiddenItem h = splitHidden(hidden.item(k));
                // A bare tag item has no title part to replace; it stays as it is.
                if (!h.bare)
                    hidden.setItem(k, d + kJoin + h.tail.toByteArray());
            }
        }

        ListCombo& tracks = *m_tab.cmbTTTL;
        const int16_t first = m_state.ShownMinTno;
        {
            const std::vector<QByteArray>& titles = file.titles;
            size_t next = 0;
            for (int t = first; t <= m_state.ShownMaxTno && next < titles.size(); ++t, ++next) {
                const QByteArray text = Bracket_Number(int16_t(t)) + titles[next];
                if (t - first < tracks.count())
                    tracks.setItem(t - first, text);
                else
                    tracks.addItem(text);
            }
        }

        if (const auto& artist = file.artist; artist && !artist->isEmpty())
            ControlTab::setText(m_tab.txtArtistAUDIO, *artist);

        // Tracks the file gives no title for still get their tags, counted from the first.
        const int trackCount = m_state.ShownMaxTno - first + 1;
        while (tracks.count() < trackCount)
            tracks.addItem(Bracket_Number(int16_t(first + tracks.count())));
    }

    ControlTab::setText(m_tab.txtDTTL, m_tab.cmbDTTL->item(m_state.CurDiscIndex));
    // The track in the player by its tag, so a disc whose first track is not 1 shows the right one.
    ControlTab::setText(m_tab.txtTTTL, m_tab.cmbTTTL->item(findTag(*m_tab.cmbTTTL, tagKey(m_shared.status.CurTrackNo))));
    return 0;
}

void DiscTrackLists::ALL_DTTL_READ(const QString& dataDir)
{
    if (m_state.ShownPlayMode != m_state.ListReloadPlayMode && m_state.ShownPlayMode == 0
        && !m_shared.ModeChangePending) {
        Open_TMPFile_DISC(dataDir);
        m_state.ListReloadPlayMode = m_state.ShownPlayMode;
    }
}

} // namespace tarvex
