#include "titles/CddbLookup.h"
#include "titles/PastList.h"

#include "frame/CddbClientLibcddb.h"
#include "frame/CddbDialogs.h"
#include "frame/CddbProxySettings.h"
#include "link/Shared.h"
#include "platform/SimPlatform.h"
#include "support/CddbTestServer.h"
#include "support/FakeSecretStore.h"
#include "support/RecordingLinkUi.h"
#include "TitleStoreFixture.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QListWidget>
#include <QSettings>

using namespace tarvex;
using test::CddbTestServer;
using Kind = test::RecordingLinkUi::Kind;

namespace {

// kTwoTracks: disc id 0b025603 here, 0b025602 at the CDDB server.
const std::string kQuery = "cddb query 0b025602 2 150 20260 600";
// The id record for slot 12. Every search uses it, and Check_Past_List looks for it in the
// past-lookup list.
const DiscIdRecord kId = idOf(12, {11, 2, 86, 3});

// Builds a server record that agrees with kQuery: disc id 0b025602, offsets 150 and 20260, and 600
// seconds. The artist and both track titles carry multi-byte UTF-8, so the code-page conversion is
// tested as well.
CddbTestServer::Entry entry(const std::string& category, const std::string& title)
{
    return {category, "0b025602", "Caf\xc3\xa9 Band", title, {"Na\xc3\xafve", "\xe2\x82\xac and \xe2\x98\x83"},
            {150, 20260}, 600};
}

// Each test gets a fresh data folder from DataFolderTest and a fresh test server, because the
// fixture members are built again for every test.
class CddbLookupTest : public DataFolderTest {
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        // A port of 0 would mean the test server is not listening, and every later command would
        // fail for the wrong reason.
        ASSERT_NE(server.port(), 0);
        shared.DataDir = dataDir;
        client.setClientIdentity({"tarvexplus", "1"});
        // Host, port and CGI path of the test server. The last field bounds how long a read may
        // take; the refused-answer test raises it to 30.
        client.setServer({"127.0.0.1", server.port(), "/~cddb/cddb.cgi", 1});
    }

    // Scripts the usual single hit: a 200 query answer that names category rock, then the record
    // for "cddb read rock 0b025602".
    void serveOneMatch()
    {
        const auto e = entry("rock", "Songs");
        server.answer(kQuery, "200 " + CddbTestServer::queryLine(e) + "\r\n");
        server.answer("cddb read rock 0b025602", CddbTestServer::record(e));
    }

    // Looks up slot 12 for tracks 1 to 2, which appear in the written file as MIN TNO and MAX TNO.
    // It returns 0 when titles are written, 255 when none are found, and LookupFailed when the
    // server could not answer.
    int search() { return lookup.Web_search_CDDB(shared.place(12), kId, kTwoTracks, 1, 2); }

    std::vector<test::RecordingLinkUi::Box> errors() const { return ui.of(Kind::Error); }

    SimPlatform sim;
    Shared shared;
    test::RecordingLinkUi ui{&sim};
    QSettings settings{root.filePath("settings.ini"), QSettings::IniFormat};
    FakeSecretStore keyring;
    CddbProxySettings kept{settings, keyring};
    CddbClientLibcddb client{kept};
    CddbTestServer server;
    CddbDialogs dialogs{sim, nullptr};
    QStringList uploaded;
    // The lookup calls this after writing a title file. Recording the path lets a test check
    // whether an upload was asked for, and for which file.
    CddbLookup lookup{shared, ui, client, dialogs, [this](const DiscPlace&, const QString& path) { uploaded << path; }};
};

// The title file expected for entry("rock", "Songs"). It uses CRLF lines, the local id 0b025603
// rather than the server's, and track numbers padded with spaces. The UTF-8 titles become single
// bytes of the 8-bit code page, and a character the code page lacks becomes "?".
const QByteArray kWritten = crlf({"DISC ID =", "0b025603", "DISC NO =", "12", "MIN TNO =", " 1 ", "MAX TNO =", " 2 ",
                                  "Disc Title =", "Songs", "Track Title =", "Na\xefve", "\x80 and ?", "Artist =",
                                  "Caf\xe9 Band"});

