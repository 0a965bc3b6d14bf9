// tarvex-bench: runs every benchmark of the program with its reference in the same run and
// prints one table. The line figures come from the changer simulator on a pseudo-terminal,
// paced at 9600 baud both ways, which logs when each of its units has left the line and
// when the PC's bytes arrive; the reference PC is bench-ideal-pc, which answers every unit
// at once. Windows are drawn on the platform QT_QPA_PLATFORM names (offscreen by default).
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <optional>
#include <unistd.h>
#include <vector>

namespace {

constexpr double ByteSeconds = 11.0 / 9600.0; // start, 8 data and 2 stop bits
constexpr qint64 SplashMs = 3000;             // the splash the program must show
constexpr int IdleSeconds = 20;
constexpr int Runs = 3;         // of each line run; the line figures pool them
constexpr int StartupRuns = 7;  // of each start-up, the program's line runs among them

qint64 monotonicNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1'000'000'000LL + t.tv_nsec;
}

// Runs events until done() or the time is up.
bool waitFor(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
    }
    return true;
}

// Lets time pass while the processes' output is still taken in.
void sleepMs(int ms)
{
    waitFor([] { return false; }, ms);
}

// utime + stime in clock ticks, and the resident set in kB, of a running process.
qint64 cpuTicks(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray s = f.readAll();
    const QList<QByteArray> fields = s.mid(s.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 12 ? fields[11].toLongLong() + fields[12].toLongLong() : -1;
}

qint64 rssKb(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

void stop(QProcess& p)
{
    if (p.state() == QProcess::NotRunning)
        return;
    p.terminate();
    if (!p.waitForFinished(3000)) {
        p.kill();
        p.waitForFinished(3000);
    }
}

// ---- The simulator's timing log ------------------------------------------------------

struct LineEvent {
    bool fromPc;   // "I": bytes of the PC read; "O": a unit of the changer has left the line
    qint64 ns;
    QByteArray bytes;
};

std::vector<LineEvent> readTiming(const QString& path)
{
    std::vector<LineEvent> events;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return events;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() == 3 && (parts[0] == "I" || parts[0] == "O"))
            events.push_back({parts[0] == "I", parts[1].toLongLong(), QByteArray::fromHex(parts[2])});
    }
    return events;
}

// The read of every slot's disc title: from the PC's ENQ that opens it to the PC's ACK of
// the changer's closing EOT, which ends when that byte has crossed the wire.
struct TitleRead {
    bool complete = false;
    double seconds = 0;
    qint64 bytes = 0;
    double wireRatio() const { return seconds > 0 ? bytes * ByteSeconds / seconds : 0; }
};

// The read holding the first byte of `wanted` in the PC's bytes from `from` on, taken
// across reads (a frame can reach the changer in two); ev.size() when it is not there.
size_t findPcBytes(const std::vector<LineEvent>& ev, const QByteArray& wanted, size_t from = 0)
{
    QByteArray stream;
    std::vector<size_t> owner;
    for (size_t i = from; i < ev.size(); ++i) {
        if (!ev[i].fromPc)
            continue;
        stream += ev[i].bytes;
        owner.insert(owner.end(), size_t(ev[i].bytes.size()), i);
    }
    const qsizetype at = stream.indexOf(wanted);
    return at < 0 ? ev.size() : owner[size_t(at)];
}

TitleRead titleRead(const std::vector<LineEvent>& ev)
{
    TitleRead r;
    // The command frame asking for every disc title: command 00 01, data kind 1.
    const size_t at = findPcBytes(ev, QByteArray::fromHex("02030a00000101"));
    if (at == ev.size())
        return r;
    // The ENQ may share its read with the ACK that ended the exchange before.
    size_t first = at;
    while (first > 0 && !(ev[first].fromPc && ev[first].bytes.endsWith('\x05')))
        --first;
    for (size_t i = at + 1; i + 1 < ev.size(); ++i) {
        if (!ev[i].fromPc && ev[i].bytes == QByteArray(1, '\x04') && ev[i + 1].fromPc && ev[i + 1].bytes.startsWith('\x06')) {
            r.bytes = 1 + 1; // the ENQ and the closing ACK
            for (size_t k = first + 1; k <= i; ++k)
                r.bytes += ev[k].bytes.size();
            const double endNs = double(ev[i + 1].ns) + ByteSeconds * 1e9;
            r.seconds = (endNs - double(ev[first].ns)) / 1e9;
            r.complete = true;
            return r;
        }
    }
    return r;
}

