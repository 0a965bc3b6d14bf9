/*
 * Tests DiscListFile, which builds tempdisc.txt, the slot list with seven lines per slot. Those
 * lines are a "[nnn] title" line, media kind, user file, music type, and three lines that the
 * track range read fills for the ready disc. Refresh asks the changer reads, here a
 * FakeDiscListReads that logs each call, for a block of titles in alldisc.txt in the program
 * folder. It turns the block into records through Make_TMPFile_DISC, puts in titles from DISCn.txt
 * title files and replaces the list. Fill rewrites an existing list with one record for each slot.
 */
#include "titles/DiscListFile.h"

#include "platform/LineFile.h"
#include "support/DataFolder.h"
#include "support/FakeDiscListReads.h"

#include <QDir>

using namespace tarvex;

namespace {

using Log = std::vector<std::string>;

class DiscListFileTest : public DataFolderTest
{
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        // The changer's title block lands in the program folder, so tests can check whether
        // alldisc.txt is left behind.
        programDir = root.path() + "/";
        shared.MaxDiscNo = 400;
        shared.status.UnitNo = 1;
        shared.status.ChangerMode = 1;
    }

    // Each call uses a fresh DiscListFile. It copies out the loaded flag and listRead, and returns
    // only whether the files were written.
    bool refresh(QString* error = nullptr)
    {
        DiscListFile list(shared, fake.reads());
        const DiscListRefresh result = list.Refresh_TMPFile_DISC(dataDir, programDir, error);
        loaded = list.DiscListLoaded;
        listRead = result.listRead;
        return result.filesOk;
    }

    bool fill(QString* error = nullptr)
    {
        DiscListFile list(shared, fake.reads());
        return list.Fill_TMPFile_DISC_Unknown(dataDir, error);
    }

    // A title file with the given disc title block (key and value lines as they stand).
    void titleFile(int n, std::initializer_list<QByteArray> lines) { put(QString("DISC%1.txt").arg(n), crlf(lines)); }

    Shared shared;
    FakeDiscListReads fake{shared};
    QString programDir;
    bool loaded = false;
    bool listRead = false;
};

// Seven lines per record, and every record's first line a tag.
void expectWholeRecords(const QByteArray& file)
{
    // Checks that line count and '[' positions both fit whole seven-line records.
    const auto lines = splitLines(file);
    ASSERT_EQ(lines.size() % 7, 0u) << file.constData();
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].startsWith('['), i % 7 == 0) << "line " << i + 1 << ": " << lines[i].constData();
}

} // namespace

TEST_F(DiscListFileTest, RefreshWritesTheChangersTitlesCorrectedByTheTitleFiles)
{
    shared.FirstRefreshPending = true;
    shared.MaxDiscNo = 200;
    shared.status.CurDiscNo = 2;
    shared.status.DiscReady = 1;
    // Tuples are slot, title, media kind, user file and music type. Slot 250 lies beyond the 200
    // slots and is dropped.
    fake.discs = {{1, "Changer One", 160, 5, 3}, {2, "Changer Two", 32}, {3, "Changer Three", 17, 0, 2},
                  {150, "Far", 34}, {250, "Beyond the slot count", 32}};
    fake.groups = 1, fake.minTno = 1, fake.maxTno = 12;
    titleFile(1, {"DISC ID =", "0b025603", "MIN TNO =", " 1 "});           // no disc title: the changer's stays
    titleFile(2, {"DISC ID =", "0b025603", "Disc Title =", "PC Two", "Track Title ="});
    titleFile(3, {"Disc Title =", "", "Track Title =", "x"});               // empty: an empty title
    put("tempdisc.txt", crlf({"[  9] Old", "32", "0", "0", "1", "1", "99"}));

    // The old record for slot 9 is not carried over.
    ASSERT_TRUE(refresh());

    // Disc 2 is current and ready, so its last three lines come from the track range read; the
    // other discs get 1, 1, 1.
    EXPECT_EQ(get("tempdisc.txt"),
              crlf({"[  1] Changer One", "160", "5", "3", "1", "1", "1",
                    "[  2] PC Two", "32", "0", "0", "1", "1", "12",
                    "[  3] ", "17", "0", "2", "1", "1", "1",
                    "[150] Far", "34", "0", "0", "1", "1", "1"}));
    // The read to ufn.txt appears only while FirstRefreshPending is set, as the Fill test below
    // also shows. The title read asks for MaxDiscNo discs.
    EXPECT_EQ(fake.log, (Log{"text kind 5 total 8 unit 1 disc 0 group 0 item 0 to ufn.txt held",
                             "text kind 1 total 200 unit 1 disc 0 group 0 item 0 to alldisc.txt held",
                             "track range disc 2 held"}));
    EXPECT_TRUE(listRead);
    EXPECT_TRUE(loaded);
    EXPECT_FALSE(shared.FormBusy);
    // A hold count of 0 means each claim taken for a read was released.
    EXPECT_EQ(fake.held, 0);
    // alldisc.txt is removed once it has been turned into records.
    EXPECT_FALSE(QFile::exists(programDir + "alldisc.txt"));
    EXPECT_EQ(files(), (QStringList{"DISC1.txt", "DISC2.txt", "DISC3.txt", "tempdisc.txt"}));
}

