// bench-inprocess: the figures of the whole program in this process, on simulated time with
// the simulated changer, each run in a fresh program and data folder:
//   allread      Read ALL DISCS over 100 and over 400 CDs, the program's CPU per disc;
//   edit         the Edit tab's load and save of a disc (offline, no changer exchange)
//                with 100 and 400 blocks in the disc data file, against a plain read and
//                an atomic rewrite of the same files, runs interleaved.
//   count allread|load|save N
//                the same work once, over N discs or blocks, for an instruction count:
//                run under callgrind with --instr-atstart=no --collect-atstart=no, only
//                the measured work is counted (the in-process changer's part left out).
// Prints a line per run: "<figure> <value>", or "failed <figure> <why>" for a run whose
// figure is left out.
#include "platform/Messages.h"
#include "sim/InProcessChanger.h"
#include "store/DataFiles.h"
#include "support/ProgramRig.h"
#include "titles/AllDiscRead.h"
#include "titles/AllReadPanel.h"
#include "titles/DiscData.h"
#include "titles/DiscId.h"
#include "titles/DiscListFile.h"
#include "titles/EditTabRig.h"
#include "titles/TitleFiles.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <functional>
#include <utility>
#include <unistd.h>
#include <ctime>
#include <map>
#include <optional>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#define CALLGRIND_TOGGLE_COLLECT
#endif

using namespace tarvex;
using namespace tarvex::test;

