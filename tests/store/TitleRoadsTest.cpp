// Titles through the roads a user takes: typed in the Edit tab, saved, and loaded again;
// the disc data file and the disc list read as they were whatever an editor did to their
// line ends and keys.
#include "store/DiscDataFile.h"
#include "store/DiscList.h"
#include "titles/SlotCheck.h"
#include "titles/EditTabRig.h"
#include "titles/TitleGrid.h"
#include "titles/TitleStoreFixture.h"

#include <QTemporaryDir>
#include <QToolTip>
#include <gtest/gtest.h>

using namespace tarvex;
using namespace tarvex::test;

namespace {

constexpr int kDisc = 12;

struct TitleRoadsTest : ::testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(rig.started);
        rig.changer.model.database.slot(kDisc) = memoryCd();
        id = rig.idOfSlot(kDisc);
        ASSERT_TRUE(Write_DISCDATA(rig.shared.DataDir, id, rig.tocOfSlot(kDisc), 1, 3, 0, 0, 0x20));
        rig.write("DISC12.txt", titleFile(discIdTextLower(id), kDisc, "PC Title", {"p1", "p2", "p3"}, "PC Artist"));
        ASSERT_TRUE(load());
    }
    bool load()
    {
        if (!rig.chooseDisc(kDisc))
            return false;
        return rig.runUntil([&] { return rig.tab().model().EditLoadState == 255; }, 60 * 1000);
    }
    // Opens the cell's editor with Space, types the text and ends with Enter.
    void typeCell(int row, const QString& text)
    {
        rig.tab().grdWin()->setCell(row, 1);
        QTest::keyClick(rig.tab().grdWin(), Qt::Key_Space);
        CellEditor* ed = rig.tab().TxtForEdit();
        ed->selectAll();
        if (text.size() > 200)
            ed->insert(text); // as a paste puts it in
        else
            QTest::keyClicks(ed, text);
        QTest::keyClick(ed, Qt::Key_Return);
    }
    // Types any characters as key presses with their text (the keyboard of another
    // language, or a compose key).
    static void typeText(QWidget* box, const QString& text)
    {
        for (qsizetype i = 0; i < text.size();) {
            const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
            QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, text.mid(i, n), Qt::NoModifier);
            i += n;
        }
    }
    void typeInto(QLineEdit* box, const QString& text)
    {
        box->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
        box->selectAll();
        typeText(box, text);
    }
    QByteArrayList pcTitles()
    {
        QByteArrayList out;
        for (int r = 1; r < rig.tab().grdWin()->rows(); ++r)
            out << rig.tab().grdWin()->cellText(r, 1);
        return out;
    }
    int save()
    {
        rig.answers = {"YES"};
        return rig.tab().changes().Save_Text_Ask();
    }

    EditTabRig rig;
    DiscIdRecord id;
};

} // namespace

// Titles that read like the title file's keys, in any case, and a title of 5,000
// characters: saved, then loaded again, every one is back, and every reader of the file
// (the upload, the Control tab's lists, the program panel) reads the same.
TEST_F(TitleRoadsTest, TitlesTypedInTheEditTabComeBackAfterSaveAndLoad)
{
    const QString longTitle(5000, u'l');
    rig.type(rig.tab().TxtDTitle1(), "Track Title =");
    typeCell(1, "Artist =");
    typeCell(2, "max tno =");
    typeCell(3, longTitle);
    rig.type(rig.tab().txtArtist1(), "MEDIA =");
    ASSERT_EQ(save(), 6);

    // Another disc's titles in between, so the load fills every box afresh.
    rig.tab().TxtDTitle1()->setText("other");
    rig.tab().txtArtist1()->setText("other");
    rig.tab().model().TextChanged = false;
    ASSERT_TRUE(load());
    EXPECT_EQ(rig.tab().TxtDTitle1()->text(), "Track Title =");
    const QByteArrayList typed{"Artist =", "max tno =", longTitle.toLatin1()};
    EXPECT_EQ(pcTitles(), typed);
    EXPECT_EQ(rig.tab().txtArtist1()->text(), "MEDIA =");

    const auto file = readTitleFile(rig.dataFile("DISC12.txt"));
    ASSERT_TRUE(file);
    const std::vector<QByteArray> titles(typed.begin(), typed.end());
    EXPECT_EQ(titleFileForUpload(*file).tracks, titles);
    EXPECT_EQ(titleFileForUpload(*file).media, std::nullopt);
    EXPECT_EQ(titleFileForLists(*file, 99).titles, titles);
    EXPECT_EQ(titleFileForLists(*file, 99).artist, QByteArray("MEDIA ="));
    EXPECT_EQ(titleFileForProgram(*file).titles, titles);
    EXPECT_EQ(titleFileDiscTitle(*file), QByteArray("Track Title ="));
}