TEST_F(DiscListFileTest, TrackRangeIsReadOnlyForTheReadyDiscInThePlayer)
{
    fake.discs = {{1, "One"}, {2, "Two"}};
    struct Case {
        const char* name;
        int16_t curDisc, ready, maxDiscNo;
        bool failRead;
        QByteArray disc2Range;
        bool read;
    };
    for (const Case& c : {Case{"ready", 2, 1, 400, false, "1|1|12", true},
                          Case{"not ready", 2, 0, 400, false, "1|1|1", false},
                          Case{"above the slot count", 2, 1, 1, false, "", false},
                          Case{"read fails", 2, 1, 400, true, "1|1|99", true}}) {
        SCOPED_TRACE(c.name);
        fake.log.clear();
        fake.failTrackRange = c.failRead;
        shared.status.CurDiscNo = c.curDisc;
        shared.status.DiscReady = c.ready;
        shared.MaxDiscNo = c.maxDiscNo;
        ASSERT_TRUE(refresh());
        EXPECT_TRUE(listRead);
        const auto lines = splitLines(get("tempdisc.txt"));
        // With one slot, disc 2 is dropped along with its track range read.
        EXPECT_EQ(lines.size(), c.maxDiscNo == 1 ? 7u : 14u);
        if (lines.size() == 14) {
            EXPECT_EQ(lines[11] + "|" + lines[12] + "|" + lines[13], c.disc2Range);
        }
        // The first log entry is the title read and any second one is the track range read.
        EXPECT_EQ(fake.log.size(), c.read ? 2u : 1u);
    }
}

TEST_F(DiscListFileTest, FailedTitleReadKeepsTheFile)
{
    const QByteArray before = crlf({"[  1] Kept", "32", "0", "0", "1", "1", "1"});
    put("tempdisc.txt", before);
    fake.failTitles = true;
    for (bool wasLoaded : {false, true}) {
        DiscListFile list(shared, fake.reads());
        list.DiscListLoaded = wasLoaded;
        const DiscListRefresh result = list.Refresh_TMPFile_DISC(dataDir, programDir);
        // A failed title read does not count as a file failure: the result is true, listRead is
        // false and the loaded flag keeps its earlier value.
        EXPECT_TRUE(result);
        EXPECT_FALSE(result.listRead);
        EXPECT_EQ(list.DiscListLoaded, wasLoaded);
        EXPECT_FALSE(shared.FormBusy);
        EXPECT_EQ(get("tempdisc.txt"), before);
    }
}

TEST_F(DiscListFileTest, ReadThatLeftNoBlockOrAnUnwritableListFailsAndKeepsTheFile)
{
    // The read reports success but nothing arrived in the program folder.
    DiscListReads reads = fake.reads();
    // This read reports success but writes no alldisc.txt.
    reads.Read_Changer_Text_to_File = [](const LineClaim&, const TitleRequest&, const QString&, QString*) {
        return true;
    };
    DiscListFile list(shared, reads);
    const QByteArray before = crlf({"[  1] Kept", "32", "0", "0", "1", "1", "1"});
    put("tempdisc.txt", before);
    QString error;
    const DiscListRefresh result = list.Refresh_TMPFile_DISC(dataDir, programDir, &error);
    // With no block to read, the refresh fails, sets an error and keeps the old list.
    EXPECT_FALSE(result);
    EXPECT_FALSE(result.listRead);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(list.DiscListLoaded);
    EXPECT_EQ(get("tempdisc.txt"), before);

    // A folder in the file's place cannot be replaced.
    ASSERT_TRUE(QFile::remove(path("tempdisc.txt")));
    ASSERT_TRUE(QDir(dataDir).mkdir("tempdisc.txt"));
    fake.discs = {{1, "One"}};
    error.clear();
    EXPECT_FALSE(refresh(&error));
    EXPECT_FALSE(listRead);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(loaded);
    EXPECT_FALSE(shared.FormBusy);
}

TEST_F(DiscListFileTest, TitlesThatLookLikeLineEndsOrHeadersKeepSevenLinesPerSlot)
{
    shared.MaxDiscNo = 20;
    fake.discs = {{1, "Line\r\nbreak"}, {2, "##7"}, {3, "###3"}, {4, "Plain"}, {5, "Title file"}};
    // An artist record and a track record inside the block: neither is a disc, whatever its text.
    fake.rawTail = crlf({"###6", "##9", "32", "0", "0", "#2", "##8", "32", "0", "0"});
    titleFile(5, {"Disc Title =", "Lone\rCR"});

    ASSERT_TRUE(refresh());

    const QByteArray file = get("tempdisc.txt");
    expectWholeRecords(file);
    const auto lines = splitLines(file);
    ASSERT_EQ(lines.size(), 35u);
    // A CR and an LF inside a changer title each become a space, so the record stays on one line.
    EXPECT_EQ(lines[0], "[  1] Line  break");
    EXPECT_EQ(lines[7], "[  2] ##7");
    EXPECT_EQ(lines[14], "[  3] ###3");
    EXPECT_EQ(lines[21], "[  4] Plain");
    // In the title file the lone CR ends the line, so the title is only "Lone".
    EXPECT_EQ(lines[28], "[  5] Lone");
}

