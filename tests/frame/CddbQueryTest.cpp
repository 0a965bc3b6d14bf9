/*
 * Tests for CDDB lookups by table of contents, run against CddbTestServer on loopback with a
 * 2-second timeout. The server answers each scripted CDDB command with a fixed reply and records
 * both the commands and the raw requests. From a TOC string the client derives the disc record,
 * sends the query, and reads a full record only when there is a single match or when a candidate
 * is chosen later. Server failures come back as NothingFound with an error text and no exception,
 * always within the timeout.
 */
#include "frame/CddbClientLibcddb.h"
#include "frame/CddbProxySettings.h"
#include "support/CddbTestServer.h"
#include "support/FakeSecretStore.h"

#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <thread>

using namespace tarvex;
using test::CddbTestServer;

namespace {

// Track 1 at 00:02:00, track 2 at 04:30:10, lead-out at 10:00:00.
const QByteArray kToc = "150 20260 45000";
// The disc id follows the CDDB rule. The start seconds are 150 / 75 = 2 and 20260 / 75 = 270,
// whose digit sums 2 + 9 give 0x0b. The playing time is 600 − 2 = 598 = 0x256 seconds, and there
// are 2 tracks, which gives 0b025602. The query ends with the lead-out in whole seconds, 45000 /
// 75 = 600.
const std::string kQuery = "cddb query 0b025602 2 150 20260 600";

// A server record matching kToc, with UTF-8 texts in the artist and in both track titles, so the
// conversion to the code page is tested.
CddbTestServer::Entry entry(const std::string& category, const std::string& title)
{
    return {category, "0b025602", "Caf\xc3\xa9 Band", title, {"Na\xc3\xafve", "\xe2\x82\xac and \xe2\x98\x83"},
            {150, 20260}, 600};
}

class CddbQueryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        ASSERT_NE(server.port(), 0);
        client.setClientIdentity({"tarvexplus", "1"});
        client.setServer({"127.0.0.1", server.port(), "/~cddb/cddb.cgi", 2});
    }

    QTemporaryDir home;
    QSettings settings{home.filePath("settings.ini"), QSettings::IniFormat};
    FakeSecretStore keyring;
    CddbProxySettings kept{settings, keyring};
    CddbClientLibcddb client{kept};
    CddbTestServer server;
};

TEST(CddbToc, RecordForTocStringComputesTheCddbDiscId)
{
    const CddbDiscRecord record = cddbRecordForToc(kToc);
    EXPECT_EQ(record.discId, "0b025602");
    EXPECT_EQ(record.frameOffsets, (std::vector<int>{150, 20260}));
    EXPECT_EQ(record.lengthSeconds, 600);
    EXPECT_EQ(record.trackTitles.size(), 2u);
    // Each bad TOC gives an empty disc id: an empty string, one number with no lead-out, a
    // non-number, a lead-out before the last track, a negative offset, and an empty field between
    // two spaces.
    for (const char* bad : {"", "150", "150 x 45000", "150 20260 20000", "-5 45000", "150  45000"})
        EXPECT_TRUE(cddbRecordForToc(bad).discId.isEmpty()) << bad;
}

TEST_F(CddbQueryTest, OneMatchIsReadWholeAndItsTextsBecomeTheCodePage)
{
    const auto e = entry("rock", "Songs");
    // A 200 reply means a single exact match, which the client follows with a read of that
    // category and id.
    server.answer(kQuery, "200 " + CddbTestServer::queryLine(e) + "\r\n");
    server.answer("cddb read rock 0b025602", CddbTestServer::record(e));

    const CddbQueryAnswer answer = client.lookupByToc(kToc);
    EXPECT_EQ(answer.status, CddbQueryAnswer::OneMatch);
    EXPECT_TRUE(answer.error.isEmpty()) << answer.error.toStdString();
    EXPECT_EQ(answer.match.category, "rock");
    EXPECT_EQ(answer.match.discId, "0b025602");
    EXPECT_EQ(answer.match.artist, "Caf\xe9 Band");
    EXPECT_EQ(answer.match.title, "Songs");
    // Artist and track titles come back as code-page bytes converted from the record's UTF-8, not
    // as UTF-8.
    EXPECT_EQ(answer.match.trackTitles, (std::vector<QByteArray>{"Na\xefve", "\x80 and ?"}));
    EXPECT_EQ(answer.match.frameOffsets, (std::vector<int>{150, 20260}));
    EXPECT_EQ(answer.match.year, 1999);

    const auto commands = server.commands();
    // Exactly two commands are sent: the query, then the read.
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0], kQuery);
    const std::string raw = server.rawRequests()[0];
    // The raw HTTP request carries the hello greeting and asks for protocol level 6.
    EXPECT_NE(raw.find("hello="), std::string::npos) << raw;
    EXPECT_NE(raw.find("proto=6"), std::string::npos) << raw;
}

