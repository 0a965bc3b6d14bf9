/*
 * Checks how the Control tab's disc and track lists are built from the data folder's disc list
 * file and a disc's title file, with no window and no changer. A fixture writes a seven-record
 * disc list and hooks the disc list's click handler to log whether each selection was quiet. The
 * tests drive Open_TMPFile_DISC, the kind and order handlers, Open_Track_Title and ALL_DTTL_READ.
 * They compare the visible list, the hidden list in file order (cmbDTNS) and the hidden list
 * sorted by name (cmbDTS). HiddenList's fill and sort rules are also checked on their own.
 */
#include "panel/DiscTrackLists.h"

#include "panel/ControlTab.h"
#include "platform/Codec.h"
#include "platform/LineFile.h"
#include "support/DataFolder.h"

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

using namespace tarvex;

namespace {

using Items = std::vector<QByteArray>;

// Kinds 32 CD, 33 VCD, 160 CD with text, 16 DVD-Audio, 17 DVD-Video, 34 MP3 and 0; two
// discs share a title, and one title is in lower case.
const QByteArray kListsDiscFile = crlf({"[  3] Blue", "32", "0", "0", "1", "1", "1",
                                   "[  5] abbey", "33", "0", "0", "1", "1", "1",
                                   "[  7] Zed", "160", "0", "0", "1", "1", "1",
                                   "[ 12] Blue", "16", "0", "0", "1", "1", "1",
                                   "[ 20] Movie", "17", "0", "0", "1", "1", "1",
                                   "[ 33] Mp3 mix", "34", "0", "0", "1", "1", "1",
                                   "[ 40] Empty", "0", "0", "0", "1", "1", "1"});

// Each test gets a fresh folder holding the seven-record file, and a status that says changer mode
// 1, 400 slots and disc 12 in the player.
class DiscTrackListsTest : public DataFolderTest
{
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        shared.MaxDiscNo = 400;
        shared.status.ChangerMode = 1;
        shared.status.CurDiscNo = 12;
        // Disc 12 is the fourth record, so a fill should select index 3 as the disc in the player.
        put("tempdisc.txt", kListsDiscFile);
        // Every run of a list's click handler, and whether it was told to send nothing.
        tab.cmbDTTL->onClick = [this] {
            // The flag is cleared here so that one quiet selection cannot silence the next one;
            // the tests check that it is false after each fill.
            clicks.push_back(state.SuppressListClick ? "quiet" : "send");
            state.SuppressListClick = false;
        };
    }

    // Reads the visible list item by item, in list order, so it can be compared with the expected
    // vectors.
    static Items itemsOf(const ListCombo& list)
    {
        Items out;
        for (int i = 0; i < list.count(); ++i)
            out.push_back(list.item(i));
        return out;
    }

    Shared shared;
    PanelState state;
    ControlTab tab;
    // Declared after tab, shared and state, so those members are built before the lists object
    // that is given references to them.
    DiscTrackLists lists{tab, shared, state};
    std::vector<std::string> clicks;
};

} // namespace

