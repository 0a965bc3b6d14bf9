// The disc title every list shows from a title file: the disc list rebuild, the Read ALL
// DISCS panel without a changer and the Control tab, all by the one reading rule.

#include "panel/ControlTab.h"
#include "panel/DiscTrackLists.h"
#include "support/DataFolder.h"
#include "support/FakeDiscListReads.h"
#include "titles/AllDiscRead.h"
#include "titles/DiscListFile.h"

using namespace tarvex;

namespace {

// The disc-4 line each of the three lists produced in one pass, kept as raw bytes so the
// comparisons catch spacing as well as text.
struct Shown {
    QByteArray discList;
    QByteArray offlinePanel;
    QByteArray controlTab;
};

class ListTitleKeysTest : public DataFolderTest
{
protected:
    // Disc 4 is the current disc of 400 in changer mode 1. The three files written here all give
    // slot 4 the changer's own title, so each case can tell whether DISC4.txt replaced it or left
    // it standing.
    void SetUp() override
    {
        DataFolderTest::SetUp();
        shared.MaxDiscNo = 400;
        shared.status.ChangerMode = 1;
        shared.status.CurDiscNo = 4;
        // Ends with a slash because file names are appended to it directly, as with alldisc.txt
        // below.
        programDir = root.path() + "/";
        // The changer's title memory holds a title of its own for the slot.
        put("tempdisc.txt", crlf({"[  4] Changer title", "32", "0", "0", "1", "1", "2"}));
        put("discdata.txt", crlf({"_!_4"}));
        QFile all(programDir + "alldisc.txt");
        ASSERT_TRUE(all.open(QIODevice::WriteOnly));
        all.write(crlf({"##4", "Changer title", "32", "0", "0"}));
    }

    // Runs all three readers afresh over the files as they now are, so each call after a put()
    // sees the new DISC4.txt. A wrong record or item count yields a readable placeholder rather
    // than an out-of-range index.
    Shown shown()
    {
        Shown s;
        FakeDiscListReads fake(shared);
        DiscListFile list(shared, fake.reads());
        const auto records = list.Make_TMPFile_DISC(dataDir, programDir);
        s.discList = records && records->size() == 1 ? (*records)[0].line1 : "<no record>";
        const auto items = allReadOfflineItems(dataDir);
        s.offlinePanel = items.size() == 1 ? items[0] : "<no item>";
        // A new tab and state on every call, so item(0) cannot be a line left over from an earlier
        // pass.
        ControlTab tab;
        PanelState state;
        DiscTrackLists lists(tab, shared, state);
        lists.Open_TMPFile_DISC(dataDir);
        lists.Open_Track_Title(path("DISC4.txt"));
        s.controlTab = tab.cmbDTTL->item(0);
        return s;
    }

    Shared shared;
    QString programDir;
};

} // namespace

TEST_F(ListTitleKeysTest, AKeyAfterTheDiscTitleKeyIsNoTitleInAnyList)
{
    // Every entry here is a key line, including one that differs from another only in case. When
    // such a line follows "Disc Title =", it is read as the next key and not as the title, so the
    // disc has no title and the changer's title is dropped too.
    const char* const keys[] = {"Track Title =", "Title Title =", "Artist =", "DISC ID =", "ARTIST =", "MAX DIR ="};
    for (const char* key : keys) {
        SCOPED_TRACE(key);
        put("DISC4.txt", crlf({"DISC ID =", "0b025603", "DISC NO =", "4", "MIN TNO =", "1", "MAX TNO =", "2",
                               "Disc Title =", key, "One", "Two", "Artist =", "Me"}));
        const Shown s = shown();
        EXPECT_EQ(s.discList, "[  4] ");
        EXPECT_EQ(s.offlinePanel, "004 * NO TITLE *");
        EXPECT_EQ(s.controlTab, "[  4] ");
    }
    {
        SCOPED_TRACE("the file ends with the key");
        put("DISC4.txt", crlf({"DISC ID =", "0b025603", "DISC NO =", "4", "Disc Title ="}));
        const Shown s = shown();
        EXPECT_EQ(s.discList, "[  4] ");
        EXPECT_EQ(s.offlinePanel, "004 * NO TITLE *");
        EXPECT_EQ(s.controlTab, "[  4] ");
    }
    {
        SCOPED_TRACE("a title");
        put("DISC4.txt", crlf({"DISC ID =", "0b025603", "DISC NO =", "4", "Disc Title =", "Blue", "Track Title ="}));
        const Shown s = shown();
        EXPECT_EQ(s.discList, "[  4] Blue");
        // Here the offline panel writes the number as three digits with no brackets, and the title
        // is followed by a space.
        EXPECT_EQ(s.offlinePanel, "004Blue ");
        EXPECT_EQ(s.controlTab, "[  4] Blue");
    }
    {
        // Unlike an empty title, a file with no disc title key at all leaves the changer's title
        // in the two lists. The offline panel, which reads no changer memory, still shows no
        // title.
        SCOPED_TRACE("no disc title key: the changer's title stays");
        put("DISC4.txt", crlf({"DISC ID =", "0b025603", "DISC NO =", "4", "Track Title =", "One"}));
        const Shown s = shown();
        EXPECT_EQ(s.discList, "[  4] Changer title");
        EXPECT_EQ(s.offlinePanel, "004 * NO TITLE *");
        EXPECT_EQ(s.controlTab, "[  4] Changer title");
    }
}