TEST_F(CddbQueryTest, SeveralMatchesComeAsCandidatesReadWholeOnlyWhenChosen)
{
    const auto a = entry("rock", "First");
    const auto b = entry("jazz", "Second");
    // A 210 reply lists several matches and ends with a lone dot; only the jazz entry is scripted
    // to answer a read.
    server.answer(kQuery, "210 Found exact matches, list follows (until terminating `.')\r\n"
                              + CddbTestServer::queryLine(a) + "\r\n" + CddbTestServer::queryLine(b) + "\r\n.\r\n");
    server.answer("cddb read jazz 0b025602", CddbTestServer::record(b));

    const CddbQueryAnswer answer = client.lookupByToc(kToc);
    ASSERT_EQ(answer.status, CddbQueryAnswer::Several);
    ASSERT_EQ(answer.candidates.size(), 2u);
    EXPECT_EQ(answer.candidates[0].category, "rock");
    EXPECT_EQ(answer.candidates[0].title, "First");
    EXPECT_EQ(answer.candidates[1].category, "jazz");
    EXPECT_EQ(answer.candidates[1].artist, "Caf\xe9 Band");
    // With several matches, none is read during the lookup itself.
    EXPECT_EQ(server.commands().size(), 1u);

    CddbDiscRecord full;
    QString error;
    ASSERT_TRUE(client.readFullRecord(answer.candidates[1], full, &error)) << error.toStdString();
    EXPECT_EQ(full.title, "Second");
    EXPECT_EQ(full.trackTitles.size(), 2u);

    // A candidate the server has no record for fails with an error text, and so does an empty
    // record.
    EXPECT_FALSE(client.readFullRecord(answer.candidates[0], full, &error)); // the server has no record
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(client.readFullRecord(CddbDiscRecord{}, full, &error));
}

TEST_F(CddbQueryTest, TrackTitlesKeepTheirTextAsTheRecordHasIt)
{
    // libcddb reads "Artist / Title" as a track artist and a title.
    auto e = entry("rock", "Songs");
    e.tracks = {"Guest / Song", "Plain", "Duo/Trio"};
    e.offsets = {150, 20260, 30000};
    // Three tracks change the id. The start seconds are 2, 270 and 400, whose digit sums 2 + 9 + 4
    // = 15 give 0x0f, with the same 598 seconds and 3 tracks: 0f025603.
    server.answer("cddb query 0f025603 3 150 20260 30000 600", "200 " + CddbTestServer::queryLine(e) + "\r\n");
    // The read still names 0b025602, the id the entry's query line carries.
    server.answer("cddb read rock 0b025602", CddbTestServer::record(e));
    const CddbQueryAnswer answer = client.lookupByToc("150 20260 30000 45000");
    ASSERT_EQ(answer.status, CddbQueryAnswer::OneMatch) << answer.error.toStdString();
    ASSERT_EQ(answer.match.trackTitles.size(), 3u);
    EXPECT_EQ(answer.match.trackTitles[0], "Guest / Song");
    EXPECT_EQ(answer.match.trackTitles[1], "Plain");
    EXPECT_EQ(answer.match.trackTitles[2], "Duo/Trio");
    EXPECT_EQ(answer.match.artist, "Caf\xe9 Band");
}

TEST_F(CddbQueryTest, LookupsSayHelloAnonymouslyAndSubmissionsCarryTheAddress)
{
    CddbLookupOptions options = client.lookupOptions();
    options.submitAddress = "me@example.org";
    client.setLookupOptions(options);
    server.answer(kQuery, "202 No match found.\r\n");
    client.lookupByToc(kToc);
    ASSERT_EQ(server.rawRequests().size(), 1u);
    const std::string raw = server.rawRequests()[0];
    // Lookups greet as anonymous at localhost. The submit address is kept out of every request.
    EXPECT_NE(raw.find("hello=anonymous+localhost+tarvexplus+1"), std::string::npos) << raw;
    EXPECT_EQ(raw.find("example.org"), std::string::npos) << raw;
}