TEST_F(CddbLookupTest, OneMatchStashesTheOldFileWritesTheTitleFileAndUploadsIt)
{
    serveOneMatch();
    const QByteArray old = crlf({"DISC ID =", "ABCDEF01", "DISC NO =", "12", "MIN TNO =", "1", "MAX TNO =", "1",
                                 "Disc Title =", "Old", "Track Title =", "x", "Artist =", "y"});
    // An old title file under a different disc id, so that the lookup must move it aside before
    // writing.
    put("DISC12.txt", old);

    EXPECT_EQ(search(), 0);
    EXPECT_EQ(get("DISC12.txt"), kWritten);
    // The old file is kept as "t" plus its own disc id in lower case plus "._xt". For DISC ID
    // ABCDEF01 that gives tabcdef01._xt.
    EXPECT_EQ(get("tabcdef01._xt"), old);
    EXPECT_EQ(uploaded, QStringList{path("DISC12.txt")});
    EXPECT_TRUE(errors().empty());
    // The past-lookup list is 10 bytes here: two leading bytes, then the eight-character id.
    EXPECT_EQ(get("pastlist.lst"), QByteArray("\x08\x00" "0b025603", 10));
    EXPECT_EQ(shared.CddbLookupStatus, 3);
    EXPECT_EQ(shared.CddbDiscLoaded, 3);
    // The TOC string is both offsets followed by the disc length in frames: 600 seconds × 75
    // frames = 45000.
    EXPECT_EQ(lookup.CddbTocString, "150 20260 45000");
    EXPECT_EQ(shared.CddbLastLookup.CddbDiscInfo, kId);
    EXPECT_EQ(shared.CddbLastLookup.CddbMaxTno, 2);
    EXPECT_EQ(shared.CddbLastLookup.CddbToc, kTwoTracks);
    EXPECT_FALSE(ui.busyPointer);

    // Looked up again: the list keeps the id once.
    EXPECT_EQ(search(), 0);
    // A second lookup of the same disc still leaves 10 bytes, so the id is not appended a second
    // time.
    EXPECT_EQ(get("pastlist.lst").size(), 10);
}

TEST_F(CddbLookupTest, TitlesAreWrittenAsTheRecordHasThemWithoutBreakingALine)
{
    auto e = entry("rock", "Songs");
    // "A\rB" checks that a carriage return inside a title cannot split the title file's lines.
    // "Guest / Song" checks that a slash inside a track title survives.
    e.tracks = {"Guest / Song", "A\rB"};
    server.answer(kQuery, "200 " + CddbTestServer::queryLine(e) + "\r\n");
    server.answer("cddb read rock 0b025602", CddbTestServer::record(e));
    EXPECT_EQ(search(), 0);
    EXPECT_EQ(get("DISC12.txt"),
              crlf({"DISC ID =", "0b025603", "DISC NO =", "12", "MIN TNO =", " 1 ", "MAX TNO =", " 2 ", "Disc Title =",
                    "Songs", "Track Title =", "Guest / Song", "A B", "Artist =", "Caf\xe9 Band"}));
}

// A 211 answer lists three inexact matches. The dialog hook chooses the third, so only "cddb read
// jazz" is scripted.
TEST_F(CddbLookupTest, SeveralCandidatesAreOfferedAndTheChosenOneIsWritten)
{
    const auto a = entry("rock", "First");
    const auto b = entry("misc", "Second");
    const auto c = entry("jazz", "Songs");
    server.answer(kQuery, "211 Found inexact matches, list follows (until terminating `.')\r\n"
                              + CddbTestServer::queryLine(a) + "\r\n" + CddbTestServer::queryLine(b) + "\r\n"
                              + CddbTestServer::queryLine(c) + "\r\n.\r\n");
    server.answer("cddb read jazz 0b025602", CddbTestServer::record(c));
    QStringList offered;
    dialogs.onOpened = [&offered](QDialog* dialog) {
        auto* list = dialog->findChild<QListWidget*>("lstCandidates");
        for (int i = 0; list && i < list->count(); ++i)
            offered << list->item(i)->text();
        // Row 2 is the jazz candidate. Its record carries the title "Songs", which is why the file
        // written equals kWritten.
        list->setCurrentRow(2);
        dialog->accept();
    };

    EXPECT_EQ(search(), 0);
    // Each row reads "artist / title", two spaces, then the category and the server's id in
    // parentheses.
    EXPECT_EQ(offered, (QStringList{QString::fromUtf8("Café Band / First  (rock 0b025602)"),
                                    QString::fromUtf8("Café Band / Second  (misc 0b025602)"),
                                    QString::fromUtf8("Café Band / Songs  (jazz 0b025602)")}));
    EXPECT_EQ(get("DISC12.txt"), kWritten);
    // After a choice from the list, CddbDiscLoaded is 2, where a single match left it at 3.
    EXPECT_EQ(shared.CddbDiscLoaded, 2);
    EXPECT_EQ(lookup.CddbDisc.category, "jazz");
}

