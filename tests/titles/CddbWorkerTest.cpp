// The CDDB client on its worker: a real submission on the wire, and a lookup against a
// server that stalls while the changer reports and the window is drawn.
#include "titles/CddbLookup.h"

#include "frame/CddbClientLibcddb.h"
#include "frame/CddbDialogs.h"
#include "frame/CddbProxySettings.h"
#include "frame/CddbWorkerClient.h"
#include "platform/SimPlatform.h"
#include "support/CddbTestServer.h"
#include "support/FakeCddbClient.h"
#include "support/FakeSecretStore.h"
#include "support/LinkRig.h"
#include "TitleStoreFixture.h"

#include <QAbstractButton>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QPointer>
#include <QElapsedTimer>
#include <QSettings>
#include <QWidget>

#include <condition_variable>
#include <mutex>
#include <thread>

using namespace tarvex;
using test::CddbTestServer;

namespace {

const DiscIdRecord kWorkerId = idOf(12, {11, 2, 86, 3});

class PaintCounter : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

// Real-time waits of a test for what another thread does.
bool within(int ms, const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return done();
}

// A client whose lookup stays in the call, deaf to every signal, until released.
class StuckClient : public FakeCddbClient {
public:
    CddbQueryAnswer lookupByToc(const QByteArray&) override
    {
        ++started;
        std::unique_lock lock(mutex_);
        released_.wait(lock, [this] { return released; });
        ++returned;
        return {};
    }
    void release()
    {
        std::lock_guard lock(mutex_);
        released = true;
        released_.notify_all();
    }
    std::atomic<int> started{0};
    std::atomic<int> returned{0};

private:
    std::mutex mutex_;
    std::condition_variable released_;
    bool released = false;
};

class CddbWorkerTest : public DataFolderTest {
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        ASSERT_NE(server.port(), 0);
        rig.shared.DataDir = dataDir;
        client.setClientIdentity({"tarvexplus", "1"});
        client.setServer({"127.0.0.1", server.port(), "/~cddb/cddb.cgi", 5});
    }

    // One match for kWorkerId (0b025602 at the server).
    void serveOneMatch()
    {
        const CddbTestServer::Entry e{"rock", "0b025602", "Band", "Songs", {"One", "Two"}, {150, 20260}, 600};
        server.answer("cddb query 0b025602 2 150 20260 600", "200 " + CddbTestServer::queryLine(e) + "\r\n");
        server.answer("cddb read rock 0b025602", CddbTestServer::record(e));
    }
    // Presses Cancel of each wait box delayMs after it opened; notes when.
    void cancelWaitBoxesAfter(int delayMs, qint64& pressedAt)
    {
        dialogs.onWaitBoxOpened = [this, delayMs, &pressedAt](QDialog* box) {
            rig.sim.scheduleMs(delayMs, [this, box = QPointer<QDialog>(box), &pressedAt] {
                auto* buttons = box ? box->findChild<QDialogButtonBox*>() : nullptr;
                ASSERT_NE(buttons, nullptr);
                pressedAt = rig.sim.nowMs();
                buttons->button(QDialogButtonBox::Cancel)->click();
            });
        };
    }
    bool serverSawEveryCallEnd() const
    {
        return within(1000, [this] { return server.finished() == server.accepted(); });
    }

    test::LinkRig rig;
    QSettings settings{root.filePath("settings.ini"), QSettings::IniFormat};
    FakeSecretStore keyring;
    CddbProxySettings kept{settings, keyring};
    CddbClientLibcddb client{kept};
    CddbWorkerClient worker{rig.sim, client};
    CddbDialogs dialogs{rig.sim, nullptr};
    CddbLookup lookup{rig.shared, rig.ui, worker, dialogs, [](const DiscPlace&, const QString&) {}};
    // Last, so it goes first: a call still waiting for it ends as it closes.
    CddbTestServer server;
};

} // namespace

// A submission goes to the server's submit address as a POST: the disc's category, id and
// the sender's address in the headers, the record in the body.
TEST_F(CddbWorkerTest, ASubmissionReachesTheServerWhole)
{
    CddbLookupOptions options = client.lookupOptions();
    options.submitAddress = "me@example.org";
    worker.setLookupOptions(options);
    server.answer("submit", "200 OK, submission has been sent.\r\n");
    CddbDiscRecord record = cddbRecordForToc("150 20260 45000");
    record.category = "rock";
    record.title = "Songs";
    record.artist = "Band";
    record.trackTitles = {"One", "Two"};
    QString error;
    ASSERT_TRUE(worker.submitDisc(record, &error)) << error.toStdString();
    const auto requests = server.wholeRequests();
    ASSERT_EQ(requests.size(), 1u);
    const QString request = QString::fromStdString(requests[0]);
    EXPECT_TRUE(request.startsWith("POST /~cddb/submit.cgi HTTP/1.0\r\n")) << request.toStdString();
    for (const char* header : {"Category: rock\r\n", "User-Email: me@example.org\r\n", "Submit-Mode: submit\r\n"})
        EXPECT_TRUE(request.contains(header)) << header << "\n" << request.toStdString();
    EXPECT_TRUE(request.contains("Discid: " + QString::fromLatin1(record.discId) + "\r\n")) << request.toStdString();
    const QString body = request.mid(request.indexOf("\r\n\r\n") + 4);
    for (const char* line : {"# xmcd", "DISCID=" , "DTITLE=Band / Songs", "TTITLE0=One", "TTITLE1=Two"})
        EXPECT_TRUE(body.contains(line)) << line << "\n" << body.toStdString();
    EXPECT_TRUE(body.contains("150") && body.contains("20260")) << body.toStdString();

    // A server that does not take it is a failure with its reason.
    server.answer("submit", "501 Entry rejected.\r\n");
    EXPECT_FALSE(worker.submitDisc(record, &error));
    EXPECT_FALSE(error.isEmpty());
}