// From the last byte of each unit of the changer to the first byte of the PC's answer.
// The changer's ACK of the PC's closing EOT calls for no answer. With `slowest` the five
// slowest answers are told on standard error, with the units around them.
std::vector<double> turnaroundsMs(const std::vector<LineEvent>& ev, const char* slowest = nullptr)
{
    std::vector<std::pair<double, size_t>> all;
    std::vector<double> out;
    for (size_t i = 1; i + 1 < ev.size(); ++i) {
        if (ev[i].fromPc || !ev[i + 1].fromPc)
            continue;
        if (ev[i].bytes == QByteArray(1, '\x06') && ev[i - 1].fromPc && ev[i - 1].bytes.endsWith('\x04'))
            continue;
        out.push_back(double(ev[i + 1].ns - ev[i].ns) / 1e6);
        all.emplace_back(out.back(), i);
    }
    std::sort(out.begin(), out.end());
    std::sort(all.rbegin(), all.rend());
    for (size_t k = 0; slowest && k < std::min<size_t>(5, all.size()); ++k) {
        const size_t i = all[k].second;
        std::fprintf(stderr, "bench: %s answered in %.3f ms: %s | CH %s | PC %s\n", slowest, all[k].first,
                     ev[i - 1].bytes.toHex(' ').left(40).constData(), ev[i].bytes.toHex(' ').left(40).constData(),
                     ev[i + 1].bytes.toHex(' ').left(40).constData());
    }
    return out;
}

double percentile(const std::vector<double>& sorted, double p)
{
    if (sorted.empty())
        return 0;
    const size_t i = std::min(sorted.size() - 1, size_t(p * double(sorted.size() - 1) + 0.5));
    return sorted[i];
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return percentile(v, 0.5);
}

// ---- The processes --------------------------------------------------------------------

struct Paths {
    QString sim = QStringLiteral(TARVEX_BENCH_SIM);
    QString program = QStringLiteral(TARVEX_BENCH_PROGRAM);
    QString idealPc = QStringLiteral(TARVEX_BENCH_IDEAL_PC);
    QString bareTimers = QStringLiteral(TARVEX_BENCH_BARE_TIMERS);
    QString bareWindow = QStringLiteral(TARVEX_BENCH_BARE_WINDOW);
    QString lists = QStringLiteral(TARVEX_BENCH_LISTS);
};

// The changer simulator, paced, logging its line times; the device on its first line.
struct Simulator {
    QProcess process;
    QString device;
    bool start(const Paths& paths, const QString& timing)
    {
        process.setProgram(paths.sim);
        process.setArguments({QStringLiteral("--paced"), QStringLiteral("--timing"), timing});
        process.setStandardErrorFile(QProcess::nullDevice());
        process.start();
        if (!process.waitForStarted(5000))
            return false;
        waitFor([this] { return process.canReadLine(); }, 5000);
        device = QString::fromLocal8Bit(process.readLine()).trimmed();
        return !device.isEmpty();
    }
    ~Simulator() { stop(process); }
};

// A home for the program: linked to the changer on COM1, no first-use notice, no
// proxy question, no Internet lookups.
bool prepareHome(const QString& home)
{
    QDir().mkpath(home + QStringLiteral("/data"));
    QFile f(home + QStringLiteral("/config.AMB"));
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const QByteArray dataDir = QFile::encodeName(home + QStringLiteral("/data/"));
    f.write("DATA DIR =\r\n" + dataDir +
            "\r\nCOM No =\r\n 1 \r\nSILENT =\r\n 0 \r\nINIT =\r\n 1 \r\nWEB =\r\n 1 \r\n 0 \r\nProxy set =\r\n 1 \r\n");
    return true;
}

