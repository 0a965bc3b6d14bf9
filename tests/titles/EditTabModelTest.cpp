// The Edit tab's loaded disc without widgets: its start and end, the change mark, what a
// save may send to the changer, the changer side taken from the changer-text file, and which
// road Submit Changes takes.

#include "titles/EditTabModel.h"

#include "link/ChangerTextFile.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace tarvex;

namespace {

DiscIdRecord disc(int n, int16_t a, int16_t b = 0x22, int16_t c = 0x33, int16_t d = 0x44)
{
    DiscIdRecord id;
    id.values = {int16_t(n), a, b, c, d};
    return id;
}

EditTabModel loadedDisc(int n, const DiscIdRecord& id)
{
    EditTabModel m;
    m.startLoad(n);
    m.EditDiscId = id;
    m.EditMaxTno = 9;
    m.finishLoad();
    return m;
}

TEST(EditTabModel, ALoadStartsAfreshAndOnlyALoadedDiscTakesEdits)
{
    EditTabModel m = loadedDisc(12, disc(12, 0x11));
    std::vector<bool> marks;
    m.onChangedMark = [&](bool on) { marks.push_back(on); };
    m.changerSideRead = true;
    m.changerSideEdited();
    EXPECT_TRUE(m.TextChanged);
    EXPECT_TRUE(m.changerSideFilled);
    m.clearChanged();

    m.startLoad(13);
    EXPECT_EQ(m.EditDiscNo, 13);
    EXPECT_EQ(m.EditDiscId, DiscIdRecord{});
    EXPECT_EQ(m.EditMaxTno, 1);
    EXPECT_FALSE(m.changerSideRead);
    EXPECT_FALSE(m.changerSideFilled);
    // The load's own writes of the fields mark nothing.
    EXPECT_FALSE(m.markChanged());
    m.changerSideEdited();
    EXPECT_FALSE(m.TextChanged);
    EXPECT_FALSE(m.changerSideFilled);
    EXPECT_EQ(marks, (std::vector<bool>{true, false}));
}

TEST(EditTabModel, ASaveSendsTheChangerSideOnlyWhenItWasReadOrFilled)
{
    struct Case {
        bool read;
        bool pcEdit;
        bool changerEdit;
        bool uploads;
    } cases[] = {
        {true, true, false, true},
        {false, true, false, false}, // the empty side of a failed read would erase the changer's titles
        {false, false, true, true},  // typed or copied by the user
        {false, true, true, true},
    };
    for (const Case& c : cases) {
        EditTabModel m = loadedDisc(12, disc(12, 0x11));
        m.changerSideRead = c.read;
        if (c.pcEdit)
            m.markChanged();
        if (c.changerEdit)
            m.changerSideEdited();
        EXPECT_EQ(m.uploadsChangerSide(), c.uploads) << c.read << c.pcEdit << c.changerEdit;
    }
}

TEST(EditTabModel, TheChangerSideIsThisDiscsCutToWhatTheMemoryHolds)
{
    ChangerText text;
    const QByteArray longTitle = "A disc title longer than twenty";
    text.records = {{ChangerText::Kind::DiscTitle, 5, longTitle},
                    {ChangerText::Kind::Artist, 6, "Another disc"},
                    {ChangerText::Kind::Track, 1, "One of twenty-five chars."},
                    {ChangerText::Kind::Track, 3, "Out of turn"},
                    {ChangerText::Kind::Track, 2, "Two"},
                    {ChangerText::Kind::Track, 5, "After a gap"}};
    const EditTabModel::ChangerSide side = EditTabModel::changerSide(text, 5);
    EXPECT_EQ(side.discTitle, longTitle.left(20));
    EXPECT_EQ(side.artist, std::nullopt);
    using Track = std::pair<int, QByteArray>;
    // Every track the read gave, in track order, whatever the order and the gaps.
    EXPECT_EQ(side.tracks,
              (std::vector<Track>{{1, "One of twenty-five c"}, {2, "Two"}, {3, "Out of turn"}, {5, "After a gap"}}));
}

// The changer column of a one-disc read that left a track out, sent its tracks out of
// order, or began at track 3: every title the read stored is in its track's row, and a save
// sends none for a track the read did not give, unless the user typed one there.
TEST(EditTabModel, EveryTrackTheReadGaveIsInItsRowAndAMissingOneIsNeverSent)
{
    struct Case {
        const char* name;
        int first;
        std::vector<int> sent; // the track records of the read, in the stream's order
    } cases[] = {
        {"track 4 left out", 1, {1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
        {"tracks out of order", 1, {1, 2, 4, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        {"a first track of 3", 3, {3, 4, 5, 6, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditTabModel m = loadedDisc(12, disc(12, 0x11));
        ChangerText text;
        for (const int t : c.sent)
            text.records.push_back({ChangerText::Kind::Track, t, "T" + QByteArray::number(t)});
        const int last = *std::max_element(c.sent.begin(), c.sent.end());
        for (int t = c.first; t <= last; ++t)
            m.trackRows.push_back({QByteArray::number(t), "PC", {}});
        m.fillChangerSide(text);
        m.changerSideRead = true;
        std::vector<std::optional<QByteArray>> expected;
        for (int t = c.first; t <= last; ++t) {
            const bool given = std::find(c.sent.begin(), c.sent.end(), t) != c.sent.end();
            EXPECT_EQ(m.trackRows[size_t(t - c.first)].changer, given ? "T" + QByteArray::number(t) : QByteArray());
            expected.push_back(given ? std::optional<QByteArray>("T" + QByteArray::number(t)) : std::nullopt);
        }
        EXPECT_EQ(m.changerTrackTitles(20), expected);
        if (c.first == 1) {
            // A title the user typed into the row of the track the read left out goes out.
            m.trackRows[3].changer = "Typed";
            EXPECT_EQ(m.changerTrackTitles(20)[3], QByteArray("Typed"));
        }
    }
}

TEST(EditTabModel, SubmitChangesShowsOnlyTheLoadedDiscAndLoadsAnyOther)
{
    const EditTabModel m = loadedDisc(12, disc(12, 0x11));
    EXPECT_EQ(m.submitRoad(disc(12, 0x11)), EditTabModel::SubmitRoad::ShowLoaded);
    // Another slot, or the slot holding another disc now.
    EXPECT_EQ(m.submitRoad(disc(21, 0x11)), EditTabModel::SubmitRoad::LoadOther);
    EXPECT_EQ(m.submitRoad(disc(12, 0x12)), EditTabModel::SubmitRoad::LoadOther);
    // Nothing loaded yet, or a load still running.
    EditTabModel running;
    running.startLoad(12);
    running.EditDiscId = disc(12, 0x11);
    EXPECT_EQ(running.submitRoad(disc(12, 0x11)), EditTabModel::SubmitRoad::LoadOther);
}

TEST(EditTabModel, TheRoadsWritesAreShownAndEveryRowOutsideTheGridIsLeftOut)
{
    using Side = EditTabModel::Side;
    using Field = EditTabModel::Field;
    EditTabModel m;
    m.trackRows.resize(2);
    struct Shown {
        Field field;
        Side side;
        int row;
        bool operator==(const Shown&) const = default;
    };
    std::vector<Shown> shown;
    m.onShow = [&](Field f, Side s, int row) { shown.push_back({f, s, row}); };

    m.setDiscTitle(Side::Pc, "PC title");
    m.setArtist(Side::Changer, "Memory artist");
    m.setTrackTitle(Side::Changer, 2, "Two");
    m.setTrackTitle(Side::Pc, 3, "No row");
    m.setTrackTitle(Side::Pc, 0, "Header");
    EXPECT_EQ(m.pc.discTitle, "PC title");
    EXPECT_EQ(m.changer.artist, "Memory artist");
    EXPECT_EQ(m.trackRows[1].changer, "Two");
    EXPECT_TRUE(m.trackRows[1].pc.isEmpty());
    EXPECT_EQ(shown, (std::vector<Shown>{{Field::DiscTitle, Side::Pc, 0},
                                         {Field::Artist, Side::Changer, 0},
                                         {Field::TrackTitle, Side::Changer, 2}}));

    m.setUserFile(0x81);
    m.setMusicType(5);
    m.clearTexts();
    EXPECT_EQ(m.userFile, 0);
    EXPECT_EQ(m.musicType, 0);
    for (Side s : {Side::Pc, Side::Changer}) {
        EXPECT_TRUE(m.texts(s).discTitle.isEmpty());
        EXPECT_TRUE(m.texts(s).artist.isEmpty());
        for (const EditTabModel::TrackRow& row : m.trackRows)
            EXPECT_TRUE(row.title(s).isEmpty());
    }
    // The rows stay: only a new grid changes them.
    EXPECT_EQ(m.trackRowCount(), 2);
}

TEST(EditTabModel, AMusicTypeReadIsKeptAsTheCodeItsEntrySaves)
{
    // Code read -> code kept (and saved, sent): codes 0 and 1 and codes without an entry
    // show the first entry, which saves 0.
    const std::pair<int, int> cases[] = {{0, 0}, {1, 0}, {2, 2}, {10, 10}, {28, 28}, {29, 0}, {-3, 0}, {255, 0}};
    for (const auto& [read, kept] : cases) {
        EditTabModel m;
        m.setMusicType(read);
        EXPECT_EQ(m.musicType, kept) << read;
        EXPECT_EQ(EditTabModel::musicTypeCode(EditTabModel::musicTypeIndex(kept)), kept) << read;
    }
}

TEST(EditTabModel, TheChangerSideFillsTheRowsOfItsTrackNumbersAndKeepsTheRest)
{
    using Side = EditTabModel::Side;
    EditTabModel m;
    m.startLoad(5);
    // A grid of tracks 2 to 4 that already holds a title in track 4's row.
    m.trackRows = {{"2", {}, {}}, {"3", {}, {}}, {"4", {}, "Kept"}};
    m.changer.artist = "Kept artist";
    int shown = 0;
    m.onShow = [&](EditTabModel::Field, Side, int) { ++shown; };

    ChangerText text;
    text.records = {{ChangerText::Kind::DiscTitle, 5, "Caf\xe9 and a title of more than twenty"},
                    {ChangerText::Kind::Artist, 7, "Another disc's artist"},
                    {ChangerText::Kind::Track, 1, "No row"},
                    {ChangerText::Kind::Track, 2, "Two"},
                    {ChangerText::Kind::Track, 3, "Three"}};
    m.fillChangerSide(text);
    EXPECT_EQ(m.changer.discTitle, QString::fromUtf8("Caf\u00e9 and a title of "));
    EXPECT_EQ(m.changer.artist, "Kept artist");
    EXPECT_EQ(m.trackRows[0].changer, "Two");
    EXPECT_EQ(m.trackRows[1].changer, "Three");
    EXPECT_EQ(m.trackRows[2].changer, "Kept");
    EXPECT_TRUE(m.trackRows[0].pc.isEmpty());
    EXPECT_EQ(shown, 3);
    // A load's own writes: nothing is marked or counted as filled by the user.
    EXPECT_FALSE(m.TextChanged);
    EXPECT_FALSE(m.changerSideFilled);
}

} // namespace