TEST_F(CddbLookupTest, ClosingTheCandidateListFindsNothing)
{
    const auto a = entry("rock", "First");
    server.answer(kQuery, "210 Found exact matches, list follows (until terminating `.')\r\n"
                              + CddbTestServer::queryLine(a) + "\r\n" + CddbTestServer::queryLine(entry("misc", "B"))
                              + "\r\n.\r\n");
    // Rejecting the candidate dialog counts as finding nothing: the result is 255, not a failure.
    dialogs.onOpened = [](QDialog* dialog) { dialog->reject(); };
    put("DISC12.txt", crlf({"DISC ID =", "0b025603", "DISC NO =", "12"}));

    EXPECT_EQ(search(), 255);
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors()[0].message, "Title Data is not found");
    EXPECT_EQ(errors()[0].caption, "READ DISC Number : 12");
    EXPECT_EQ(errors()[0].arg, 0);
    // Nothing found replaces nothing: the slot's file stays for the form to show.
    EXPECT_TRUE(exists("DISC12.txt"));
    EXPECT_FALSE(exists("t0b025603._xt"));
    EXPECT_TRUE(uploaded.isEmpty());
    // A 255 from Check_Past_List means the id is now recorded, as after a 202 no-match answer.
    EXPECT_EQ(Check_Past_List(dataDir, kId), 255);
    EXPECT_EQ(shared.CddbDiscLoaded, 2);
}

TEST_F(CddbLookupTest, NoMatchShowsTheMessageAndRecordsTheId)
{
    server.answer(kQuery, "202 No match found.\r\n");
    EXPECT_EQ(search(), 255);
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors()[0].message, "Title Data is not found");
    EXPECT_FALSE(exists("DISC12.txt"));
    EXPECT_EQ(Check_Past_List(dataDir, kId), 255);
    EXPECT_EQ(shared.CddbLookupStatus, 0);
}

// Each way a server can fail must give LookupFailed and one box about the CDDB server, never "not
// found". Titles, the past list and uploads must stay as they were.
TEST_F(CddbLookupTest, AServerThatCannotAnswerIsNoNotFound)
{
    const QByteArray old = crlf({"DISC ID =", "0b025603", "DISC NO =", "12", "Disc Title =", "Mine"});
    const QByteArray pastList = QByteArray("\x08\x00" "01020304", 10);
    struct Case {
        const char* name;
        CddbTestServer::Behaviour behaviour;
        std::string reply;
    };
    const Case cases[] = {
        {"500", CddbTestServer::Behaviour::Answer, "500 Internal error\r\n"},
        {"an html page", CddbTestServer::Behaviour::Garbage, ""},
        {"not http", CddbTestServer::Behaviour::NotHttp, ""},
        {"closes", CddbTestServer::Behaviour::Close, ""},
        {"stalls", CddbTestServer::Behaviour::Silent, ""},
    };
    for (const Case& c : cases) {
        // Each failure runs twice, once as a single lookup and once as a disc in Read ALL DISCS.
        // The only difference expected is the box argument, 0 or 3.
        for (const bool inAll : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (inAll ? " in Read ALL DISCS" : ""));
            // A fresh server per round, so one round's behaviour and scripted answer cannot carry
            // into the next.
            CddbTestServer failing;
            failing.setBehaviour(c.behaviour);
            failing.answer(kQuery, c.reply);
            client.setServer({"127.0.0.1", failing.port(), "/~cddb/cddb.cgi", 1});
            put("DISC12.txt", old);
            put("pastlist.lst", pastList);
            // Without this, the Read ALL variant returns at once and never reaches the server, as
            // the cancelled case shows.
            shared.AllReadContinue = true;
            ui.boxes.clear();
            QElapsedTimer clock;
            clock.start();
            const int result = inAll ? lookup.Web_search_CDDB_IN_ALL(shared.place(12), kId, kTwoTracks, 1, 2) : search();
            EXPECT_EQ(result, CddbLookup::LookupFailed);
            // The stalled server is in the list too, so the client must give up well within five
            // seconds rather than wait indefinitely.
            EXPECT_LT(clock.elapsed(), 5000);
            ASSERT_EQ(errors().size(), 1u);
            EXPECT_FALSE(errors()[0].message.contains("Title Data is not found"));
            EXPECT_TRUE(errors()[0].message.contains("CDDB server")) << errors()[0].message.toStdString();
            EXPECT_EQ(errors()[0].caption, "READ DISC Number : 12");
            EXPECT_EQ(errors()[0].arg, inAll ? 3 : 0);
            // The disc's titles stay, and the disc stays to be looked up once the server answers.
            EXPECT_EQ(get("DISC12.txt"), old);
            EXPECT_FALSE(exists("t0b025603._xt"));
            // The past list is byte-for-byte what was put there: a disc the server failed on is
            // not recorded, so it will be looked up again.
            EXPECT_EQ(get("pastlist.lst"), pastList);
            EXPECT_TRUE(uploaded.isEmpty());
            EXPECT_FALSE(ui.busyPointer);
            EXPECT_FALSE(shared.FormBusy);
        }
    }
}