// A program started with the first-paint report, and the moment it was launched.
struct Launched {
    QProcess process;
    qint64 launchedNs = 0;
    std::optional<qint64> paintedNs;
    void start(const QString& program, const QStringList& args, const QProcessEnvironment& env)
    {
        process.setProgram(program);
        process.setArguments(args);
        process.setProcessEnvironment(env);
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setReadChannel(QProcess::StandardError);
        launchedNs = monotonicNs();
        process.start();
    }
    bool waitForPaint(int timeoutMs)
    {
        return waitFor(
            [this] {
                while (process.canReadLine() || process.bytesAvailable() > 0) {
                    const QByteArray line = process.readLine().trimmed();
                    if (line.startsWith("painted "))
                        paintedNs = line.mid(8).toLongLong();
                    if (line.isEmpty())
                        break;
                }
                return paintedNs.has_value() || process.state() == QProcess::NotRunning;
            },
            timeoutMs) &&
               paintedNs.has_value();
    }
    double startupMs() const { return paintedNs ? double(*paintedNs - launchedNs) / 1e6 : -1; }
    ~Launched() { stop(process); }
};

QProcessEnvironment windowEnv(const char* paintClass)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("TARVEXPLUS_REPORT_FIRST_PAINT"), QString::fromLatin1(paintClass));
    return env;
}

// ---- The table --------------------------------------------------------------------------

struct Row {
    QString figure, value, reference, ratio, target;
};
std::vector<Row> rows;

QString num(double v, int decimals)
{
    return QString::number(v, 'f', decimals);
}

void row(const QString& figure, double value, double reference, int decimals, const QString& target)
{
    rows.push_back({figure, num(value, decimals), reference >= 0 ? num(reference, decimals) : QStringLiteral("-"),
                    reference > 0 ? num(value / reference, 3) : QStringLiteral("-"), target});
}

void printTable()
{
    const std::vector<Row> all = [] {
        std::vector<Row> r{{"figure", "tarvexplus", "reference", "ratio", "target"}};
        r.insert(r.end(), rows.begin(), rows.end());
        return r;
    }();
    int w[5] = {};
    for (const Row& r : all)
        for (int c = 0; c < 5; ++c)
            w[c] = std::max<int>(w[c], int((&r.figure)[c].size()));
    for (size_t i = 0; i < all.size(); ++i) {
        QString line = QStringLiteral("|");
        for (int c = 0; c < 5; ++c)
            line += QLatin1Char(' ') + (&all[i].figure)[c].leftJustified(w[c]) + QStringLiteral(" |");
        std::printf("%s\n", qPrintable(line));
        if (i == 0) {
            QString rule = QStringLiteral("|");
            for (int c = 0; c < 5; ++c)
                rule += QString(w[c] + 2, QLatin1Char('-')) + QLatin1Char('|');
            std::printf("%s\n", qPrintable(rule));
        }
    }
}

void note(const char* text)
{
    std::fprintf(stderr, "bench: %s\n", text);
}

} // namespace

// What the runs of one PC on the line gave: each run's title read and every turnaround.
struct LineRuns {
    std::vector<TitleRead> reads;
    std::vector<double> turns; // sorted
    void add(const std::vector<LineEvent>& ev, const char* who)
    {
        reads.push_back(titleRead(ev));
        const std::vector<double> t = turnaroundsMs(ev, who);
        turns.insert(turns.end(), t.begin(), t.end());
        std::sort(turns.begin(), turns.end());
    }
    // The run of the median wire ratio.
    TitleRead medianRead() const
    {
        std::vector<TitleRead> r = reads;
        std::sort(r.begin(), r.end(), [](const TitleRead& a, const TitleRead& b) { return a.wireRatio() < b.wireRatio(); });
        return r.empty() ? TitleRead{} : r[r.size() / 2];
    }
    bool complete() const
    {
        return !reads.empty() && std::all_of(reads.begin(), reads.end(), [](const TitleRead& r) { return r.complete; });
    }
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const Paths paths;
    QTemporaryDir work;
    const QString dir = work.path();