// While a lookup waits for a server that accepted and stays silent, the changer's report
// is answered within the reply time, the window is drawn, and the progress box's Cancel
// (Read ALL DISCS) ends the wait at once: the late answer is dropped, nothing is touched.
TEST_F(CddbWorkerTest, AStallingServerHoldsNothingUp)
{
    ASSERT_TRUE(rig.connect());
    rig.sim.runForMs(1000);
    server.setBehaviour(CddbTestServer::Behaviour::Silent);
    put("DISC12.txt", "keep");
    PaintCounter window;
    window.resize(100, 100);
    window.show();
    rig.sim.runForMs(10);
    const int paintsBefore = window.paints;

    rig.peer().clearWire();
    const qint64 start = rig.sim.nowMs();
    rig.sim.scheduleMs(300, [&] {
        rig.model().disc = 300;
        rig.peer().sendStatusReport();
    });
    rig.sim.scheduleMs(600, [&] { window.update(); });
    qint64 cancelledAt = 0;
    rig.sim.scheduleMs(1500, [&] {
        cancelledAt = rig.sim.nowMs();
        rig.shared.AllReadContinue = false; // the progress box's Cancel
    });
    rig.shared.AllReadContinue = true;
    QElapsedTimer clock;
    clock.start();
    const int result = lookup.Web_search_CDDB_IN_ALL(rig.shared.place(12), kWorkerId, kTwoTracks, 1, 2);
    const qint64 returnedAt = rig.sim.nowMs();
    EXPECT_LT(clock.elapsed(), 4000);
    EXPECT_EQ(result, 255);
    ASSERT_GT(cancelledAt, 0);
    EXPECT_LE(returnedAt - cancelledAt, 1000);
    EXPECT_TRUE(rig.ui.boxes.empty());
    EXPECT_EQ(get("DISC12.txt"), "keep");
    EXPECT_FALSE(exists("pastlist.lst"));
    EXPECT_FALSE(rig.shared.FormBusy);

    // The report during the lookup: ENQ, ACK, report, ACK, EOT, ACK, each answer in time.
    EXPECT_EQ(rig.shared.status.CurDiscNo, 300);
    const QStringList wire = test::transcript(rig.peer(), start);
    ASSERT_GE(wire.size(), 6) << wire.join("\n").toStdString();
    for (int i = 0; i + 1 < 6; i += 2) {
        const qint64 sent = wire[i].section(' ', 0, 0).toLongLong();
        const qint64 answered = wire[i + 1].section(' ', 0, 0).toLongLong();
        EXPECT_TRUE(wire[i].contains(" CH ")) << wire[i].toStdString();
        EXPECT_EQ(wire[i + 1].section(' ', 1), "PC 06") << wire[i + 1].toStdString();
        EXPECT_LT(answered - sent, 100) << wire.join("\n").toStdString();
        EXPECT_LT(sent, returnedAt);
    }
    EXPECT_GT(window.paints, paintsBefore);
}

// A server that sends a line every 400 ms never lets libcddb's time-out of each read come:
// the time-out bounds the whole call, the lookup ends with its message and the call is cut
// off the server. Nothing of the disc is touched, and the wait showed its box.
TEST_F(CddbWorkerTest, ATricklingServerEndsTheLookupWithinItsTimeOut)
{
    client.setServer({"127.0.0.1", server.port(), "/~cddb/cddb.cgi", 2});
    server.setPaceMs(400);
    server.setBehaviour(CddbTestServer::Behaviour::Trickle);
    put("DISC12.txt", "keep");
    int waitBoxes = 0;
    dialogs.onWaitBoxOpened = [&](QDialog*) { ++waitBoxes; };

    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(lookup.Web_search_CDDB(rig.shared.place(12), kWorkerId, kTwoTracks, 1, 2), CddbLookup::LookupFailed);
    EXPECT_GE(clock.elapsed(), 1900);
    EXPECT_LT(clock.elapsed(), 3000);
    const auto errors = rig.ui.of(test::RecordingLinkUi::Kind::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].message, "The CDDB server did not answer within 2 seconds.");
    EXPECT_EQ(waitBoxes, 1);
    EXPECT_EQ(get("DISC12.txt"), "keep");
    EXPECT_FALSE(exists("pastlist.lst"));
    EXPECT_TRUE(serverSawEveryCallEnd());
    // The call cut at the time-out comes out of the client on its own thread: promptly,
    // though not always before the wait returns on a busy host.
    EXPECT_TRUE(within(1000, [&] { return !worker.busy(); }));
}

