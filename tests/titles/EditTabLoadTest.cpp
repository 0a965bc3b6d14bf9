// The Edit tab's first visit, the load of a disc from the best title source and the reload
// from the changer, against the simulated changer on simulated time.

#include "titles/EditTabRig.h"

#include "frame/DiscKindPicture.h"

#include "link/Shared.h"
#include "platform/Messages.h"
#include "sim/SimFrames.h"
#include "support/DataFolder.h"
#include "titles/DiscData.h"
#include "titles/PastList.h"
#include "titles/TitleFiles.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace tarvex;
using namespace tarvex::test;

namespace {

// The slot every fixture test loads, which is why the title files here are named DISC12.txt.
constexpr int kDisc = 12;

// The stub's single match for each row. Its titles equal fromCddb's, and fromCddb carries the
// disc's own id, not this record's discId. So a saved lookup is expected to be written under the
// id of the disc in the slot.
CddbDiscRecord found()
{
    CddbDiscRecord r;
    r.category = "rock";
    r.discId = "12345678";
    r.title = "Found";
    r.artist = "Band";
    r.trackTitles = {"F1", "F2", "F3"};
    return r;
}

// SetUp puts the memory CD into slot 12 and keeps its id in two forms. The lower-case text form is
// the one the title files and stash names carry.
struct EditTabLoadTest : ::testing::Test {
    void SetUp() override
    {
        // A fatal failure here makes gtest skip the test body.
        ASSERT_TRUE(rig.started);
        rig.changer.model.database.slot(kDisc) = memoryCd();
        id = rig.idOfSlot(kDisc);
        idText = discIdTextLower(id);
    }