    // ---- The program: start-up, the 400-title read; after the first, RSS and idle CPU ----
    std::vector<double> startups;
    qint64 rssStarted = -1, rssRead = -1;
    double idleProgram = -1, idleBare = -1;
    LineRuns program;
    QProcessEnvironment env = windowEnv("tarvex::frmOrn");
    for (int run = 0; run < Runs; ++run) {
        note("the program against the paced simulator");
        const QString home = dir + QStringLiteral("/home%1").arg(run);
        const QString timing = dir + QStringLiteral("/program%1.timing").arg(run);
        prepareHome(home);
        Simulator sim;
        if (!sim.start(paths, timing)) {
            note("the simulator did not start");
            return 1;
        }
        env.insert(QStringLiteral("TARVEXPLUS_COM1"), sim.device);
        Launched launched;
        launched.start(paths.program, {QStringLiteral("--home"), home}, env);
        if (!launched.waitForPaint(60000)) {
            note("the program's main window was never painted");
            return 1;
        }
        startups.push_back(launched.startupMs() - SplashMs);
        const qint64 pid = launched.process.processId();
        if (run == 0)
            rssStarted = rssKb(pid);
        if (!waitFor([&] { return titleRead(readTiming(timing)).complete; }, 180000)) {
            note("the program's title read did not end");
            return 1;
        }
        if (run == 0) {
            rssRead = rssKb(pid);
            // The reference loop starts now and has settled as the program has.
            QProcess bare;
            bare.setProgram(paths.bareTimers);
            bare.setProcessEnvironment(windowEnv(""));
            bare.start();
            bare.waitForStarted();
            sleepMs(3000);
            const qint64 p0 = cpuTicks(pid);
            const qint64 b0 = cpuTicks(bare.processId());
            const qint64 t0 = monotonicNs();
            sleepMs(IdleSeconds * 1000);
            const qint64 p1 = cpuTicks(pid);
            const qint64 b1 = cpuTicks(bare.processId());
            const double seconds = double(monotonicNs() - t0) / 1e9;
            const double tick = double(sysconf(_SC_CLK_TCK));
            idleProgram = 100.0 * double(p1 - p0) / tick / seconds;
            idleBare = 100.0 * double(b1 - b0) / tick / seconds;
            stop(bare);
        }
        program.add(readTiming(timing), "the program");
    }

    // ---- The ideal PC on the same simulator --------------------------------------------
    LineRuns ideal;
    for (int run = 0; run < Runs; ++run) {
        note("the ideal PC against the paced simulator");
        const QString timing = dir + QStringLiteral("/ideal%1.timing").arg(run);
        Simulator sim;
        if (!sim.start(paths, timing)) {
            note("the simulator did not start");
            return 1;
        }
        QProcess pc;
        pc.setProgram(paths.idealPc);
        pc.setArguments({sim.device});
        pc.start();
        if (!pc.waitForFinished(180000) || pc.exitCode() != 0) {
            note("the ideal PC did not finish its read");
            return 1;
        }
        // Its last ACK is read by the simulator a moment after the PC has ended.
        waitFor([&] { return titleRead(readTiming(timing)).complete; }, 5000);
        ideal.add(readTiming(timing), "the ideal PC");
    }
    // More start-ups of the program alone: a start-up figure is tens of milliseconds.
    for (int run = Runs; run < StartupRuns; ++run) {
        note("start-up of the program");
        const QString home = dir + QStringLiteral("/home%1").arg(run);
        prepareHome(home);
        Simulator sim;
        if (!sim.start(paths, dir + QStringLiteral("/startup%1.timing").arg(run)))
            continue;
        env.insert(QStringLiteral("TARVEXPLUS_COM1"), sim.device);
        Launched launched;
        launched.start(paths.program, {QStringLiteral("--home"), home}, env);
        if (launched.waitForPaint(60000))
            startups.push_back(launched.startupMs() - SplashMs);
    }
    if (!program.complete() || !ideal.complete())
        note("a title read was not found in a timing log: its figures are left out");