TEST_F(CddbLookupTest, AChosenCandidateTheServerCannotDeliverIsNoNotFound)
{
    const auto a = entry("rock", "First");
    server.answer(kQuery, "211 Found inexact matches, list follows (until terminating `.')\r\n"
                              + CddbTestServer::queryLine(a) + "\r\n" + CddbTestServer::queryLine(entry("jazz", "B"))
                              + "\r\n.\r\n");
    server.answer("cddb read rock 0b025602", "500 Internal error\r\n");
    // Accepting without changing the row takes the first candidate, rock, whose read is scripted
    // to answer 500.
    dialogs.onOpened = [](QDialog* dialog) { dialog->accept(); };
    put("DISC12.txt", "keep");
    EXPECT_EQ(search(), CddbLookup::LookupFailed);
    EXPECT_EQ(get("DISC12.txt"), "keep");
    // The past list is not even created when the chosen record cannot be fetched.
    EXPECT_FALSE(exists("pastlist.lst"));
}

TEST_F(CddbLookupTest, ReadAllDiscsVariant)
{
    // Cancelled: nothing asked, nothing touched.
    put("DISC12.txt", "keep");
    // With AllReadContinue false, the Read ALL lookup returns 255 before sending any command to
    // the server.
    shared.AllReadContinue = false;
    EXPECT_EQ(lookup.Web_search_CDDB_IN_ALL(shared.place(12), kId, kTwoTracks, 1, 2), 255);
    EXPECT_TRUE(server.commands().empty());
    EXPECT_EQ(get("DISC12.txt"), "keep");
    EXPECT_FALSE(shared.FormBusy);

    // Nothing found: its box closes itself after 3 seconds, and the disc keeps its titles.
    shared.AllReadContinue = true;
    server.answer(kQuery, "202 No match found.\r\n");
    EXPECT_EQ(lookup.Web_search_CDDB_IN_ALL(shared.place(12), kId, kTwoTracks, 1, 2), 255);
    ASSERT_EQ(errors().size(), 1u);
    // An argument of 3 is the box that closes itself after 3 seconds, so Read ALL is not held up
    // by a not-found disc.
    EXPECT_EQ(errors()[0].arg, 3);
    EXPECT_EQ(get("DISC12.txt"), "keep");
    EXPECT_EQ(Check_Past_List(dataDir, kId), 255);

    // Found while offline: written, not uploaded; the single-disc TOC string is kept.
    serveOneMatch();
    lookup.CddbTocString = "kept";
    // While the terminal state is offline, a found record is written but the upload callback is
    // not called.
    shared.TarminalState = TARMINAL_OFFLINE;
    EXPECT_EQ(lookup.Web_search_CDDB_IN_ALL(shared.place(12), kId, kTwoTracks, 1, 2), 0);
    EXPECT_EQ(get("DISC12.txt"), kWritten);
    EXPECT_TRUE(uploaded.isEmpty());
    // The Read ALL lookup leaves CddbTocString alone, unlike a single lookup, which sets it.
    EXPECT_EQ(lookup.CddbTocString, "kept");
    EXPECT_FALSE(shared.FormBusy);
}

} // namespace