TEST_F(CddbQueryTest, NoMatchIsNothingFoundWithoutAnError)
{
    server.answer(kQuery, "202 No match found.\r\n");
    const CddbQueryAnswer answer = client.lookupByToc(kToc);
    EXPECT_EQ(answer.status, CddbQueryAnswer::NothingFound);
    EXPECT_TRUE(answer.error.isEmpty()) << answer.error.toStdString();
}

TEST_F(CddbQueryTest, AServerThatFailsGivesNothingFoundWithAReasonWithinTheTimeout)
{
    struct Case {
        const char* name;
        CddbTestServer::Behaviour behaviour;
        std::string reply;
    };
    const Case cases[] = {
        {"server error", CddbTestServer::Behaviour::Answer, "500 Internal error\r\n"},
        {"nonsense status", CddbTestServer::Behaviour::Answer, "hello there\r\n"},
        {"match line without fields", CddbTestServer::Behaviour::Answer, "200 rock\r\n"},
        {"html page", CddbTestServer::Behaviour::Garbage, ""},
        {"not http", CddbTestServer::Behaviour::NotHttp, ""},
        {"closed", CddbTestServer::Behaviour::Close, ""},
        {"silent", CddbTestServer::Behaviour::Silent, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh server per case with a 1-second timeout. Each kind of failure must end in
        // NothingFound with a reason within 5 s.
        CddbTestServer failing;
        ASSERT_NE(failing.port(), 0);
        failing.setBehaviour(c.behaviour);
        failing.answer(kQuery, c.reply);
        client.setServer({"127.0.0.1", failing.port(), "/~cddb/cddb.cgi", 1});
        QElapsedTimer clock;
        clock.start();
        const CddbQueryAnswer answer = client.lookupByToc(kToc);
        EXPECT_LT(clock.elapsed(), 5000);
        EXPECT_EQ(answer.status, CddbQueryAnswer::NothingFound);
        EXPECT_FALSE(answer.error.isEmpty());
    }
}

// A 1-second timeout is a whole second, wherever the clock's second stands when the call
// begins: an answer 300 ms late, asked for just before the second turns, is taken.
TEST_F(CddbQueryTest, AnAnswerWithinTheTimeoutIsTakenWhenTheClocksSecondTurns)
{
    const auto e = entry("rock", "Songs");
    server.answer(kQuery, "200 " + CddbTestServer::queryLine(e) + "\r\n");
    server.answer("cddb read rock 0b025602", CddbTestServer::record(e));
    server.setBehaviour(CddbTestServer::Behaviour::Slow);
    server.setPaceMs(300);
    client.setServer({"127.0.0.1", server.port(), "/~cddb/cddb.cgi", 1});
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // Nanoseconds until the wall clock next stands at .9 of a second. For example, at 0.2 s past
    // the second this gives (0.9e9 − 0.2e9 + 1e9) mod 1e9 = 0.7e9; at 0.95 s it waits 0.95e9 for
    // the next .9.
    const long toNearTurn = (900'000'000L - now.tv_nsec + 1'000'000'000L) % 1'000'000'000L;
    std::this_thread::sleep_for(std::chrono::nanoseconds(toNearTurn));
    const CddbQueryAnswer answer = client.lookupByToc(kToc);
    EXPECT_EQ(answer.status, CddbQueryAnswer::OneMatch) << qPrintable(answer.error);
}

TEST_F(CddbQueryTest, AReadAnswerThatIsNoRecordIsAnError)
{
    const auto e = entry("rock", "Songs");
    server.answer(kQuery, "200 " + CddbTestServer::queryLine(e) + "\r\n");
    // A 210 header followed by a body that is no record must not count as a match.
    server.answer("cddb read rock 0b025602", "210 rock 0b025602 entry follows\r\n\xff\xfe\x01 junk\r\n");
    const CddbQueryAnswer answer = client.lookupByToc(kToc);
    EXPECT_NE(answer.status, CddbQueryAnswer::OneMatch);
}

TEST_F(CddbQueryTest, NoServerListeningIsAnError)
{
    // Nothing listens on port 1 here, so the lookup ends in NothingFound with an error.
    client.setServer({"127.0.0.1", 1, "/~cddb/cddb.cgi", 1});
    const CddbQueryAnswer answer = client.lookupByToc(kToc);
    EXPECT_EQ(answer.status, CddbQueryAnswer::NothingFound);
    EXPECT_FALSE(answer.error.isEmpty());
}

} // namespace
