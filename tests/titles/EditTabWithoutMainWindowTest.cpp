// The Edit tab built on a double of the window's narrow interface, with no main window: the
// tab reaches the window's parts and the Control tab only through EditTabWindow.

#include "titles/TextEditTab.h"

#include "link/Shared.h"
#include "support/DataFolder.h"
#include "support/FakeTabWindow.h"
#include "titles/TitleGrid.h"

#include <QLineEdit>

#include <utility>
#include <vector>

using namespace tarvex;
using namespace tarvex::test;

namespace {

// A Control tab that records what it is told.
class RecordingControlTab : public MainWindowControlTab
{
public:
    void Init_Changer_Control_Tab() override {}
    QWidget* cmbDTTL() override { return nullptr; }
    void discTitleChanged(int discNo, const QString& discTitle) override { retitled.emplace_back(discNo, discTitle); }
    std::vector<std::pair<int, QString>> retitled;
};

class EditTabWithoutMainWindowTest : public DataFolderTest
{
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        rig.shared.DataDir = dataDir;
        window.control = &control;
        tab.Open_Track_Title = [this](const QString& p) {
            refreshed << p;
            return int16_t(0);
        };
    }

    LinkRig rig;
    FakeTabWindow window{rig};
    RecordingControlTab control;
    TextEditTab tab{window};
    QStringList refreshed;
};

TEST_F(EditTabWithoutMainWindowTest, FirstVisitShowsItsPanelAndMarksTheTabReady)
{
    ASSERT_EQ(tab.TxtDTitle1()->window(), window.picOrn());
    tab.Init_Text_Edit_Tab();
    EXPECT_EQ(window.panelsShown, std::vector<int>{0});
    EXPECT_TRUE(rig.shared.PanelFlags & PANEL_EDIT_READY);
}

// The save tells the Control tab of the new title of a disc that is not in the player; the
// disc in the player has its lists refreshed from the file instead; a Control tab not yet set
// up is told nothing.
TEST_F(EditTabWithoutMainWindowTest, SavingTellsTheControlTabTheDiscsNewTitle)
{
    tab.model().EditDiscNo = 12;
    tab.model().EditDiscId.values = {12, 1, 2, 3, 4};
    tab.grid().Init_Title_Grid(1, 1);
    tab.TxtDTitle1()->setText(QString::fromUtf8("Neue Café"));
    rig.shared.status.CurDiscNo = 7;

    ASSERT_TRUE(tab.Write_DISC_File(path("DISC12.txt")));
    EXPECT_TRUE(control.retitled.empty());

    rig.shared.PanelFlags |= PANEL_CONTROL_READY;
    ASSERT_TRUE(tab.Write_DISC_File(path("DISC12.txt")));
    ASSERT_EQ(control.retitled.size(), 1u);
    EXPECT_EQ(control.retitled[0].first, 12);
    EXPECT_EQ(control.retitled[0].second, QString::fromUtf8("Neue Café"));
    EXPECT_TRUE(refreshed.isEmpty());

    rig.shared.status.CurDiscNo = 12;
    ASSERT_TRUE(tab.Write_DISC_File(path("DISC12.txt")));
    EXPECT_EQ(control.retitled.size(), 1u);
    EXPECT_EQ(refreshed, QStringList({path("DISC12.txt")}));

    // A failed write tells nobody.
    rig.shared.status.CurDiscNo = 7;
    EXPECT_FALSE(tab.Write_DISC_File(dataDir + "missing/DISC12.txt"));
    EXPECT_EQ(control.retitled.size(), 1u);

    // The file read shows its path behind the status line.
    ASSERT_TRUE(tab.Open_DISC_File(path("DISC12.txt")));
    EXPECT_EQ(window.lbBackTextInfo()->text(), path("DISC12.txt"));
}

} // namespace
