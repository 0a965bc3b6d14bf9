// tarvex-bench: runs every benchmark of the program with its reference in the same run,
// the runs of the two interleaved, and prints one table of medians with their spreads. The
// line figures come from the changer simulator on a pseudo-terminal, paced at 9600 baud both
// ways, which logs when each of its units has left the line and when the PC's bytes arrive;
// the reference PC is bench-ideal-pc, which answers every unit at once. Windows are drawn on
// the platform QT_QPA_PLATFORM names (offscreen by default), start-up also under Xvfb when it
// is installed. A run that failed is named, left out of the figures and counted. Each figure
// is compared with its target; the exit status is 1 when a figure misses its target or could
// not be measured.
#include "bench/LineLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

using namespace tarvex::bench;

namespace {

constexpr qint64 SplashMs = 3000;             // the splash the program must show
constexpr int IdleSeconds = 20;
constexpr int Runs = 3;         // of each line run; the line figures pool them
constexpr int StartupRuns = 7;  // of each start-up, the program's line runs among them
constexpr int XStartupRuns = 5; // of each start-up under Xvfb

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
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return true;
}

// Lets time pass while the processes' output is still taken in.
void sleepMs(int ms)
{
    waitFor([] { return false; }, ms);
}

// Field `field` of the scheduler's figures summed over every thread of a running process:
// 0 the CPU time in nanoseconds, 2 the times a thread was put on a CPU (its wake-ups, about);
// -1 when it is gone.
qint64 schedstat(qint64 pid, int field)
{
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    if (!tasks.exists())
        return -1;
    qint64 sum = 0;
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(tasks.filePath(task) + QStringLiteral("/schedstat"));
        if (f.open(QIODevice::ReadOnly))
            sum += f.readAll().trimmed().split(' ').value(field).toLongLong();
    }
    return sum;
}

