// The Edit tab's PC side: title files in and out, and the title grid's in-place editing.

#include "titles/TextEditTab.h"

#include "panel/ChangerControlTab.h"
#include "support/DataFolder.h"
#include "support/MainWindowRig.h"
#include "titles/TitleGrid.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>

using namespace tarvex;
using namespace tarvex::test;

namespace {

// The Control tab on the window's panel, for the save's refresh of its disc list.
class ListControlTab : public ChangerControlTab
{
public:
    explicit ListControlTab(TabPanels& window) : ChangerControlTab(window), list(*cmbDTTL()) {}
    ListCombo& list;
};

class EditTabTitlesTest : public DataFolderTest
{
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        rig.window->setEditTab(&tab);
        rig.window->show();
        // The tabs appear with the window's load, which these tests do not run.
        rig.window->stMain()->show();
        tab.Init_Text_Edit_Tab();
        tab.Open_Track_Title = [this](const QString& p) {
            refreshed << p;
            return int16_t(0);
        };
        QApplication::processEvents();
    }
    void TearDown() override { rig.window->setEditTab(nullptr); }

    void chooseDisc(const char* item)
    {
        tab.cmbTextDno()->addItem(QByteArray(item));
        tab.cmbTextDno()->setListIndex(tab.cmbTextDno()->count() - 1);
    }
    QByteArray cell(int row, int col) const { return tab.grdWin()->cellText(row, col); }
    QByteArrayList column(int col) const
    {
        QByteArrayList out;
        for (int r = 1; r < tab.grdWin()->rows(); ++r)
            out << cell(r, col);
        return out;
    }
    void key(QWidget* w, Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(w, k, m); }
    // Opens the editor on a cell with Space.
    void edit(int row, int col)
    {
        tab.grdWin()->setCell(row, col);
        key(tab.grdWin(), Qt::Key_Space);
        ASSERT_TRUE(tab.grid().editing());
    }

    MainWindowRig rig;
    Shared& shared = rig.shared;
    TextEditTab tab{*rig.window};
    QStringList refreshed;
};

// A CD file as the Edit tab writes it: upper-case id, printed numbers, 8-bit text.
const QByteArray kCdFile = crlf({"DISC ID =", "0B025603", "DISC NO =", "12", "MIN TNO =", " 1 ", "MAX TNO =", " 3 ",
                                 "Disc Title =", "Caf\xe9 \x80 \x81", "Track Title =", "One", "", "Thr\xea" "e",
                                 "Artist =", "Bj\xf6rk"});
const QByteArray kDvdFile = crlf({"DISC ID =", "1A2B3C4D", "DISC NO =", "12", "MAX DIR =", " 2 ", "Disc Title =",
                                  "Film", "Title Title =", "Main", "Extras \x93x\x94", "Artist =", "Studio"});

TEST_F(EditTabTitlesTest, TitleFileGoesIntoThePcSideAndBackByteForByte)
{
    for (const QByteArray& content : {kCdFile, kDvdFile}) {
        SCOPED_TRACE(content.left(40).constData());
        put("DISC12.txt", content);
        chooseDisc(" 12");
        // Only a load changes the loaded disc, whatever the number box shows.
        tab.model().EditDiscNo = 12;
        chooseDisc(" 13");
        ASSERT_TRUE(tab.Open_DISC_File(path("DISC12.txt")));
        EXPECT_EQ(tab.model().EditDiscNo, 12);
        EXPECT_EQ(rig.window->lbBackTextInfo()->text(), path("DISC12.txt"));

        const bool dvd = content == kDvdFile;
        EXPECT_EQ(tab.TxtDTitle1()->text(), dvd ? QString("Film") : QString::fromUtf8("Café € \u0081"));
        EXPECT_EQ(column(0), dvd ? QByteArrayList({"1", "2"}) : QByteArrayList({"1", "2", "3"}));

        tab.model().EditDiscId.values = dvd ? std::array<int16_t, 5>{12, 0x1a, 0x2b, 0x3c, 0x4d}
                                       : std::array<int16_t, 5>{12, 0x0b, 0x02, 0x56, 0x03};
        QFile::remove(path("DISC12.txt"));
        ASSERT_TRUE(tab.Write_DISC_File(path("DISC12.txt")));
        EXPECT_EQ(get("DISC12.txt"), content);
    }
}