// The changer side shows what the changer will store: an em dash copied from the PC side
// is the blank the changer keeps, and after the save the changer holds what the box
// showed. A character neither side can keep is replaced as it is typed, and the box says so.
TEST_F(TitleRoadsTest, EachSideShowsWhatItsStoreKeepsAndSaysWhatItCannot)
{
    const QString dash = QString::fromUtf8("Rock \u2014 Live");
    typeInto(rig.tab().TxtDTitle1(), dash);
    EXPECT_FALSE(QToolTip::isVisible()); // the code page has the em dash
    rig.tab().cmdCopy()->click();
    EXPECT_EQ(rig.tab().TxtDTitle2()->text(), "Rock   Live");
    ASSERT_EQ(save(), 6);
    EXPECT_EQ(rig.changer.model.database.slot(kDisc).title, "Rock   Live");
    EXPECT_TRUE(rig.read("DISC12.txt").contains("Rock \x97 Live"));

    struct Case {
        QLineEdit* box;
        QString typed;
        QString shown;
        const char* said;
    };
    const Case cases[] = {
        {rig.tab().TxtDTitle1(), QString::fromUtf8("\u03a9 \u2192 \U0001F3B5"), "? ? ?", "title file cannot keep"},
        {rig.tab().TxtDTitle2(), QString::fromUtf8("a\u2014\u20ac\u03a9"), "a  ?", "changer cannot store"},
        {rig.tab().txtArtist2(), QString::fromUtf8("Caf\u00e9"), QString::fromUtf8("Caf\u00e9"), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box->objectName().toStdString());
        QToolTip::hideText();
        typeInto(c.box, c.typed);
        EXPECT_EQ(c.box->text(), c.shown);
        EXPECT_EQ(QToolTip::isVisible(), c.said != nullptr);
        if (c.said) {
            EXPECT_TRUE(QToolTip::text().contains(c.said)) << QToolTip::text().toStdString();
        }
    }
    // In the grid's changer column, as the upload will send it.
    rig.tab().grdWin()->setCell(1, 2);
    QTest::keyClick(rig.tab().grdWin(), Qt::Key_Space);
    rig.tab().TxtForEdit()->selectAll();
    typeText(rig.tab().TxtForEdit(), QString::fromUtf8("x\u2014y"));
    EXPECT_EQ(rig.tab().TxtForEdit()->text(), "x y");
    QTest::keyClick(rig.tab().TxtForEdit(), Qt::Key_Return);
    EXPECT_EQ(rig.tab().grdWin()->cellText(1, 2), "x y");
    QToolTip::hideText();
}

