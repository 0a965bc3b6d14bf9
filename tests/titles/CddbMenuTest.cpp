/*
 * Tests a CDDB menu built over a lookup whose client and dialogs are test doubles. Each test
 * builds a simulated platform, shared state pointed at the test's data folder, a recording UI, a
 * fake client and dialogs, a lookup over them, and a menu over a bare QMenu bar. Tests drive the
 * menu through its click methods and the bar's aboutToShow signal, and steer dialogs through the
 * onOpened hook. Results are read from the fake client's calls and options, the recording UI's
 * boxes, and the files in the data folder.
 */
#include "titles/CddbMenu.h"

#include "frame/CddbDialogs.h"
#include "link/Shared.h"
#include "platform/SimPlatform.h"
#include "support/FakeCddbClient.h"
#include "support/RecordingLinkUi.h"
#include "titles/CddbLookup.h"
#include "titles/DiscData.h"
#include "TitleStoreFixture.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QMenu>

using namespace tarvex;
using Kind = test::RecordingLinkUi::Kind;

namespace {

class CddbMenuTest : public DataFolderTest {
protected:
    // The base SetUp runs first because shared.DataDir is copied from the dataDir it provides.
    void SetUp() override
    {
        DataFolderTest::SetUp();
        shared.DataDir = dataDir;
    }

    // Members are constructed in declaration order, so each one is built after the members it is
    // given: ui after sim, lookup after shared, ui, client and dialogs, and menu after bar and
    // lookup.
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
    // An action that carries a submenu is listed under the submenu's objectName, and a plain
    // action under its own.
    QStringList names;
    for (QAction* a : bar.actions())
        names << (a->menu() ? a->menu()->objectName() : a->objectName());
    EXPECT_EQ(names, (QStringList{"mnuCDDB2_ABT", "mnuSep0", "mnuCDDB2_EXI", "mnuCDDB2_UDI", "mnuCDDB2_SMI",
                                  "mnuCDDB2_NSM", "mnuURL", "mnuSep1", "mnuCDDB2_REG", "mnuCDDB2_OPT"}));
    // Gives the enabled state of the four disc items in a fixed order, so one list comparison
    // checks them all.
    auto discItems = [this] {
        QList<bool> on;
        for (QAction* a : {menu.mnuCDDB2_EXI, menu.mnuCDDB2_UDI, menu.mnuCDDB2_SMI, menu.mnuCDDB2_NSM})
            on << a->isEnabled();
        return on;
    };
    EXPECT_EQ(discItems(), (QList<bool>{false, false, false, false}));
    EXPECT_TRUE(menu.mnuCDDB2_ABT->isEnabled());

    // A status of 0 leaves CddbDiscLoaded at 0, while the later status of 5 is the answer that
    // enables the disc items.
    client.answer.status = 0; // nothing found still counts as an answer
    shared.CddbDiscLoaded = 0;
    lookup.Web_search_CDDB(shared.place(12), idOf(12, {11, 2, 86, 3}), kTwoTracks, 1, 2);
    EXPECT_EQ(shared.CddbDiscLoaded, 0);
    client.answer.status = 5;
    lookup.Web_search_CDDB(shared.place(12), idOf(12, {11, 2, 86, 3}), kTwoTracks, 1, 2);
    // The enabled states are checked only after aboutToShow, which is when the menu sets them from
    // the last answer.
    emit bar.aboutToShow();
    EXPECT_EQ(discItems(), (QList<bool>{true, true, true, true}));