TEST_F(EditTabTitlesTest, ReadingFillsOnlyWhatTheFileHolds)
{
    tab.TxtDTitle1()->setText("Kept title");
    tab.txtArtist1()->setText("Old artist");
    // Eight track lines for MAX TNO 10; an empty disc title; an empty artist.
    put("DISC5.txt", crlf({"DISC ID =", "00000000", "DISC NO =", "5", "MIN TNO =", " 1 ", "MAX TNO =", " 10 ",
                           "Disc Title =", "Track Title =", "t1", "t2", "t3", "t4", "t5", "t6", "t7", "t8",
                           "Artist =", ""}));
    ASSERT_TRUE(tab.Parse_DISC_File(path("DISC5.txt")));
    EXPECT_EQ(tab.grdWin()->rows(), 11);
    EXPECT_EQ(column(1), QByteArrayList({"t1", "t2", "t3", "t4", "t5", "t6", "t7", "t8", "", ""}));
    EXPECT_EQ(tab.TxtDTitle1()->text(), "Kept title");
    EXPECT_EQ(tab.txtArtist1()->text(), "");

    // A disc-text file that received no frame: its keys are no titles.
    tab.TxtDTitle1()->setText("Kept title");
    put("DISC7.txt", crlf({"MIN TNO =", "1", "MAX TNO =", "2", "Disc Title =", "Track Title =", "ARTIST ="}));
    ASSERT_TRUE(tab.Parse_DISC_File(path("DISC7.txt")));
    EXPECT_FALSE(column(1).contains("ARTIST ="));
    EXPECT_EQ(tab.TxtDTitle1()->text(), "Kept title");

    // No line after "Artist =": the artist stays. Track lines beyond the rows of MIN 3 to 4
    // are left out; a corrupt range builds no huge grid.
    tab.txtArtist1()->setText("Old artist");
    put("DISC6.txt", crlf({"MIN TNO =", "3", "MAX TNO =", "4", "Track Title =", "a", "b", "c", "d", "Artist ="}));
    ASSERT_TRUE(tab.Parse_DISC_File(path("DISC6.txt")));
    EXPECT_EQ(column(0), QByteArrayList({"3", "4"}));
    EXPECT_EQ(column(1), QByteArrayList({"a", "b"}));
    EXPECT_EQ(tab.txtArtist1()->text(), "Old artist");

    EXPECT_FALSE(tab.Parse_DISC_File(path("DISC8.txt")));
}

// Track numbers stay within 0 to 99, and a file always gives at least one track row.
TEST_F(EditTabTitlesTest, CorruptTrackRangeGivesABoundedGrid)
{
    struct Case {
        QByteArray content;
        int firstTrack;
        int tracks;
    };
    const auto range = [](const char* min, const char* max) {
        return crlf({"MIN TNO =", min, "MAX TNO =", max, "Track Title =", "t1", "t2", "Artist ="});
    };
    const Case cases[] = {
        {"abc", 0, 1},
        {range("abc", "3"), 0, 4},
        {range("1", "99999"), 1, 99},
        {range("5", "3"), 5, 1},
        {range("1", "abc"), 1, 1},
        {range("98", "120"), 98, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content.constData());
        put("DISC7.txt", c.content);
        ASSERT_TRUE(tab.Parse_DISC_File(path("DISC7.txt")));
        ASSERT_EQ(tab.grdWin()->rows(), c.tracks + 1);
        EXPECT_EQ(cell(1, 0), QByteArray::number(c.firstTrack));
        EXPECT_EQ(cell(c.tracks, 0), QByteArray::number(c.firstTrack + c.tracks - 1));
        EXPECT_EQ(cell(1, 1), c.content == "abc" ? "" : "t1");
    }
}