// A disc data file an editor saved with CR line ends, a byte-order mark, and keys in
// lower case or with blanks: a load reads it, a rewrite of a disc's block keeps every
// other disc's, and every block reads as before.
TEST_F(TitleRoadsTest, ALoadKeepsEveryBlockOfAFileWithOtherLineEndsAndKeys)
{
    for (int k : {3, 7})
        ASSERT_TRUE(Write_DISCDATA(rig.shared.DataDir, idOf(k, {11, 2, 86, 3}), kTwoTracks, 1, 2, 5, 0, 32));
    QByteArray edited = "\xEF\xBB\xBF" + rig.read("discdata.txt");
    edited.replace("MINMAXTNO_3\r\n", " minmaxtno_3\r\n").replace("INFO_7\r\n", "INFO_7 \r\n").replace("\r\n", "\r");
    rig.write("discdata.txt", edited);

    ASSERT_TRUE(load());
    EXPECT_EQ(rig.tab().model().EditDiscId, id);
    ASSERT_TRUE(Write_DISCDATA(rig.shared.DataDir, id, rig.tocOfSlot(kDisc), 1, 3, 0, 0, 0x20));
    for (int k : {3, 7, kDisc}) {
        SCOPED_TRACE(k);
        DiscIdRecord read;
        read.value(1) = int16_t(k);
        TocTable toc;
        int16_t minTno = 0, maxTno = 0, kind = 0;
        Get_DISCDATA_Record(rig.dataFile("discdata.txt"), read, toc, minTno, maxTno, kind);
        EXPECT_EQ(read, k == kDisc ? id : idOf(k, {11, 2, 86, 3}));
        EXPECT_EQ(maxTno, k == kDisc ? 3 : 2);
    }
    const auto file = readDiscData(rig.dataFile("discdata.txt"));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->discs(), (std::vector<int>{3, 7, kDisc}));

    // The same file found empty at slot 3 (Read ALL DISCS, a report): only that block goes.
    rig.write("discdata.txt", edited);
    ASSERT_TRUE(recordSlotsEmpty(rig.shared.DataDir, {3}));
    const auto emptied = readDiscData(rig.dataFile("discdata.txt"));
    ASSERT_TRUE(emptied);
    EXPECT_EQ(emptied->discs(), (std::vector<int>{kDisc, 7}));
    EXPECT_EQ(slotRecord(rig.shared.DataDir, 7), idOf(7, {11, 2, 86, 3}));
}

// A key in lower case alone is found wherever it stands in the file, and a file in the
// writers' form comes back as it was.
TEST(DiscDataKeys, ALowerCaseKeyIsFoundAnywhere)
{
    const QByteArray block = "_!_4\r\nTOC_4\r\nTRACK1 = |0|2|0\r\nDISCID4\r\n2\r\nMINMAXTNO_4\r\n 1 \r\n 1 \r\n";
    EXPECT_EQ(discDataWithPlainKeys(block), block);
    for (int pad = 0; pad < 40; ++pad) {
        SCOPED_TRACE(pad);
        const QByteArray before = QByteArray(pad, 'X') + "\r\n" + block;
        for (const QByteArray& form : {QByteArray("info_4"), QByteArray("Info_4"), QByteArray("INFo_4")}) {
            const QByteArray read = discDataWithPlainKeys(before + form + "\r\n32\r\n");
            EXPECT_EQ(read, before + "INFO_4\r\n32\r\n") << form.constData();
        }
    }
}

// A disc's block found straight in the file's bytes is the block the whole file's read gives,
// whatever an editor did around it.
TEST(DiscDataKeys, ABlockFoundInTheBytesIsTheBlockOfTheWholeRead)
{
    const QByteArray b4 = "_!_4\r\nDISCID4\r\n2\r\n";
    const QByteArray b7 = "_!_7\r\nDISCID7\r\n9\r\n";
    const QByteArray longLine = QByteArray(5000, 'x');
    const struct {
        const char* what;
        QByteArray content;
        int disc;
    } cases[] = {
        {"the writers' form", b4 + b7, 4},
        {"the last block", b4 + b7, 7},
        {"no block of the disc", b4 + b7, 5},
        {"only another form of the number", "_!_04\r\nDISCID4\r\n", 4},
        {"a second block of the disc: the first counts", b7 + "_!_7\r\nDISCID7\r\n3\r\n" + b4, 7},
        {"LF and lone CR line ends", "_!_4\nDISCID4\r2\r_!_7\rDISCID7\n", 4},
        {"a block start after a lone CR", "x\r_!_4\r\nDISCID4\r\n", 4},
        {"byte-order marks first", "\xEF\xBB\xBF\xEF\xBB\xBF_!_4\r\nDISCID4\r\n", 4},
        {"blanks and lower case around keys", " _!_4 \r\ndiscid4\r\n 2 \r\n\t_!_7\t\r\n", 4},
        {"a block start in lower-case company", "_!_4\r\nmtype_4\r\n0\r\n_!_x\r\nDISCID4\r\n", 4},
        {"a start not at a line start", "a _!_4\r\nDISCID4\r\n_!_4\r\nDISCID4\r\n5\r\n", 4},
        {"a start line run long", "_!_4" + longLine + "\r\n" + b4, 4},
        {"a long line in the block", b4 + longLine + "\r\n" + b7, 4},
        {"blanks before the start past the longest line", QByteArray(5000, ' ') + "_!_4 \r\n" + b4, 4},
        {"bangs everywhere", "!_!!_!_!\r\n_!__!_4\r\n_!_4!\r\n" + b4 + "!", 4},
        {"no line end at the end", "_!_4\r\nDISCID4\r", 4},
        {"empty", "", 4},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("discdata.txt"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.content);
        f.close();
        const auto whole = readDiscData(path);
        const auto block = readDiscDataBlock(path, c.disc);
        ASSERT_TRUE(whole && block);
        EXPECT_EQ(*block, whole->block(c.disc));
    }
    EXPECT_EQ(discDataBlockIn(" _!_4 \r\ndiscid4\r\n 2 \r\n\t_!_7\t\r\n", 4),
              (std::vector<QByteArray>{"_!_4", "DISCID4", " 2 "}));
    EXPECT_FALSE(readDiscDataBlock(dir.filePath(QStringLiteral("none.txt")), 4));
}