namespace {

constexpr int Sizes[] = {100, 400};

// Under callgrind, counts the instructions of what runs between start() and stop(), less
// what runs inside pause()/resume(); nothing otherwise.
struct Counted {
    static void start()
    {
        CALLGRIND_START_INSTRUMENTATION;
        CALLGRIND_TOGGLE_COLLECT;
    }
    static void pause() { CALLGRIND_TOGGLE_COLLECT; }
    static void resume() { CALLGRIND_TOGGLE_COLLECT; }
    static void stop()
    {
        CALLGRIND_TOGGLE_COLLECT;
        CALLGRIND_STOP_INSTRUMENTATION;
    }
};

qint64 cpuNs(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return qint64(t.tv_sec) * 1'000'000'000LL + t.tv_nsec;
}

qint64 monotonicNs()
{
    return cpuNs(CLOCK_MONOTONIC);
}

qint64 processCpuNs()
{
    return cpuNs(CLOCK_PROCESS_CPUTIME_ID);
}

void figure(const char* name, int size, double value)
{
    std::printf("%s-%d %.6f\n", name, size, value);
    std::fflush(stdout);
}

void failed(const char* name, int size, const QString& why)
{
    std::printf("failed %s-%d %s\n", name, size, qPrintable(why));
    std::fflush(stdout);
}

// ---- Read ALL DISCS ----------------------------------------------------------------------

// One run over discs 1 to n, every slot a CD of 12 tracks; the CDDB stage is off (it waits
// on the network, not on the program). The changer's own handling of the PC's bytes runs in
// this thread too and is taken out of the figure.
void allRead(int n, bool counted = false)
{
    ProgramRig rig;
    sim::SlotDatabase& db = rig.changer.model.database;
    for (int k = 1; k <= sim::SlotDatabase::SlotCount; ++k)
        db.slot(k) = sim::Slot::audioCd(12, "Album " + QByteArray::number(k), "Artist");
    rig.changer.model.setCurrentDisc(1);
    rig.window->Form_Load();
    if (!rig.runUntil([&] { return rig.window->stMain()->isVisible(); }, 10 * 60 * 1000)
        || !rig.runUntil([&] { return rig.panels->controlTab().state().ShownDiscNo == 1; }, 60 * 1000)) {
        failed("allread-cpu-per-disc-ms", n, QStringLiteral("the program did not start"));
        return;
    }
    rig.config.settings.NoWebSearch = 1;
    const QString discData = discDataPath(rig.shared.DataDir);
    QFile::remove(discData);

    qint64 changerNs = 0;
    auto received = rig.changer.channel.onReceive;
    rig.changer.channel.onReceive = [&](const QByteArray& bytes) {
        if (counted)
            Counted::pause();
        const qint64 t0 = cpuNs(CLOCK_THREAD_CPUTIME_ID);
        received(bytes);
        changerNs += cpuNs(CLOCK_THREAD_CPUTIME_ID) - t0;
        if (counted)
            Counted::resume();
    };

    AllDiscRead& run = rig.panels->allDiscRead();
    run.mnuAllRead_Click();
    run.cmdAllClear_Click();
    QListWidget* list = run.picAllRead()->lstAllRead;
    for (int i = 0; i < list->count() && i < n; ++i)
        list->item(i)->setCheckState(Qt::Checked);
    if (int(run.tickedDiscs().size()) != n) {
        failed("allread-cpu-per-disc-ms", n, QStringLiteral("%1 discs ticked").arg(run.tickedDiscs().size()));
        return;
    }

    if (counted)
        Counted::start();
    const qint64 t0 = processCpuNs();
    run.cmdAllGo_Click();
    const qint64 cpu = processCpuNs() - t0 - changerNs;
    if (counted)
        Counted::stop();
    rig.changer.channel.onReceive = received;

    // Every disc's block must be there, or the run did not do the work it is measured by.
    QFile f(discData);
    const QByteArray content = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    const int blocks = int(content.count("_!_"));
    if (blocks != n) {
        failed("allread-cpu-per-disc-ms", n, QStringLiteral("%1 of %2 blocks written").arg(blocks).arg(n));
        return;
    }
    figure("allread-cpu-per-disc-ms", n, double(cpu) / 1e6 / n);
    figure("allread-changer-cpu-per-disc-ms", n, double(changerNs) / 1e6 / n);
}

// ---- The Edit tab ------------------------------------------------------------------------

constexpr int EditDisc = 12;

DiscIdRecord blockId(int n)
{
    DiscIdRecord id;
    id.value(1) = int16_t(n);
    id.value(2) = int16_t(n % 256);
    id.value(3) = int16_t(n / 256 + 1);
    id.value(4) = 0x33;
    id.value(5) = 0x44;
    return id;
}

// The disc data file with n blocks of 12-track CDs, the edited disc's block last, so that
// every search for it runs through the whole file; the disc list of the n discs; and the
// edited disc's title file.
bool makeDataFiles(const QString& dataDir, int n)
{
    std::vector<DiscListRecord> records;
    for (int k = 1; k <= n; ++k) {
        DiscListRecord r;
        r.line1 = "[" + QByteArray::number(k).rightJustified(3, ' ') + "] Album " + QByteArray::number(k);
        r.maxTno = "12";
        records.push_back(r);
    }
    const QByteArray list = discListContent(records);
    QFile listFile(discListPath(dataDir));
    if (!listFile.open(QIODevice::WriteOnly) || listFile.write(list) != list.size())
        return false;
    listFile.close();

    TocTable toc;
    for (const auto& row : sim::Slot::audioCd(12).toc)
        toc.rows.push_back({row[0], row[1], row[2]});
    for (int k = 1; k <= n; ++k) {
        const int disc = k == n ? EditDisc : (k >= EditDisc ? k + 1 : k);
        if (!Write_DISCDATA(dataDir, blockId(disc), toc, 1, 12, 0, 0, 0x20))
            return false;
    }
    DiscTitleFile t;
    t.discId = discIdTextLower(blockId(EditDisc));
    t.discNo = EditDisc;
    t.minTno = 1;
    t.maxTno = 12;
    t.discTitle = "Edited disc";
    for (int i = 1; i <= 12; ++i)
        t.titles.push_back("Track " + QByteArray::number(i));
    t.artist = "Artist";
    QFile f(titleFilePath(dataDir, EditDisc));
    const QByteArray content = titleFileContent(t, NumberForm::Printed);
    return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
}

using Snapshot = std::map<QString, std::pair<qint64, qint64>>; // name: size, mtime in ms

Snapshot snapshot(const QString& dir)
{
    Snapshot s;
    for (const QFileInfo& i : QDir(dir).entryInfoList(QDir::Files))
        s[i.fileName()] = {i.size(), i.lastModified().toMSecsSinceEpoch()};
    return s;
}

struct Timed {
    double wallMs = 0;
    double cpuMs = 0;
};

// What the file system still holds of the steps before goes to the disk first, before a
// step that syncs: else its first sync pays for the files the steps before it wrote or read
// (times of access), and the figures of the program and of its reference depend on their
// order. Only there: the sync leaves the caches cold for what follows. The step follows it at
// once, as an idle pause before a sync makes the disk answer it later on this machine (1 ms
// idle: about 10 % more), and the program's save and its reference must start alike.
void settleFiles()
{
    ::sync();
}

template <typename Step>
Timed timed(Step step)
{
    QElapsedTimer wall;
    const qint64 cpu0 = processCpuNs();
    wall.start();
    step();
    return {double(wall.nsecsElapsed()) / 1e6, double(processCpuNs() - cpu0) / 1e6};
}

// The references: the files a load reads, read; the files a save wrote, read and rewritten
// atomically (one sync each).
bool plainRead(const QStringList& paths)
{
    for (const QString& p : paths) {
        QFile f(p);
        if (!f.open(QIODevice::ReadOnly) || f.readAll().isEmpty())
            return false;
    }
    return true;
}

bool atomicRewrite(const QStringList& paths)
{
    for (const QString& p : paths) {
        QFile in(p);
        if (!in.open(QIODevice::ReadOnly))
            return false;
        const QByteArray content = in.readAll();
        in.close();
        QSaveFile out(p);
        if (!out.open(QIODevice::WriteOnly) || out.write(content) != content.size() || !out.commit())
            return false;
    }
    return true;
}

// Calls gone as it goes with its parent: made after the parent's own children, it goes last
// of them, when the parent's destruction is all but done.
class GoneWatch : public QObject
{
public:
    GoneWatch(QObject* parent, std::function<void()> gone) : QObject(parent), m_gone(std::move(gone)) {}
    ~GoneWatch() override { m_gone(); }

private:
    std::function<void()> m_gone;
};

struct EditProgram {
    std::unique_ptr<EditTabRig> rig;
    QStringList written; // the files the first save wrote
    struct Stamp {
        qint64 wallNs, cpuNs;
    };
    std::optional<Stamp> yesAt; // when the save's question was answered and its box closed
    int saves = 0;
    bool counted = false; // under callgrind: the load, or the save from its answered box on
    QString failure;