TEST_F(EditTabTitlesTest, GridRowsFollowTheTrackRange)
{
    TitleGridEditor& grid = tab.grid();
    grid.Init_Title_Grid(3, 7);
    TitleGrid& g = *tab.grdWin();
    EXPECT_EQ(g.rows(), 6);
    EXPECT_EQ(column(0), QByteArrayList({"3", "4", "5", "6", "7"}));
    EXPECT_EQ(QByteArrayList({cell(0, 0), cell(0, 1), cell(0, 2)}),
              QByteArrayList({"TRACK", "FULL Length Title", "CD Memory's Title"}));
    EXPECT_EQ(g.horizontalHeaderItem(1)->text(), "FULL Length Title");
    EXPECT_EQ(QList<int>({g.columnWidth(0), g.columnWidth(1), g.columnWidth(2)}), QList<int>({53, 272, 268}));
    EXPECT_EQ(g.item(0, 0)->textAlignment(), int(Qt::AlignCenter));
    EXPECT_EQ(g.item(0, 0)->flags(), Qt::NoItemFlags);

    grid.Init_Title_Grid(1, 1);
    EXPECT_EQ(g.rows(), 2);
    grid.Init_Title_Grid(5, 4);
    EXPECT_EQ(g.rows(), 1);
    grid.Init_Title_Grid(5, 2);
    EXPECT_EQ(g.rows(), 1);
    // No title cell to edit.
    key(&g, Qt::Key_Space);
    EXPECT_FALSE(grid.editing());
}

TEST_F(EditTabTitlesTest, CellIsEditedInPlace)
{
    tab.grid().Init_Title_Grid(1, 3);
    tab.grdWin()->setCellText(1, 1, "ABC");
    tab.model().EditLoadState = 255;
    CellEditor* ed = tab.TxtForEdit();

    // Space opens the editor over the cell with the caret before the text.
    edit(1, 1);
    EXPECT_EQ(ed->text(), "ABC");
    EXPECT_EQ(ed->cursorPosition(), 0);
    const QRect cellRect = tab.grdWin()->cellRect();
    EXPECT_EQ(ed->geometry().topLeft(), tab.grdWin()->mapTo(ed->parentWidget(), cellRect.topLeft()));
    EXPECT_EQ(ed->width(), cellRect.width());

    // Enter with nothing changed stores nothing.
    key(ed, Qt::Key_Return);
    EXPECT_FALSE(tab.grid().editing());
    EXPECT_FALSE(tab.model().TextChanged);

    // Typed text is stored; Esc drops it.
    edit(1, 1);
    QTest::keyClicks(ed, "xy");
    key(ed, Qt::Key_Escape);
    EXPECT_EQ(cell(1, 1), "ABC");
    EXPECT_FALSE(tab.model().TextChanged);
    edit(1, 1);
    ed->setText(QString::fromUtf8("Café"));
    key(ed, Qt::Key_Enter);
    EXPECT_EQ(cell(1, 1), "Caf\xe9");
    EXPECT_TRUE(tab.model().TextChanged);

    // The changer's title keeps what the changer-side boxes keep, 20 characters; the PC's all 30.
    const QByteArray thirty(30, 'k');
    for (int col : {1, 2}) {
        edit(2, col);
        QTest::keyClicks(ed, QString::fromLatin1(thirty));
        key(ed, Qt::Key_Return);
        EXPECT_EQ(cell(2, col), col == 2 ? thirty.left(20) : thirty);
    }

    // While a load runs an edit changes the cell but marks nothing.
    tab.model().TextChanged = false;
    tab.model().EditLoadState = 0;
    edit(3, 1);
    ed->setText("during load");
    key(ed, Qt::Key_Return);
    EXPECT_EQ(cell(3, 1), "during load");
    EXPECT_FALSE(tab.model().TextChanged);

    // A letter typed in the grid opens nothing.
    key(tab.grdWin(), Qt::Key_A);
    EXPECT_FALSE(tab.grid().editing());
}