    // Removes every title store file of the data folder.
    void emptyDataFolder()
    {
        // tempdisc.txt and ufn.txt survive. Everything else goes, discdata.txt, DISC12.txt,
        // DISC12.tmp and the stashes included, so each row starts with no disc data.
        QDir dir(rig.shared.DataDir);
        for (const QString& name : dir.entryList(QDir::Files)) {
            if (name != "tempdisc.txt" && name != "ufn.txt")
                dir.remove(name);
        }
    }
    // Writes the disc's block with value(1) set to discNo and the slot's TOC. discData(13) thus
    // leaves slot 12 without a block, which is the "no block for the disc" row.
    void discData(int discNo = kDisc)
    {
        DiscIdRecord block = id;
        block.value(1) = int16_t(discNo);
        ASSERT_TRUE(Write_DISCDATA(rig.shared.DataDir, block, rig.tocOfSlot(kDisc), 1, 3, 0, 0, 0x20));
    }
    QString pcTitle() { return rig.tab().TxtDTitle1()->text(); }
    // Row 0 is skipped as the grid's header. Column 0 holds track numbers, 1 the PC titles and 2
    // the changer's titles.
    QByteArrayList column(int col)
    {
        QByteArrayList out;
        for (int r = 1; r < rig.tab().grdWin()->rows(); ++r)
            out << rig.tab().grdWin()->cellText(r, col);
        return out;
    }
    // Counts only the stub's lookupByToc calls; submits and other calls are not counted.
    int cddbCalls() const { return int(rig.cddb.calls.filter("lookupByToc").size()); }
    EditTabRig rig;
    DiscIdRecord id;
    QByteArray idText;
};

// One row per road of the source table: what stands in the data folder before the load,
// and the PC side, the files, the boxes and the lookups after it.
TEST_F(EditTabLoadTest, TheSourceTableRoadByRoad)
{
    const QByteArray ownFile = titleFile(idText, kDisc, "PC Title", {"p1", "p2", "p3"}, "PC Artist");
    const QByteArray otherFile = titleFile("deadbeef", kDisc, "Other Disc", {"o1"}, "Other");
    // Filed under slot 7, while stashBack is the same titles under slot 12. A stash brought back
    // into this slot is expected to be rewritten with the slot's number.
    const QByteArray stashed = titleFile(idText, 7, "Stashed", {"s1", "s2", "s3"}, "Stash Artist");
    const QByteArray stashBack = titleFile(idText, kDisc, "Stashed", {"s1", "s2", "s3"}, "Stash Artist");
    const QByteArray fromCddb = titleFile(idText, kDisc, "Found", {"F1", "F2", "F3"}, "Band");
    // The stash of this disc is "t" followed by its lower-case id and "._xt". The other disc's
    // stash, tdeadbeef._xt, follows the same form.
    const QString stash = "t" + QString::fromLatin1(idText) + "._xt";

    // CD and DVD whose disc text the changer can read. The rows that use them set discTextReads
    // before the disc goes into the player.
    sim::Slot cdText = memoryCd();
    cdText.media = 0xA0;
    cdText.discText = {"Text Title", {{1, "T1"}, {2, "T2"}, {3, "T3"}}, "Text Artist", 0};
    sim::Slot dvdText = sim::Slot::dvd("00001203", {4, 2}, "Film memory");
    dvdText.media = 0x91;
    dvdText.discText = {"Film text", {{1, "Main"}, {2, "Extras"}}, "Studio", 0};

    // One road: the setup before the load, then the PC title, the exact list of boxes and the
    // lookup count expected, and the file checks run last.
    struct Row {
        const char* road;
        std::function<void()> arrange;
        QString pcTitle;
        QStringList boxes;
        int lookups;
        std::function<void()> files;
    };
    const std::vector<Row> rows = {
        {"block and title file with this id",
         [&] {
             discData();
             rig.write("DISC12.txt", ownFile);
         },
         "PC Title", {}, 0,
         [&] {
             EXPECT_EQ(rig.read("DISC12.txt"), ownFile);
             EXPECT_EQ(column(1), QByteArrayList({"p1", "p2", "p3"}));
             EXPECT_EQ(rig.tab().txtArtist1()->text(), "PC Artist");
         }},
        {"title file of another disc, a stash for this id",
         [&] {
             discData();
             rig.write("DISC12.txt", otherFile);
             rig.write(stash, stashed);
         },
         "Stashed", {}, 0,
         [&] {
             // The other disc's file goes to its own stash, and this disc's stash is used up by
             // being brought back.
             EXPECT_EQ(rig.read("DISC12.txt"), stashBack);
             EXPECT_EQ(rig.read("tdeadbeef._xt"), otherFile);
             EXPECT_FALSE(QFile::exists(rig.dataFile(stash)));
         }},
        {"title file of another disc, no stash: a lookup",
         [&] {
             discData();
             rig.write("DISC12.txt", otherFile);
             rig.config.settings.AlwaysWebSearch = 1;
         },
         "Found", {}, 1,
         [&] {
             // The other disc's titles are stashed under their own id, never set aside as
             // this slot's ".tmp".
             EXPECT_EQ(rig.read("tdeadbeef._xt"), otherFile);
             EXPECT_FALSE(QFile::exists(rig.dataFile("DISC12.tmp")));
             EXPECT_EQ(rig.read("DISC12.txt"), fromCddb);
         }},
        {"title file of another disc, no lookup: stashed, not shown as this disc's",
         [&] {
             discData();
             rig.write("DISC12.txt", otherFile);
             rig.config.settings.NoWebSearch = 1;
         },
         "", {}, 0,
         [&] {
             // A later save would write this disc's titles over the other disc's.
             EXPECT_EQ(rig.read("tdeadbeef._xt"), otherFile);
             // With the slot's file moved away, the grid still shows three empty rows, one for
             // each track of the block.
             EXPECT_FALSE(QFile::exists(rig.dataFile("DISC12.txt")));
             EXPECT_EQ(column(1), QByteArrayList({"", "", ""}));
         }},
        {"title file without an id, no lookup: this slot's",
         [&] {
             discData();
             // A title file with no DISC ID lines is taken as this slot's own. It is shown, and no
             // stash is made.
             rig.write("DISC12.txt", crlf({"Disc Title =", "Typed", "Track Title =", "t1", "Artist =", "Me"}));
             rig.config.settings.NoWebSearch = 1;
         },
         "Typed", {}, 0, [&] { EXPECT_TRUE(QDir(rig.shared.DataDir).entryList({"*._xt"}).isEmpty()); }},
        {"only a set-aside file",
         [&] {
             discData();
             rig.write("DISC12.tmp", titleFile("00000000", kDisc, "Set aside", {"a1"}, "Aside"));
         },
         "Set aside", {}, 0,
         [&] {
             // The set-aside titles come back under this disc's id and slot. The block has three
             // tracks but the file has one title, so two empty title lines follow a1.
             EXPECT_EQ(rig.read("DISC12.txt"),
                       crlf({"DISC ID =", idText.constData(), "DISC NO =", "12", "MIN TNO =", "1", "MAX TNO =", "3",
                             "Disc Title =", "Set aside", "Track Title =", "a1", "", "", "Artist =", "Aside"}));
             EXPECT_FALSE(QFile::exists(rig.dataFile("DISC12.tmp")));
         }},
        {"no title file, a stash", [&] {
             discData();
             rig.write(stash, stashed);
         },
         "Stashed", {}, 0, [&] { EXPECT_EQ(rig.read("DISC12.txt"), stashBack); }},
        {"no title file, looked up before",
         [&] {
             discData();
             // The past list marks the id as looked up before, so even AlwaysWebSearch asks
             // nothing and shows no box.
             ASSERT_TRUE(Add_Past_List(rig.shared.DataDir, id));
             rig.config.settings.AlwaysWebSearch = 1;
         },
         "", {}, 0, [&] { EXPECT_FALSE(QFile::exists(rig.dataFile("DISC12.txt"))); }},
        {"no title file, not looked up: 399 and a lookup",
         [&] {
             discData();
             rig.config.settings.AlwaysWebSearch = 1;
         },
         "Found", messages({399}), 1, [&] { EXPECT_EQ(rig.read("DISC12.txt"), fromCddb); }},
        {"no block for the disc",
         [&] {
             // The only block belongs to slot 13. The load shows box 397 and neither reads nor
             // changes DISC12.txt.
             discData(13);
             rig.write("DISC12.txt", ownFile);
         },
         "", messages({397}), 0, [&] { EXPECT_EQ(rig.read("DISC12.txt"), ownFile); }},
        {"no disc data, CD with text in the player",
         [&] {
             rig.changer.model.database.slot(kDisc) = cdText;
             rig.changer.model.database.discTextReads = 1;
             // No disc data file is written beforehand, so the titles come from the disc text read
             // in the player. The load then writes discdata.txt.
             ASSERT_TRUE(rig.inPlayer(kDisc));
         },
         "Text Title", {}, 0,
         [&] {
             EXPECT_EQ(column(1), QByteArrayList({"T1", "T2", "T3"}));
             EXPECT_TRUE(rig.read("discdata.txt").contains("_!_12\r\n"));
         }},
        {"no disc data, CD without text, no lookups",
         [&] {
             ASSERT_TRUE(rig.inPlayer(kDisc));
             rig.config.settings.NoWebSearch = 1;
             // Both settings are set and no lookup runs, so NoWebSearch takes precedence over
             // AlwaysWebSearch.
             rig.config.settings.AlwaysWebSearch = 1;
         },
         "", {}, 0, [&] { EXPECT_FALSE(QFile::exists(rig.dataFile("DISC12.txt"))); }},
        {"no disc data, another disc's title file in the slot, no lookups",
         [&] {
             ASSERT_TRUE(rig.inPlayer(kDisc));
             rig.write("DISC12.txt", otherFile);
             rig.config.settings.NoWebSearch = 1;
         },
         "", {}, 0,
         [&] {
             EXPECT_EQ(rig.read("tdeadbeef._xt"), otherFile);
             EXPECT_FALSE(QFile::exists(rig.dataFile("DISC12.txt")));
         }},
        {"no disc data, CD without text, always look up",
         [&] {
             ASSERT_TRUE(rig.inPlayer(kDisc));
             rig.config.settings.AlwaysWebSearch = 1;
         },
         "Found", {}, 1, [&] { EXPECT_EQ(rig.read("DISC12.txt"), fromCddb); }},
        {"no disc data, CD without text, Yes to the question",
         [&] {
             ASSERT_TRUE(rig.inPlayer(kDisc));
             // Neither setting is set, so the load asks question 325; YES runs the lookup and NO
             // below skips it.
             rig.answers = {"YES"};
         },
         "Found", messages({325}), 1, [&] { EXPECT_EQ(rig.read("DISC12.txt"), fromCddb); }},
        {"no disc data, CD without text, No to the question",
         [&] {
             ASSERT_TRUE(rig.inPlayer(kDisc));
             rig.answers = {"NO"};
         },
         "", messages({325}), 0, [&] { EXPECT_FALSE(QFile::exists(rig.dataFile("DISC12.txt"))); }},
        {"no disc data, DVD with text",
         [&] {
             rig.changer.model.database.slot(kDisc) = dvdText;
             rig.changer.model.database.discTextReads = 1;
             ASSERT_TRUE(rig.inPlayer(kDisc));
         },
         "Film text", {}, 0, [&] { EXPECT_TRUE(rig.read("DISC12.txt").contains("Title Title =\r\nMain\r\n")); }},
        {"no disc data, MP3 disc",
         [&] {
             // An MP3 disc brings neither text nor a lookup, and no title file is written.
             rig.changer.model.database.slot(kDisc) = sim::Slot::mp3("00001207", 40, "Collection");
             ASSERT_TRUE(rig.inPlayer(kDisc));
         },
         "", {}, 0, [&] { EXPECT_FALSE(QFile::exists(rig.dataFile("DISC12.txt"))); }},
        {"no disc data, the disc not in the player",
         [&] {
             // Disc 21 is in the player, not 12. The load shows 401, writes no disc data and
             // leaves DISC12.txt as it was.
             ASSERT_TRUE(rig.inPlayer(21));
             rig.write("DISC12.txt", ownFile);
         },
         "", messages({401}), 0,
         [&] {
             EXPECT_FALSE(QFile::exists(rig.dataFile("discdata.txt")));
             EXPECT_EQ(rig.read("DISC12.txt"), ownFile);
         }},
    };

    // Each row starts from the same state. The folder is emptied, slot 12 holds the memory CD,
    // both search settings are off, the stub's calls and answer are reset, and no disc is current.
    // The arrange step alone decides what is in the player.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.road);
        emptyDataFolder();
        rig.changer.model.database.slot(kDisc) = memoryCd();
        rig.config.settings.NoWebSearch = 0;
        rig.config.settings.AlwaysWebSearch = 0;
        rig.cddb.calls.clear();
        rig.cddb.answer = {};
        rig.cddb.answer.status = CddbQueryAnswer::OneMatch;
        rig.cddb.answer.match = found();
        rig.changer.model.disc = 0;
        rig.shared.status.CurDiscNo = 0;
        row.arrange();
        // Cleared after arrange, so only the load's own boxes are compared with the row.
        rig.boxes.clear();

        rig.loadDisc(QString::number(kDisc));

        EXPECT_EQ(pcTitle(), row.pcTitle);
        EXPECT_EQ(rig.boxes, row.boxes);
        EXPECT_EQ(cddbCalls(), row.lookups);
        // Every road ends a completed load with 255 and the slot number, whatever source it used.
        EXPECT_EQ(rig.tab().model().EditLoadState, 255);
        EXPECT_EQ(rig.tab().model().EditDiscNo, kDisc);
        row.files();
    }
}