qint64 cpuNs(qint64 pid)
{
    return schedstat(pid, 0);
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

void note(const QString& text)
{
    std::fprintf(stderr, "bench: %s\n", qPrintable(text));
}

// ---- Series of runs ---------------------------------------------------------------------

struct Series {
    std::vector<double> v;
    void add(double x) { v.push_back(x); }
    bool empty() const { return v.empty(); }
    double median() const
    {
        std::vector<double> s = v;
        std::sort(s.begin(), s.end());
        return s.empty() ? 0 : s.size() % 2 ? s[s.size() / 2] : (s[s.size() / 2 - 1] + s[s.size() / 2]) / 2;
    }
    double min() const { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }
    double max() const { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }
};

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

// ---- The processes --------------------------------------------------------------------

struct Paths {
    QString sim = QStringLiteral(TARVEX_BENCH_SIM);
    QString program = QStringLiteral(TARVEX_BENCH_PROGRAM);
    QString idealPc = QStringLiteral(TARVEX_BENCH_IDEAL_PC);
    QString bareTimers = QStringLiteral(TARVEX_BENCH_BARE_TIMERS);
    QString bareWindow = QStringLiteral(TARVEX_BENCH_BARE_WINDOW);
    QString lists = QStringLiteral(TARVEX_BENCH_LISTS);
    QString inprocess = QStringLiteral(TARVEX_BENCH_INPROCESS);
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
    // Takes in the report; true once the window was painted.
    bool painted()
    {
        while (process.canReadLine()) {
            const QByteArray line = process.readLine().trimmed();
            if (line.startsWith("painted "))
                paintedNs = line.mid(8).toLongLong();
        }
        return paintedNs.has_value();
    }
    bool waitForPaint(int timeoutMs)
    {
        return waitFor([this] { return painted() || process.state() == QProcess::NotRunning; }, timeoutMs) &&
               paintedNs.has_value();
    }
    double startupMs() const { return paintedNs ? double(*paintedNs - launchedNs) / 1e6 : -1; }
    ~Launched() { stop(process); }
};

QProcessEnvironment windowEnv(const QProcessEnvironment& base, const char* paintClass)
{
    QProcessEnvironment env = base;
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (*paintClass)
        env.insert(QStringLiteral("TARVEXPLUS_REPORT_FIRST_PAINT"), QString::fromLatin1(paintClass));
    return env;
}

// What one PC's title read gave: the read, its answer times, the PC's CPU over the read.
struct LineRun {
    TitleRead read;
    std::vector<double> turns;
    std::optional<double> cpuMs;
};

// Follows the timing log until the title read has ended: the CPU time of pid is taken when
// the read is first seen running and when it is seen ended. `alsoDone` must hold too.
LineRun followRead(const QString& timing, qint64 pid, int timeoutMs, const std::function<bool()>& alsoDone = {})
{
    LineRun run;
    std::optional<qint64> cpuAtStart;
    QElapsedTimer sinceParse;
    waitFor(
        [&] {
            // The log is read at most every 50 ms, so that the bench takes little CPU from the PC.
            if (!run.read.ended() && (!sinceParse.isValid() || sinceParse.elapsed() >= 50)) {
                sinceParse.start();
                run.read = titleRead(readTiming(timing));
                if (run.read.state == TitleRead::Running && !cpuAtStart)
                    cpuAtStart = cpuNs(pid);
                if (run.read.ended() && cpuAtStart && *cpuAtStart >= 0) {
                    const qint64 end = cpuNs(pid);
                    if (end >= 0)
                        run.cpuMs = double(end - *cpuAtStart) / 1e6;
                }
            }
            return run.read.ended() && (!alsoDone || alsoDone());
        },
        timeoutMs);
    if (!run.read.ended()) {
        run.read.state = TitleRead::Failed;
        run.read.why = QStringLiteral("it did not end within %1 s (%2 of %3 title frames)")
                           .arg(timeoutMs / 1000)
                           .arg(run.read.frames)
                           .arg(Slots);
    }
    return run;
}

// A failed read's line log ends on standard error, for a look at what went wrong: the
// run's files go with the bench's work folder, and nothing is left in the system's.
void keepLog(const QString& timing)
{
    QFile log(timing);
    if (!log.open(QIODevice::ReadOnly))
        return;
    const QList<QByteArray> lines = log.readAll().split('\n');
    constexpr qsizetype kTail = 40;
    note(QStringLiteral("the last %1 lines of its line log:").arg(std::min(kTail, lines.size())));
    for (qsizetype i = std::max<qsizetype>(0, lines.size() - kTail); i < lines.size(); ++i)
        std::fprintf(stderr, "  %s\n", lines[i].constData());
}

LineRun failedRun(const QString& why)
{
    LineRun run;
    run.read.state = TitleRead::Failed;
    run.read.why = why;
    return run;
}

// The runs of one PC on the line: only complete reads count in the figures.
struct LineRuns {
    explicit LineRuns(const char* name) : who(name) {}
    const char* who;
    std::vector<LineRun> complete;
    int attempted = 0;
    std::vector<double> turns; // sorted, pooled over the complete runs
    Series cpuMs, wireRatio;
    void add(const LineRun& run, const std::vector<LineEvent>& ev)
    {
        ++attempted;
        if (run.read.state != TitleRead::Complete) {
            note(QStringLiteral("%1: a failed title read, left out: %2").arg(QLatin1String(who), run.read.why));
            return;
        }
        complete.push_back(run);
        wireRatio.add(run.read.wireRatio());
        if (run.cpuMs)
            cpuMs.add(*run.cpuMs);
        const std::vector<double> t = turnaroundsMs(ev, who);
        turns.insert(turns.end(), t.begin(), t.end());
        std::sort(turns.begin(), turns.end());
    }
    int failed() const { return attempted - int(complete.size()); }
    // The run of the median wire ratio.
    std::optional<TitleRead> medianRead() const
    {
        std::vector<TitleRead> r;
        for (const LineRun& c : complete)
            r.push_back(c.read);
        std::sort(r.begin(), r.end(), [](const TitleRead& a, const TitleRead& b) { return a.wireRatio() < b.wireRatio(); });
        return r.empty() ? std::nullopt : std::optional<TitleRead>(r[r.size() / 2]);
    }
};

// Lines "<figure> <value>" of a helper's standard output, and its failed runs.
struct Figures {
    std::map<QString, Series> series;
    QStringList failures;
    const Series& operator[](const QString& name) const
    {
        static const Series none;
        const auto it = series.find(name);
        return it == series.end() ? none : it->second;
    }
};

Figures runHelper(const QString& program, const QStringList& args, const QProcessEnvironment& env, int timeoutMs)
{
    Figures out;
    QProcess p;
    p.setProgram(program);
    p.setArguments(args);
    p.setProcessEnvironment(env);
    p.start();
    QByteArray text, errors;
    const bool ended = waitFor(
        [&] {
            text += p.readAllStandardOutput();
            errors += p.readAllStandardError();
            return p.state() == QProcess::NotRunning;
        },
        timeoutMs);
    text += p.readAllStandardOutput();
    errors += p.readAllStandardError();
    // Its own notes; not Qt's about the offscreen platform.
    for (const QByteArray& line : errors.split('\n'))
        if (line.startsWith("bench"))
            std::fprintf(stderr, "%s\n", line.constData());
    if (!ended) {
        note(QStringLiteral("%1 did not end within %2 s").arg(program).arg(timeoutMs / 1000));
        stop(p);
    } else if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        note(QStringLiteral("%1 %2 ended with status %3").arg(program, args.join(QLatin1Char(' '))).arg(p.exitCode()));
    }
    for (const QByteArray& line : text.split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() >= 3 && parts[0] == "failed") {
            out.failures << QString::fromUtf8(line.mid(7));
            note(QStringLiteral("a failed run, left out: %1").arg(QString::fromUtf8(line.mid(7))));
        } else if (parts.size() == 2) {
            out.series[QString::fromLatin1(parts[0])].add(parts[1].toDouble());
        }
    }
    return out;
}

