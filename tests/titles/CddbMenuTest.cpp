#include "titles/CddbMenu.h"

#include "frame/CddbDialogs.h"
#include "link/Shared.h"
#include "platform/SimPlatform.h"
#include "support/FakeCddbClient.h"
#include "support/RecordingLinkUi.h"
#include "titles/CddbLookup.h"
#include "TitleStoreFixture.h"

#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>

using namespace tarvex;
using Kind = test::RecordingLinkUi::Kind;

namespace {

class CddbMenuTest : public DataFolderTest {
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        shared.DataDir = dataDir;
    }

    SimPlatform sim;
    Shared shared;
    test::RecordingLinkUi ui{&sim};
    FakeCddbClient client;
    CddbDialogs dialogs{sim, nullptr};
    CddbLookup lookup{shared, ui, client, dialogs, nullptr};
    QMenu bar;
    CddbMenu menu{bar, lookup};
};

TEST_F(CddbMenuTest, ItemsInOrderAndTheDiscItemsFollowTheLastAnswer)
{
    QStringList names;
    for (QAction* a : bar.actions())
        names << (a->menu() ? a->menu()->objectName() : a->objectName());
    EXPECT_EQ(names, (QStringList{"mnuCDDB2_ABT", "mnuSep0", "mnuCDDB2_EXI", "mnuCDDB2_UDI", "mnuCDDB2_SMI",
                                  "mnuCDDB2_NSM", "mnuURL", "mnuSep1", "mnuCDDB2_REG", "mnuCDDB2_OPT"}));
    auto discItems = [this] {
        QList<bool> on;
        for (QAction* a : {menu.mnuCDDB2_EXI, menu.mnuCDDB2_UDI, menu.mnuCDDB2_SMI, menu.mnuCDDB2_NSM})
            on << a->isEnabled();
        return on;
    };
    EXPECT_EQ(discItems(), (QList<bool>{false, false, false, false}));
    EXPECT_TRUE(menu.mnuCDDB2_ABT->isEnabled());

    client.answer.status = 0; // nothing found still counts as an answer
    shared.CddbDiscLoaded = 0;
    lookup.Web_search_CDDB(idOf(12, {11, 2, 86, 3}), kTwoTracks, 1, 2);
    EXPECT_EQ(shared.CddbDiscLoaded, 0);
    client.answer.status = 5;
    lookup.Web_search_CDDB(idOf(12, {11, 2, 86, 3}), kTwoTracks, 1, 2);
    emit bar.aboutToShow();
    EXPECT_EQ(discItems(), (QList<bool>{true, true, true, true}));

    shared.CddbDiscLoaded = 0; // a new disc presented
    emit bar.aboutToShow();
    EXPECT_EQ(discItems(), (QList<bool>{false, false, false, false}));
}

TEST_F(CddbMenuTest, ExtendedInfoWithoutMatchAndSubmitOnlyAfterAnEdit)
{
    shared.CddbLookupStatus = 0;
    menu.mnuCDDB2_EXI_Click();
    ASSERT_EQ(ui.count(Kind::Info), 1);
    EXPECT_EQ(ui.boxes.back().message, "There no matches for this disc");
    EXPECT_EQ(ui.boxes.back().caption, "CDDB search result");

    menu.mnuCDDB2_SMI_Click(); // no editor answer yet
    EXPECT_TRUE(client.submitted.empty());

    // Update Info for a disc not looked up: a record from the TOC string, edited.
    lookup.CddbTocString = "150 20260 45000";
    shared.CddbLookupStatus = 1;
    dialogs.onOpened = [](QDialog* d) {
        d->findChild<QLineEdit*>("txtTitle")->setText("New");
        d->accept();
    };
    menu.mnuCDDB2_UDI_Click();
    EXPECT_EQ(lookup.CddbDialogResult, 1280);
    EXPECT_EQ(lookup.CddbDisc.title, "New");
    menu.mnuCDDB2_SMI_Click();
    ASSERT_EQ(client.submitted.size(), 1u);
    EXPECT_EQ(client.submitted[0].discId, "0b025602");
    EXPECT_EQ(ui.boxes.back().kind, Kind::Error); // the re-lookup found nothing
    EXPECT_EQ(ui.of(Kind::Info).back().message, "Disc Was Sent");
}

} // namespace