// A load that finds titles shows their rows; one that finds none shows the one empty row a
// first load shows. Either way the current cell is on the first row and the view at the top,
// however many rows the disc before had and wherever the user stood in them.
TEST_F(EditTabLoadTest, ALoadLeavesTheGridAsAFirstLoadWouldWhateverWasShownBefore)
{
    // Slot 12 holds twelve tracks and slot 14 three, so the second load has to shrink a grid that
    // has been scrolled.
    rig.changer.model.database.slot(kDisc) = sim::Slot::audioCd(12);
    rig.changer.model.database.slot(14) = sim::Slot::audioCd(3);
    TitleGrid& grid = *rig.tab().grdWin();
    const auto column = [&grid](int c) {
        QByteArrayList texts;
        for (int r = 1; r < grid.rows(); ++r)
            texts << grid.cellText(r, c);
        return texts;
    };
    // 13 rows are the header plus the 12 tracks. The current cell and the top row go to row 10, so
    // the next load has to move them back.
    const auto standAtTheBottom = [&](int col) {
        ASSERT_EQ(grid.rows(), 13);
        grid.setCell(10, col);
        grid.setTopRow(10);
        ASSERT_EQ(grid.Row(), 10);
    };
    QByteArrayList twelve;
    for (int t = 1; t <= 12; ++t)
        twelve << QByteArray::number(t);

    // Found: the disc's three rows.
    ASSERT_TRUE(rig.knownDisc(kDisc, 12));
    ASSERT_TRUE(rig.knownDisc(14, 3));
    rig.loadDisc(QString::number(kDisc));
    EXPECT_EQ(column(0), twelve);
    standAtTheBottom(1);
    rig.loadDisc(QStringLiteral("14"));
    EXPECT_EQ(column(0), QByteArrayList({"1", "2", "3"}));
    EXPECT_EQ(column(1), QByteArrayList({"p1", "p2", "p3"}));
    // The current cell keeps the column the user stood in and goes back to row 1. Below, standing
    // in column 2 leads to (1, 2).
    EXPECT_EQ(std::make_pair(grid.Row(), grid.Col()), std::make_pair(1, 1));
    EXPECT_EQ(grid.TopRow(), 1);

    // Nothing found (no disc data file, the disc not in the player): one empty row, the box
    // of the load shown over it already.
    rig.loadDisc(QString::number(kDisc));
    standAtTheBottom(2);
    ASSERT_TRUE(QFile::remove(rig.dataFile("discdata.txt")));
    ASSERT_TRUE(rig.inPlayer(21));
    int rowsUnderTheBox = -1;
    // Wraps the existing box hook and chains to it, so that the box still gets its answer. It
    // records the grid's row count at the moment the box opens: 2 is the header plus one empty
    // row, so the grid is reset before the box shows.
    auto answer = std::move(rig.window->ui().boxes().onBoxOpened);
    rig.window->ui().boxes().onBoxOpened = [&](QDialog* box) {
        rowsUnderTheBox = grid.rows();
        answer(box);
    };
    rig.boxes.clear();
    rig.loadDisc(QString::number(kDisc));
    EXPECT_EQ(rig.boxes, messages({401}));
    EXPECT_EQ(rowsUnderTheBox, 2);
    EXPECT_EQ(column(0), QByteArrayList({"1"}));
    EXPECT_EQ(column(1), QByteArrayList({""}));
    EXPECT_EQ(std::make_pair(grid.Row(), grid.Col()), std::make_pair(1, 2));
    EXPECT_EQ(grid.TopRow(), 1);
}