// ---- The table --------------------------------------------------------------------------

// What a figure must reach: its value, or its ratio to the reference, at most or at least a
// bound. The environment variable TARVEX_BENCH_TARGET_<key> sets another bound, so that a
// run can be held to a tighter one (or made to miss on purpose).
struct Target {
    enum class Of { None, Value, Ratio };
    Of of = Of::None;
    bool atMost = true;
    double bound = 0;
    const char* key = "";
    const char* unit = "";
    // A value target also met by a ratio to the reference at most this (0: none): a bound
    // that the machine itself can break, as the worst of many waits, is kept or matched.
    double orRatioAtMost = 0;

    static Target none() { return {}; }
    static Target ratioAtMost(const char* key, double bound) { return {Of::Ratio, true, bound, key}; }
    static Target ratioAtLeast(const char* key, double bound) { return {Of::Ratio, false, bound, key}; }
    static Target valueAtLeast(const char* key, double bound, const char* unit)
    {
        return {Of::Value, false, bound, key, unit};
    }
    static Target valueAtMost(const char* key, double bound, const char* unit)
    {
        return {Of::Value, true, bound, key, unit};
    }

    double effectiveBound() const
    {
        bool ok = false;
        const double set = qEnvironmentVariable(qPrintable(QStringLiteral("TARVEX_BENCH_TARGET_") + QLatin1String(key)))
                               .toDouble(&ok);
        return ok ? set : bound;
    }
    QString text() const
    {
        if (of == Of::None)
            return QString();
        const QString b = QString::number(effectiveBound());
        return QStringLiteral("%1%2 %3%4%5")
            .arg(of == Of::Ratio ? QStringLiteral("ratio ") : QString(), atMost ? QStringLiteral("<=") : QStringLiteral(">="), b,
                 *unit ? QLatin1Char(' ') + QLatin1String(unit) : QString(),
                 orRatioAtMost > 0 ? QStringLiteral(" or ratio <= %1").arg(orRatioAtMost) : QString());
    }
    bool met(double x) const { return atMost ? x <= effectiveBound() : x >= effectiveBound(); }
    bool met(double x, bool hasRatio, double ratio) const
    {
        return met(x) || (orRatioAtMost > 0 && hasRatio && ratio <= orRatioAtMost);
    }
};

struct Row {
    QString figure, value, reference, ratio, target, verdict;
};
std::vector<Row> rows;
QStringList unmeasured;
QStringList missed;

QString num(double v, int decimals)
{
    return QString::number(v, 'f', decimals);
}

QString cell(const Series& s, int decimals)
{
    if (s.empty())
        return QStringLiteral("-");
    if (s.v.size() == 1)
        return num(s.median(), decimals);
    return QStringLiteral("%1 (%2..%3)").arg(num(s.median(), decimals), num(s.min(), decimals), num(s.max(), decimals));
}

Series scaled(const Series& s, double factor)
{
    Series out;
    for (double x : s.v)
        out.add(x * factor);
    return out;
}

Series one(double v)
{
    Series s;
    s.add(v);
    return s;
}

// A figure and its reference, medians with their spreads (min..max over the runs), compared
// with the target. A missing one is told at the end; a missing one or a miss makes the exit
// status 1.
void row(const QString& figure, const Series& value, const Series& reference, int decimals, const Target& target,
         bool hasReference = true)
{
    const bool measured = !value.empty() && (!hasReference || !reference.empty());
    if (!measured)
        unmeasured << figure;
    const bool ratio = hasReference && measured && reference.median() > 0;
    QString verdict = QStringLiteral("-");
    if (target.of != Target::Of::None) {
        const bool comparable = target.of == Target::Of::Value ? measured : ratio;
        const double x = target.of == Target::Of::Value ? value.median() : ratio ? value.median() / reference.median() : 0;
        const double r = ratio ? value.median() / reference.median() : 0;
        const bool met = target.of == Target::Of::Value ? target.met(x, ratio, r) : target.met(x);
        verdict = !comparable ? QStringLiteral("UNMEASURED") : met ? QStringLiteral("ok") : QStringLiteral("MISSES");
        if (comparable && !met)
            missed << figure;
        else if (!comparable && measured)
            unmeasured << figure;
    }
    rows.push_back({figure, cell(value, decimals), hasReference ? cell(reference, decimals) : QStringLiteral("-"),
                    ratio ? num(value.median() / reference.median(), 3) : QStringLiteral("-"), target.text(), verdict});
}