// Text pasted into a title cell or a title box loses its TAB, CR and LF to blanks, and a
// changer's title is cut after that.
TEST_F(EditTabTitlesTest, PastedLineBreaksBecomeBlanks)
{
    tab.model().EditLoadState = 255;
    tab.grid().Init_Title_Grid(1, 2);
    CellEditor* ed = tab.TxtForEdit();
    const QString pasted = QStringLiteral("Side\tA\r\nPart\n2");
    for (int col : {1, 2}) {
        SCOPED_TRACE(col);
        edit(col, col);
        QApplication::clipboard()->setText(pasted + QString(20, QLatin1Char('x')));
        QTest::keySequence(ed, QKeySequence::Paste);
        key(ed, Qt::Key_Return);
        const QByteArray whole = "Side A  Part 2" + QByteArray(20, 'x');
        EXPECT_EQ(cell(col, col), col == 2 ? whole.left(20) : whole);
    }
    for (QLineEdit* box : {tab.TxtDTitle1(), tab.txtArtist1()}) {
        SCOPED_TRACE(box->objectName().toStdString());
        box->clear();
        box->setFocus();
        QApplication::clipboard()->setText(pasted);
        QTest::keySequence(box, QKeySequence::Paste);
        QTest::keyClicks(box, "!");
        EXPECT_EQ(box->text(), "Side A  Part 2!");
    }
}

// An edit left open while the grid is rebuilt (a load, a lookup) belongs to the old titles:
// it never lands in the new grid, whether the rebuild keeps the cell or drops its row.
TEST_F(EditTabTitlesTest, RebuildingTheGridDropsAnOpenEdit)
{
    tab.model().EditLoadState = 255;
    CellEditor* ed = tab.TxtForEdit();
    for (const int16_t newMax : {3, 1}) {
        SCOPED_TRACE(newMax);
        tab.model().TextChanged = false;
        tab.grid().Init_Title_Grid(1, 3);
        edit(3, 1);
        ed->setText("old disc");
        put("DISC4.txt", crlf({"MIN TNO =", "1", "MAX TNO =", QByteArray::number(newMax), "Track Title =", "a", "b",
                               "new", "Artist ="}));
        ASSERT_TRUE(tab.Parse_DISC_File(path("DISC4.txt")));
        EXPECT_FALSE(tab.grid().editing());
        key(ed, Qt::Key_Return);
        EXPECT_EQ(column(1), newMax == 3 ? QByteArrayList({"a", "b", "new"}) : QByteArrayList({"a"}));
        EXPECT_FALSE(tab.model().TextChanged);
    }
}

TEST_F(EditTabTitlesTest, UpAndDownCommitAndMoveWithinTheTrackRows)
{
    tab.grid().Init_Title_Grid(1, 40);
    QApplication::processEvents(); // the scroll range follows the rows
    TitleGrid& g = *tab.grdWin();
    CellEditor* ed = tab.TxtForEdit();

    edit(1, 2);
    ed->setText("first");
    key(ed, Qt::Key_Up);
    EXPECT_EQ(cell(1, 2), "first");
    EXPECT_EQ(g.Row(), 1);
    EXPECT_EQ(g.Col(), 2);

    edit(40, 1);
    ed->setText("last");
    key(ed, Qt::Key_Down);
    EXPECT_EQ(cell(40, 1), "last");
    EXPECT_EQ(g.Row(), 40);

    // Down from the last visible row scrolls by one row.
    g.setTopRow(1);
    int lastVisible = 1;
    while (g.RowIsVisible(lastVisible + 1))
        ++lastVisible;
    ASSERT_LT(lastVisible, 40);
    edit(lastVisible, 1);
    ed->setText("moved");
    key(ed, Qt::Key_Down);
    EXPECT_FALSE(tab.grid().editing());
    EXPECT_EQ(cell(lastVisible, 1), "moved");
    EXPECT_EQ(g.Row(), lastVisible + 1);
    EXPECT_EQ(g.TopRow(), 2);
    EXPECT_TRUE(g.RowIsVisible(lastVisible + 1));

    // Scrolling commits the open edit.
    edit(g.Row(), 2);
    ed->setText("scrolled");
    g.verticalScrollBar()->setValue(g.verticalScrollBar()->value() + 3);
    EXPECT_FALSE(tab.grid().editing());
    EXPECT_EQ(cell(lastVisible + 1, 2), "scrolled");
}