TEST_F(EditTabLoadTest, TheChangerSideComesFromItsTitleMemory)
{
    rig.write("DISC12.txt", titleFile(idText, kDisc, "PC Title", {"p1", "p2", "p3"}, "PC Artist"));
    ASSERT_TRUE(rig.inPlayer(kDisc));
    // The changer side keeps 20 characters, so this 25-character title is shown as "A title of 25
    // charac".
    rig.changer.model.database.slot(kDisc).trackTitles[2] = "A title of 25 characters!";
    // User files 1 and 8; a music type the list has no entry for shows the first entry.
    rig.changer.model.database.slot(kDisc).userFile = 0x81;
    rig.changer.model.database.slot(kDisc).musicType = 40;
    // Set to 5 beforehand, so an index of 0 afterwards shows that the load set the box itself.
    rig.tab().cmbTextMType()->setCurrentIndex(5);
    rig.loadDisc("12");

    EXPECT_EQ(rig.tab().TxtDTitle2()->text(), "Memory 12");
    EXPECT_EQ(rig.tab().txtArtist2()->text(), "Memory Artist");
    EXPECT_EQ(column(2), QByteArrayList({"M1", "A title of 25 charac", "M3"}));
    QListWidget* files = rig.tab().lstTextUFile();
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(files->item(i)->checkState() == Qt::Checked, i == 0 || i == 7) << i;
    EXPECT_EQ(rig.tab().cmbTextMType()->currentIndex(), 0);
    // The exchange file goes once it has been read.
    EXPECT_FALSE(QFile::exists(rig.load().changerTextPath()));
    // The icon is set, and the grid is visible for a CD on the tab's panel.
    EXPECT_FALSE(rig.tab().lmgIcon()->pixmap().isNull());
    EXPECT_TRUE(rig.tab().grdWin()->isVisibleTo(rig.window->picStab(0)));
}

TEST_F(EditTabLoadTest, PictureOfTheEditTabAfterACdLoad)
{
    discData();
    rig.write("DISC12.txt", titleFile(idText, kDisc, "Blue Train (Remastered Edition)",
                                      {"Blue Train", "Moment's Notice", "Locomotion"}, "John Coltrane Quintet"));
    ASSERT_TRUE(rig.inPlayer(kDisc));
    rig.loadDisc("12");
    ASSERT_EQ(rig.tab().model().EditLoadState, 255);
    ASSERT_FALSE(rig.tab().TxtDTitle2()->text().isEmpty());
    // Sizes the window to its contents before grabbing it. The picture is written into the build
    // directory, and the test checks only that the save succeeds.
    rig.window->resize(rig.window->contentFitSize());
    QApplication::processEvents();
    const QPixmap shot = rig.window->grab();
    EXPECT_TRUE(shot.save(QStringLiteral(TARVEXPLUS_BUILD_DIR "/edit-tab.png")));
}

TEST_F(EditTabLoadTest, OpenChangerTextPlacesOnlyTracksInOrderThatHaveARow)
{
    // The grid has rows for tracks 1 and 2 only. The disc number is set to 5, the number the disc
    // and artist records in the file carry.
    rig.tab().model().EditDiscNo = 5;
    rig.tab().grid().Init_Title_Grid(1, 2);
    const QString path = rig.load().changerTextPath();
    // Each record in the exchange file is a mark line, a text line and these three attribute
    // lines.
    const QByteArray attributes = "0\r\n0\r\n0\r\n";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("##5\r\nA disc title longer than twenty\r\n" + attributes + "#1\r\nOne\r\n" + attributes
            + "#3\r\nThree\r\n" + attributes + "#4\r\nFour\r\n" + attributes + "###5\r\nThe artist\r\n" + attributes);
    f.close();

    rig.load().Open_Changer_Text(path);
    // The disc title is cut to 20 characters, the same limit as the track titles.
    EXPECT_EQ(rig.tab().TxtDTitle2()->text(), "A disc title longer ");
    // Track 1 fills row 1, and row 2 stays empty because the file has no track 2. Tracks 3 and 4
    // have no row and are dropped.
    EXPECT_EQ(column(2), QByteArrayList({"One", ""}));
    EXPECT_EQ(rig.tab().txtArtist2()->text(), "The artist");
    EXPECT_FALSE(QFile::exists(path));

    // A track without a grid row is dropped.
    rig.tab().grid().Init_Title_Grid(1, 1);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#1\r\nOnly\r\n" + attributes + "#2\r\nNo row\r\n" + attributes);
    f.close();
    rig.load().Open_Changer_Text(path);
    EXPECT_EQ(column(2), QByteArrayList({"Only"}));
}