// A row told in words; within says whether it meets its target (none when it has none).
void textRow(const QString& figure, const QString& value, const QString& reference, const QString& target,
             std::optional<bool> within = std::nullopt)
{
    if (within && !*within)
        missed << figure;
    rows.push_back({figure, value, reference, QStringLiteral("-"), target,
                    !within ? QStringLiteral("-") : *within ? QStringLiteral("ok") : QStringLiteral("MISSES")});
}

void printTable()
{
    const std::vector<Row> all = [] {
        std::vector<Row> r{{"figure", "tarvexplus", "reference", "ratio", "target", "verdict"}};
        r.insert(r.end(), rows.begin(), rows.end());
        return r;
    }();
    constexpr int Columns = 6;
    int w[Columns] = {};
    for (const Row& r : all)
        for (int c = 0; c < Columns; ++c)
            w[c] = std::max<int>(w[c], int((&r.figure)[c].size()));
    for (size_t i = 0; i < all.size(); ++i) {
        QString line = QStringLiteral("|");
        for (int c = 0; c < Columns; ++c)
            line += QLatin1Char(' ') + (&all[i].figure)[c].leftJustified(w[c]) + QStringLiteral(" |");
        std::printf("%s\n", qPrintable(line));
        if (i == 0) {
            QString rule = QStringLiteral("|");
            for (int c = 0; c < Columns; ++c)
                rule += QString(w[c] + 2, QLatin1Char('-')) + QLatin1Char('|');
            std::printf("%s\n", qPrintable(rule));
        }
    }
}

// The instructions callgrind counts for `bench-inprocess count <what> <n>`: the measured work
// only (the helper tells callgrind where it starts and ends). nullopt when valgrind is not
// installed or the run failed.
std::optional<double> countedInstructions(const QString& inprocess, const QString& what, int n,
                                          const QProcessEnvironment& env, const QString& dir)
{
    const QString valgrind = QStandardPaths::findExecutable(QStringLiteral("valgrind"));
    if (valgrind.isEmpty())
        return std::nullopt;
    const QString out = dir + QStringLiteral("/callgrind-%1-%2.out").arg(what).arg(n);
    QProcess p;
    p.setProgram(valgrind);
    p.setArguments({QStringLiteral("--tool=callgrind"), QStringLiteral("--instr-atstart=no"),
                    QStringLiteral("--collect-atstart=no"), QStringLiteral("--callgrind-out-file=") + out, inprocess,
                    QStringLiteral("count"), what, QString::number(n)});
    p.setProcessEnvironment(env);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start();
    if (!waitFor([&] { return p.state() == QProcess::NotRunning; }, 900000)) {
        stop(p);
        return std::nullopt;
    }
    QFile f(out);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 || !f.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("totals:"))
            return line.mid(7).trimmed().split(' ').value(0).toDouble();
    return std::nullopt;
}

// ---- The runs ---------------------------------------------------------------------------

struct Bench {
    Paths paths;
    QTemporaryDir work;
    QString dir = work.path();
    QProcessEnvironment base = QProcessEnvironment::systemEnvironment();
    int homes = 0;

    // One start-up of the program against its own paced simulator; with `line` the title
    // read that follows is followed too, and `whileLinked` runs once it has ended.
    std::optional<double> programStartup(const QProcessEnvironment& env, LineRuns* line = nullptr,
                                         const std::function<void(qint64 pid)>& whileLinked = {},
                                         qint64* rssAtPaint = nullptr)
    {
        const QString home = dir + QStringLiteral("/home%1").arg(++homes);
        const QString timing = home + QStringLiteral(".timing");
        prepareHome(home);
        Simulator sim;
        if (!sim.start(paths, timing)) {
            if (line)
                line->add(failedRun(QStringLiteral("the simulator did not start")), {});
            return std::nullopt;
        }
        QProcessEnvironment e = windowEnv(env, "tarvex::frmOrn");
        e.insert(QStringLiteral("TARVEXPLUS_COM1"), sim.device);
        Launched launched;
        launched.start(paths.program, {QStringLiteral("--home"), home}, e);
        if (!line) {
            if (!launched.waitForPaint(60000)) {
                note(QStringLiteral("the program's main window was never painted"));
                return std::nullopt;
            }
            return launched.startupMs() - SplashMs;
        }
        // The title read may begin before the main window is painted.
        const qint64 pid = launched.process.processId();
        const LineRun run = followRead(timing, pid, 180000, [&] {
            if (launched.paintedNs || !launched.painted())
                return launched.paintedNs.has_value();
            if (rssAtPaint)
                *rssAtPaint = rssKb(pid);
            return true;
        });
        line->add(run, readTiming(timing));
        if (run.read.state == TitleRead::Failed)
            keepLog(timing);
        if (run.read.state == TitleRead::Complete && whileLinked)
            whileLinked(launched.process.processId());
        if (!launched.paintedNs) {
            note(QStringLiteral("the program's main window was never painted"));
            return std::nullopt;
        }
        return launched.startupMs() - SplashMs;
    }