// Titles that read like the title file's keys, and a disc title of 2 KB, come back from
// the written file as the server sent them.
TEST_F(CddbLookupTest, TitlesThatReadLikeKeysOrRunLongComeBackAsSent)
{
    auto e = entry("rock", std::string(2048, 'D'));
    // An artist and track titles that look like the file's own key lines must be read back as
    // titles, not taken as keys.
    e.artist = "Artist =";
    e.tracks = {"Track Title =", "MAX TNO ="};
    server.answer(kQuery, "200 " + CddbTestServer::queryLine(e) + "\r\n");
    server.answer("cddb read rock 0b025602", CddbTestServer::record(e));
    EXPECT_EQ(search(), 0) << (errors().empty() ? std::string() : errors()[0].message.toStdString());
    const auto file = readTitleFile(path("DISC12.txt"));
    ASSERT_TRUE(file);
    const TitleFileForEdit edit = titleFileForEdit(*file);
    EXPECT_EQ(edit.discTitle, QByteArray(2048, 'D'));
    EXPECT_EQ(edit.titles, (std::vector<QByteArray>{"Track Title =", "MAX TNO ="}));
    EXPECT_EQ(edit.artist, QByteArray("Artist ="));
    // The parsed file yields the same track titles whether it is viewed for editing or for upload.
    EXPECT_EQ(titleFileForUpload(*file).tracks, edit.titles);
    EXPECT_TRUE(errors().empty());

    // A track whose title line is there but empty is a title like any other.
    e = entry("rock", "Songs");
    e.tracks = {"One", ""};
    server.answer(kQuery, "200 " + CddbTestServer::queryLine(e) + "\r\n");
    server.answer("cddb read rock 0b025602", CddbTestServer::record(e));
    QFile::remove(path("pastlist.lst"));
    EXPECT_EQ(search(), 0);
    const auto second = readTitleFile(path("DISC12.txt"));
    ASSERT_TRUE(second);
    EXPECT_EQ(titleFileForEdit(*second).titles, (std::vector<QByteArray>{"One", ""}));
    EXPECT_TRUE(errors().empty());
}

// A record the program cannot use as it came is refused: the old titles stay where they
// are, the disc stays to be looked up (the past-lookup list as it was), and the box names
// the reason.
TEST_F(CddbLookupTest, ARefusedAnswerKeepsThePastListAndNamesItsReason)
{
    const QByteArray old = crlf({"DISC ID =", "0b025603", "DISC NO =", "12", "Disc Title =", "Mine"});
    const QByteArray pastList = QByteArray("\x08\x00" "01020304", 10);
    const auto withTitle = [](const std::string& title) {
        auto e = entry("rock", "Songs");
        e.title = title;
        return CddbTestServer::record(e);
    };
    std::string noTitleLine = CddbTestServer::record(entry("rock", "Songs"));
    // Erases from the second track's title line up to the EXTD line, so the record lacks track 2's
    // title.
    noTitleLine.erase(noTitleLine.find("TTITLE1="), noTitleLine.find("EXTD=") - noTitleLine.find("TTITLE1="));
    std::string latin1 = CddbTestServer::record(entry("rock", "Songs"));
    // 14 bytes is "TTITLE0=" (8) plus "Na", a two-byte UTF-8 character and "ve" (6). They are
    // replaced by the single-byte form, which is not valid UTF-8.
    latin1.replace(latin1.find("TTITLE0=Na\xc3\xafve"), 14, "TTITLE0=Na\xefve");
    // The connection closes within a track's title: the record has no end mark.
    std::string cutShort = CddbTestServer::record(entry("rock", "Songs"));
    // Keeps "TTITLE1=" and the first two bytes of its title, then the record stops without an end
    // mark.
    cutShort.erase(cutShort.find("TTITLE1=") + 10);
    struct Case {
        const char* name;
        std::string record;
        const char* reason;
    };
    const Case cases[] = {
        {"a title over 64 KB", withTitle(std::string(70000, 'D')),
         "A title of the CDDB record is longer than the 65536 characters (64 KB) a title file keeps"},
        {"a title exactly 64 KB is kept", withTitle(std::string(65536, 'D')), nullptr},
        {"text that is not UTF-8", latin1, "The CDDB server's record is not UTF-8 text"},
        {"a line the client cannot read whole", withTitle(std::string(CddbClientLibcddb::kLineBytes, 'D')),
         "The CDDB server's record could not be read whole (a line longer than 262144 bytes)"},
        {"a line far longer", withTitle(std::string(1 << 20, 'D')),
         "The CDDB server's record could not be read whole (a line longer than 262144 bytes)"},
        {"a track without its title line", noTitleLine, "The CDDB server's record has no title line for track 2"},
        {"a record cut short", cutShort, "The CDDB server's answer ended before its record did"},
    };
    // Only the read answer changes from case to case; the query answer stays fixed for the whole
    // loop.
    server.answer(kQuery, "200 " + CddbTestServer::queryLine(entry("rock", "Short")) + "\r\n");
    // The client reads a byte a call: a busy machine may take seconds for a megabyte.
    client.setServer({"127.0.0.1", server.port(), "/~cddb/cddb.cgi", 30});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.answer("cddb read rock 0b025602", c.record);
        put("DISC12.txt", old);
        put("pastlist.lst", pastList);
        QFile::remove(path("t0b025603._xt"));
        uploaded.clear();
        ui.boxes.clear();
        // A case with no reason must succeed: no error box, and the id recorded in the past list.
        if (!c.reason) {
            EXPECT_EQ(search(), 0);
            EXPECT_TRUE(errors().empty());
            EXPECT_EQ(Check_Past_List(dataDir, kId), 255);
            continue;
        }
        EXPECT_EQ(search(), CddbLookup::LookupFailed);
        EXPECT_EQ(get("DISC12.txt"), old);
        EXPECT_FALSE(exists("t0b025603._xt"));
        EXPECT_EQ(get("pastlist.lst"), pastList);
        EXPECT_TRUE(uploaded.isEmpty());
        // Exactly one box is shown, so a refused record does not also bring up a "not found" box.
        ASSERT_EQ(ui.boxes.size(), 1u);
        ASSERT_EQ(errors().size(), 1u);
        EXPECT_TRUE(errors()[0].message.startsWith(c.reason)) << errors()[0].message.toStdString();
        EXPECT_EQ(errors()[0].caption, "READ DISC Number : 12");
    }
}

