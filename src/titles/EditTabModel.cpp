/*
 * Holds the Edit tab model's writes and checks. Each setter stores a text and then calls onShow,
 * so the widgets redraw that field. startLoad empties everything of the previous disc. markChanged
 * counts edits only once EditLoadState is 255, so a load's own writes never mark the titles
 * changed. A changer-text file is cut to title-memory length and placed in grid rows by track
 * number, and the tracks it gave are recorded so a save can leave the others alone.
 */
#include "titles/EditTabModel.h"

#include "link/ChangerTextFile.h"
#include "platform/Codec.h"
#include "platform/LineFile.h"

namespace tarvex {

void EditTabModel::startLoad(int n)
{
    // Set first, so that every write the load makes afterwards is not counted as an edit until
    // finishLoad.
    EditLoadState = 0;
    EditDiscId = DiscIdRecord{};
    EditDiscSig.clear();
    EditDiscKind = 0;
    EditMinTno = 1;
    EditMaxTno = 1;
    EditDiscNo = int16_t(n);
    changerSideRead = false;
    changerSideFilled = false;
    changerTracksRead.clear();
    userFileKnown = false;
    musicTypeKnown = false;
    slotAtLoad = DiscIdRecord{};
    slotAtLoadSig.clear();
    slotSeen.clear();
}

int16_t EditTabModel::firstRowTrackNo() const
{
    if (trackRows.empty())
        return 0;
    // A track number that does not parse gives 0, the same as having no rows.
    return int16_t(parseNumber(trackRows.front().trackNo).value_or(0));
}

void EditTabModel::setDiscTitle(Side s, const QString& text)
{
    texts(s).discTitle = text;
    if (onShow)
        onShow(Field::DiscTitle, s, 0);
}

void EditTabModel::setArtist(Side s, const QString& text)
{
    texts(s).artist = text;
    if (onShow)
        onShow(Field::Artist, s, 0);
}

void EditTabModel::setTrackTitle(Side s, int row, const QByteArray& text)
{
    // Rows count from 1. A row outside the grid is dropped without calling onShow.
    if (row < 1 || row > trackRowCount())
        return;
    trackRows[size_t(row - 1)].title(s) = text;
    if (onShow)
        onShow(Field::TrackTitle, s, row);
}

void EditTabModel::setTrackTitles(Side s, const std::vector<QByteArray>& titles)
{
    // Only min(titles, rows) rows are written: extra titles are dropped and extra rows keep their
    // titles. Row 0 in onShow stands for the whole column, and nothing is shown when nothing was
    // written.
    const size_t rows = std::min(titles.size(), trackRows.size());
    for (size_t r = 0; r < rows; ++r)
        trackRows[r].title(s) = titles[r];
    if (onShow && rows > 0)
        onShow(Field::TrackTitle, s, 0);
}

void EditTabModel::setUserFile(uint8_t byte)
{
    userFile = byte;
    if (onShow)
        onShow(Field::UserFile, Side::Changer, 0);
}

void EditTabModel::setMusicType(int code)
{
    // Goes through the list position to normalise the code: 5 gives index 4 and then code 5, while
    // 1, 29 or a negative code all end as 0.
    musicType = musicTypeCode(musicTypeIndex(code));
    if (onShow)
        onShow(Field::MusicType, Side::Changer, 0);
}

void EditTabModel::clearTexts()
{
    setMusicType(0);
    setUserFile(0);
    for (Side s : {Side::Pc, Side::Changer}) {
        setDiscTitle(s, {});
        setArtist(s, {});
        // Empty arrays, one per row, so every row's title is cleared.
        setTrackTitles(s, std::vector<QByteArray>(trackRows.size()));
    }
}

bool EditTabModel::markChanged()
{
    if (EditLoadState != 255)
        return false;
    TextChanged = true;
    if (onChangedMark)
        onChangedMark(true);
    return true;
}

void EditTabModel::changerSideEdited()
{
    // Set only when the edit counted, so writes made during a load do not claim the side was
    // filled by the user.
    if (markChanged())
        changerSideFilled = true;
}

void EditTabModel::clearChanged()
{
    TextChanged = false;
    if (onChangedMark)
        onChangedMark(false);
}

bool EditTabModel::hasDiscId() const
{
    // Value 1 is the slot, so it takes no part in whether an id is known.
    return EditDiscId.value(2) != 0 || EditDiscId.value(3) != 0 || EditDiscId.value(4) != 0
        || EditDiscId.value(5) != 0;
}

EditTabModel::ChangerSide EditTabModel::changerSide(const ChangerText& text, int discNo)
{
    const auto cut = [](const std::optional<QByteArray>& t) {
        return t ? std::optional<QByteArray>(t->left(kMemoryTitleLength)) : std::nullopt;
    };
    ChangerSide side;
    side.artist = cut(text.find(ChangerText::Kind::Artist, discNo));
    side.discTitle = cut(text.find(ChangerText::Kind::DiscTitle, discNo));
    for (auto& [t, title] : text.tracks(1))
        side.tracks.emplace_back(t, title.left(kMemoryTitleLength));
    return side;
}

void EditTabModel::fillChangerSide(const ChangerText& text)
{
    const ChangerSide side = changerSide(text, EditDiscNo);
    if (side.artist)
        setArtist(Side::Changer, fromCp1252(*side.artist));
    if (side.discTitle)
        setDiscTitle(Side::Changer, fromCp1252(*side.discTitle));
    for (const auto& [t, title] : side.tracks) {
        for (int r = 1; r <= trackRowCount(); ++r) {
            // A track without a matching row is skipped and not recorded as read. When rows repeat
            // a number, the first matching row takes the title.
            if (parseNumber(trackRows[size_t(r - 1)].trackNo) == t) {
                setTrackTitle(Side::Changer, r, title);
                changerTracksRead.insert(t);
                break;
            }
        }
    }
}

std::vector<std::optional<QByteArray>> EditTabModel::changerTrackTitles(int cut) const
{
    std::vector<std::optional<QByteArray>> titles;
    for (const TrackRow& row : trackRows) {
        // A track the changer did not send, whose cell the user left empty, keeps what the
        // changer's memory holds.
        if (row.changer.isEmpty() && !changerTracksRead.count(parseNumber(row.trackNo).value_or(-1)))
            titles.emplace_back();
        else
            titles.emplace_back(row.changer.left(cut));
    }
    return titles;
}

bool EditTabModel::isLoaded(const DiscIdRecord& disc) const
{
    if (!loaded() || disc.value(1) != EditDiscNo)
        return false;
    for (int i = 2; i <= 5; ++i) {
        if (disc.value(i) != EditDiscId.value(i))
            return false;
    }
    return true;
}

EditTabModel::SubmitRoad EditTabModel::submitRoad(const DiscIdRecord& lookedUp) const
{
    // Any mismatch, including no completed load, leads to LoadOther.
    return isLoaded(lookedUp) ? SubmitRoad::ShowLoaded : SubmitRoad::LoadOther;
}

} // namespace tarvex
