// Real time: the program's link against the standalone changer simulator on a
// pseudo-terminal, paced at 9600 baud.

#include "link/ChangerLink.h"
#include "link/ChangerTextFile.h"
#include "link/TitleReception.h"
#include "link/UfnFile.h"
#include "link/Uploads.h"
#include "platform/LineFile.h"
#include "platform/Messages.h"
#include "platform/Timer.h"
#include "sim/SlotDatabase.h"
#include "support/QtPrinters.h"
#include "support/RecordingLinkUi.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QStringList>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace tarvex;

namespace {

class SimulatorOnPty : public ::testing::Test {
protected:
    void SetUp() override
    {
        process.setProgram(QStringLiteral(TARVEX_CHANGER_SIM));
        process.setArguments(simArguments());
        process.start();
        ASSERT_TRUE(process.waitForStarted(5000)) << qPrintable(process.errorString());
        ASSERT_TRUE(process.waitForReadyRead(5000));
        device = QString::fromLocal8Bit(process.readLine()).trimmed();
        ASSERT_TRUE(device.startsWith("/dev/")) << qPrintable(device);
        qputenv("TARVEXPLUS_COM1", device.toLocal8Bit());
    }
    virtual QStringList simArguments() const { return {QStringLiteral("--paced")}; }
    // The program's link started against the simulator, its reports answered.
    void linkUp()
    {
        ASSERT_EQ(link.Rs232cINIT(1), 0);
        link.RS232C_Changer_INIT();
        ASSERT_EQ(shared.MaxDiscNo, 400);
        ASSERT_TRUE(waitFor(*platform, [&] { return shared.status.ChangerMode == 1; }, 5000));
        ASSERT_TRUE(waitFor(*platform, [&] { return shared.TarminalState == TARMINAL_FREE; }, 5000));
    }
    void TearDown() override
    {
        qunsetenv("TARVEXPLUS_COM1");
        process.kill();
        process.waitForFinished(5000);
    }
    // What the simulator logged as received from the PC, a unit a line.
    QStringList unitsFromPc()
    {
        QStringList units;
        const QStringList lines = QString::fromLatin1(process.readAllStandardError()).split('\n');
        for (const QString& line : lines)
            if (line.startsWith("PC "))
                units << line.mid(3);
        return units;
    }
    // Waits in real time, running events, for at most ms.
    bool waitFor(Platform& platform, const std::function<bool()>& done, int ms)
    {
        bool late = false;
        Timer limit(platform, QStringLiteral("test.limit"), ms, true);
        limit.onTick = [&] { late = true; };
        limit.start();
        platform.waitUntil([&] { return done() || late; });
        return done();
    }

    QProcess process;
    QString device;
    // The program's side, on the real platform.
    std::unique_ptr<Platform> platform = makeRealPlatform();
    Shared shared;
    test::RecordingLinkUi ui{platform.get()};
    ChangerLink link{*platform, shared, ui};
};

} // namespace

TEST_F(SimulatorOnPty, TheLinkStartAndAKeyGoByteForByte)
{
    // The changer's identification frame arrives byte by byte and is taken as one unit; the
    // changer tells its status and mode once linked.
    linkUp();

    ASSERT_TRUE(link.Tarminal_Base_check());
    LineClaim line = LineClaim::take(link, LineClaim::Use::Audio);
    EXPECT_TRUE(link.Key_Code_Output(line, 1, KEY_GROUP, KEY_PLAY));
    line.release();

    // The changer then reports its new play state on its own.
    EXPECT_TRUE(waitFor(*platform, [&] { return shared.status.PlayState == 0x70; }, 5000));
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(shared.TarminalState, TARMINAL_FREE);

    waitFor(*platform, [] { return false; }, 100); // the last ACKs reach the log
    const QStringList units = unitsFromPc();
    const QStringList acks = {"06", "06", "06", "06", "06", "06"};
    EXPECT_EQ(units.mid(0, 4), QStringList({"05", "02 00 06 00 50 43 4C 49 4E 4B 39", "06", "06"}));
    // ENQ, report and EOT of the status and the mode report, each answered.
    EXPECT_EQ(units.mid(4, 6), acks);
    EXPECT_EQ(units.mid(10, 3), QStringList({"05", "02 0A 03 00 01 0C 13 D3", "04"}));
    // The mode report that the key caused.
    EXPECT_EQ(units.mid(13), acks.mid(0, 3));
}