// Titles with characters the code page lacks are stored as the title file keeps them, and
// one box names what was replaced, and a byte-order mark dropped before a title.
TEST_F(CddbLookupTest, WhatTheTitleFileCannotKeepIsSaidOnce)
{
    auto e = entry("rock", "Snow \xe2\x98\x83");
    e.artist = "Caf\xc3\xa9";
    // The second track starts with a byte-order mark, which is dropped. The snowman appears in
    // both the disc title and this track, yet the box lists it once.
    e.tracks = {"\xce\xa9mega", "\xef\xbb\xbf" "Caf\xc3\xa9 \xe2\x98\x83"};
    server.answer(kQuery, "200 " + CddbTestServer::queryLine(e) + "\r\n");
    server.answer("cddb read rock 0b025602", CddbTestServer::record(e));
    EXPECT_EQ(search(), 0);
    EXPECT_EQ(get("DISC12.txt"),
              crlf({"DISC ID =", "0b025603", "DISC NO =", "12", "MIN TNO =", " 1 ", "MAX TNO =", " 2 ", "Disc Title =",
                    "Snow ?", "Track Title =", "?mega", "Caf\xe9 ?", "Artist =", "Caf\xe9"}));
    // Characters lost to the code page are not an error: the lookup succeeds and only an Info box
    // reports them.
    EXPECT_TRUE(errors().empty());
    const auto infos = ui.of(Kind::Info);
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0].message,
              QString::fromUtf8("The title file cannot keep \"\u2603\" \"\u03a9\" of the CDDB record (it keeps the "
                                "8-bit code page): the titles were stored with \"?\" in their place.\r"
                                "A byte-order mark before a title of the CDDB record was dropped."));
    EXPECT_EQ(infos[0].caption, "READ DISC Number : 12");
    EXPECT_EQ(infos[0].arg, 0);

    // Read ALL DISCS goes on: the same words in a box that closes itself.
    ui.boxes.clear();
    shared.AllReadContinue = true;
    EXPECT_EQ(lookup.Web_search_CDDB_IN_ALL(shared.place(12), kId, kTwoTracks, 1, 2), 0);
    ASSERT_EQ(ui.boxes.size(), 1u);
    // In Read ALL the same message appears in an Error-kind box with argument 3, so it closes by
    // itself.
    EXPECT_EQ(errors().size(), 1u);
    EXPECT_EQ(ui.boxes[0].message, infos[0].message);
    EXPECT_EQ(ui.boxes[0].arg, 3);
}

#include "titles/CddbMenu.h"
#include "titles/DiscData.h"

#include <QLineEdit>
#include <QMenu>

namespace {

// The CDDB2 menu on the test server: what a submission sends.
class CddbSubmitTest : public CddbLookupTest {
protected:
    // Answers the next dialog of the client with edit, then OK.
    void answerNextDialog(std::function<void(QDialog*)> edit)
    {
        // The hook clears itself, so it answers only the next dialog that opens, then accepts that
        // dialog.
        dialogs.onOpened = [this, edit](QDialog* d) {
            // Clearing dialogs.onOpened destroys this lambda and the edit it captured, so the edit
            // is copied to a local first.
            const auto answer = edit; // this lambda goes with the next line
            dialogs.onOpened = nullptr;
            answer(d);
            d->accept();
        };
    }
    // An empty string when no box has been shown yet.
    QString lastBox() const { return ui.boxes.empty() ? QString() : ui.boxes.back().message; }