// Read ALL DISCS's Cancel gives a call up; a single-disc lookup right after keeps a Cancel
// of its own (its box's), which ends it within a second; the next lookup is answered.
TEST_F(CddbWorkerTest, EachLookupKeepsItsOwnCancelAndTheNextOneIsAnswered)
{
    server.setBehaviour(CddbTestServer::Behaviour::Silent);
    put("DISC12.txt", "keep");
    rig.sim.scheduleMs(300, [&] { rig.shared.AllReadContinue = false; });
    rig.shared.AllReadContinue = true;
    EXPECT_EQ(lookup.Web_search_CDDB_IN_ALL(rig.shared.place(12), kWorkerId, kTwoTracks, 1, 2), 255);

    qint64 pressedAt = 0;
    cancelWaitBoxesAfter(500, pressedAt);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(lookup.Web_search_CDDB(rig.shared.place(12), kWorkerId, kTwoTracks, 1, 2), 255);
    ASSERT_GT(pressedAt, 0);
    EXPECT_LE(rig.sim.nowMs() - pressedAt, 1000);
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_TRUE(rig.ui.boxes.empty());
    EXPECT_EQ(get("DISC12.txt"), "keep");
    EXPECT_FALSE(exists("pastlist.lst"));
    EXPECT_TRUE(serverSawEveryCallEnd());

    dialogs.onWaitBoxOpened = nullptr;
    server.setBehaviour(CddbTestServer::Behaviour::Answer);
    serveOneMatch();
    EXPECT_EQ(lookup.Web_search_CDDB(rig.shared.place(12), kWorkerId, kTwoTracks, 1, 2), 0);
    EXPECT_TRUE(get("DISC12.txt").contains("Songs"));
}

// A call given up that does not come out of the client (deaf to the cut): the next call
// does not enter the client beside it, its own Cancel still ends its wait at once, and the
// end of the worker waits about a second for the stuck call, not for ever.
TEST(CddbWorker, ACallThatCannotBeCutHoldsUpNeitherTheNextCancelNorTheEnd)
{
    SimPlatform sim;
    StuckClient stuck;
    auto worker = std::make_unique<CddbWorkerClient>(sim, stuck);
    bool firstCancelled = false;
    worker->setCancelCheck([&] { return firstCancelled; });
    // Cancel once the call is inside the client: on a busy host the worker's thread may
    // enter it well after the wait began.
    std::function<void()> cancelOnceInside = [&] {
        if (stuck.started == 1)
            firstCancelled = true;
        else
            sim.scheduleMs(10, cancelOnceInside);
    };
    sim.scheduleMs(200, cancelOnceInside);
    EXPECT_TRUE(worker->lookupByToc("150 20260 45000").cancelled);
    EXPECT_TRUE(worker->busy());

    bool secondCancelled = false;
    qint64 pressedAt = 0;
    worker->setCancelCheck([&] { return secondCancelled; });
    sim.scheduleMs(300, [&] {
        pressedAt = sim.nowMs();
        secondCancelled = true;
    });
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(worker->lookupByToc("150 20260 45000").cancelled);
    EXPECT_LE(sim.nowMs() - pressedAt, 1000);
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_EQ(stuck.started, 1);

    clock.restart();
    worker.reset();
    EXPECT_LT(clock.elapsed(), CddbWorkerClient::AbandonWaitMs + 500);
    stuck.release();
    EXPECT_TRUE(within(2000, [&] { return stuck.returned == 1; }));
}

// The changer reports unit 2 while the lookup of unit 1's disc waits: the data folder
// follows the unit, but the disc's title file and past-lookup entry go to unit 1's folder.
TEST_F(CddbWorkerTest, AReportOfAnotherUnitDuringALookupLeavesTheTitlesInTheUnitsFolder)
{
    ASSERT_TRUE(rig.connect());
    rig.sim.runForMs(1000);
    ASSERT_EQ(rig.shared.DataDirUnit, 1);
    ASSERT_TRUE(QDir(root.path()).mkdir("data1"));
    const QString data1 = root.path() + "/data1/";
    rig.ui.onChangeDataFolder = [&](int unit) { rig.shared.DataDir = unit == 2 ? data1 : dataDir; };
    serveOneMatch();
    server.setPaceMs(300);
    server.setBehaviour(CddbTestServer::Behaviour::Slow);
    rig.sim.scheduleMs(100, [&] {
        rig.model().unit = 2;
        rig.peer().sendStatusReport();
    });

    EXPECT_EQ(lookup.Web_search_CDDB(rig.shared.place(12), kWorkerId, kTwoTracks, 1, 2), 0);
    EXPECT_EQ(rig.shared.DataDir, data1); // the switch came while the lookup waited
    EXPECT_TRUE(get("DISC12.txt").contains("Songs"));
    EXPECT_TRUE(exists("pastlist.lst"));
    EXPECT_TRUE(QDir(data1).isEmpty());
}