    bool start(const QString& seed)
    {
        rig = std::make_unique<EditTabRig>(false);
        if (!rig->started) {
            failure = QStringLiteral("the program did not start");
            return false;
        }
        const QString dataDir = rig->shared.DataDir;
        for (const QFileInfo& i : QDir(seed).entryInfoList(QDir::Files)) {
            QFile::remove(dataDir + i.fileName());
            if (!QFile::copy(i.filePath(), dataDir + i.fileName())) {
                failure = QStringLiteral("%1 could not be copied").arg(i.fileName());
                return false;
            }
        }
        // The question of the save is answered YES; any other box is a failure of the run.
        rig->window->ui().boxes().onBoxOpened = [this](QDialog* box) {
            if (box->objectName() == QLatin1String("dlgProg"))
                return;
            rig->sim.scheduleMs(1, [this, box = QPointer<QDialog>(box)] {
                if (!box)
                    return;
                QPushButton* yes = box->findChild<QPushButton*>(QStringLiteral("cmdYES"));
                if (box->objectName() == QLatin1String("frmInfo") && yes && yes->isVisibleTo(box)) {
                    // The click closes the box and enables the main window again, and the box
                    // then goes with its buttons: that is still the box's cost, not the save's,
                    // which begins once the box is gone.
                    new GoneWatch(box, [this] {
                        yesAt = Stamp{monotonicNs(), processCpuNs()};
                        if (counted)
                            Counted::start();
                    });
                    settleFiles();
                    yes->click();
                    return;
                }
                failure = QStringLiteral("a box: ") + box->windowTitle();
                box->close();
            });
        };
        return true;
    }

    Timed load()
    {
        failure.clear();
        if (counted)
            Counted::start();
        const Timed t = timed([&] { rig->loadDisc(QString::number(EditDisc)); });
        if (counted)
            Counted::stop();
        if (failure.isEmpty() && rig->tab().TxtDTitle1()->text() != QLatin1String("Edited disc")
            && !rig->tab().TxtDTitle1()->text().startsWith(QLatin1String("Saved ")))
            failure = QStringLiteral("the disc title was not loaded");
        return t;
    }