    QMenu bar;
    // The menu's click handlers run against the same lookup object the searches filled in.
    CddbMenu menu{bar, lookup};
};

TEST_F(CddbSubmitTest, AChangeStaysPendingUntilSentAsTheRecordsNextRevision)
{
    auto e = entry("rock", "Songs");
    // The server's record is at revision 3, so the first change must be sent as revision 4.
    e.revision = 3;
    server.answer(kQuery, "200 " + CddbTestServer::queryLine(e) + "\r\n");
    server.answer("cddb read rock 0b025602", CddbTestServer::record(e));
    ASSERT_TRUE(Write_DISCDATA(dataDir, kId, kTwoTracks, 1, 2, 0, 0, 0x20));
    ASSERT_EQ(search(), 0);

    // Update Info: the disc title changed.
    answerNextDialog([](QDialog* d) { d->findChild<QLineEdit*>("txtTitle")->setText("Better Songs"); });
    menu.mnuCDDB2_UDI_Click();
    // 1280 is what an accepted Update Info leaves here; a cancelled one leaves something else.
    ASSERT_EQ(lookup.CddbDialogResult, 1280);

    // Submit Changes without an e-mail address: refused, nothing sent.
    ui.boxes.clear();
    menu.mnuCDDB2_SMI_Click();
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_TRUE(errors()[0].message.startsWith("No e-mail address is set")) << errors()[0].message.toStdString();
    EXPECT_TRUE(server.submissions().empty());

    // Boxes and dialogs in between keep the change: Register, Update Info looked at and left
    // with Cancel, and the options where the e-mail address is set.
    menu.mnuCDDB2_REG_Click();
    QString shown;
    dialogs.onOpened = [&shown](QDialog* d) {
        shown = d->findChild<QLineEdit*>("txtTitle")->text();
        d->reject();
    };
    menu.mnuCDDB2_UDI_Click();
    EXPECT_EQ(shown, "Better Songs");
    // Leaving Update Info with Cancel still shows the pending title and does not drop it.
    EXPECT_NE(lookup.CddbDialogResult, 1280);
    answerNextDialog([](QDialog* d) { d->findChild<QLineEdit*>("txtEmail")->setText("me@example.org"); });
    menu.mnuCDDB2_OPT_Click();

    ui.boxes.clear();
    menu.mnuCDDB2_SMI_Click();
    const auto sent = server.submissions();
    ASSERT_EQ(sent.size(), 1u);
    // An empty refused field means the test server accepted the submission.
    EXPECT_EQ(sent[0].refused, "");
    EXPECT_EQ(sent[0].revision, 4);
    EXPECT_EQ(sent[0].category, "rock");
    EXPECT_EQ(sent[0].discId, "0b025602");
    EXPECT_EQ(sent[0].offsets, (std::vector<int>{150, 20260}));
    EXPECT_EQ(sent[0].lengthSeconds, 600);
    // The change, and the rest as the server gave it (a character the title file lacks included).
    EXPECT_EQ(sent[0].dtitle, "Caf\xc3\xa9 Band / Better Songs");
    // The track titles go out as the server's UTF-8, not as the code-page bytes stored in the
    // title file.
    EXPECT_EQ(sent[0].ttitles, (std::vector<std::string>{"Na\xc3\xafve", "\xe2\x82\xac and \xe2\x98\x83"}));
    EXPECT_EQ(lastBox(), "Disc Was Sent");
    EXPECT_TRUE(errors().empty());

    // Sent: nothing is pending any more; a further change goes as the revision after.
    ui.boxes.clear();
    menu.mnuCDDB2_SMI_Click();
    EXPECT_EQ(server.submissions().size(), 1u);
    EXPECT_TRUE(lastBox().startsWith("There are no changes to submit")) << lastBox().toStdString();
    answerNextDialog([](QDialog* d) { d->findChild<QLineEdit*>("txtTrack1")->setText("Naive"); });
    menu.mnuCDDB2_UDI_Click();
    menu.mnuCDDB2_SMI_Click();
    ASSERT_EQ(server.submissions().size(), 2u);
    // Revision 5 follows the 4 that was already sent, so the client counts on from its own last
    // submission.
    EXPECT_EQ(server.submissions()[1].revision, 5);
    EXPECT_EQ(server.submissions()[1].refused, "");
}

// A change edited back in Update Info is no change: nothing is sent.
TEST_F(CddbSubmitTest, AChangeEditedBackIsDropped)
{
    serveOneMatch();
    ASSERT_EQ(search(), 0);
    // The e-mail address is set straight in the client's options, skipping the options dialog.
    CddbLookupOptions options = client.lookupOptions();
    options.submitAddress = "me@example.org";
    client.setLookupOptions(options);
    answerNextDialog([](QDialog* d) { d->findChild<QLineEdit*>("txtTitle")->setText("Other"); });
    menu.mnuCDDB2_UDI_Click();
    answerNextDialog([](QDialog* d) { d->findChild<QLineEdit*>("txtTitle")->setText("Songs"); });
    // Setting the title back to the server's "Songs" makes the pending state equal the record, so
    // there is nothing to submit.
    menu.mnuCDDB2_UDI_Click();
    menu.mnuCDDB2_SMI_Click();
    EXPECT_TRUE(server.submissions().empty());
    EXPECT_TRUE(lastBox().startsWith("There are no changes to submit")) << lastBox().toStdString();
}

// New Disc Submit for a disc the server does not know: revision 0 with the disc's own table.
TEST_F(CddbSubmitTest, ANewDiscGoesAsRevisionZeroWithItsOwnTable)
{
    CddbLookupOptions options = client.lookupOptions();
    options.submitAddress = "me@example.org";
    client.setLookupOptions(options);
    // A 202 answer means the server does not know this disc, so New Disc Submit sends revision 0.
    server.answer(kQuery, "202 No match found.\r\n");
    ASSERT_EQ(search(), 255);
    ui.boxes.clear();
    answerNextDialog([](QDialog* d) {
        d->findChild<QLineEdit*>("txtArtist")->setText("Band");
        d->findChild<QLineEdit*>("txtTitle")->setText("New");
        d->findChild<QLineEdit*>("txtTrack1")->setText("One");
        d->findChild<QLineEdit*>("txtTrack2")->setText("Two");
    });
    menu.mnuCDDB2_NSM_Click();
    const auto sent = server.submissions();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].refused, "");
    EXPECT_EQ(sent[0].revision, 0);
    EXPECT_EQ(sent[0].discId, "0b025602");
    EXPECT_EQ(sent[0].offsets, (std::vector<int>{150, 20260}));
    EXPECT_EQ(sent[0].lengthSeconds, 600);
    EXPECT_EQ(sent[0].dtitle, "Band / New");
    EXPECT_EQ(sent[0].ttitles, (std::vector<std::string>{"One", "Two"}));
    EXPECT_TRUE(errors().empty());
}

} // namespace