TEST_F(EditTabLoadTest, NumbersOutOfRangeAreRefusedAndTheLoadedDiscSelectedAgain)
{
    discData();
    rig.write("DISC12.txt", titleFile(idText, kDisc, "PC Title", {"p1", "p2", "p3"}, "PC Artist"));
    ASSERT_TRUE(rig.chooseDisc(kDisc));
    ASSERT_EQ(rig.tab().model().EditDiscNo, kDisc);
    const int loadedItem = rig.tab().cmbTextDno()->currentIndex();
    ASSERT_GE(loadedItem, 0);

    // An empty text, zero written in two ways, a number past the last slot and text that is not a
    // number. Each one gives box 392 and puts the loaded disc's item back.
    for (const char* text : {"", "0", "000", "401", "abc"}) {
        SCOPED_TRACE(text);
        rig.boxes.clear();
        // Clearing the selection first makes the restore of loadedItem visible.
        rig.tab().cmbTextDno()->setListIndex(-1);
        rig.loadDisc(QString::fromLatin1(text));
        EXPECT_EQ(rig.boxes, messages({392}));
        EXPECT_EQ(rig.tab().cmbTextDno()->currentIndex(), loadedItem);
        EXPECT_EQ(rig.tab().model().EditDiscNo, kDisc);
        EXPECT_EQ(pcTitle(), "PC Title");
    }

    // Cancel to the save question: nothing changes.
    rig.tab().model().TextChanged = true;
    rig.boxes.clear();
    rig.answers = {"Cancel"};
    rig.loadDisc("13");
    EXPECT_EQ(rig.boxes, messages({402}));
    EXPECT_TRUE(rig.tab().model().TextChanged);
    EXPECT_EQ(rig.tab().model().EditDiscNo, kDisc);
    EXPECT_EQ(pcTitle(), "PC Title");
}

TEST_F(EditTabLoadTest, EveryRoadHoldsTheGuard)
{
    rig.write("DISC12.txt", titleFile(idText, kDisc, "PC Title", {"p1", "p2", "p3"}, "PC Artist"));
    discData();
    QLineEdit* edit = rig.tab().cmbTextDno()->lineEdit();
    QAction* newDisc = rig.panels->cddbMenu().mnuCDDB2_NSM;
    // The four ways a load can start: the Load button, Return in the number box, Reload and the
    // New Disc Submit menu item. Each one sets the number itself.
    const std::vector<std::pair<const char*, std::function<void()>>> roads = {
        {"Load", [&] { rig.loadDisc("12"); }},
        {"Enter", [&] {
             rig.tab().cmbTextDno()->setEditText("12");
             // Enabled here so that only the guard under test can stop the road.
             rig.tab().loadButton()->setEnabled(true);
             QTest::keyClick(edit, Qt::Key_Return);
         }},
        {"Reload", [&] {
             rig.tab().cmbTextDno()->setEditText("12");
             rig.load().cmdReload_Click();
         }},
        {"New Disc Submit", [&] {
             rig.tab().cmbTextDno()->setEditText("12");
             newDisc->setEnabled(true);
             newDisc->trigger();
         }},
    };
    for (const auto& [road, run] : roads) {
        SCOPED_TRACE(road);
        // Busy, or the line owned: nothing happens.
        for (int owned : {0, 1}) {
            rig.tab().model().EditDiscNo = 0;
            std::optional<FormBusyScope> busy;
            if (owned == 0)
                busy.emplace(rig.shared.FormBusy);
            rig.shared.TarminalState = owned ? TARMINAL_READ : TARMINAL_FREE;
            // A YES is ready for any question a road asks, so that the road is not stopped by a
            // question.
            rig.answers = {"YES"};
            run();
            EXPECT_EQ(rig.tab().model().EditDiscNo, 0);
            rig.answers.clear();
        }
        rig.shared.TarminalState = TARMINAL_FREE;
        // Free: the road loads the disc.
        rig.answers = {"YES"};
        run();
        EXPECT_EQ(rig.tab().model().EditDiscNo, kDisc);
        // After a successful road the busy flag is released again.
        EXPECT_FALSE(rig.shared.FormBusy);
        rig.answers.clear();
    }
}

TEST(EditTabLoadOffline, OfflineTheSlotCountIs200AndWithoutDataNothingLoads)
{
    // Started without a changer. The slot limit drops to 200, so 201 is refused while 12 loads an
    // empty tab without sending anything on the wire.
    EditTabRig rig(false);
    ASSERT_TRUE(rig.started);
    ASSERT_EQ(rig.shared.TarminalState, TARMINAL_OFFLINE);
    rig.loadDisc("201");
    EXPECT_EQ(rig.boxes, QStringList({messageText(392)}));
    rig.boxes.clear();
    rig.loadDisc("12");
    EXPECT_TRUE(rig.boxes.isEmpty());
    EXPECT_EQ(rig.tab().model().EditLoadState, 255);
    EXPECT_EQ(rig.tab().model().EditDiscNo, 12);
    EXPECT_TRUE(rig.tab().TxtDTitle1()->text().isEmpty());
    EXPECT_TRUE(rig.tab().lmgIcon()->pixmap().isNull());
    EXPECT_TRUE(rig.changer.peer.wire().empty());
}

TEST(EditTabLoadModeOne, ANumberNotInTheListPutsTheLoadedDiscBackSilently)
{
    EditTabRig rig;
    ASSERT_TRUE(rig.started);
    rig.shared.status.ChangerMode = 1;
    // In mode 1 the list holds only slot 5. Asking for 7 puts the loaded disc back without a box
    // and without loading.
    rig.tab().cmbTextDno()->clearItems();
    rig.tab().cmbTextDno()->addItem("  5");
    rig.tab().model().EditDiscNo = 5;
    rig.loadDisc("7");
    EXPECT_EQ(rig.tab().cmbTextDno()->currentText(), "5");
    EXPECT_TRUE(rig.boxes.isEmpty());
    EXPECT_EQ(rig.tab().model().EditDiscNo, 5);
    rig.shared.status.ChangerMode = 2;
}