TEST(SimulatorTitleMemory, FileHoldsEveryTitleAndADamagedOneChangesNothing)
{
    sim::SlotDatabase db = sim::SlotDatabase::sample();
    db.slot(1).title = QByteArray("Caf\xE9 \x01 line\r\nbreak", 19);
    db.slot(1).trackTitles[3] = "Three";
    db.slot(400).artist = "Last";
    db.slot(400).userFile = 0x81;
    db.userFileNames[7] = "Eight";
    const QByteArray text = db.titleMemoryText();

    sim::SlotDatabase read;
    QString why;
    ASSERT_TRUE(read.loadTitleMemory(text, &why)) << qPrintable(why);
    EXPECT_EQ(read.titleMemoryText(), text);
    EXPECT_EQ(read.slot(1).title, db.slot(1).title);
    EXPECT_EQ(read.slot(1).trackTitles, db.slot(1).trackTitles);
    EXPECT_EQ(read.slot(400).userFile, 0x81);
    EXPECT_EQ(read.userFileNames[7], "Eight");

    // Every title the file does not hold is forgotten.
    sim::SlotDatabase fresh = sim::SlotDatabase::sample();
    ASSERT_TRUE(fresh.loadTitleMemory("tarvexplus changer simulator title memory 1\nD 2 0 0 4b -\n", &why));
    EXPECT_EQ(fresh.slot(2).title, "K");
    EXPECT_TRUE(fresh.slot(1).title.isEmpty());
    EXPECT_TRUE(fresh.slot(2).trackTitles.empty());

    const std::pair<QByteArray, const char*> damaged[] = {
        {"", "it is not a title memory file of this simulator"},
        {"something else\n", "it is not a title memory file of this simulator"},
        {text.left(text.size() / 2) + "\xff\n", "damaged"},
        {"tarvexplus changer simulator title memory 1\nD 401 0 0 - -\n", "line 2 is damaged"},
        {"tarvexplus changer simulator title memory 1\nT 1 3 4g\n", "line 2 is damaged"},
        {"tarvexplus changer simulator title memory 1\nU 9 -\n", "line 2 is damaged"},
    };
    for (const auto& [file, words] : damaged) {
        sim::SlotDatabase kept = read;
        EXPECT_FALSE(kept.loadTitleMemory(file, &why));
        EXPECT_TRUE(why.contains(QLatin1String(words))) << qPrintable(why);
        EXPECT_EQ(kept.titleMemoryText(), text);
    }
}