// A slot's title goes into the first line of each record of the slot, wherever the records
// stand, and nowhere else.
TEST(DiscListRead, ATitleGoesIntoEachFirstLineOfTheSlotOnly)
{
    const auto list = [](std::initializer_list<QByteArray> lines) { return crlf(lines); };
    const QByteArray rest[] = {"32", "0", "0", "1", "1", "12"};
    const auto record = [&rest](const QByteArray& first) {
        QByteArray r = first + "\r\n";
        for (const QByteArray& line : rest)
            r += line + "\r\n";
        return r;
    };
    const struct {
        const char* what;
        QByteArray content;
        std::optional<QByteArray> expected;
    } cases[] = {
        {"one record of the slot", record("[ 11] A") + record("[ 12] B") + record("[ 13] C"),
         record("[ 11] A") + record("[ 12] New") + record("[ 13] C")},
        {"two records of the slot", record("[ 12] B") + record("[ 12] B2"), record("[ 12] New") + record("[ 12] New")},
        {"the slot's columns in lines that are no first lines", list({"[ 11] A x[ 12] y", "[ 12", "0"}), std::nullopt},
        {"a first line by its place that is no tag", record("[ 11] A") + list({"[ 12 no tag"}) + list({"32"}),
         record("[ 11] A") + list({"[ 12] New", "32"})},
        {"a tag inside a record starts one", list({"[ 11] A", "32", "[ 12] B", "0"}), list({"[ 11] A", "32", "[ 12] New", "0"})},
        {"no line end at the end", record("[ 11] A") + "[ 12] B", record("[ 11] A") + "[ 12] New\r\n"},
        {"LF line ends", "[ 12] B\n32\n", "[ 12] New\r\n32\n"},
        {"no record of the slot", record("[ 11] A") + record("[112] X"), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto out = discListWithTitle(c.content, 12, "New");
        ASSERT_EQ(out.has_value(), c.expected.has_value());
        if (out) {
            EXPECT_EQ(*out, *c.expected);
        }
    }
}

// A disc list with a line lost in an edit: the records after it stay with their slots.
TEST(DiscListRead, ALineLostShiftsNoRecordAfterIt)
{
    const QByteArray content = crlf({"[  1] One", "32", "0", "0", "1", "1", "99", //
                                     "[  2] Two", "32", "0", "1", "1", "99",      // a line lost
                                     "[  3] Three", "160", "0", "0", "1", "1", "12"});
    std::vector<std::pair<QByteArray, size_t>> seen;
    forEachDiscListRecord(content, [&](const auto& lines, size_t count) { seen.emplace_back(lines[0].toByteArray(), count); });
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1], std::make_pair(QByteArray("[  2] Two"), size_t(6)));
    EXPECT_EQ(seen[2], std::make_pair(QByteArray("[  3] Three"), size_t(7)));
    // A control byte is the blank a rewrite makes of it; a title in brackets is none.
    EXPECT_TRUE(isDiscListTag("[\x07" "29] x"));
    for (const char* none : {"[x 29]", "[2 9]", "[   ]", "(  1) x", "[ 12"})
        EXPECT_FALSE(isDiscListTag(none)) << none;
}