    // Clearing CddbDiscLoaded stands for a new disc, so the next showing turns all four disc items
    // off again.
    shared.CddbDiscLoaded = 0; // a new disc presented
    emit bar.aboutToShow();
    EXPECT_EQ(discItems(), (QList<bool>{false, false, false, false}));
}

TEST_F(CddbMenuTest, ExtendedInfoWithoutMatchAndSubmitOnlyAfterAnEdit)
{
    shared.CddbLookupStatus = 0;
    // With CddbLookupStatus 0, extended info shows only an info box with this exact caption and
    // message.
    menu.mnuCDDB2_EXI_Click();
    ASSERT_EQ(ui.count(Kind::Info), 1);
    EXPECT_EQ(ui.boxes.back().message, "There no matches for this disc");
    EXPECT_EQ(ui.boxes.back().caption, "CDDB search result");

    // No edit has been accepted yet, so submit sends nothing.
    menu.mnuCDDB2_SMI_Click(); // no editor answer yet
    EXPECT_TRUE(client.submitted.empty());

    // Update Info for a disc not looked up: a record from the TOC string, edited.
    lookup.CddbTocString = "150 20260 45000";
    shared.CddbLookupStatus = 1;
    // The hook fills the title field and accepts, and the accepted edit leaves CddbDialogResult at
    // 1280.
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
    EXPECT_EQ(ui.of(Kind::Info).back().message, "Disc Was Sent");
}

// The disc of the last lookup, which found its record at the server; its title file as the
// lookup wrote it.
struct SubmitRig : CddbMenuTest {
    // Answers one match, writes the disc data, looks the disc up and keeps the title file as
    // written. It then edits the disc title and track 2 and accepts. Client calls and UI boxes are
    // cleared afterwards, so tests see only what the submission does.
    void lookUp()
    {
        client.answer.status = CddbQueryAnswer::OneMatch;
        client.answer.match = cddbRecordForToc("150 20260 45000");
        client.answer.match.category = "rock";
        client.answer.match.title = "Old";
        client.answer.match.trackTitles = {"One", "Two"};
        // The road that looked the disc up learned that its slot holds it.
        ASSERT_TRUE(Write_DISCDATA(dataDir, idOf(12, {11, 2, 86, 3}), kTwoTracks, 1, 2, 0, 0, 0x20));
        ASSERT_EQ(lookup.Web_search_CDDB(shared.place(12), idOf(12, {11, 2, 86, 3}), kTwoTracks, 1, 2), 0);
        written = get("DISC12.txt");
        dialogs.onOpened = [](QDialog* d) {
            d->findChild<QLineEdit*>("txtTitle")->setText("Edited");
            d->findChild<QLineEdit*>("txtTrack2")->setText("Second");
            d->accept();
        };
        menu.mnuCDDB2_UDI_Click();
        ASSERT_EQ(lookup.CddbDialogResult, 1280);
        client.calls.clear();
        ui.boxes.clear();
    }
    QByteArray written;
};

TEST_F(SubmitRig, ASubmissionWritesTheEditedTitlesWithoutLookingTheDiscUpAgain)
{
    lookUp();
    menu.mnuCDDB2_SMI_Click();
    EXPECT_EQ(client.calls, QStringList{"submitDisc 0b025602"});
    ASSERT_EQ(ui.of(Kind::Info).size(), 1u);
    EXPECT_EQ(ui.of(Kind::Info)[0].message, "Disc Was Sent");
    EXPECT_TRUE(ui.of(Kind::Error).empty());
    // The title file holds the edited disc title and second track, while track one keeps its
    // looked-up title.
    EXPECT_EQ(get("DISC12.txt"),
              crlf({"DISC ID =", "0b025603", "DISC NO =", "12", "MIN TNO =", " 1 ", "MAX TNO =", " 2 ", "Disc Title =",
                    "Edited", "Track Title =", "One", "Second", "Artist =", ""}));
    // The looked-up titles were this slot's: the newer submitted ones supersede them.
    EXPECT_TRUE(QDir(dataDir).entryList({"t*._xt"}).isEmpty());
}

TEST_F(SubmitRig, AFailedSubmissionSaysSoAndChangesNothing)
{
    lookUp();
    // The fake client now refuses the submission, so the error path is taken.
    client.submitWorks = false;
    menu.mnuCDDB2_SMI_Click();
    ASSERT_EQ(ui.of(Kind::Error).size(), 1u);
    EXPECT_EQ(ui.of(Kind::Error)[0].message, "The CDDB server did not take the disc.");
    EXPECT_TRUE(ui.of(Kind::Info).empty());
    EXPECT_EQ(client.calls, QStringList{"submitDisc 0b025602"}); // no new lookup
    // The title file stays byte for byte as the lookup wrote it.
    EXPECT_EQ(get("DISC12.txt"), written);
    EXPECT_FALSE(exists("t0b025603._xt"));
}

TEST_F(CddbMenuTest, OptionsAreTheProgramsOwnAndKept)
{
    // The proxy name has no field among those typed, so it must survive the dialog untouched.
    client.options.proxyName = "proxy.example";
    std::vector<std::pair<const char*, QString>> typed = {
        {"txtServer", "cddb.example.org"}, {"txtServerPort", "8880"}, {"txtEmail", "not an address"},
        {"txtBrowser", "https://music.example.org/"}};
    QStringList problems;
    dialogs.onOpened = [&](QDialog* d) {
        for (const auto& [name, text] : typed)
            d->findChild<QLineEdit*>(name)->setText(text);
        // OK with an address that is none keeps the dialog open and says why.
        d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        problems << d->findChild<QLabel*>("lbProblem")->text();
        EXPECT_TRUE(d->isVisible());
        d->findChild<QLineEdit*>("txtEmail")->setText("me@example.org");
        d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    };
    // Set beforehand to show that accepting the options does not reset an accepted edit.
    lookup.CddbDialogResult = 1280;
    menu.mnuCDDB2_OPT_Click();
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems[0].contains("e-mail")) << problems[0].toStdString();
    EXPECT_EQ(client.options.serverHost, "cddb.example.org");
    EXPECT_EQ(client.options.serverPort, 8880);
    EXPECT_EQ(client.options.submitAddress, "me@example.org");
    EXPECT_EQ(client.options.browserAddress, "https://music.example.org/");
    EXPECT_EQ(client.options.proxyName, "proxy.example");
    EXPECT_EQ(lookup.CddbDialogResult, 1280); // an edited disc can still be sent