    std::optional<double> bareStartup(const QProcessEnvironment& env, qint64* rss = nullptr)
    {
        Launched bare;
        bare.start(paths.bareWindow, {}, windowEnv(env, "QMainWindow"));
        if (!bare.waitForPaint(30000)) {
            note(QStringLiteral("the bare window was never painted"));
            return std::nullopt;
        }
        if (rss)
            *rss = rssKb(bare.process.processId());
        return bare.startupMs();
    }

    void idealRead(LineRuns& ideal)
    {
        const QString timing = dir + QStringLiteral("/ideal%1.timing").arg(ideal.attempted);
        Simulator sim;
        if (!sim.start(paths, timing)) {
            ideal.add(failedRun(QStringLiteral("the simulator did not start")), {});
            return;
        }
        QProcess pc;
        pc.setProgram(paths.idealPc);
        pc.setArguments({sim.device, QStringLiteral("--hold")});
        pc.start();
        pc.waitForStarted();
        const LineRun run = followRead(timing, pc.processId(), 180000);
        pc.closeWriteChannel();
        if (!pc.waitForFinished(10000) || pc.exitCode() != 0)
            note(QStringLiteral("the ideal PC ended with status %1").arg(pc.exitCode()));
        stop(pc);
        ideal.add(run, readTiming(timing));
        if (run.read.state == TitleRead::Failed)
            keepLog(timing);
    }
};