TEST(SimulatorTitleMemory, DamagedFileIsToldAndTheSimulatorStartsEmpty)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString file = home.filePath(QStringLiteral("changer-sim-memory.txt"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a memory file\n");
    }
    QProcess process;
    process.setProgram(QStringLiteral(TARVEX_CHANGER_SIM));
    process.setArguments({QStringLiteral("--memory-in-home"), QStringLiteral("--"), QStringLiteral("--home"), home.path()});
    process.start();
    ASSERT_TRUE(process.waitForStarted(5000));
    ASSERT_TRUE(process.waitForReadyRead(5000));
    EXPECT_TRUE(process.readLine().startsWith("/dev/"));
    QByteArray told = process.readAllStandardError();
    for (int i = 0; i < 30 && !told.contains("memory, and"); ++i) {
        process.waitForReadyRead(100);
        told += process.readAllStandardError();
    }
    EXPECT_TRUE(told.contains("The title memory file " + QFile::encodeName(file) + " cannot be used")) << told.constData();
    EXPECT_TRUE(told.contains("empty title memory")) << told.constData();
    // Stopped with nothing saved into it, it leaves the file as it was.
    process.terminate();
    EXPECT_TRUE(process.waitForFinished(5000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "not a memory file\n");
}

namespace {

// Every fifth frame of the simulator comes with a wrong checksum.
class SimulatorWithBadSums : public SimulatorOnPty {
protected:
    QStringList simArguments() const override
    {
        return {QStringLiteral("--paced"), QStringLiteral("--bad-sum-every"), QStringLiteral("5")};
    }
};

} // namespace

// On a real line, the frame the PC asks for again with NAK comes at once and is answered
// every time: the disc list of 400 slots is read whole, with no box. Run it on a loaded
// host with TARVEX_PTY_SOAK_READS=N reads.
TEST_F(SimulatorWithBadSums, EveryFrameAskedAgainIsAnswered)
{
    TitleReception titles(link);
    linkUp();
    QTemporaryDir dir;
    const QString target = dir.path() + QStringLiteral("/alldisc.txt");
    const int reads = std::max(1, qEnvironmentVariableIntValue("TARVEX_PTY_SOAK_READS"));
    for (int i = 0; i < reads; ++i) {
        SCOPED_TRACE(i);
        TitleRequest request;
        request.unit = 1;
        request.dataKind = READ_ALL_DISC_TITLES;
        request.itemTotal = 400;
        {
            LineClaim line = LineClaim::take(link, LineClaim::Use::Read);
            ASSERT_TRUE(titles.Read_Changer_Text_to_File(line, request, target));
        }
        ASSERT_TRUE(ui.of(test::RecordingLinkUi::Kind::Error).empty());
        const auto lines = readLines(target);
        ASSERT_TRUE(lines);
        int slot = 0;
        for (const QByteArray& line : *lines) {
            if (line.startsWith("##")) {
                ASSERT_EQ(line, "##" + QByteArray::number(++slot));
            }
        }
        EXPECT_EQ(slot, 400);
    }
    waitFor(*platform, [] { return false; }, 100); // the last units reach the log
    const QStringList fromPc = unitsFromPc();
    const qsizetype naks = fromPc.count(QStringLiteral("15"));
    EXPECT_GE(naks, 80 * reads);
    std::printf("%d reads of 400 slots, %lld frames asked again, each answered\n", reads,
                static_cast<long long>(naks));
}


namespace {

// The simulator answers every frame of the PC with two ACKs, each its own write, not paced:
// the spare one reaches the PC right behind the first.
class SimulatorWithDoubledAcks : public SimulatorOnPty {
protected:
    QStringList simArguments() const override { return extra; }
    QStringList extra{QStringLiteral("--doubled-acks")};
};

class SimulatorWithDoubledAcksAndANak : public SimulatorWithDoubledAcks {
protected:
    SimulatorWithDoubledAcksAndANak()
    {
        extra << QStringLiteral("--nak-data-frame") << QStringLiteral("8");
    }
};

// Sends eight user-file names under a title claim; the file of the names in a folder of its own.
bool sendNames(ChangerLink& link, Shared& shared, const QString& dataDir)
{
    shared.DataDir = dataDir + QStringLiteral("/");
    UfnFile ufn(shared.DataDir);
    if (!ufn.resetNames())
        return false;
    TitleReception titles(link);
    Uploads uploads(link, titles);
    RequestTarget target;
    target.unit = 1;
    const UfnFile::Names names = {"One", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight"};
    return uploads.Execute_send_UFN_to_changer(LineClaim::take(link, LineClaim::Use::Title), target, names,
                                               shared.DataDir);
}

} // namespace

// Doubled ACKs alone take nothing from an upload: every name goes out once.
TEST_F(SimulatorWithDoubledAcks, TheUploadGoesThroughWithEachNameSentOnce)
{
    linkUp();
    QTemporaryDir dir;
    EXPECT_TRUE(sendNames(link, shared, dir.path()));
    EXPECT_TRUE(ui.of(test::RecordingLinkUi::Kind::Error).empty());
    waitFor(*platform, [] { return false; }, 100);
    EXPECT_EQ(unitsFromPc().filter(QRegularExpression(QStringLiteral("^02 FE .* 45 69 67 68 74 [0-9A-F]{2}$"))).size(), 1);
}

// The spare ACK of the seventh name comes before the eighth has left: it answers nothing, the
// changer's NAKs to the eighth name do, and the upload fails with its box.
TEST_F(SimulatorWithDoubledAcksAndANak, ASpareAckNeverAnswersTheNextName)
{
    linkUp();
    QTemporaryDir dir;
    EXPECT_FALSE(sendNames(link, shared, dir.path()));
    waitFor(*platform, [] { return false; }, 100);
    EXPECT_EQ(unitsFromPc().filter(QRegularExpression(QStringLiteral("^02 FE .* 45 69 67 68 74 [0-9A-F]{2}$"))).size(), 4);
    const auto boxes = ui.of(test::RecordingLinkUi::Kind::Error);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].message, messageText(418));
    EXPECT_EQ(boxes[0].caption, messageText(417));
}