    // Cancel keeps what was set.
    dialogs.onOpened = [](QDialog* d) {
        d->findChild<QLineEdit*>("txtEmail")->setText("other@example.org");
        d->reject();
    };
    menu.mnuCDDB2_OPT_Click();
    EXPECT_EQ(client.options.submitAddress, "me@example.org");

    // The music browser opens the address set.
    QUrl opened;
    // A second menu with an openUrl hook records the browser address in place of opening it.
    CddbMenu::Needs needs;
    needs.openUrl = [&opened](const QUrl& url) { opened = url; };
    CddbMenu browsing{bar, lookup, needs};
    browsing.mnuCDDB2_MBW_Click();
    EXPECT_EQ(opened, QUrl("https://music.example.org/"));
}

} // namespace

namespace {

// Without a keyring a password typed in the options serves the session, and the user is
// told it will not be there at the next start; with one nothing is said.
TEST_F(CddbMenuTest, APasswordNoKeyringTakesIsSaidToServeThisSessionOnly)
{
    // Runs both keyring cases, and clears the boxes on each pass so the info count belongs to that
    // pass alone.
    for (const bool keyring : {true, false}) {
        SCOPED_TRACE(keyring);
        client.keyring = keyring;
        ui.boxes.clear();
        dialogs.onOpened = [](QDialog* d) {
            d->findChild<QLineEdit*>("txtPassWord")->setText("s3cret");
            d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        };
        menu.mnuCDDB2_OPT_Click();
        EXPECT_EQ(client.options.password, "s3cret");
        const auto infos = ui.of(Kind::Info);
        // A session-only notice is expected only when there is no keyring.
        ASSERT_EQ(infos.size(), keyring ? 0u : 1u);
        if (!keyring) {
            EXPECT_TRUE(infos[0].message.contains("this session")) << infos[0].message.toStdString();
        }
    }
}

} // namespace