TEST_F(DiscListFileTest, MakeTakesOnlyHeadersOfDigitsAndDropsSlotsOutsideTheChanger)
{
    shared.MaxDiscNo = 10;
    const QByteArray block = crlf({"##0", "Slot zero", "32", "0", "0",
                                   "##x1", "not a header", "##10", "Ten", "33", "1", "2",
                                   "##11", "Eleven", "32", "0", "0",
                                   "##3", "Three"}); // cut short: the attributes take their defaults
    QFile file(programDir + "alldisc.txt");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(block);
    file.close();

    DiscListFile list(shared, fake.reads());
    const auto records = list.Make_TMPFile_DISC(dataDir, programDir);
    ASSERT_TRUE(records);
    // Only ##10 and ##3 survive: ##0 and ##11 lie outside slots 1 to 10, and ##x1 is not a header.
    // Records keep the block's order, not slot order.
    ASSERT_EQ(records->size(), 2u);
    EXPECT_EQ((*records)[0].line1, "[ 10] Ten");
    // "33", "1" and "2" joined together.
    EXPECT_EQ((*records)[0].mediaKind + (*records)[0].userFile + (*records)[0].musicType, "3312");
    EXPECT_EQ((*records)[1].line1, "[  3] Three");
    EXPECT_EQ((*records)[1].mediaKind, "32");
    // The data folder holds no alldisc.txt, so there is no result.
    EXPECT_FALSE(list.Make_TMPFile_DISC(dataDir, dataDir)); // no block there
}

TEST_F(DiscListFileTest, FillKeepsWhatTheFileKnowsAndNamesTheRestUnknown)
{
    shared.MaxDiscNo = 4;
    shared.FirstRefreshPending = true;
    put("tempdisc.txt", crlf({"[  3] Three", "160", "4", "2", "1", "1", "12",
                              "[  1] One", "16", "0", "1", "3", "1", "5",
                              "[  3] Second three", "32", "0", "0", "1", "1", "1",
                              "[250] Beyond", "32", "0", "0", "1", "1", "1",
                              "[  4] Cut short", "33"}));
    ASSERT_TRUE(fill());
    // Records come out in slot order. The first of the two slot 3 records is kept, slot 250 is
    // dropped and slot 2 becomes Unknown DISC. Each record keeps its first four lines, but its
    // last three become 1, 1, 99.
    EXPECT_EQ(get("tempdisc.txt"),
              crlf({"[  1] One", "16", "0", "1", "1", "1", "99",
                    "[  2] Unknown DISC", "32", "0", "0", "1", "1", "99",
                    "[  3] Three", "160", "4", "2", "1", "1", "99",
                    "[  4] Cut short", "33", "0", "0", "1", "1", "99"}));
    EXPECT_EQ(fake.log, (Log{"text kind 5 total 8 unit 1 disc 0 group 0 item 0 to ufn.txt held"}));

    // Without a file there is nothing to keep, and nothing is created.
    ASSERT_TRUE(QFile::remove(path("tempdisc.txt")));
    shared.FirstRefreshPending = false;
    fake.log.clear();
    EXPECT_TRUE(fill());
    EXPECT_FALSE(exists("tempdisc.txt"));
    EXPECT_TRUE(fake.log.empty());

    // Without a changer the file holds 200 slots: records above are dropped.
    shared.MaxDiscNo = 200;
    put("tempdisc.txt", crlf({"[400] Far", "32", "0", "0", "1", "1", "1"}));
    ASSERT_TRUE(fill());
    const auto lines = splitLines(get("tempdisc.txt"));
    ASSERT_EQ(lines.size(), 1400u);
    EXPECT_EQ(lines[1393], "[200] Unknown DISC");
}

TEST_F(DiscListFileTest, ListFileReadsByPositionWithDefaultsForACutRecord)
{
    put("tempdisc.txt", crlf({"[  1] One", "16", "1", "2", "3", "4", "5", "[  2] Two", "33"}));
    const auto records = readDiscList(path("tempdisc.txt"));
    ASSERT_TRUE(records);
    ASSERT_EQ(records->size(), 2u);
    EXPECT_EQ((*records)[0], (DiscListRecord{"[  1] One", "16", "1", "2", "3", "4", "5"}));
    // The cut record takes 0, 0, 1, 1, 99 for its missing lines.
    EXPECT_EQ((*records)[1], (DiscListRecord{"[  2] Two", "33", "0", "0", "1", "1", "99"}));
    QString error;
    // A missing file gives no records and sets the error.
    EXPECT_FALSE(readDiscList(path("missing.txt"), &error));
    EXPECT_FALSE(error.isEmpty());
}