    Timed save()
    {
        failure.clear();
        rig->tab().TxtDTitle1()->setFocus();
        rig->tab().TxtDTitle1()->setText(QStringLiteral("Saved %1").arg(++saves));
        const Snapshot before = snapshot(rig->shared.DataDir);
        QThread::msleep(5); // a rewrite within the same millisecond still shows as one
        // From the closed box on: the box itself, its closing too, is not the save's cost.
        yesAt.reset();
        const int answer = rig->tab().changes().Save_Text_Ask();
        if (counted && yesAt)
            Counted::stop();
        Timed t;
        if (yesAt)
            t = {double(monotonicNs() - yesAt->wallNs) / 1e6, double(processCpuNs() - yesAt->cpuNs) / 1e6};
        if ((answer != 6 || !yesAt) && failure.isEmpty())
            failure = QStringLiteral("the save answered %1").arg(answer);
        if (written.isEmpty()) {
            const Snapshot after = snapshot(rig->shared.DataDir);
            for (const auto& [name, stamp] : after)
                if (before.count(name) == 0 || before.at(name) != stamp)
                    written << rig->shared.DataDir + name;
            if (written.isEmpty())
                failure = QStringLiteral("the save wrote no file");
        }
        return t;
    }
};

void editRuns(int runs)
{
    QTemporaryDir seeds;
    std::map<int, QString> seed;
    for (int n : Sizes) {
        seed[n] = seeds.path() + QStringLiteral("/%1/").arg(n);
        QDir().mkpath(seed[n]);
        if (!makeDataFiles(seed[n], n)) {
            failed("edit-load-wall-ms", n, QStringLiteral("the data files could not be made"));
            return;
        }
    }
    std::map<int, EditProgram> programs;
    for (int n : Sizes) {
        if (!programs[n].start(seed[n])) {
            failed("edit-load-wall-ms", n, programs[n].failure);
            return;
        }
    }
    const auto report = [](const char* name, int n, const Timed& t, const QString& failure) {
        const QByteArray wall = QByteArray(name) + "-wall-ms";
        const QByteArray cpu = QByteArray(name) + "-cpu-ms";
        if (!failure.isEmpty()) {
            failed(wall.constData(), n, failure);
            failed(cpu.constData(), n, failure);
            return;
        }
        figure(wall.constData(), n, t.wallMs);
        figure(cpu.constData(), n, t.cpuMs);
    };
    for (int r = 0; r < runs; ++r) {
        for (int n : Sizes) {
            EditProgram& p = programs[n];
            Timed t = p.load();
            report("edit-load", n, t, p.failure);
            t = p.save();
            report("edit-save", n, t, p.failure);
            if (p.written.isEmpty())
                continue;
            bool ok = true;
            // What a load reads: the disc data file, the title file and the disc list.
            const QString dir = p.rig->shared.DataDir;
            const QStringList loadReads{discDataPath(dir), titleFilePath(dir, EditDisc), discListPath(dir)};
            t = timed([&] { ok = plainRead(loadReads); });
            report("plain-read", n, t, ok ? QString() : QStringLiteral("a file could not be read"));
            settleFiles();
            t = timed([&] { ok = atomicRewrite(p.written); });
            report("atomic-rewrite", n, t, ok ? QString() : QStringLiteral("a file could not be rewritten"));
            if (r == 0)
                std::fprintf(stderr, "bench-inprocess: an Edit tab save with %d blocks wrote %s\n", n,
                             qPrintable(p.written.join(QLatin1Char(' '))));
        }
    }
}

// One load, or one save after an uncounted load, of the disc with n blocks in the disc data
// file, after a first load and save.
int editCount(bool save, int n)
{
    QTemporaryDir seedDir;
    const QString seed = seedDir.path() + QLatin1Char('/');
    EditProgram p;
    if (!makeDataFiles(seed, n) || !p.start(seed)) {
        std::fprintf(stderr, "bench-inprocess: %s\n", qPrintable(p.failure));
        return 1;
    }
    // A first load and save, uncounted, take what a program pays once (fonts, pictures).
    p.load();
    p.save();
    p.counted = !save;
    p.load();
    p.counted = save;
    if (save)
        p.save();
    if (!p.failure.isEmpty()) {
        std::fprintf(stderr, "bench-inprocess: %s\n", qPrintable(p.failure));
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Nothing of the user's own settings is read or written.
    QStandardPaths::setTestModeEnabled(true);
    QApplication::setOrganizationName(QStringLiteral("tarvexplus-bench"));
    QApplication::setApplicationName(QStringLiteral("tarvexplus-bench"));
    const QStringList args = app.arguments();
    const int runs = args.size() > 2 ? args.at(2).toInt() : 3;
    if (args.value(1) == QLatin1String("allread")) {
        for (int r = 0; r < runs; ++r)
            for (int n : Sizes)
                allRead(n);
        return 0;
    }
    if (args.value(1) == QLatin1String("edit")) {
        editRuns(runs);
        return 0;
    }
    if (args.value(1) == QLatin1String("count") && args.size() == 4) {
        const int n = args.at(3).toInt();
        const QString what = args.at(2);
        if (what == QLatin1String("allread")) {
            allRead(n, true);
            return 0;
        }
        if (what == QLatin1String("load") || what == QLatin1String("save"))
            return editCount(what == QLatin1String("save"), n);
    }
    std::fprintf(stderr, "usage: %s allread|edit [runs] | count allread|load|save N\n", argv[0]);
    return 2;
}
