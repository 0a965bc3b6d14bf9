// The CDDB client on its worker: a real submission on the wire, and a lookup against a
// server that stalls while the changer reports and the window is drawn.
#include "titles/CddbLookup.h"

#include "frame/CddbClientLibcddb.h"
#include "frame/CddbDialogs.h"
#include "frame/CddbProxySettings.h"
#include "frame/CddbWorkerClient.h"
#include "support/CddbTestServer.h"
#include "support/FakeSecretStore.h"
#include "support/LinkRig.h"
#include "TitleStoreFixture.h"

#include <QElapsedTimer>
#include <QSettings>
#include <QWidget>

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

    test::LinkRig rig;
    QSettings settings{root.filePath("settings.ini"), QSettings::IniFormat};
    FakeSecretStore keyring;
    CddbProxySettings kept{settings, keyring};
    CddbClientLibcddb client{kept};
    CddbWorkerClient worker{rig.sim, client};
    CddbDialogs dialogs{rig.sim, nullptr};
    CddbLookup lookup{rig.shared, rig.ui, worker, dialogs, [](const QString&) {}};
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
    const int result = lookup.Web_search_CDDB_IN_ALL(kWorkerId, kTwoTracks, 1, 2);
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