namespace {

// libcddb builds a submission in a buffer of 4096 bytes and writes past it for a longer
// record: a record up to 4095 bytes reaches the server whole, a longer one is refused with
// its reason before the library sees it.
TEST_F(CddbSubmitTest, ARecordTheClientCannotHoldIsRefusedBeforeItIsSent)
{
    CddbLookupOptions options = client.lookupOptions();
    options.submitAddress = "me@example.org";
    client.setLookupOptions(options);
    // A record built only from the TOC string, with no lookup before it.
    CddbDiscRecord record = cddbRecordForToc("150 20260 45000");
    record.category = "rock";
    record.artist = "Band";
    record.trackTitles = {"One", "Two"};
    QString error;
    ASSERT_TRUE(client.submitDisc(record, &error)) << error.toStdString();
    // The body of a captured request is everything after the blank line that ends the headers; the
    // 4 is the length of "\r\n\r\n".
    const auto bodySize = [this](std::size_t n) {
        const std::string request = server.wholeRequests().at(n);
        return request.size() - request.find("\r\n\r\n") - 4;
    };
    const std::size_t small = bodySize(0);
    ASSERT_LT(small, 4095u);

    // Pads the title so the second body comes to exactly 4095 bytes, the largest the comment above
    // allows.
    record.title = QByteArray(qsizetype(4095 - small), 'T');
    record.revision = 0;
    ASSERT_TRUE(client.submitDisc(record, &error)) << error.toStdString();
    ASSERT_EQ(server.submissions().size(), 2u);
    EXPECT_EQ(bodySize(1), 4095u);
    EXPECT_EQ(server.submissions()[1].refused, "");
    EXPECT_EQ(server.submissions()[1].dtitle, "Band / " + record.title.toStdString());

    // Bodies of 4096 and of 10095 bytes must both be refused inside the client, and the server's
    // submission count must stay at 2.
    for (const qsizetype more : {1, 6000}) {
        record.title += QByteArray(more, 'T');
        EXPECT_FALSE(client.submitDisc(record, &error));
        EXPECT_TRUE(error.startsWith("The disc record is too long to be sent")) << error.toStdString();
        EXPECT_EQ(server.submissions().size(), 2u);
    }
}

} // namespace