TEST_F(EditTabTitlesTest, EnterOnTheLastRowAddsAndCtrlEnterRemovesIt)
{
    TitleGrid& g = *tab.grdWin();
    tab.model().EditMinTno = 1;
    tab.model().EditMaxTno = 12;
    tab.grid().Init_Title_Grid(1, 12);

    g.setCell(5, 1);
    for (auto mods : {Qt::NoModifier, Qt::ShiftModifier, Qt::AltModifier})
        key(&g, Qt::Key_Return, mods);
    EXPECT_EQ(g.rows(), 13);
    g.setCell(12, 1);
    key(&g, Qt::Key_Return, Qt::ShiftModifier);
    key(&g, Qt::Key_Enter, Qt::AltModifier);
    EXPECT_EQ(g.rows(), 13);

    key(&g, Qt::Key_Return);
    EXPECT_EQ(g.rows(), 14);
    EXPECT_EQ(cell(13, 0), "13");
    EXPECT_EQ(g.Row(), 13);
    EXPECT_EQ(tab.model().EditMaxTno, 13);
    key(&g, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(g.rows(), 13);
    EXPECT_EQ(tab.model().EditMaxTno, 12);
    EXPECT_FALSE(tab.model().TextChanged);

    // A range starting above 1 numbers the new row after its last track.
    tab.model().EditMinTno = 5;
    tab.model().EditMaxTno = 6;
    tab.grid().Init_Title_Grid(5, 6);
    g.setCell(2, 1);
    key(&g, Qt::Key_Return);
    EXPECT_EQ(cell(3, 0), "7");

    // 99 track rows take no more; one track row is never removed.
    tab.model().EditMinTno = 1;
    tab.model().EditMaxTno = 99;
    tab.grid().Init_Title_Grid(1, 99);
    g.setCell(99, 1);
    key(&g, Qt::Key_Return);
    EXPECT_EQ(g.rows(), 100);
    EXPECT_EQ(tab.model().EditMaxTno, 99);
    tab.model().EditMaxTno = 1;
    tab.grid().Init_Title_Grid(1, 1);
    g.setCell(1, 1);
    key(&g, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(g.rows(), 2);
    EXPECT_EQ(tab.model().EditMaxTno, 1);
}

TEST_F(EditTabTitlesTest, SavingWritesTheSetAsideFileUntilTheIdIsRead)
{
    ListControlTab control{*rig.window};
    for (const char* item : {"[  7] Seven", "[ 12] Twelve", "[ 12] Again"})
        control.list.addItem(QByteArray(item));
    rig.window->setControlTab(&control);
    shared.PanelFlags |= PANEL_CONTROL_READY;
    chooseDisc(" 12");
    tab.model().EditDiscNo = 12;
    tab.model().EditMinTno = 1;
    tab.model().EditMaxTno = 1;
    tab.grid().Init_Title_Grid(1, 2);
    tab.TxtDTitle1()->setText("New");
    put("DISC12.txt", "old");

    // No id yet, disc 12 in the player: the set-aside file, no refresh.
    shared.status.CurDiscNo = 12;
    ASSERT_TRUE(tab.Write_DISC_File(path("DISC12.txt")));
    EXPECT_EQ(get("DISC12.txt"), "old");
    EXPECT_EQ(get("DISC12.tmp"), crlf({"DISC ID =", "00000000", "DISC NO =", "12", "MIN TNO =", " 1 ", "MAX TNO =",
                                      " 2 ", "Disc Title =", "New", "Track Title =", "", "", "Artist =", ""}));
    EXPECT_EQ(tab.model().EditMaxTno, 2);
    EXPECT_TRUE(refreshed.isEmpty());

    // With the id, the title file itself, and the Control tab's lists are refreshed from it.
    tab.model().EditDiscId.values = {12, 1, 2, 3, 4};
    ASSERT_TRUE(tab.Write_DISC_File(path("DISC12.txt")));
    EXPECT_TRUE(get("DISC12.txt").startsWith("DISC ID =\r\n01020304\r\n"));
    EXPECT_EQ(refreshed, QStringList({path("DISC12.txt")}));

    // Another disc in the player: only the first list item of disc 12 takes the title.
    shared.status.CurDiscNo = 7;
    ASSERT_TRUE(tab.Write_DISC_File(path("DISC12.txt")));
    EXPECT_EQ(control.list.item(0), "[  7] Seven");
    EXPECT_EQ(control.list.item(1), "[ 12] New");
    EXPECT_EQ(control.list.item(2), "[ 12] Again");
    EXPECT_EQ(refreshed.size(), 1);

    // A failed write is reported and touches nothing else.
    tab.TxtDTitle1()->setText("Lost?");
    QString error;
    EXPECT_FALSE(tab.Write_DISC_File(dataDir + "missing/DISC12.txt", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(control.list.item(1), "[ 12] New");
    rig.window->setControlTab(nullptr);
}

// The file in the slot may still hold another disc's titles; the Control tab's entry to patch
// is that of the loaded disc, not of a number typed into the box since.
TEST_F(EditTabTitlesTest, SavingStashesAnotherDiscsFileAndFollowsTheLoadedDisc)
{
    ListControlTab control{*rig.window};
    for (const char* item : {"[  7] Seven", "[ 12] Twelve"})
        control.list.addItem(QByteArray(item));
    rig.window->setControlTab(&control);
    shared.PanelFlags |= PANEL_CONTROL_READY;
    tab.model().EditDiscNo = 12;
    tab.model().EditDiscId.values = {12, 1, 2, 3, 4};
    chooseDisc("  7");
    tab.grid().Init_Title_Grid(1, 1);
    tab.TxtDTitle1()->setText("New");
    const QByteArray other = crlf({"DISC ID =", "deadbeef", "DISC NO =", "12", "Disc Title =", "Other disc"});
    put("DISC12.txt", other);

    shared.status.CurDiscNo = 7;
    ASSERT_TRUE(tab.Write_DISC_File(path("DISC12.txt")));
    EXPECT_EQ(get("tdeadbeef._xt"), other);
    EXPECT_TRUE(get("DISC12.txt").startsWith("DISC ID =\r\n01020304\r\n"));
    EXPECT_EQ(control.list.item(0), "[  7] Seven");
    EXPECT_EQ(control.list.item(1), "[ 12] New");
    EXPECT_TRUE(refreshed.isEmpty());

    // The loaded disc is in the player: its lists are refreshed. The slot's file is now its
    // own and is replaced without a stash.
    shared.status.CurDiscNo = 12;
    tab.TxtDTitle1()->setText("Newer");
    ASSERT_TRUE(tab.Write_DISC_File(path("DISC12.txt")));
    EXPECT_EQ(refreshed, QStringList({path("DISC12.txt")}));
    EXPECT_EQ(control.list.item(0), "[  7] Seven");
    EXPECT_EQ(files(), QStringList({"DISC12.txt", "tdeadbeef._xt"}));

    // A stash that cannot be made keeps the other disc's file where it is.
    ASSERT_TRUE(QFile::remove(path("tdeadbeef._xt")));
    ASSERT_TRUE(QDir(dataDir).mkpath("tdeadbeef._xt/busy"));
    put("DISC12.txt", other);
    QString error;
    EXPECT_FALSE(tab.Write_DISC_File(path("DISC12.txt"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(get("DISC12.txt"), other);
    rig.window->setControlTab(nullptr);
}

} // namespace