// Starts Xvfb on a free display; nullopt when it is not installed or did not start.
std::optional<QString> startXvfb(QProcess& x)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
        return std::nullopt;
    x.setProgram(xvfb);
    x.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                    QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1280x1024x24")});
    x.setStandardErrorFile(QProcess::nullDevice());
    x.start();
    if (!x.waitForStarted(5000) || !waitFor([&] { return x.canReadLine(); }, 10000))
        return std::nullopt;
    const QString display = QString::fromLatin1(x.readLine()).trimmed();
    return display.isEmpty() ? std::nullopt : std::optional<QString>(QLatin1Char(':') + display);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Bench b;
    const QProcessEnvironment& base = b.base;

    // ---- The line, start-up and idle: the program's runs and the references' interleaved ----
    Series startups, bareStartups, idleProgram, idleBareTimers, idleBareWindow;
    Series wakesProgram, wakesBareTimers, wakesBareWindow;
    qint64 rssStarted = -1, rssRead = -1, rssBare = -1;
    LineRuns program("the program"), ideal("the ideal PC");
    const auto idle = [&](qint64 pid) {
        rssRead = rssKb(pid);
        // The references start now and have settled as the program has; the three are
        // measured over the same seconds.
        QProcess timers, window;
        timers.setProgram(b.paths.bareTimers);
        timers.setProcessEnvironment(windowEnv(base, ""));
        window.setProgram(b.paths.bareWindow);
        window.setProcessEnvironment(windowEnv(base, ""));
        timers.start();
        window.start();
        timers.waitForStarted();
        window.waitForStarted();
        sleepMs(3000);
        const qint64 pids[] = {pid, timers.processId(), window.processId()};
        qint64 before[3], after[3], wakesBefore[3], wakesAfter[3];
        for (int i = 0; i < 3; ++i) {
            before[i] = cpuNs(pids[i]);
            wakesBefore[i] = schedstat(pids[i], 2);
        }
        const qint64 t0 = monotonicNs();
        sleepMs(IdleSeconds * 1000);
        for (int i = 0; i < 3; ++i) {
            after[i] = cpuNs(pids[i]);
            wakesAfter[i] = schedstat(pids[i], 2);
        }
        const double ns = double(monotonicNs() - t0);
        Series* out[] = {&idleProgram, &idleBareTimers, &idleBareWindow};
        Series* wakes[] = {&wakesProgram, &wakesBareTimers, &wakesBareWindow};
        for (int i = 0; i < 3; ++i) {
            if (before[i] >= 0 && after[i] >= 0)
                out[i]->add(100.0 * double(after[i] - before[i]) / ns);
            if (wakesBefore[i] >= 0 && wakesAfter[i] >= 0)
                wakes[i]->add(double(wakesAfter[i] - wakesBefore[i]) / (ns / 1e9));
        }
        stop(timers);
        stop(window);
    };
    // The line runs go on until each PC has read Runs times in full, or has had twice as many tries.
    bool idleTaken = false;
    for (int run = 0; run < StartupRuns || int(program.complete.size()) < Runs || int(ideal.complete.size()) < Runs;
         ++run) {
        const bool programLine = int(program.complete.size()) < Runs && program.attempted < 2 * Runs;
        const bool idealLine = int(ideal.complete.size()) < Runs && ideal.attempted < 2 * Runs;
        if (run >= StartupRuns && !programLine && !idealLine)
            break;
        if (programLine || run < StartupRuns) {
            note(programLine ? QStringLiteral("start-up and 400-title read of the program (try %1)").arg(program.attempted + 1)
                             : QStringLiteral("start-up of the program (%1 of %2)").arg(run + 1).arg(StartupRuns));
            // Idle CPU and RSS after the first read that completed.
            const auto afterRead = [&](qint64 pid) {
                if (!idleTaken)
                    idle(pid);
                idleTaken = true;
            };
            const std::optional<double> s = b.programStartup(base, programLine ? &program : nullptr, afterRead,
                                                             run == 0 ? &rssStarted : nullptr);
            if (s && run < StartupRuns)
                startups.add(*s);
        }
        if (run < StartupRuns) {
            note(QStringLiteral("start-up of a bare window"));
            if (const std::optional<double> s = b.bareStartup(base, &rssBare))
                bareStartups.add(*s);
        }
        if (idealLine) {
            note(QStringLiteral("the ideal PC's 400-title read (try %1)").arg(ideal.attempted + 1));
            b.idealRead(ideal);
        }
    }

    // ---- Start-up under a real X server ------------------------------------------------
    Series xStartups, xBareStartups;
    QProcess xvfb;
    const std::optional<QString> display = startXvfb(xvfb);
    if (display) {
        QProcessEnvironment x = base;
        x.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        x.insert(QStringLiteral("DISPLAY"), *display);
        x.remove(QStringLiteral("WAYLAND_DISPLAY"));
        for (int run = 0; run < XStartupRuns; ++run) {
            note(QStringLiteral("start-up under Xvfb (%1 of %2)").arg(run + 1).arg(XStartupRuns));
            if (const auto s = b.programStartup(x))
                xStartups.add(*s);
            if (const auto s = b.bareStartup(x))
                xBareStartups.add(*s);
        }
        stop(xvfb);
    } else {
        note(QStringLiteral("Xvfb is not installed or did not start: no start-up under X"));
    }

    // ---- The Control tab's lists, Read ALL DISCS, the Edit tab ---------------------------
    note(QStringLiteral("the Control tab's lists against a bare combo box"));
    const Figures lists = runHelper(b.paths.lists, {}, windowEnv(base, ""), 180000);
    note(QStringLiteral("Read ALL DISCS over 100 and 400 discs on simulated time"));
    const Figures allRead = runHelper(b.paths.inprocess, {QStringLiteral("allread"), QString::number(Runs)},
                                      windowEnv(base, ""), 600000);
    note(QStringLiteral("the Edit tab's load and save against a plain read and atomic rewrite"));
    const Figures edit = runHelper(b.paths.inprocess, {QStringLiteral("edit"), QStringLiteral("15")},
                                   windowEnv(base, ""), 300000);
    note(QStringLiteral("instructions of Read ALL DISCS and of the Edit tab's load and save (callgrind)"));
    std::map<QString, Series> instructions;
    for (const char* what : {"allread", "load", "save"}) {
        for (int n : {100, 400}) {
            if (const auto count = countedInstructions(b.paths.inprocess, QLatin1String(what), n, windowEnv(base, ""), b.dir))
                instructions[QStringLiteral("%1-%2").arg(QLatin1String(what)).arg(n)].add(*count);
            else
                note(QStringLiteral("no instruction count of %1 at %2 (is valgrind installed?)").arg(QLatin1String(what)).arg(n));
        }
    }

    // ---- The table ---------------------------------------------------------------------
    const std::optional<TitleRead> programRead = program.medianRead();
    const std::optional<TitleRead> idealRead = ideal.medianRead();
    const auto readFigure = [](const std::optional<TitleRead>& r, const std::function<double(const TitleRead&)>& f) {
        return r ? one(f(*r)) : Series{};
    };
    textRow(QStringLiteral("400-title reads failed (left out of every line figure)"),
            QStringLiteral("%1 of %2").arg(program.failed()).arg(program.attempted),
            QStringLiteral("%1 of %2").arg(ideal.failed()).arg(ideal.attempted), QStringLiteral("0"),
            program.failed() == 0 && ideal.failed() == 0);
    row(QStringLiteral("400-title read: wire-limited time / elapsed"), program.wireRatio, ideal.wireRatio, 4,
        Target::ratioAtLeast("WIRE_RATIO", 0.99));
    row("400-title read: elapsed (s), the median run", readFigure(programRead, [](const TitleRead& r) { return r.seconds; }),
        readFigure(idealRead, [](const TitleRead& r) { return r.seconds; }), 3, Target::none());
    row("400-title read: bytes both ways, the median run",
        readFigure(programRead, [](const TitleRead& r) { return double(r.bytes); }),
        readFigure(idealRead, [](const TitleRead& r) { return double(r.bytes); }), 0, Target::none());
    row("400-title read: CPU of the PC (ms)", program.cpuMs, ideal.cpuMs, 1, Target::none());
    const auto turns = [](const LineRuns& l, double p) {
        return l.turns.empty() ? Series{} : one(percentile(l.turns, p));
    };
    row("turnaround median (ms)", turns(program, 0.5), turns(ideal, 0.5), 3, Target::valueAtMost("TURN_MEDIAN", 0.3, "ms"));
    row("turnaround p99 (ms)", turns(program, 0.99), turns(ideal, 0.99), 3, Target::ratioAtMost("TURN_P99", 1.2));
    Target worst = Target::valueAtMost("TURN_MAX", 3, "ms");
    worst.orRatioAtMost = 1.2;
    row("turnaround max (ms)", turns(program, 1.0), turns(ideal, 1.0), 3, worst);
    row(QStringLiteral("turnarounds measured (complete runs pooled)"), one(double(program.turns.size())),
        one(double(ideal.turns.size())), 0, Target::none());
    row(QStringLiteral("idle CPU over %1 s (% of a core), bare window with two 2 ms timers").arg(IdleSeconds),
        idleProgram, idleBareTimers, 3, Target::ratioAtMost("IDLE_CPU", 1.2));
    row(QStringLiteral("idle CPU over %1 s (% of a core), bare window without timers").arg(IdleSeconds), idleProgram,
        idleBareWindow, 3, Target::none());
    row(QStringLiteral("idle wake-ups a second over %1 s, bare window without timers").arg(IdleSeconds), wakesProgram,
        wakesBareWindow, 1, Target::none());
    row(QStringLiteral("start-up to main window painted, less the %1 ms splash (ms), %2").arg(SplashMs).arg(
            windowEnv(base, "").value(QStringLiteral("QT_QPA_PLATFORM"))),
        startups, bareStartups, 1, Target::ratioAtMost("STARTUP", 1.5));
    if (display)
        row(QStringLiteral("start-up to main window painted, less the %1 ms splash (ms), Xvfb").arg(SplashMs), xStartups,
            xBareStartups, 1, Target::ratioAtMost("STARTUP_X", 1.5));
    else {
        // A figure the table cannot give is a bench that did not measure.
        textRow(QStringLiteral("start-up under Xvfb"), QStringLiteral("not installed"), QStringLiteral("-"),
                Target::ratioAtMost("STARTUP_X", 1.5).text());
        unmeasured << QStringLiteral("start-up under Xvfb (Xvfb not installed or not started)");
    }
    for (const char* step : {"fill", "by-name", "by-number", "no-dvd", "no-cd", "all-kinds"}) {
        for (int n : {100, 400}) {
            const QString name = QStringLiteral("%1-%2").arg(QLatin1String(step)).arg(n);
            row(QStringLiteral("Control tab lists, %1 discs: %2 (ms)").arg(n).arg(QLatin1String(step)),
                scaled(lists[name], 1e-3), scaled(lists[QStringLiteral("bare-") + name], 1e-3),
                3, Target::ratioAtMost("LISTS", 2));
        }
    }
    {
        const Series& at100 = allRead[QStringLiteral("allread-cpu-per-disc-ms-100")];
        const Series& at400 = allRead[QStringLiteral("allread-cpu-per-disc-ms-400")];
        textRow(QStringLiteral("Read ALL DISCS runs failed"),
                QStringLiteral("%1 of %2").arg(allRead.failures.size()).arg(2 * Runs), QStringLiteral("-"),
                QStringLiteral("0"), allRead.failures.isEmpty());
        row(QStringLiteral("Read ALL DISCS, program CPU per disc (ms): 400 discs against 100"), at400, at100, 3,
            Target::ratioAtMost("ALLREAD_CPU", 1.2));
        row(QStringLiteral("Read ALL DISCS, in-process changer's CPU per disc (ms, taken out): 400 / 100"),
            allRead[QStringLiteral("allread-changer-cpu-per-disc-ms-400")],
            allRead[QStringLiteral("allread-changer-cpu-per-disc-ms-100")], 3, Target::none());
        const auto perDisc = [&instructions](int n) {
            return scaled(instructions[QStringLiteral("allread-%1").arg(n)], 1e-6 / n);
        };
        row(QStringLiteral("Read ALL DISCS, program instructions per disc (M): 400 discs against 100"), perDisc(400),
            perDisc(100), 3, Target::ratioAtMost("ALLREAD_INSTRUCTIONS", 1.05));
    }
    textRow(QStringLiteral("Edit tab figures of failed runs (left out)"), QString::number(edit.failures.size()), QStringLiteral("-"),
            QStringLiteral("0"), edit.failures.isEmpty());
    for (const char* op : {"load", "save"}) {
        const bool load = std::string_view(op) == "load";
        for (int n : {100, 400}) {
            for (const char* what : {"wall", "cpu"}) {
                const QString name = QStringLiteral("edit-%1-%2-ms-%3").arg(QLatin1String(op), QLatin1String(what)).arg(n);
                const QString ref = QStringLiteral("%1-%2-ms-%3")
                                        .arg(QLatin1String(load ? "plain-read" : "atomic-rewrite"), QLatin1String(what))
                                        .arg(n);
                row(QStringLiteral("Edit tab %1, %2 blocks: %3 time (ms)")
                        .arg(QLatin1String(op))
                        .arg(n)
                        .arg(QLatin1String(std::string_view(what) == "wall" ? "wall" : "CPU")),
                    edit[name], edit[ref], 3, load ? Target::ratioAtMost("EDIT_LOAD", 5) : Target::ratioAtMost("EDIT_SAVE", 1.5));
            }
        }
        // Both read the whole disc data file, and the save writes it: no target of their own.
        row(QStringLiteral("Edit tab %1, instructions (k): 400 blocks against 100").arg(QLatin1String(op)),
            scaled(instructions[QStringLiteral("%1-400").arg(QLatin1String(op))], 1e-3),
            scaled(instructions[QStringLiteral("%1-100").arg(QLatin1String(op))], 1e-3), 0, Target::none());
    }
    row("RSS after start-up (MB)", rssStarted >= 0 ? one(double(rssStarted) / 1024) : Series{},
        rssBare >= 0 ? one(double(rssBare) / 1024) : Series{}, 1, Target::none());
    row("RSS after the 400-title read (MB)", rssRead >= 0 ? one(double(rssRead) / 1024) : Series{},
        rssBare >= 0 ? one(double(rssBare) / 1024) : Series{}, 1, Target::none());
    printTable();
    std::printf("\nValues are medians, with (min..max) over the runs; the ratio is of the medians.\n"
                "References: the ideal PC (bench-ideal-pc) on the same simulator for the line figures; a bare Qt\n"
                "Widgets window, with two 2 ms timers and without, for idle CPU; a bare Qt main window for start-up\n"
                "and RSS; a bare QComboBox filled with the same items for the lists; Read ALL DISCS at 100 discs for\n"
                "400; a plain read of the files an Edit tab load reads (disc data file, title file, disc list), and a\n"
                "read and atomic rewrite (QSaveFile) of the files an Edit tab save wrote.\n"
                "Instructions: counted by callgrind, the measured work only. Wire-limited time: 11 bits a byte at\n"
                "9600 baud, both ways. Windows on QT_QPA_PLATFORM=%s. A target's bound can be set through\n"
                "TARVEX_BENCH_TARGET_<key> (keys: WIRE_RATIO, TURN_MEDIAN, TURN_P99, TURN_MAX, IDLE_CPU, STARTUP,\n"
                "STARTUP_X, LISTS, ALLREAD_CPU, ALLREAD_INSTRUCTIONS, EDIT_LOAD, EDIT_SAVE).\n",
                qPrintable(windowEnv(base, "").value(QStringLiteral("QT_QPA_PLATFORM"))));
    unmeasured.removeDuplicates();
    if (!unmeasured.isEmpty())
        std::printf("\nNot measured: %s\n", qPrintable(unmeasured.join(QStringLiteral("; "))));
    if (!missed.isEmpty())
        std::printf("\nMissing their targets: %s\n", qPrintable(missed.join(QStringLiteral("; "))));
    return unmeasured.isEmpty() && missed.isEmpty() ? 0 : 1;
}