TEST_F(EditTabLoadTest, ADiscThatNeverBecomesReadyLeavesTheTabEmptyAfterAMinute)
{
    ASSERT_TRUE(rig.inPlayer(kDisc));
    rig.tab().lbTextDNO()->setText("earlier");
    rig.tab().TxtDTitle1()->setText("old");
    // The changer reports the disc not ready, then never gets it ready.
    rig.changer.model.access = 0;
    rig.changer.model.loadDelayMs = -1;
    rig.changer.peer.sendStatusReport();
    ASSERT_TRUE(rig.runUntil([&] { return rig.shared.status.DiscReady == 0; }, 10000));

    QString seenWhileLoading;
    // Samples the load label halfway into the wait, while the load is still blocked.
    rig.sim.scheduleMs(30000, [&] { seenWhileLoading = rig.tab().lbNewLoad()->text(); });
    const qint64 start = rig.sim.nowMs();
    rig.loadDisc("12");
    // The load gives up after its wait time, allowing up to 5 s of slack. It leaves the earlier
    // disc label alone, EditLoadState at 0, the PC title empty, the busy flag released and Load
    // enabled again.
    EXPECT_GE(rig.sim.nowMs() - start, EditTabLoad::kDiscWaitMs);
    EXPECT_LT(rig.sim.nowMs() - start, EditTabLoad::kDiscWaitMs + 5000);
    EXPECT_EQ(seenWhileLoading, "Now loading...");
    EXPECT_EQ(rig.tab().lbNewLoad()->text(), "Now loaded...");
    EXPECT_EQ(rig.tab().lbTextDNO()->text(), "earlier");
    EXPECT_EQ(rig.tab().model().EditLoadState, 0);
    EXPECT_TRUE(rig.tab().TxtDTitle1()->text().isEmpty());
    EXPECT_FALSE(rig.shared.FormBusy);
    EXPECT_TRUE(rig.tab().loadButton()->isEnabled());
}

TEST_F(EditTabLoadTest, ChangingTheBoxWhileALoadWaitsKeepsTheDiscItLoads)
{
    ASSERT_TRUE(rig.inPlayer(kDisc));
    rig.changer.model.access = 0;
    // The disc becomes ready 3 s after the load starts, and the user edits the number at 1 s.
    rig.changer.model.loadDelayMs = 3000;
    rig.changer.peer.sendStatusReport();
    ASSERT_TRUE(rig.runUntil([&] { return rig.shared.status.DiscReady == 0; }, 10000));
    // The disc's titles wait in the stash, so the load opens them once the disc is read.
    rig.write("DISC12.txt", titleFile(idText, kDisc, "Own Disc", {"o1", "o2", "o3"}, "Own"));
    // Moves DISC12.txt into the stash of this disc's id, so that the titles are found by id once
    // the disc has been read. NoWebSearch keeps a lookup out of the way.
    ASSERT_TRUE(Stash_DISC_File(rig.shared.DataDir, rig.dataFile("DISC12.txt")));
    rig.config.settings.NoWebSearch = 1;

    // While the changer loads the disc the user picks another number.
    rig.sim.scheduleMs(1000, [&] { rig.tab().cmbTextDno()->setEditText("33"); });
    rig.loadDisc("12");
    // The box keeps the user's 33, while the load finishes disc 12 with its id and its stashed
    // titles.
    EXPECT_EQ(rig.tab().cmbTextDno()->currentText(), "33");
    EXPECT_EQ(pcTitle(), "Own Disc");
    EXPECT_EQ(rig.tab().model().EditDiscNo, kDisc);
    EXPECT_EQ(rig.tab().model().EditDiscId, id);
    EXPECT_EQ(rig.tab().model().EditLoadState, 255);
}

TEST_F(EditTabLoadTest, ADvdOrMp3HidesTheGridAndACdShowsItAgain)
{
    QWidget* panel = rig.window->picStab(0);
    rig.changer.model.database.slot(kDisc) = sim::Slot::dvd("00001203", {4, 2}, "Film");
    ASSERT_TRUE(rig.inPlayer(kDisc));
    rig.loadDisc("12");
    EXPECT_FALSE(rig.tab().grdWin()->isVisibleTo(panel));
    EXPECT_FALSE(rig.tab().IngTrackTitle()->isVisibleTo(panel));
    // For a DVD the grid and the track title label are hidden, while the media picture is still
    // shown.
    EXPECT_FALSE(rig.tab().lmgIcon()->pixmap().isNull());

    // Removed so that the CD load starts, like the DVD load did, with no disc data file.
    QFile::remove(rig.dataFile("discdata.txt"));
    rig.changer.model.database.slot(kDisc) = memoryCd();
    ASSERT_TRUE(rig.inPlayer(kDisc));
    rig.loadDisc("12");
    EXPECT_TRUE(rig.tab().grdWin()->isVisibleTo(panel));
    EXPECT_TRUE(rig.tab().IngTrackTitle()->isVisibleTo(panel));
}

TEST_F(EditTabLoadTest, TheFirstVisitLoadsTheDiscInThePlayer)
{
    // A fresh program whose Edit tab comes up with disc 12 in the player.
    ProgramRig fresh;
    fresh.changer.model.database.slot(kDisc) = memoryCd();
    fresh.changer.model.setCurrentDisc(kDisc);
    fresh.changer.model.setChangerMode(2);
    fresh.config.settings.NoWebSearch = 1;
    fresh.window->Form_Load();
    ASSERT_TRUE(fresh.runUntil([&] { return fresh.panels->editTab().model().EditLoadState == 255; }, 10 * 60 * 1000));
    TextEditTab& tab = fresh.panels->editTab();
    EXPECT_EQ(fresh.panels->editTab().model().EditDiscNo, kDisc);
    EXPECT_EQ(tab.TxtDTitle2()->text(), "Memory 12");
    EXPECT_EQ(tab.cmbTextDno()->currentText(), " 12");
    // The first visit also fills the user file list and the music type box, and sets the tooltips
    // of both buttons.
    EXPECT_EQ(tab.lstTextUFile()->count(), 8);
    EXPECT_EQ(tab.cmbTextMType()->count(), 28);
    EXPECT_EQ(tab.loadButton()->toolTip(), messageText(384));
    EXPECT_EQ(tab.reloadButton()->toolTip(), "READ DISC INFORMATION  IN CHANGER");
    EXPECT_FALSE(fresh.shared.FormBusy);
}

// ---- Reload ---------------------------------------------------------------------------

TEST_F(EditTabLoadTest, ReloadOfAnotherDiscAsksBeforeTheSaveQuestion)
{
    // Disc 21 is in the player, so reloading 12 asks question 394 first. NO ends the reload; YES
    // goes on to save question 402.
    ASSERT_TRUE(rig.inPlayer(21));
    rig.tab().model().TextChanged = true;
    rig.tab().cmbTextDno()->setEditText("12");
    rig.answers = {"NO"};
    rig.load().cmdReload_Click();
    EXPECT_EQ(rig.boxes, messages({394}));

    rig.boxes.clear();
    rig.answers = {"YES", "Cancel"};
    rig.load().cmdReload_Click();
    EXPECT_EQ(rig.boxes, messages({394, 402}));
    EXPECT_TRUE(rig.tab().model().TextChanged);
    // After Cancel the edits stay and the changer is not moved off disc 21.
    EXPECT_EQ(rig.changer.model.disc, 21);
}