namespace {

// The simulator sends every title in text frames of one byte each: "Album 11" and "Song
// 11-11" come with equal blocks one after the other.
class SimulatorWithOneByteBlocks : public SimulatorOnPty {
protected:
    QStringList simArguments() const override { return extra; }
    QStringList extra{QStringLiteral("--text-blocks"), QStringLiteral("1")};

    // Processes that keep cores busy while they live.
    struct BusyLoops {
        explicit BusyLoops(int n)
        {
            for (int i = 0; i < n; ++i) {
                auto p = std::make_unique<QProcess>();
                p->start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("while :; do :; done")});
                loops.push_back(std::move(p));
            }
        }
        ~BusyLoops()
        {
            for (auto& p : loops) {
                p->kill();
                p->waitForFinished(5000);
            }
        }
        std::vector<std::unique_ptr<QProcess>> loops;
    };

    std::optional<ChangerText> read(uint8_t dataKind, int16_t disc, int16_t itemTotal)
    {
        TitleReception titles(link);
        TitleRequest request;
        request.unit = 1;
        request.dataKind = dataKind;
        request.discNo = disc;
        request.itemTotal = itemTotal;
        const QString target = dir.path() + QStringLiteral("/titles.txt");
        {
            BusyLoops busy(4);
            LineClaim line = LineClaim::take(link, LineClaim::Use::Read);
            EXPECT_TRUE(titles.Read_Changer_Text_to_File(line, request, target));
        }
        EXPECT_TRUE(ui.of(test::RecordingLinkUi::Kind::Error).empty());
        return ChangerTextFile::takeFile(target);
    }

    QTemporaryDir dir;
    const sim::SlotDatabase db = sim::SlotDatabase::sampleWithDiscText();
};

class SimulatorWithOneByteBlocksPaced : public SimulatorWithOneByteBlocks {
protected:
    SimulatorWithOneByteBlocksPaced() { extra << QStringLiteral("--paced"); }
};

} // namespace

// At the changer's fastest answer, beside busy loops: every disc title of 400 slots whole,
// equal blocks ("1", "1" of "Album 11"; "0", "0" of "Album 100") each kept.
TEST_F(SimulatorWithOneByteBlocks, EqualBlocksAtTheFastestAnswerAreKept)
{
    linkUp();
    const auto text = read(READ_ALL_DISC_TITLES, 0, 400);
    ASSERT_TRUE(text);
    for (int n = 1; n <= 400; ++n) {
        const sim::Slot& s = db.slot(n);
        const QByteArray want = !s.loaded ? "* NO DISC *" : s.title.isEmpty() ? "* NO TITLE *" : s.title;
        EXPECT_EQ(text->find(ChangerText::Kind::DiscTitle, n), want) << n;
    }
}

// At 9600 baud beside busy loops: one disc's titles whole, "Song 11-11" with its equal blocks.
TEST_F(SimulatorWithOneByteBlocksPaced, EqualBlocksOfOneDiscAreKept)
{
    linkUp();
    const auto text = read(READ_ONE_DISC, 11, 14);
    ASSERT_TRUE(text);
    const sim::Slot& s = db.slot(11);
    EXPECT_EQ(text->find(ChangerText::Kind::DiscTitle, 11), s.title);
    EXPECT_EQ(text->find(ChangerText::Kind::Artist, 11), s.artist);
    std::vector<std::pair<int, QByteArray>> tracks{{0, s.title}};
    for (const auto& [t, title] : s.trackTitles)
        tracks.emplace_back(t, title);
    EXPECT_EQ(text->tracks(0), tracks);
}