TEST_F(DiscTrackListsTest, FileFillsTheListsInFileOrderAndSelectsTheDiscInThePlayer)
{
    ASSERT_TRUE(lists.Open_TMPFile_DISC(dataDir));
    EXPECT_EQ(itemsOf(*tab.cmbDTTL), (Items{"[  3] Blue", "[  5] abbey", "[  7] Zed", "[ 12] Blue", "[ 20] Movie",
                                           "[ 33] Mp3 mix", "[ 40] Empty"}));
    // A hidden item is the title, then "_@_", the tag and a kind group. Kinds 32, 33 and 160 give
    // 32; 16 and 17 give 16; 34 and 0 stay as they are. So "[  5] abbey" of kind 33 becomes
    // "abbey_@_[  5]32".
    EXPECT_EQ(tab.cmbDTNS.items(), (Items{"Blue_@_[  3]32", "abbey_@_[  5]32", "Zed_@_[  7]32", "Blue_@_[ 12]16",
                                          "Movie_@_[ 20]16", "Mp3 mix_@_[ 33]34", "Empty_@_[ 40]0"}));
    // The sorted copy orders by title regardless of case, so "abbey" comes before "Blue". The two
    // "Blue" entries then differ by their bytes, which puts slot 3 before slot 12.
    EXPECT_EQ(tab.cmbDTS.items(), (Items{"abbey_@_[  5]32", "Blue_@_[  3]32", "Blue_@_[ 12]16", "Empty_@_[ 40]0",
                                         "Movie_@_[ 20]16", "Mp3 mix_@_[ 33]34", "Zed_@_[  7]32"}));
    EXPECT_EQ(state.CurDiscIndex, 3);
    EXPECT_EQ(tab.cmbDTTL->listIndex(), 3);
    EXPECT_EQ(ControlTab::textOf(tab.txtDTTL), "[ 12] Blue");
    // The fill selects the player's disc once, and that selection reaches the handler marked
    // quiet.
    EXPECT_EQ(clicks, (std::vector<std::string>{"quiet"}));
    EXPECT_FALSE(state.SuppressListClick);

    // A disc above the slot count is named as such.
    shared.MaxDiscNo = 200;
    // With 200 slots, disc 250 is out of range: nothing is selected, and the overlay names the
    // slot in place of a title.
    shared.status.CurDiscNo = 250;
    ASSERT_TRUE(lists.Open_TMPFile_DISC(dataDir));
    EXPECT_EQ(ControlTab::textOf(tab.txtDTTL), "[250] * This DISC Slot cannot be supported. *");
    EXPECT_EQ(tab.cmbDTTL->listIndex(), -1);

    // Without a file the lists are empty and the reason is given.
    ASSERT_TRUE(QFile::remove(path("tempdisc.txt")));
    // Once the file is removed, the fill fails, gives a reason through the optional error string
    // and leaves the lists empty, though they were filled before.
    QString error;
    EXPECT_FALSE(lists.Open_TMPFile_DISC(dataDir, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(tab.cmbDTTL->count(), 0);
    EXPECT_EQ(tab.cmbDTS.count(), 0);
}

TEST_F(DiscTrackListsTest, KindFilterAndOrderGiveTheirItemsAndTheNearestDisc)
{
    struct Case {
        const char* name;
        int16_t curDisc;
        int kind;      // the disc-kind button already set
        int order;     // the order button already set
        bool clickOrder; // the order button is the one clicked, else the kind button
        std::vector<int> listed; // the listed slot numbers, in list order
        int selected;
    };
    // The selection is the listed disc nearest the player's. With disc 12 left out of the CD list,
    // 7 (five away) beats 33 (twenty-one away) at index 2. From disc 4, slots 3 and 5 tie at one
    // away, and the first in the current order wins. From 300, every DVD slot is more than 254
    // away, so nothing is selected. Slot 40 (group 0) is kept by the CD and DVD filters and by the
    // kind button with all, but the order button with all drops it.
    const std::vector<Case> cases = {
        {"all by number", 12, 0, 0, false, {3, 5, 7, 12, 20, 33, 40}, 3},
        {"CD leaves out DVDs; the disc in the player is not listed", 12, 1, 0, false, {3, 5, 7, 33, 40}, 2},
        {"DVD leaves out CD, VCD and MP3", 12, 2, 0, false, {12, 20, 40}, 0},
        {"all by name through the kind button", 12, 0, 1, false, {5, 3, 12, 40, 20, 33, 7}, 2},
        {"by name with all leaves out kind group 0", 12, 0, 1, true, {5, 3, 12, 20, 33, 7}, 2},
        {"by number with all leaves out kind group 0", 12, 0, 0, true, {3, 5, 7, 12, 20, 33}, 3},
        {"CD by name", 12, 1, 1, true, {5, 3, 40, 33, 7}, 4},
        {"DVD by name", 12, 2, 1, true, {12, 40, 20}, 0},
        {"a tie goes to the first in number order", 4, 0, 0, false, {3, 5, 7, 12, 20, 33, 40}, 0},
        {"a tie goes to the first in name order", 4, 0, 1, false, {5, 3, 12, 40, 20, 33, 7}, 0},
        {"nothing within 254 slots", 300, 2, 0, false, {12, 20, 40}, -1},
    };
    // Each case reloads the file first, so the filter starts from the full list with the player's
    // disc set.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shared.status.CurDiscNo = c.curDisc;
        ASSERT_TRUE(lists.Open_TMPFile_DISC(dataDir));
        // Clears what the reload's own selection logged, so only the handler call's selections are
        // counted.
        clicks.clear();
        tab.optDiscSellect[size_t(c.kind)]->setChecked(true);
        tab.optStringSellect[size_t(c.order)]->setChecked(true);
        // Both buttons are checked before one handler runs, so the handler runs with both choices
        // already set, as after a user click.
        if (c.clickOrder)
            lists.optStringSellect_Click(c.order);
        else
            lists.optDiscSellect_Click(c.kind);

        Items expected;
        // Expected items come from the file's tag lines: the three-character slot field after '['
        // is matched to each listed slot, so the order follows c.listed.
        for (int slot : c.listed) {
            for (const QByteArray& line : splitLines(kListsDiscFile)) {
                if (line.startsWith('[') && line.mid(1, 3).trimmed().toInt() == slot)
                    expected.push_back(line);
            }
        }
        EXPECT_EQ(itemsOf(*tab.cmbDTTL), expected);
        EXPECT_EQ(tab.cmbDTTL->listIndex(), c.selected);
        // Each programmatic selection ran the handler once, told to send nothing.
        for (const std::string& click : clicks)
            EXPECT_EQ(click, "quiet");
        // Something is logged exactly when an item was selected; a case ending at -1 runs no click
        // at all.
        EXPECT_EQ(clicks.empty(), c.selected < 0);
        EXPECT_FALSE(state.SuppressListClick);
        // The overlay box stays shown over the list after every filter change.
        EXPECT_TRUE(tab.txtDTTL->isVisibleTo(&tab));
    }
}

namespace {

// Starts each title test with the disc list loaded and a known artist text, so a test can check
// both what a title file changes and what it leaves alone.
class TrackTitleTest : public DiscTrackListsTest
{
protected:
    void SetUp() override
    {
        DiscTrackListsTest::SetUp();
        ASSERT_TRUE(lists.Open_TMPFile_DISC(dataDir));
        ControlTab::setText(tab.txtArtistAUDIO, "Artist before");
    }

    // Writes disc 12's title file and empties the track list so no item from an earlier case
    // survives. Returns Open_Track_Title's code, which is 0 on success.
    int16_t open(const QByteArray& content)
    {
        put("DISC12.txt", content);
        tab.cmbTTTL->clearItems();
        return lists.Open_Track_Title(path("DISC12.txt"));
    }
};

} // namespace

TEST_F(TrackTitleTest, TitleFileNamesTheDiscItsTracksAndItsArtist)
{
    struct Case {
        const char* name;
        QByteArray file;
        Items tracks;
        int16_t min, max;
        QByteArray discTitle, artist;
    };
    // MIN and MAX carry blanks, and only ten track lines follow, one of them empty; tracks 7, 11
    // and 12 therefore get bare tags.
    const QByteArray tenOfTwelve = crlf({"DISC ID =", "0b025603", "DISC NO =", "12", "MIN TNO =", " 1 ", "MAX TNO =",
                                         " 12 ", "Disc Title =", "Twelve", "Track Title =", "t1", "t2", "t3", "t4",
                                         "t5", "t6", "", "t8", "t9", "t10", "Artist =", "Someone"});
    // A DVD file has no track range and keeps its titles under "Title Title =", so the track list
    // gets a single bare track 1.
    const QByteArray dvd = crlf({"DISC ID =", "11223344", "DISC NO =", "12", "MAX DIR =", "3", "Disc Title =",
                                 "A film", "Title Title =", "Part one", "Part two", "Part three", "Artist =",
                                 "Director"});
    const QByteArray noTrackKey = crlf({"MIN TNO =", "3", "MAX TNO =", "5", "Disc Title =", "No tracks",
                                        "Artist =", ""});
    const QByteArray fromThree = crlf({"MIN TNO =", "3", "MAX TNO =", "5", "Disc Title =", "From three",
                                       "Track Title =", "third", "Artist =", "X"});
    // A MAX TNO of 30000 is not believed: the range falls back to 1..1, holding only the first
    // title.
    const QByteArray corruptRange = crlf({"MIN TNO =", "1", "MAX TNO =", "30000", "Disc Title =", "Corrupt",
                                          "Track Title =", "only", "Artist ="});
    const QByteArray moreLinesThanTracks = crlf({"MIN TNO =", "1", "MAX TNO =", "2", "Disc Title =", "Two",
                                                 "Track Title =", "a", "b", "c", "Artist =", "Y"});
    const std::vector<Case> cases = {
        {"MIN 1, MAX 12, ten track lines", tenOfTwelve,
         {"[  1] t1", "[  2] t2", "[  3] t3", "[  4] t4", "[  5] t5", "[  6] t6", "[  7] ", "[  8] t8", "[  9] t9",
          "[ 10] t10", "[ 11] ", "[ 12] "},
         1, 12, "Twelve", "Someone"},
        {"DVD title file", dvd, {"[  1] "}, 1, 1, "A film", "Director"},
        {"no track titles, empty artist", noTrackKey, {"[  3] ", "[  4] ", "[  5] "}, 3, 5, "No tracks",
         "Artist before"},
        {"filler tags start at MIN TNO", fromThree, {"[  3] third", "[  4] ", "[  5] "}, 3, 5, "From three", "X"},
        {"a range beyond any disc is not believed", corruptRange, {"[  1] only"}, 1, 1, "Corrupt", "Artist before"},
        {"lines beyond MAX TNO are not tracks", moreLinesThanTracks, {"[  1] a", "[  2] b"}, 1, 2, "Two", "Y"},
        // A disc-text read that received no frame: the keys are no titles.
        {"keys only", crlf({"MIN TNO =", "1", "MAX TNO =", "2", "Disc Title =", "Track Title =", "ARTIST ="}),
         {"[  1] ", "[  2] "}, 1, 2, "", "Artist before"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset for each case, because an empty or missing Artist value must leave the earlier
        // text in place.
        ControlTab::setText(tab.txtArtistAUDIO, "Artist before");
        ASSERT_EQ(open(c.file), 0);
        EXPECT_EQ(itemsOf(*tab.cmbTTTL), c.tracks);
        EXPECT_EQ(state.ShownMinTno, c.min);
        EXPECT_EQ(state.ShownMaxTno, c.max);
        EXPECT_EQ(ControlTab::textOf(tab.txtArtistAUDIO), c.artist);
        // Disc 12 sits at index 3 of both the visible list and the file-order hidden list. Its new
        // title replaces "Blue" there, and the hidden entry keeps group 16 from the disc list.
        EXPECT_EQ(tab.cmbDTTL->item(3), "[ 12] " + c.discTitle);
        EXPECT_EQ(tab.cmbDTNS.item(3), c.discTitle + "_@_[ 12]16");
        EXPECT_EQ(ControlTab::textOf(tab.txtDTTL), "[ 12] " + c.discTitle);
    }
}

TEST_F(TrackTitleTest, RenamedDiscKeepsTheSortedListInOrderAndTouchesNoOtherDisc)
{
    // Renaming disc 12 to "Aardvark" moves its sorted hidden entry to the front instead of leaving
    // it where "Blue" stood.
    ASSERT_EQ(open(crlf({"Disc Title =", "Aardvark", "Artist =", "Z"})), 0);
    EXPECT_EQ(tab.cmbDTS.items(), (Items{"Aardvark_@_[ 12]16", "abbey_@_[  5]32", "Blue_@_[  3]32",
                                         "Empty_@_[ 40]0", "Movie_@_[ 20]16", "Mp3 mix_@_[ 33]34",
                                         "Zed_@_[  7]32"}));
    // List 2 is the sorted hidden list, so the search returns the entry's new position, 0.
    EXPECT_EQ(lists.Find_Disc_List_Index(12, 2), 0);

    // A disc the lists do not hold gets a bare tag item where it really stands; its title
    // goes to the visible list and no other disc's entry changes.
    shared.status.CurDiscNo = 50;
    // The disc list loaded in SetUp has no record for disc 50.
    const Items sortedBefore = tab.cmbDTS.items();
    ASSERT_EQ(open(crlf({"Disc Title =", "Newcomer"})), 0);
    EXPECT_EQ(tab.cmbDTTL->item(7), "[ 50] Newcomer");
    EXPECT_EQ(tab.cmbDTTL->count(), 8);
    // The hidden lists get only the bare tag, while the title goes to the visible item appended
    // after the seven file records.
    EXPECT_EQ(tab.cmbDTNS.item(7), "[ 50] ");
    const int at = lists.Find_Disc_List_Index(50, 2);
    EXPECT_EQ(tab.cmbDTS.item(at), "[ 50] ");
    Items rest = tab.cmbDTS.items();
    // Taking the new entry out must give back the earlier sorted list exactly, so no other entry
    // moved or changed.
    rest.erase(rest.begin() + at);
    EXPECT_EQ(rest, sortedBefore);
    EXPECT_EQ(tab.cmbDTS.count(), 8);

    // Lists other than 0 to 2 are not searched and not changed.
    EXPECT_EQ(lists.Find_Disc_List_Index(3, 3), 0);
    EXPECT_EQ(tab.cmbDTTL->count(), 8);
}

TEST_F(TrackTitleTest, MissingOrEmptyFile)
{
    tab.cmbTTTL->addItem("[  1] kept");
    // A missing file and an empty path both return 255 and leave the track list untouched.
    EXPECT_EQ(lists.Open_Track_Title(path("DISC99.txt")), 255);
    EXPECT_EQ(lists.Open_Track_Title(QString()), 255);
    EXPECT_EQ(itemsOf(*tab.cmbTTTL), Items{"[  1] kept"});

    // An empty file changes only the two overlay boxes.
    put("DISC12.txt", "");
    // With track 1 in the player and the disc overlay cleared, an empty file still succeeds and
    // refills both overlays from what the lists already hold.
    shared.status.CurTrackNo = 1;
    ControlTab::setText(tab.txtDTTL, "");
    EXPECT_EQ(lists.Open_Track_Title(path("DISC12.txt")), 0);
    EXPECT_EQ(itemsOf(*tab.cmbTTTL), Items{"[  1] kept"});
    EXPECT_EQ(ControlTab::textOf(tab.txtDTTL), "[ 12] Blue");
    EXPECT_EQ(ControlTab::textOf(tab.txtTTTL), "[  1] kept");
    EXPECT_EQ(ControlTab::textOf(tab.txtArtistAUDIO), "Artist before");
}

TEST_F(TrackTitleTest, TrackBoxShowsTheTrackInThePlayerCountedFromTheFirstTrack)
{
    // Tracks start at MIN TNO 3, so track 4 is item 4 - 3 = 1 of the track list, "fourth".
    shared.status.CurTrackNo = 4;
    ASSERT_EQ(open(crlf({"MIN TNO =", "3", "MAX TNO =", "5", "Track Title =", "third", "fourth", "fifth"})), 0);
    EXPECT_EQ(ControlTab::textOf(tab.txtTTTL), "[  4] fourth");
}

TEST_F(DiscTrackListsTest, ListsReloadOnceWhenPlayModeZeroIsFirstShown)
{
    // Mode 255 is not play mode 0, so nothing loads; 254 marks the lists as not yet reloaded for
    // mode 0.
    state.ShownPlayMode = 255;
    state.ListReloadPlayMode = 254;
    lists.ALL_DTTL_READ(dataDir);
    EXPECT_EQ(tab.cmbDTTL->count(), 0); // not in play mode 0

    state.ShownPlayMode = 0;
    // While a mode change is pending, the reload is left to that mode pass.
    shared.ModeChangePending = true;
    lists.ALL_DTTL_READ(dataDir);
    EXPECT_EQ(tab.cmbDTTL->count(), 0); // the mode pass reloads them itself

    shared.ModeChangePending = false;
    lists.ALL_DTTL_READ(dataDir);
    // The first call in play mode 0 with nothing pending loads all seven records and records mode
    // 0 in ListReloadPlayMode.
    EXPECT_EQ(tab.cmbDTTL->count(), 7);
    EXPECT_EQ(state.ListReloadPlayMode, 0);

    // A new one-record file is ignored, because the reload for mode 0 has already happened.
    put("tempdisc.txt", crlf({"[  1] Other", "32", "0", "0", "1", "1", "1"}));
    lists.ALL_DTTL_READ(dataDir);
    EXPECT_EQ(tab.cmbDTTL->count(), 7); // once only, until the next cache reset
}

TEST(ControlTabTest, FitsTheMainWindowAndStartsWithAllDiscsByNumber)
{
    ControlTab tab;
    // Sized to its own hint so that the list and overlay geometries checked below are laid out.
    tab.resize(tab.sizeHint());
    EXPECT_LE(tab.sizeHint().width(), 1000);
    EXPECT_LE(tab.sizeHint().height(), 600);
    EXPECT_TRUE(tab.optDiscSellect[0]->isChecked());
    EXPECT_TRUE(tab.optStringSellect[0]->isChecked());
    EXPECT_EQ(tab.optDiscSellect[2]->text(), "DVD");
    EXPECT_EQ(tab.optStringSellect[1]->text(), "By Name");
    // The overlay covers the list's text and leaves its arrow free.
    const QRect overlay = tab.txtDTTL->geometry();
    // The overlay spans more than half the list's width and stops at least 10 pixels short of its
    // right edge, where the arrow is.
    EXPECT_GT(overlay.width(), tab.cmbDTTL->width() / 2);
    EXPECT_LT(overlay.right(), tab.cmbDTTL->width() - 10);
}

// assign on a list that already holds an item must drop it and give the same items as adding one
// by one, whether sorted or not, duplicates included.
TEST(HiddenListTest, FilledAtOnceInTheOrderAddingOneByOneGives)
{
    // Titles equal but for case, equal to the byte, with letters beyond ASCII, and their tags.
    const Items items = {"blue_@_[  3]32", "Blue_@_[  4]32",  "BLUE_@_[  1]32", "\xC9t\xE9_@_[  9]16",
                         "abbey_@_[ 12]32", "Blue_@_[  4]32", "\xE9t\xE9_@_[  2]34", "_@_[ 40]0",
                         "Zed_@_[  7]32",  "blue_@_[  3]32", "eta_@_[ 11]32",     "[ 50]"};
    for (const bool sorted : {true, false}) {
        HiddenList oneByOne(sorted);
        for (const QByteArray& item : items)
            oneByOne.add(item);
        HiddenList atOnce(sorted);
        // If this item were kept, the two lists would differ, so it shows whether assign replaces
        // the old content.
        atOnce.add("left over");
        atOnce.assign(items);
        EXPECT_EQ(atOnce.items(), oneByOne.items()) << sorted;
    }
}

TEST(HiddenListTest, SortedByNameWithoutRegardToCaseEqualTitlesByTheirBytes)
{
    // Letters beyond ASCII in both cases (\xC9 \xE9, \x8C \x9C), one folding beyond Latin-1
    // (\xB5), equal titles in other tags and duplicates that must keep their place.
    const Items items = {"\x9C" "uvre_@_[  8]32", "eta_@_[ 11]32",  "\xC9t\xE9_@_[  9]16", "Zed_@_[  7]32",
                         "\xE9t\xE9_@_[  2]34",   "\x8C" "UVRE_@_[  6]32", "\xB5sic_@_[ 14]32", "blue_@_[  3]32",
                         "Blue_@_[  4]32",       "blue_@_[  3]32", "[ 50]",               "abbey_@_[ 12]32"};
    HiddenList list(true);
    list.assign(items);
    // What the decoded texts' case-insensitive order gives, equal ones by their bytes.
    Items expected = items;
    // The reference order decodes each item as Windows-1252 and compares the texts regardless of
    // case. On a tie it compares the raw bytes, which settles case-only differences; stable_sort
    // keeps identical duplicates in their places.
    std::stable_sort(expected.begin(), expected.end(), [](const QByteArray& a, const QByteArray& b) {
        const int c = fromCp1252(a).compare(fromCp1252(b), Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    EXPECT_EQ(list.items(), expected);
    // The bare "[ 50]" sorts first, and the item led by \xB5 sorts last.
    EXPECT_EQ(list.items().front(), "[ 50]");
    EXPECT_EQ(list.items().back(), "\xB5sic_@_[ 14]32");
}

TEST_F(DiscTrackListsTest, FillTakesLfOrCrLfLinesAndCutRecords)
{
    // A tag without a title, an empty record, a last record cut after its first line (its kind
    // is the default's, a CD) or after its second (blanks around the kind).
    const struct {
        QByteArray file;
        Items shown;
        Items hidden;
    } cases[] = {
        {"[  1] One\n16\n0\n0\n1\n1\n1\n[  2]\n34\n0\n0\n1\n1\n1\n\n\n0\n0\n1\n1\n1\n[  4] Cut\n",
         {"[  1] One", "[  2]", "", "[  4] Cut"},
         {"One_@_[  1]16", "_@_[  2]34", "_@_0", "Cut_@_[  4]32"}},
        {crlf({"[  1] One", "16", "0", "0", "1", "1", "1", "[  2] Two", " 33 ", "0"}),
         {"[  1] One", "[  2] Two"},
         {"One_@_[  1]16", "Two_@_[  2]32"}},
    };
    // Each file replaces the previous one and must reload. An empty record shows an empty item and
    // hides "_@_0". A record cut after its tag line gets the CD group 32. A kind of " 33 " is
    // trimmed and grouped as 32.
    for (const auto& c : cases) {
        put("tempdisc.txt", c.file);
        ASSERT_TRUE(lists.Open_TMPFile_DISC(dataDir));
        EXPECT_EQ(itemsOf(*tab.cmbDTTL), c.shown);
        EXPECT_EQ(tab.cmbDTNS.items(), c.hidden);
    }
}
