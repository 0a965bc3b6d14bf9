// The Control tab and its program panel built on a double of the window's narrow interface,
// with no main window.

#include "panel/ChangerControlTab.h"

#include "link/DiscReads.h"
#include "link/Shared.h"
#include "link/TitleReception.h"
#include "link/Uploads.h"
#include "panel/ProgramPanel.h"
#include "panel/ProgramPanelWidget.h"
#include "support/DataFolder.h"
#include "support/FakeTabWindow.h"

#include <utility>
#include <vector>

using namespace tarvex;
using namespace tarvex::test;

namespace {

// Three entries of seven CRLF-joined lines each: a "[nnn] name" line and six value lines. SetUp
// writes them as tempdisc.txt, and the first visit expects only the three name lines in the list,
// in file order.
const QByteArray kDiscList = crlf({"[  7] Seven", "32", "0", "0", "1", "1", "1",
                                   "[ 12] Twelve", "32", "0", "0", "1", "1", "1",
                                   "[ 20] Movie", "17", "0", "0", "1", "1", "1"});

// Members build in declaration order: the window takes the rig and the tab takes the window, so
// rig, window and control must stay in this order.
class ControlTabWithoutMainWindowTest : public DataFolderTest
{
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        // The shared state points at this test's data folder and has disc 12 current before any
        // test uses the tab.
        rig.shared.DataDir = dataDir;
        rig.shared.MaxDiscNo = 400;
        rig.shared.status.ChangerMode = 1;
        rig.shared.status.CurDiscNo = 12;
        put("tempdisc.txt", kDiscList);
    }

    // Copies items in index order, so comparisons also check order and repeated items.
    static std::vector<QByteArray> itemsOf(const ListCombo& list)
    {
        std::vector<QByteArray> out;
        for (int i = 0; i < list.count(); ++i)
            out.push_back(list.item(i));
        return out;
    }

    LinkRig rig;
    FakeTabWindow window{rig};
    ChangerControlTab control{window};
};

TEST_F(ControlTabWithoutMainWindowTest, FirstVisitFillsTheListsAndShowsItsPanel)
{
    ASSERT_EQ(control.tab().parentWidget(), window.picStab(1));
    int steps = 0;
    // Both hooks are replaced by counters; the visit must make two calls in all through them.
    control.Reset_Status_Cache = [&] { ++steps; };
    control.Show_Current_Disc_No = [&] { ++steps; };
    control.Init_Changer_Control_Tab();
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(itemsOf(*control.cmbDTTL()), (std::vector<QByteArray>{"[  7] Seven", "[ 12] Twelve", "[ 20] Movie"}));
    // Exactly one panel is shown, the one at index 1.
    EXPECT_EQ(window.panelsShown, std::vector<int>{1});
    EXPECT_TRUE(rig.shared.PanelFlags & PANEL_CONTROL_READY);
}

// The Edit tab's word that a disc's title changed: the first item of that disc takes the title
// in the list's code page; a disc the list does not hold changes nothing.
TEST_F(ControlTabWithoutMainWindowTest, ADiscsNewTitleRetitlesItsFirstItemOnly)
{
    ListCombo& list = *control.cmbDTTL();
    struct Case {
        int discNo;
        QString title;
        std::vector<QByteArray> items;
    };
    // Disc 12 has two items and only the first is retitled; "Café" lands as the single byte 0xE9
    // in the list's code page. An empty title leaves "[  7] ", disc 5 matches nothing, and disc
    // 112 matches the three-digit "[112]".
    const Case cases[] = {
        {12, QString::fromUtf8("Café"), {"[  7] Seven", "[ 12] Caf\xe9", "[ 12] Again", "[112] Other"}},
        {7, QString(), {"[  7] ", "[ 12] Twelve", "[ 12] Again", "[112] Other"}},
        {5, QStringLiteral("None"), {"[  7] Seven", "[ 12] Twelve", "[ 12] Again", "[112] Other"}},
        {112, QStringLiteral("Hundred"), {"[  7] Seven", "[ 12] Twelve", "[ 12] Again", "[112] Hundred"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.discNo);
        // Refilled for each case so no case sees an earlier case's retitling.
        list.clearItems();
        for (const char* item : {"[  7] Seven", "[ 12] Twelve", "[ 12] Again", "[112] Other"})
            list.addItem(QByteArray(item));
        control.discTitleChanged(c.discNo, c.title);
        EXPECT_EQ(itemsOf(list), c.items);
    }
}

// The program panel opens and closes with its status messages; a press while the line is
// owned opens nothing.
TEST_F(ControlTabWithoutMainWindowTest, ProgramPanelOpensAndClosesOnTheStatusLine)
{
    TitleReception titles(rig.link);
    DiscReads reads(rig.link);
    Uploads uploads(rig.link, titles);
    ProgramPanel program(window, control.tab(), reads, titles, uploads);
    rig.shared.status.DiscReady = 1;

    // While the line is in the audio state, the press neither opens the panel nor posts a status
    // message.
    rig.shared.TarminalState = TARMINAL_AUDIO;
    program.cmdPGMPlay_Click();
    EXPECT_FALSE(rig.shared.PanelFlags & PANEL_PGM_OPEN);
    EXPECT_TRUE(window.statusMessages.empty());

    rig.shared.TarminalState = TARMINAL_FREE;
    program.cmdPGMPlay_Click();
    EXPECT_TRUE(rig.shared.PanelFlags & PANEL_PGM_OPEN);
    EXPECT_EQ(program.picPgmSetting->parentWidget(), window.picStab(1));
    program.cmdPGSQuit_Click();
    EXPECT_FALSE(rig.shared.PanelFlags & PANEL_PGM_OPEN);
    // Opening posts {1, 10} and quitting posts {1, 29}, in that order.
    EXPECT_EQ(window.statusMessages, (std::vector<std::pair<int, int>>{{1, 10}, {1, 29}}));
}

} // namespace