    // ---- Start-up against a bare window ---------------------------------------------
    note("start-up of a bare window");
    std::vector<double> bareStartups;
    qint64 rssBare = -1;
    for (int i = 0; i < StartupRuns; ++i) {
        Launched bare;
        bare.start(paths.bareWindow, {}, windowEnv("QMainWindow"));
        if (bare.waitForPaint(30000)) {
            bareStartups.push_back(bare.startupMs());
            rssBare = rssKb(bare.process.processId());
        }
    }

    // ---- The Control tab's lists ------------------------------------------------------
    note("the Control tab's lists");
    QProcess lists;
    lists.setProgram(paths.lists);
    lists.setProcessEnvironment(windowEnv(""));
    lists.start();
    lists.waitForFinished(120000);
    const QList<QByteArray> listLines = lists.readAllStandardOutput().split('\n');

    // ---- The table ---------------------------------------------------------------------
    const TitleRead programRead = program.medianRead();
    const TitleRead idealRead = ideal.medianRead();
    const std::vector<double>& programTurns = program.turns;
    const std::vector<double>& idealTurns = ideal.turns;
    row(QStringLiteral("400-title read: wire-limited time / elapsed (median of %1)").arg(Runs), programRead.wireRatio(),
        idealRead.wireRatio(), 4, "ratio >= 0.99");
    row("400-title read: elapsed (s), that run", programRead.seconds, idealRead.seconds, 3, "");
    row("400-title read: bytes both ways, that run", double(programRead.bytes), double(idealRead.bytes), 0, "");
    row("turnaround median (ms)", percentile(programTurns, 0.5), percentile(idealTurns, 0.5), 3, "<= 0.3 ms");
    row("turnaround p99 (ms)", percentile(programTurns, 0.99), percentile(idealTurns, 0.99), 3, "ratio <= 1.2");
    row("turnaround max (ms)", programTurns.empty() ? 0 : programTurns.back(),
        idealTurns.empty() ? 0 : idealTurns.back(), 3, "<= 3 ms");
    row(QStringLiteral("turnarounds measured (%1 runs pooled)").arg(Runs), double(programTurns.size()),
        double(idealTurns.size()), 0, "");
    row(QStringLiteral("idle CPU over %1 s (% of a core)").arg(IdleSeconds), idleProgram, idleBare, 3,
        "ratio <= 1.2");
    row(QStringLiteral("start-up to main window painted, less the %1 ms splash (ms, median of %2)")
            .arg(SplashMs)
            .arg(startups.size()),
        median(startups), median(bareStartups), 1, "ratio <= 1.5");
    for (const QByteArray& l : listLines) {
        const QList<QByteArray> p = l.split(' ');
        if (p.size() == 3)
            row(QStringLiteral("Control tab lists, 400 discs: %1 (ms, median; max %2)")
                    .arg(QString::fromLatin1(p[0]))
                    .arg(num(p[2].toDouble() / 1000, 3)),
                p[1].toDouble() / 1000, -1, 3, "<= 5 ms");
    }
    row("RSS after start-up (MB)", double(rssStarted) / 1024, double(rssBare) / 1024, 1, "");
    row("RSS after the 400-title read (MB)", double(rssRead) / 1024, double(rssBare) / 1024, 1, "");
    printTable();
    std::printf("\nReferences: the ideal PC (bench-ideal-pc) on the same simulator for the line figures; a bare Qt\n"
                "Widgets program with two 2 ms timers for idle CPU; a bare Qt main window for start-up and RSS.\n"
                "Wire-limited time: 11 bits a byte at 9600 baud, both ways. Windows on QT_QPA_PLATFORM=%s.\n",
                qPrintable(env.value(QStringLiteral("QT_QPA_PLATFORM"))));
    return 0;
}