TEST_F(EditTabLoadTest, ReloadLeavesAPlayModeFirstAndReadsTheDiscAgain)
{
    sim::Slot cd = memoryCd();
    cd.media = 0xA0;
    cd.discText = {"Text Title", {{1, "T1"}, {2, "T2"}, {3, "T3"}}, "Text Artist", 0};
    cd.userFile = 5; // user files 1 and 3
    cd.musicType = 3;
    rig.changer.model.database.slot(kDisc) = cd;
    ASSERT_TRUE(rig.inPlayer(kDisc));
    // The changer reports play mode 2. The wire is then cleared, so that unitsFromPc holds only
    // the reload's traffic.
    rig.changer.model.playMode = 2;
    rig.changer.peer.sendModeReport();
    ASSERT_TRUE(rig.runUntil([&] { return rig.shared.status.PlayMode == 2; }, 10000));
    // A matching title file: the reload reads the disc's text again all the same.
    rig.write("DISC12.txt", titleFile(idText, kDisc, "PC Title", {"p1", "p2", "p3"}, "PC Artist"));
    rig.changer.model.database.discTextReads = 1;
    rig.changer.peer.clearWire();

    rig.tab().cmbTextDno()->setEditText("12");
    rig.load().cmdReload_Click();

    // The stop request went out first: a play frame for disc 0.
    bool stopSent = false;
    // Only the first frame with STX at byte 1 and 0x0B at byte 2 is judged. Zeros at bytes 6 and 7
    // mean disc 0.
    for (const QByteArray& u : rig.changer.peer.unitsFromPc()) {
        if (sim::byteAt(u, 1) == sim::kSTX && sim::byteAt(u, 2) == 0x0B) {
            stopSent = sim::byteAt(u, 6) == 0 && sim::byteAt(u, 7) == 0;
            break;
        }
    }
    EXPECT_TRUE(stopSent);
    EXPECT_EQ(rig.shared.status.PlayMode, 0);
    EXPECT_TRUE(rig.boxes.isEmpty()) << rig.boxes.join('|').toStdString();
    EXPECT_EQ(pcTitle(), "Text Title");
    EXPECT_TRUE(rig.read("DISC12.txt").contains("Text Title"));
    EXPECT_TRUE(rig.read("discdata.txt").contains("UFILE_12\r\n5\r\n")) << rig.read("discdata.txt").constData();
    // userFile 5 sets bits 0 and 2 and comes back as 5. musicType 3 selects index 2, whereas the
    // earlier musicType 40 fell back to index 0.
    EXPECT_EQ(rig.tab().changes().UFListindex_byte(), 5);
    EXPECT_EQ(rig.tab().cmbTextMType()->currentIndex(), 2);
    EXPECT_EQ(rig.tab().model().EditLoadState, 255);
}

TEST_F(EditTabLoadTest, AFailedReloadLeavesNoIdOfTheDiscBefore)
{
    discData();
    rig.write("DISC12.txt", titleFile(idText, kDisc, "PC Title", {"p1", "p2", "p3"}, "PC Artist"));
    ASSERT_TRUE(rig.inPlayer(kDisc));
    rig.loadDisc("12");
    ASSERT_EQ(rig.tab().model().EditDiscId, id);

    // The changer never leaves its play mode: after a minute the reload counts as failed.
    rig.changer.model.playMode = 2;
    // The changer keeps play mode 2 whatever it is sent, so the reload waits its full play-mode
    // time.
    rig.changer.model.keepsPlayMode = true;
    rig.changer.peer.sendModeReport();
    ASSERT_TRUE(rig.runUntil([&] { return rig.shared.status.PlayMode == 2; }, 10000));
    const qint64 start = rig.sim.nowMs();
    rig.tab().cmbTextDno()->setEditText("12");
    rig.load().cmdReload_Click();
    EXPECT_GE(rig.sim.nowMs() - start, EditTabLoad::kPlayModeWaitMs);
    EXPECT_LT(rig.sim.nowMs() - start, EditTabLoad::kPlayModeWaitMs + 10000);
    // The failed reload clears the id, sets the track range to 1..1 and empties the PC side, but
    // leaves DISC12.txt as it was.
    EXPECT_EQ(rig.tab().model().EditDiscId, DiscIdRecord{});
    EXPECT_EQ(rig.tab().model().EditMinTno, 1);
    EXPECT_EQ(rig.tab().model().EditMaxTno, 1);
    EXPECT_TRUE(pcTitle().isEmpty());
    // The changer's side is still read, and the reload completes.
    EXPECT_EQ(rig.tab().TxtDTitle2()->text(), "Memory 12");
    EXPECT_EQ(rig.tab().model().EditLoadState, 255);
    EXPECT_EQ(rig.read("DISC12.txt"), titleFile(idText, kDisc, "PC Title", {"p1", "p2", "p3"}, "PC Artist"));
}

// The reload judges its own requests: an exchange that failed before it (a key the silent
// changer never took) does not keep it from reading the disc.
TEST_F(EditTabLoadTest, AReloadAfterAnotherExchangeFailedReadsTheDisc)
{
    ASSERT_TRUE(rig.inPlayer(kDisc));
    ChangerLink& link = rig.window->link();
    // The silent fault makes the key exchange fail. The claim is released when the block ends, and
    // the test waits until the line is free again before the reload.
    rig.changer.peer.faults.silent = true;
    {
        const LineClaim claim = LineClaim::take(link, LineClaim::Use::Audio);
        ASSERT_FALSE(link.Key_Code_Output(claim, rig.shared.status.UnitNo, KEY_GROUP, KEY_PLAY));
    }
    rig.changer.peer.faults = {};
    ASSERT_TRUE(rig.runUntil([&] { return rig.shared.TarminalState == TARMINAL_FREE; }, 10000));
    rig.boxes.clear();

    rig.tab().cmbTextDno()->setEditText("12");
    rig.load().cmdReload_Click();
    EXPECT_EQ(rig.tab().model().EditDiscId, id);
    EXPECT_EQ(rig.tab().model().EditLoadState, 255);
    EXPECT_EQ(rig.tab().TxtDTitle2()->text(), "Memory 12");
}

