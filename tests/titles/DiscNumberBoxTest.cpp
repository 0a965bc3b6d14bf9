/*
 * Tests for the disc number box. It takes its items from the bracketed numbers that open each
 * seven-line record of tempdisc.txt in the data folder. When that file is missing it writes one
 * with Unknown DISC records up to MaxDiscNo. A rebuild fires onClick only when it selects an item
 * again. Check_DNO_in_List is tried against the changer's state, its mode and whether the list was
 * filled.
 */
#include "titles/DiscNumberBox.h"

#include "platform/LineFile.h"
#include "support/DataFolder.h"

#include <QDir>

using namespace tarvex;

namespace {

// shared must stay declared before box: members are built in declaration order, and box is built
// from shared.
class DiscNumberBoxTest : public DataFolderTest
{
protected:
    // Reads each item as Latin-1 so that the bytes can be compared with the expected QStringList.
    QStringList items() const
    {
        QStringList out;
        for (int i = 0; i < box.count(); ++i)
            out << QString::fromLatin1(box.item(i));
        return out;
    }

    Shared shared;
    DiscNumberBox box{shared};
};

} // namespace

TEST_F(DiscNumberBoxTest, ItemsAreTheSlotNumbersOfTheRecordsAndTheChoiceComesBack)
{
    put("tempdisc.txt", crlf({"[  7] Seven", "32", "0", "0", "1", "1", "1",
                              "[ 42] Forty-two", "16", "0", "0", "1", "1", "1",
                              "[400] Last", "32", "0", "0", "1", "1", "1"}));
    // Counts onClick calls. It is reset before each rebuild, so each check sees only that
    // rebuild's calls.
    int runs = 0;
    box.onClick = [&] { ++runs; };
    ASSERT_TRUE(box.Create_cmbDNO_List(dataDir));
    // Items keep the three-character padded form of the bracket, so "[  7]" gives "  7".
    EXPECT_EQ(items(), (QStringList{"  7", " 42", "400"}));
    EXPECT_EQ(box.listIndex(), -1);
    EXPECT_EQ(runs, 0);

    // The chosen number is chosen again after a rebuild, as the user's choice would be.
    box.setListIndex(1);
    runs = 0;
    ASSERT_TRUE(box.Create_cmbDNO_List(dataDir));
    EXPECT_EQ(box.listIndex(), 1);
    EXPECT_EQ(runs, 1);

    // A typed number that is not in the three-column form matches nothing.
    box.setEditText("42");
    runs = 0;
    // "42" is not " 42", so the rebuild finds no item, selects none and fires no onClick.
    ASSERT_TRUE(box.Create_cmbDNO_List(dataDir));
    EXPECT_EQ(box.listIndex(), -1);
    EXPECT_EQ(runs, 0);
}

TEST_F(DiscNumberBoxTest, MissingFileIsCreatedWithUnknownDiscs)
{
    shared.MaxDiscNo = 200;
    ASSERT_TRUE(box.Create_cmbDNO_List(dataDir));
    const auto lines = splitLines(get("tempdisc.txt"));
    ASSERT_EQ(lines.size(), 1400u);
    const std::vector<QByteArray> first(lines.begin(), lines.begin() + 7);
    EXPECT_EQ(first, (std::vector<QByteArray>{"[  1] Unknown DISC", "32", "0", "0", "1", "1", "99"}));
    EXPECT_EQ(lines[1393], "[200] Unknown DISC");
    EXPECT_EQ(box.count(), 200);
    EXPECT_EQ(box.item(199), "200");

    // A file that cannot be read is reported and leaves the list empty.
    ASSERT_TRUE(QFile::remove(path("tempdisc.txt")));
    // A directory under the file's name makes opening it as a file fail.
    ASSERT_TRUE(QDir(dataDir).mkdir("tempdisc.txt"));
    QString error;
    EXPECT_FALSE(box.Create_cmbDNO_List(dataDir, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(box.count(), 0);
}

TEST_F(DiscNumberBoxTest, NumberCheckRefusesOnlyUnlistedDiscsInModeOne)
{
    put("tempdisc.txt", crlf({"[  7] Seven", "32", "0", "0", "1", "1", "1", "[ 42] Forty-two", "16", "0", "0", "1",
                              "1", "1"}));
    struct Case {
        const char* name;
        int16_t tarminal, mode;
        bool filled;
        int n;
        int16_t expected;
    };
    // Only a free changer in mode 1 with a filled list refuses: 255 for an unlisted number, 0
    // included; 0 in every other case.
    for (const Case& c : {Case{"listed", TARMINAL_FREE, 1, true, 42, 0},
                          Case{"not listed", TARMINAL_FREE, 1, true, 8, 255},
                          Case{"zero", TARMINAL_FREE, 1, true, 0, 255},
                          Case{"no changer", TARMINAL_OFFLINE, 1, true, 8, 0},
                          Case{"changer mode 2", TARMINAL_FREE, 2, true, 8, 0},
                          Case{"empty list", TARMINAL_FREE, 1, false, 8, 0}}) {
        SCOPED_TRACE(c.name);
        shared.TarminalState = c.tarminal;
        shared.status.ChangerMode = c.mode;
        if (c.filled)
            ASSERT_TRUE(box.Create_cmbDNO_List(dataDir));
        else
            box.clearItems();
        EXPECT_EQ(box.Check_DNO_in_List(c.n), c.expected);
    }
}