TEST(EditTabLoadOffline, AReloadCompletesAtOnceWithAnEmptyTab)
{
    EditTabRig rig(false);
    ASSERT_TRUE(rig.started);
    // The old title and a non-empty id have to be cleared by the offline reload.
    rig.tab().TxtDTitle1()->setText("old");
    rig.tab().model().EditDiscId.values = {3, 1, 2, 3, 4};
    rig.tab().cmbTextDno()->setEditText("12");
    rig.answers = {"YES"};
    const qint64 start = rig.sim.nowMs();
    rig.load().cmdReload_Click();
    // Without a changer nothing is waited for. The reload finishes within 100 simulated ms after
    // question 394.
    EXPECT_LT(rig.sim.nowMs() - start, 100);
    EXPECT_EQ(rig.boxes, QStringList({messageText(394)}));
    EXPECT_EQ(rig.tab().model().EditLoadState, 255);
    EXPECT_EQ(rig.tab().model().EditDiscNo, 12);
    EXPECT_EQ(rig.tab().model().EditDiscId, DiscIdRecord{});
    EXPECT_TRUE(rig.tab().TxtDTitle1()->text().isEmpty());
}

} // namespace

namespace {

TEST(EditTabFocus, TheDiscInThePlayerAndTheMediaPictureShowOnTheTab)
{
    EditTabRig rig;
    ASSERT_TRUE(rig.started);
    ASSERT_TRUE(rig.inPlayer(21));
    // The label shows the current disc number, 21, as reported by the status display.
    rig.panels->statusDisplay().Show_Current_Disc_No();
    EXPECT_EQ(rig.tab().lbTextDNO()->text(), "21");

    // A picture for each media kind that has one, none for the others.
    for (int kind : {0x10, 0x11, 0x20, 0x21, 0x22, 0x90, 0x91, 0xA0, 0xA1, 0xA2, 0x00}) {
        rig.tab().Show_Disc_Kind_Icon(kind);
        EXPECT_EQ(rig.tab().lmgIcon()->pixmap().isNull(), discKindPicture(kind).isNull()) << kind;
    }
    // Ends on a kind that has a picture, so that a later kind without one is not what the tab is
    // left with.
    rig.tab().Show_Disc_Kind_Icon(0x20);
    EXPECT_FALSE(rig.tab().lmgIcon()->pixmap().isNull());
}

} // namespace

// The Load button holds the window while the load waits for the changer; without a changer
// the load waits only inside its boxes (which hold it themselves), and the window is left be.
TEST_F(EditTabLoadTest, TheLoadButtonHoldsTheWindowOnlyWhileTheLoadCanWaitForTheChanger)
{
    discData();
    std::vector<bool> enabledAtRequests;
    // Records whether the main window was enabled each time the changer received a request, then
    // puts the original receiver back.
    const auto received = rig.changer.channel.onReceive;
    rig.changer.channel.onReceive = [&](const QByteArray& bytes) {
        enabledAtRequests.push_back(rig.window->picOrn()->isEnabled());
        received(bytes);
    };
    rig.loadDisc("12");
    rig.changer.channel.onReceive = received;
    ASSERT_FALSE(enabledAtRequests.empty());
    // The window was disabled at every request, and it is enabled again after the load.
    EXPECT_EQ(std::count(enabledAtRequests.begin(), enabledAtRequests.end(), true), 0);
    EXPECT_TRUE(rig.window->picOrn()->isEnabled());

    EditTabRig offline(false);
    ASSERT_TRUE(offline.started);
    const QString dir = offline.shared.DataDir;
    // The offline rig gets the same block and a title file, written straight into its own data
    // folder.
    DiscIdRecord block = id;
    block.value(1) = kDisc;
    ASSERT_TRUE(Write_DISCDATA(dir, block, rig.tocOfSlot(kDisc), 1, 3, 0, 0, 0x20));
    QFile file(titleFilePath(dir, kDisc));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(titleFile(idText, kDisc, "Offline", {"a", "b", "c"}, "Artist"));
    file.close();
    // Counts every enable change of the window. Zero means the offline load never disabled it,
    // even for a moment.
    struct EnabledChanges : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            count += e->type() == QEvent::EnabledChange;
            return false;
        }
    } changes;
    offline.window->picOrn()->installEventFilter(&changes);
    offline.loadDisc("12");
    offline.window->picOrn()->removeEventFilter(&changes);
    EXPECT_EQ(offline.tab().TxtDTitle1()->text(), "Offline");
    EXPECT_TRUE(offline.boxes.empty());
    EXPECT_EQ(changes.count, 0);
    EXPECT_TRUE(offline.window->picOrn()->isEnabled());
}

// While the load's lookup waits for the server the window is usable and only the Edit tab,
// which the load fills afterwards, is held; afterwards both are as the load left them.
TEST_F(EditTabLoadTest, TheWindowStaysUsableWhileTheLoadsLookupWaits)
{
    discData();
    rig.config.settings.AlwaysWebSearch = 1;
    QString during;
    rig.cddb.whileWaiting = [&] {
        // The bools format as 1 or 0, so the string records the window as enabled and the Edit tab
        // as disabled during the wait.
        during = QString("window %1, Edit tab %2")
                     .arg(rig.window->picOrn()->isEnabled())
                     .arg(rig.window->picStab(0)->isEnabled());
    };
    rig.loadDisc("12");
    EXPECT_EQ(cddbCalls(), 1);
    EXPECT_EQ(during, "window 1, Edit tab 0");
    // Once the lookup is over, both the window and the Edit tab are enabled.
    EXPECT_TRUE(rig.window->picOrn()->isEnabled());
    EXPECT_TRUE(rig.window->picStab(0)->isEnabled());
}
