// A fault soak on simulated time: for each kind of exchange, seeded random scripts of
// faults of the changer. Every run must end in success with the right data, or in a
// reported failure within its bound with the line free again; the next exchange, without
// faults, must succeed.
//
//   TARVEX_SOAK_RUNS=N    runs per exchange kind (default 50)
//   TARVEX_SOAK_FIRST=S   first seed (default 1)
//   TARVEX_SOAK_SEED=S    replays one seed
//   TARVEX_SOAK_FAULTS_OFF="cut frame,damaged LEN"   leaves these faults out
//
// Each kind runs four families of scripts: every fault, pauses of the changer inside its
// frames (a busy sender), one bit of a frame's LEN flipped, and a misbehaving line (pauses
// of up to 2 s with the changer reading the PC's answer up to 90 ms late, stray bytes
// beside its units, its answer late or doubled, or an EOT in place of its ACK). The title
// stream's shapes (blocks numbered 1, 2, 2 or 1, 2, 3, blocks equal to the one before, end
// marks naming any item, items left out or out of order, titles of kinds 0, 3, 4 and 6
// anywhere, a frame sent again after a lost ACK) are drawn at random under the misbehaving
// line.
#include "link/DiscReads.h"
#include "link/TitleReception.h"
#include "link/UfnFile.h"
#include "link/Uploads.h"
#include "link/ReadRig.h"
#include "platform/LineFile.h"
#include "platform/RecordFile.h"
#include "support/LinkRig.h"
#include "support/RequestRegisters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <optional>
#include <random>
#include <set>

using namespace tarvex;
using test::RecordingLinkUi;

namespace {

constexpr qint64 ByteTimeUs = 1146; // 9600 baud, 8 data bits, 2 stop bits

int envInt(const char* name, int fallback)
{
    const QByteArray v = qgetenv(name);
    bool ok = false;
    const int n = v.toInt(&ok);
    return ok ? n : fallback;
}

// Seeds that once failed a long soak, run with every range: a stray late EOT of the run
// before reaching the healed run and a frame cut right after its STX whose rest and resend
// were NAKed without end (DiscId), a short title frame taken for a fault (TitleStream).
const std::map<std::string, std::vector<int>> RememberedSeeds = {{"DiscId", {1162, 494}}, {"TitleStream", {1421}}};

// The seeds of a soak: one to replay, or a range and the remembered ones.
std::vector<int> seeds(const char* kind)
{
    if (const int one = envInt("TARVEX_SOAK_SEED", -1); one >= 0)
        return {one};
    const int first = envInt("TARVEX_SOAK_FIRST", 1);
    const int runs = envInt("TARVEX_SOAK_RUNS", 50);
    std::vector<int> out;
    for (int s = first; s < first + runs; ++s)
        out.push_back(s);
    if (const auto it = RememberedSeeds.find(kind); it != RememberedSeeds.end())
        for (const int s : it->second)
            if (s < first || s >= first + runs)
                out.push_back(s);
    return out;
}

// One fault of the changer, armed when the changer has sent its n-th unit of the run.
struct Fault {
    int atUnit = 0;
    QString name;
    std::function<void(sim::Faults&)> arm;
    bool reached = false;
};

enum class Family { Every, Pauses, LenFlips, Line };

const char* familyName(Family family)
{
    switch (family) {
    case Family::Every: return "";
    case Family::Pauses: return "/pauses";
    case Family::LenFlips: return "/LEN flips";
    case Family::Line: return "/line";
    }
    return "";
}

Fault randomFault(std::mt19937& rng, int unitsInRun, Family family)
{
    const auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    Fault f;
    f.atUnit = pick(0, std::max(0, unitsInRun - 1));
    if (family == Family::Pauses) {
        // Past the line gap, past the reply time after a NAK, and after the STX alone.
        static const int pauseMs[] = {51, 130, 150, 400};
        f.name = "paused frame";
        f.arm = [ms = pauseMs[pick(0, 3)], at = pick(0, 12), n = pick(1, 2)](sim::Faults& x) {
            x.pausedFrames += n;
            x.pauseMs = ms;
            x.pauseAt = at;
        };
        return f;
    }
    if (family == Family::LenFlips) {
        f.name = "LEN bit flipped";
        f.arm = [bit = pick(0, 15)](sim::Faults& x) {
            x.lenFlips += 1;
            x.lenFlipBit = bit;
        };
        return f;
    }
    if (family == Family::Line) {
        // A byte that starts no unit.
        static const uint8_t strays[] = {0x00, 0x01, 0x03, 0x7F, 0x80, 0xFF};
        switch (pick(0, 6)) {
        case 6:
            f.name = "doubled ACK";
            f.arm = [](sim::Faults& x) { x.doubledAcks += 1; };
            break;
        case 0: {
            static const int pauseMs[] = {60, 100, 200, 560, 700, 1200, 2000};
            f.name = "paused frame, late reader";
            f.arm = [ms = pauseMs[pick(0, 6)], at = pick(0, 12), delay = pick(0, 90)](sim::Faults& x) {
                x.pausedFrames += 1;
                x.pauseMs = ms;
                x.pauseAt = at;
                x.answerDelayMs = delay;
            };
            break;
        }
        case 1:
        case 2:
            f.name = "stray byte";
            f.arm = [after = pick(0, 1) == 1, b = strays[pick(0, 5)], separate = pick(0, 1) == 1](sim::Faults& x) {
                (after ? x.strayAfter : x.strayBefore) += 1;
                x.strayByte = b;
                x.straySeparate = separate;
            };
            break;
        case 3: {
            static const int lateMs[] = {60, 130, 250, 600};
            f.name = "late ACK";
            f.arm = [ms = lateMs[pick(0, 3)]](sim::Faults& x) {
                x.lateUnits += 1;
                x.lateUnitMs = ms;
            };
            break;
        }
        case 4:
            f.name = "EOT for frame";
            f.arm = [](sim::Faults& x) { x.eotForFrames += 1; };
            break;
        default:
            f.name = "late reader";
            f.arm = [delay = pick(0, 90)](sim::Faults& x) { x.answerDelayMs = delay; };
            break;
        }
        return f;
    }
    const int n = pick(1, 3);
    // Delays just past each time-out of the PC: ENQ 100, a control byte 200, after a NAK
    // 500, a reply 5000, a frame 7000 ms.
    static const int lateMs[] = {60, 130, 250, 600, 3500, 5200, 7300};
    switch (pick(0, 15)) {
    case 0:
        f.name = "silence";
        f.arm = [](sim::Faults& x) { x.silent = true; };
        break;
    case 1:
        f.name = "ENQ unanswered";
        f.arm = [n](sim::Faults& x) { x.ignoreEnq += n; };
        break;
    case 2:
        f.name = "EOT for ENQ";
        f.arm = [](sim::Faults& x) { x.eotForEnq += 1; };
        break;
    case 3:
        f.name = "report ENQ crossing";
        f.arm = [n](sim::Faults& x) { x.crossingEnq += n; };
        break;
    case 4:
        f.name = "frame unanswered";
        f.arm = [n](sim::Faults& x) { x.ignoreFrames += n; };
        break;
    case 5:
        f.name = "NAK";
        f.arm = [m = pick(1, 5)](sim::Faults& x) { x.nakFrames += m; };
        break;
    case 6:
        f.name = "bad sum";
        f.arm = [m = pick(1, 5)](sim::Faults& x) { x.badChecksums += m; };
        break;
    case 7:
        f.name = "EOT for reply";
        f.arm = [](sim::Faults& x) { x.eotInsteadOfReply += 1; };
        break;
    case 8: {
        static const int types[] = {0x00, 0x04, 0x06, 0x07, 0x08, 0x09, 0x12, 0x13, 0xFD, 0xFE, 0x55};
        f.name = "wrong type";
        f.arm = [t = types[pick(0, 10)]](sim::Faults& x) { x.wrongReplyType = t; };
        break;
    }
    case 9:
        f.name = "short frame";
        f.arm = [](sim::Faults& x) { x.shortReply += 1; };
        break;
    case 10:
        f.name = "no closing EOT";
        f.arm = [](sim::Faults& x) { x.missingFinalEot += 1; };
        break;
    case 11:
        f.name = "late closing EOT";
        f.arm = [ms = lateMs[pick(0, 6)]](sim::Faults& x) { x.finalEotDelayMs = ms; };
        break;
    case 12:
        f.name = "EOT unanswered";
        f.arm = [n](sim::Faults& x) { x.noAckForEot += n; };
        break;
    case 13:
        f.name = "cut frame";
        f.arm = [](sim::Faults& x) { x.cutFrames += 1; };
        break;
    case 14:
        f.name = "damaged LEN";
        f.arm = [](sim::Faults& x) { x.damagedLen += 1; };
        break;
    default:
        f.name = "late unit";
        f.arm = [n, ms = lateMs[pick(0, 6)]](sim::Faults& x) {
            x.lateUnits += n;
            x.lateUnitMs = ms;
        };
        break;
    }
    return f;
}

// What one soak of an exchange kind saw, printed at its end.
struct Tally {
    int runs = 0;
    int succeeded = 0;
    int failedReported = 0;
    qint64 longestMs = 0;
    std::map<QString, std::pair<int, int>> faults; // armed, reached
    std::map<QString, int> failedWith;             // failed runs by the faults they reached

    void print(const char* kind) const
    {
        int armed = 0, reached = 0;
        QString kinds;
        for (const auto& [name, c] : faults) {
            armed += c.first;
            reached += c.second;
            kinds += QStringLiteral(" %1 %2/%3;").arg(name).arg(c.second).arg(c.first);
        }
        QString failed;
        for (const auto& [names, count] : failedWith)
            failed += QStringLiteral(" %1 %2;").arg(names).arg(count);
        std::printf("soak %s: %d runs, %d faults reached of %d armed, %d succeeded, %d failed with a report, "
                    "longest %lld ms\n  reached/armed:%s\n  failed with:%s\n",
                    kind, runs, reached, armed, succeeded, failedReported, static_cast<long long>(longestMs),
                    qPrintable(kinds), qPrintable(failed));
    }
};

// A linked changer on a paced line with a program folder and a data folder.
struct SoakRig : test::LinkRig {
    explicit SoakRig(bool link = true)
    {
        sim.line().setByteTimeUs(ByteTimeUs);
        ui.errorBoxesTakeTheirTime = true;
        shared.DataDir = dir.path() + "/data/";
        QDir().mkpath(shared.DataDir);
        test::RequestRegisters::frame(shared).FrameUnit = 1;
        if (link) {
            linkedOk = connect();
            sim.runForMs(3000); // the reports after the link start
        }
        peer().onWire = [this](const sim::WireEntry& e) {
            if (e.fromPc)
                return;
            for (Fault& f : script)
                if (f.arm && f.atUnit == changerUnits) {
                    f.arm(peer().faults);
                    f.arm = nullptr;
                    f.reached = true;
                    ++(*tally).faults[f.name].second;
                }
            ++changerUnits;
        };
    }

    // Arms a random script of one to three faults over the next run's units.
    void arm(std::mt19937& rng, int unitsInRun, Tally& t, const QStringList& leftOut, Family family)
    {
        tally = &t;
        changerUnits = 0;
        script.clear();
        const int count = std::uniform_int_distribution<int>(1, 3)(rng);
        const QStringList off = qEnvironmentVariable("TARVEX_SOAK_FAULTS_OFF").split(',');
        for (int i = 0; i < count; ++i) {
            Fault f = randomFault(rng, unitsInRun, family);
            if (off.contains(f.name) || leftOut.contains(f.name))
                continue;
            script.push_back(f);
            ++t.faults[f.name].first;
        }
    }
    // The changer is healthy again and has had time to drop what it was doing.
    void heal()
    {
        for (Fault& f : script)
            f.arm = nullptr; // kept for the failure message
        peer().healFaults();
        sim.runForMs(3000);
        ui.boxes.clear();
    }
    int boxesShown() const
    {
        return int(ui.of(RecordingLinkUi::Kind::Error).size() + ui.of(RecordingLinkUi::Kind::Info).size());
    }
    bool lineIdle() const
    {
        return shared.TarminalState == TARMINAL_FREE && test::RequestRegisters::operation(shared) == 0 &&
               !link.exchangeRunning() &&
               !sim.stalled();
    }

    QTemporaryDir dir;
    bool linkedOk = false;
    std::vector<Fault> script;
    Tally* tally = nullptr;
    int changerUnits = 0;
    DiscReads reads{link};
    TitleReception titles{link};
    Uploads uploads{link, titles};
};

// Runs `exchange` under a random fault script for each seed, then once more healed.
// `exchange` returns whether it succeeded with the right data; a run that did not must
// have reported its failure. A failing seed is named for replay.
void soak(const char* kind, int unitsInRun, qint64 boundMs, bool needsLink,
          const std::function<bool(SoakRig&, std::mt19937&, bool faulty, QString& why)>& exchange,
          bool failuresAreSilent = false, const QStringList& faultsLeftOut = {},
          const std::vector<Family>& families = {Family::Every, Family::Pauses, Family::LenFlips, Family::Line})
{
  for (const Family family : families) {
    const std::string familyKind = std::string(kind) + familyName(family);
    Tally tally;
    for (const int seed : seeds(kind)) {
        SCOPED_TRACE(QStringLiteral("replay: TARVEX_SOAK_SEED=%1 ./test_soak --gtest_filter='*%2*' (%3)")
                         .arg(seed)
                         .arg(kind)
                         .arg(QString::fromStdString(familyKind))
                         .toStdString());
        uint32_t kindHash = 2166136261u; // the kind's name, so each kind has scripts of its own
        for (const char c : familyKind)
            kindHash = (kindHash ^ uint8_t(c)) * 16777619u;
        std::mt19937 rng(uint32_t(seed) * 2654435761u + kindHash);
        SoakRig rig(needsLink);
        if (needsLink) {
            ASSERT_TRUE(rig.linkedOk);
        }
        rig.arm(rng, unitsInRun, tally, faultsLeftOut, family);
        ++tally.runs;
        const qint64 start = rig.sim.nowMs();
        // The wire of the run and of the next exchange, for the failure message.
        const auto wire = [&rig, start] {
            QStringList lines = test::transcript(rig.peer(), start);
            if (lines.size() > 120)
                lines = lines.mid(0, 40) + QStringList{"..."} + lines.mid(lines.size() - 80);
            QStringList boxes;
            for (const auto& b : rig.ui.boxes)
                boxes << QStringLiteral("%1 box '%2'").arg(b.atMs).arg(b.message);
            QStringList faults;
            for (const Fault& f : rig.script)
                faults << QStringLiteral("%1 at the changer's unit %2%3")
                              .arg(f.name)
                              .arg(f.atUnit)
                              .arg(f.reached ? QString() : QStringLiteral(" (not reached)"));
            return ("\nfaults: " + faults.join(", ") + "\n" + lines.join("\n") + "\n" + boxes.join("\n")).toStdString();
        };
        QString why;
        const bool ok = exchange(rig, rng, true, why);
        const qint64 took = rig.sim.nowMs() - start;
        tally.longestMs = std::max(tally.longestMs, took);
        ASSERT_TRUE(why.isEmpty()) << why.toStdString() << wire();
        if (ok) {
            ++tally.succeeded;
        } else {
            if (!failuresAreSilent) {
                ASSERT_GE(rig.boxesShown(), 1) << "a failure without a report" << wire();
            }
            ++tally.failedReported;
            QStringList reached;
            for (const Fault& f : rig.script)
                if (f.reached)
                    reached << f.name;
            ++tally.failedWith[reached.join(QStringLiteral(" + "))];
        }
        ASSERT_LE(took, boundMs) << "the exchange outlasted its bound" << wire();
        ASSERT_TRUE(rig.lineIdle()) << "the line is left owned or busy" << wire();

        rig.heal();
        QString whyNext;
        ASSERT_TRUE(exchange(rig, rng, false, whyNext)) << "the next exchange failed " << whyNext.toStdString() << wire();
        ASSERT_TRUE(rig.lineIdle()) << wire();
    }
    tally.print(familyKind.c_str());
  }
}

QByteArray fileContent(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

void writeFile(const QString& path, const QByteArray& content)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(content);
}

} // namespace

// Bounds: the link's tries and times summed, with the 3 s error box. A request with reply
// fails at the latest after 4 ENQs of 100 ms, 4 sends of its frame of 7000 ms, the reply's
// 5000 ms with its NAKs, 4 ACKs of 200 ms for the closing EOT, a drain and the box: about
// 39 s. A one-way key: about 33 s. The title stream and the upload add the time of their
// frames on the wire.
TEST(Soak, LinkStart)
{
    soak("LinkStart", 8, 60'000, false, [](SoakRig& rig, std::mt19937&, bool faulty, QString& why) {
        if (!faulty) {
            rig.link.tmReConnect_Timer(); // the retry after a line-state change
        } else {
            if (rig.link.Rs232cINIT(1) != 0)
                return false;
            rig.link.RS232C_Changer_INIT();
        }
        const bool linked = rig.shared.LinkUp == 1;
        if (linked != (rig.shared.MaxDiscNo == 400))
            why = "the slot count does not follow the link";
        if (!linked && rig.shared.TarminalState != TARMINAL_OFFLINE)
            why = "a failed link start left the line owned";
        if (!linked)
            rig.shared.TarminalState = TARMINAL_FREE; // lineIdle() checks the rest
        return linked;
    });
}

TEST(Soak, Reads)
{
    soak("Reads", 8, 40'000, true, [](SoakRig& rig, std::mt19937& rng, bool, QString& why) {
        const int disc = std::uniform_int_distribution<int>(1, 400)(rng);
        sim::Slot& slot = rig.model().database.slot(disc);
        if (!slot.loaded)
            slot = sim::Slot::audioCd(12); // an empty slot is answered with EOT
        slot.userFile = uint8_t(std::uniform_int_distribution<int>(0, 255)(rng));
        slot.musicType = uint8_t(std::uniform_int_distribution<int>(0, 15)(rng));
        const bool music = rng() % 2;
        LineClaim line = LineClaim::take(rig.link, LineClaim::Use::Read);
        const std::optional<uint8_t> read = music ? rig.reads.Read_Music_Type(line, 1, int16_t(disc))
                                                  : rig.reads.Read_UF_Byte(line, 1, int16_t(disc));
        if (rig.shared.TarminalState == TARMINAL_READ)
            line.release();
        if (!read)
            return false;
        const uint8_t got = *read;
        const uint8_t want = music ? slot.musicType : slot.userFile;
        if (got != want)
            why = QStringLiteral("read %1 for disc %2, the changer holds %3").arg(got).arg(disc).arg(want);
        return true;
    });
}

TEST(Soak, DiscIdAndTrackRange)
{
    // An unreadable disc id fails without a box; the track range read shows its box.
    soak(
        "DiscId", 10, 40'000, true,
        [](SoakRig& rig, std::mt19937& rng, bool, QString& why) {
            const int disc = std::uniform_int_distribution<int>(1, 400)(rng);
            const int tracks = std::uniform_int_distribution<int>(1, 99)(rng);
            rig.model().database.slot(disc) = sim::Slot::audioCd(tracks);
            rig.model().setCurrentDisc(disc);
            TocTable toc;
            int16_t first = 0, last = 0, kind = 0;
            LineClaim line = LineClaim::take(rig.link, LineClaim::Use::Read);
            const bool read = rig.reads.Read_DISC_ID_TOC(line, 1, int16_t(disc), toc, first, last, kind);
            if (rig.shared.TarminalState == TARMINAL_READ)
                line.release();
            if (!read)
                return false;
            if (first != 1 || last != tracks)
                why = QStringLiteral("tracks %1 to %2 read, the disc has 1 to %3").arg(first).arg(last).arg(tracks);
            return true;
        },
        true);
}

TEST(Soak, TitleStream)
{
    // The reference: every disc title as a healthy changer sends it.
    static std::optional<QByteArray> reference;
    const auto readAll = [](SoakRig& rig, const QString& target) {
        TitleRequest request;
        request.unit = 1;
        request.dataKind = READ_ALL_DISC_TITLES;
        request.itemTotal = 400;
        LineClaim line = LineClaim::take(rig.link, LineClaim::Use::Read);
        const bool read = rig.titles.Read_Changer_Text_to_File(line, request, target);
        if (rig.shared.TarminalState == TARMINAL_READ)
            line.release();
        return read;
    };
    if (!reference) {
        SoakRig rig;
        ASSERT_TRUE(rig.linkedOk);
        const QString target = rig.dir.path() + "/tempdisc.txt";
        ASSERT_TRUE(readAll(rig, target));
        reference = fileContent(target);
        ASSERT_GT(reference->count('\n'), 400);
    }
    // A read that received nothing before the changer's end fails without a box. A short
    // frame is left out: on this stream it is a well-formed frame with a shorter title, a
    // title the changer may hold, which no PC could tell from a fault.
    soak(
        "TitleStream", 805, 60'000, true,
        [&](SoakRig& rig, std::mt19937&, bool, QString& why) {
            const QString target = rig.dir.path() + "/tempdisc.txt";
            const QByteArray old = "old list\r\n";
            writeFile(target, old);
            const bool read = readAll(rig, target);
            const QByteArray now = fileContent(target);
            if (!read) {
                if (now != old)
                    why = "a failed read changed the list";
                // Then it forgets the disc and track in the player.
                if (rig.boxesShown() == 0 && (rig.shared.status.CurDiscNo != 0 || rig.shared.status.CurTrackNo != 0))
                    why = "a failure without a report";
                return false;
            }
            if (now != *reference)
                why = QStringLiteral("the list read differs from the changer's (%1 bytes, %2 expected)")
                          .arg(now.size())
                          .arg(reference->size());
            return true;
        },
        true, {QStringLiteral("short frame")});
}

TEST(Soak, UserFileNameUpload)
{
    soak("Upload", 24, 60'000, true, [](SoakRig& rig, std::mt19937& rng, bool, QString& why) {
        UfnFile::Names names;
        for (int i = 0; i < 8; ++i)
            names[size_t(i)] = QByteArray("Name ") + QByteArray::number(int(rng() % 100000));
        UfnFile ufn(rig.shared.DataDir);
        ufn.resetNames();
        const QByteArray before = fileContent(ufn.path());
        LineClaim line = LineClaim::take(rig.link, LineClaim::Use::Title);
        RequestTarget target;
        target.unit = 1;
        const bool sent = rig.uploads.Execute_send_UFN_to_changer(line, target, names, rig.shared.DataDir);
        if (rig.shared.TarminalState == TARMINAL_TITLE)
            line.release();
        if (!sent) {
            if (fileContent(ufn.path()) != before)
                why = "a failed upload changed ufn.txt";
            return false;
        }
        for (int n = 1; n <= 8; ++n) {
            if (rig.model().database.userFileNames[size_t(n - 1)] != names[size_t(n - 1)])
                why = QStringLiteral("the changer holds '%1' as name %2").arg(
                    QString::fromLatin1(rig.model().database.userFileNames[size_t(n - 1)])).arg(n);
            if (ufn.name(n) != names[size_t(n - 1)])
                why = QStringLiteral("ufn.txt holds '%1' as name %2").arg(QString::fromLatin1(ufn.name(n))).arg(n);
        }
        return true;
    });
}

TEST(Soak, Keys)
{
    soak("Keys", 6, 35'000, true, [](SoakRig& rig, std::mt19937& rng, bool, QString& why) {
        static const int16_t keys[] = {KEY_STOP, KEY_PLAY, KEY_PAUSE, KEY_REPEAT, KEY_SKIP_FORWARD};
        const int16_t key = keys[rng() % 5];
        const size_t before = rig.peer().wire().size();
        LineClaim line = LineClaim::take(rig.link, LineClaim::Use::Audio);
        const bool done = rig.link.Key_Code_Output(line, 1, KEY_GROUP, key);
        if (rig.shared.TarminalState == TARMINAL_AUDIO)
            line.release();
        if (!done)
            return false;
        bool sent = false;
        const auto& wire = rig.peer().wire();
        for (size_t i = before; i < wire.size(); ++i)
            sent = sent || (wire[i].fromPc && sim::byteAt(wire[i].unit, 2) == Key_Frame &&
                            sim::byteAt(wire[i].unit, 7) == uint8_t(key));
        if (!sent)
            why = "a key reported as sent never reached the changer";
        return true;
    });
}

TEST(Soak, Reports)
{
    // A report either arrives whole or not at all: the PC never takes a damaged one. The
    // changer offers it again a few times; the next one, healthy, arrives.
    soak(
        "Reports", 6, 30'000, true,
        [](SoakRig& rig, std::mt19937& rng, bool faulty, QString& why) {
            const int16_t oldDisc = rig.shared.status.CurDiscNo;
            int disc = oldDisc;
            while (disc == oldDisc) {
                disc = std::uniform_int_distribution<int>(1, 400)(rng);
            }
            rig.model().setCurrentDisc(disc);
            rig.peer().sendStatusReport();
            rig.sim.runForMs(8000);
            const int16_t now = rig.shared.status.CurDiscNo;
            if (now != disc && (faulty ? now != oldDisc : true))
                why = QStringLiteral("disc %1 taken from a report of disc %2 (was %3)").arg(now).arg(disc).arg(oldDisc);
            if (rig.shared.LinkUp != 1)
                why = "the link was dropped";
            return now == disc;
        },
        true);
}

namespace {

// A title stream of a shape the frame rules allow, drawn at random, with what the read
// must store: every title whole and once.
struct StreamShape {
    uint8_t dataKind = READ_ALL_DISC_TITLES;
    std::vector<QByteArray> frames;
    QByteArray stored;
    std::set<size_t> lostAcks; // frames whose ACK the changer does not hear: it sends them again
};

StreamShape drawShape(std::mt19937& rng)
{
    const auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const auto chance = [&](int percent) { return pick(1, 100) <= percent; };
    StreamShape shape;
    const int read = pick(0, 4);
    shape.dataKind = read <= 1 ? READ_ALL_DISC_TITLES : read <= 3 ? READ_ONE_DISC : READ_USER_FILE_NAMES;

    if (shape.dataKind == READ_USER_FILE_NAMES) {
        std::vector<int> order = {1, 2, 3, 4, 5, 6, 7, 8};
        std::shuffle(order.begin(), order.end(), rng);
        order.resize(size_t(pick(1, 8)));
        std::vector<QByteArray> names;
        for (const int n : order) {
            const QByteArray name = "Name " + QByteArray::number(n) + char('a' + pick(0, 25));
            if (chance(15))
                shape.frames.push_back(test::titleFrame(TITLE_DISC, n, "Disc")); // not a name
            shape.frames.push_back(test::titleFrame(TITLE_USER_FILE, 1 << (n - 1), name));
            if (chance(10))
                shape.lostAcks.insert(shape.frames.size() - 1); // sent again: the ACK was lost
            if (names.size() < size_t(n))
                names.resize(size_t(n));
            names[size_t(n - 1)] = name;
        }
        if (chance(30))
            shape.frames.push_back(test::textFrame(uint8_t(pick(2, 255)), TITLE_USER_FILE, pick(0, 255), test::code(1)));
        shape.stored = RecordFile::encodeAll(names);
        return shape;
    }

    // Records in the order their first blocks come: header (none for a title of no kind),
    // text.
    std::vector<std::pair<QByteArray, QByteArray>> records;
    const auto marks = [](int kind) { return QByteArray(kind == TITLE_DISC ? "##" : kind == TITLE_TRACK ? "#" : "###"); };
    // One title, whole or in blocks; the continuations numbered 2, 2, ... or 2, 3, ... or
    // at random; some of them equal to the block before, byte for byte ("Na ", "na ", "na ",
    // or blanks), which are blocks of their own.
    const auto title = [&](uint8_t kind, int item, const QByteArray& base) {
        QByteArray text = base;
        if (chance(12)) {
            static const QByteArray pieces[] = {"na ", "5", "        ", "CC", " "};
            const QByteArray piece = pieces[pick(0, 4)];
            const int times = pick(2, 3);
            const uint8_t block = uint8_t(pick(0, 1) == 0 ? 2 : pick(2, 255));
            shape.frames.push_back(test::textFrame(1, kind, item, base));
            for (int i = 0; i < times; ++i) {
                shape.frames.push_back(test::textFrame(block, kind, item, piece));
                text += piece;
                if (chance(8))
                    shape.lostAcks.insert(shape.frames.size() - 1); // sent again: the ACK was lost
            }
        } else if (chance(50)) {
            shape.frames.push_back(test::titleFrame(kind, item, text));
        } else {
            const int pieces = std::min<int>(pick(1, 4), int(text.size()));
            const int numbering = pick(0, 2);
            qsizetype at = 0;
            for (int i = 0; i < pieces; ++i) {
                const qsizetype len = i == pieces - 1 ? text.size() - at : 1 + pick(0, int(text.size() - at) - (pieces - i));
                const uint8_t block = i == 0 ? 1 : numbering == 0 ? 2 : numbering == 1 ? uint8_t(i + 1) : uint8_t(pick(2, 255));
                shape.frames.push_back(test::textFrame(block, kind, item, text.mid(at, len)));
                at += len;
            }
        }
        records.emplace_back(marks(kind) + QByteArray::number(item), text);
        if (chance(8))
            shape.lostAcks.insert(shape.frames.size() - 1); // sent again: the ACK was lost
    };
    // Frames of other kinds, anywhere.
    int loose = 0;
    const auto noise = [&] {
        switch (pick(0, 5)) {
        case 0: {
            const QByteArray text = "Loose " + QByteArray::number(++loose);
            shape.frames.push_back(test::titleFrame(0, pick(0, 400), text));
            records.emplace_back(QByteArray(), text);
            break;
        }
        case 1:
            shape.frames.push_back(test::titleFrame(uint8_t(pick(4, 7)), pick(0, 400), "Other"));
            break;
        case 2:
            shape.frames.push_back(test::titleFrame(TITLE_USER_FILE, 1 << pick(0, 7), "Name"));
            break;
        case 3: {
            const QByteArray text = "Kind text " + QByteArray::number(++loose);
            shape.frames.push_back(test::textFrame(1, uint8_t(pick(0, 1) * 4), pick(0, 400), text));
            records.emplace_back(QByteArray(), text);
            break;
        }
        case 4: // a continuation whose first block never came
            shape.frames.push_back(test::textFrame(uint8_t(pick(2, 9)), uint8_t(pick(0, 1) * 4), pick(0, 400), "x"));
            break;
        default:
            shape.frames.push_back(test::textFrame(2, TITLE_TRACK, 900 + pick(0, 99), "y")); // no such record
            break;
        }
    };
    const auto suffix = [&] { return QByteArray(1, char('a' + pick(0, 25))) + QByteArray(size_t(pick(0, 20)), char('A' + pick(0, 25))); };

    const bool discList = shape.dataKind == READ_ALL_DISC_TITLES;
    const uint8_t itemKind = discList ? TITLE_DISC : TITLE_TRACK;
    const int count = discList ? pick(1, 60) : pick(1, 20);
    std::vector<int> items;
    for (int i = discList ? 1 : pick(0, 1); i <= count; ++i)
        if (!chance(10)) // left out
            items.push_back(i);
    if (items.empty())
        items.push_back(count); // a stream that stores nothing fails by rule; tested apart
    if (chance(15) && items.size() >= 2)
        std::swap(items[0], items[size_t(pick(1, int(items.size()) - 1))]); // out of order
    const int artistAt = chance(40) ? pick(0, int(items.size())) : -1;
    const int discAt = !discList && chance(70) ? pick(0, int(items.size())) : -1;
    for (size_t k = 0; k <= items.size(); ++k) {
        if (chance(5))
            noise();
        if (int(k) == discAt)
            title(TITLE_DISC, 5, "Disc " + suffix());
        if (int(k) == artistAt)
            title(TITLE_ARTIST, discList ? pick(1, 400) : 5, "Band " + suffix());
        if (k < items.size())
            title(itemKind, items[k], (discList ? "Disc " : "Song ") + QByteArray::number(items[k]) + ' ' + suffix());
    }
    if (chance(30)) {
        // The end mark, naming the last item, the next one, or any.
        const int which = pick(0, 2);
        const int item = which == 2 ? pick(0, 500) : which == 0 ? items.back() : items.back() + 1;
        shape.frames.push_back(test::textFrame(uint8_t(pick(2, 255)), itemKind, item, test::code(1)));
        const QByteArray header = marks(itemKind) + QByteArray::number(item);
        for (auto it = records.rbegin(); it != records.rend(); ++it)
            if (it->first == header) {
                it->second = itemKind == TITLE_ARTIST ? "* NO NAME *" : "* NO TITLE *";
                break;
            }
    }
    for (const auto& [header, text] : records) {
        if (!header.isEmpty())
            shape.stored += header + "\r\n";
        shape.stored += text + "\r\n32\r\n0\r\n0\r\n";
    }
    return shape;
}

} // namespace

// Title streams of every shape the frame rules allow, under a misbehaving line: a read that
// ends well holds every title whole and once; only a fault that ends the exchange (the
// changer's EOT for the PC's request) may fail it, with its box.
TEST(Soak, TitleStreamShapes)
{
    soak(
        "TitleStreamShapes", 60, 60'000, true,
        [](SoakRig& rig, std::mt19937& rng, bool faulty, QString& why) {
            const StreamShape shape = drawShape(rng);
            rig.peer().setCommandHandler(0x00, 0x01, [frames = shape.frames](const sim::Request&) { return frames; });
            rig.peer().faults.lostAckFrames = shape.lostAcks;
            const QString target = shape.dataKind == READ_USER_FILE_NAMES ? rig.shared.DataDir + "ufn.txt"
                                                                          : rig.dir.path() + "/texttmp.txt";
            const QByteArray old = "old\r\n";
            writeFile(target, old);
            TitleRequest request;
            request.unit = 1;
            request.dataKind = shape.dataKind;
            request.itemTotal = shape.dataKind == READ_USER_FILE_NAMES ? 8 : 400;
            request.discNo = shape.dataKind == READ_ONE_DISC ? 5 : 0;
            LineClaim line = LineClaim::take(rig.link, LineClaim::Use::Read);
            const bool read = rig.titles.Read_Changer_Text_to_File(line, request, target);
            if (rig.shared.TarminalState == TARMINAL_READ)
                line.release();
            const QByteArray now = fileContent(target);
            if (!read) {
                if (now != old)
                    why = "a failed read changed the file";
                const bool ended = std::any_of(rig.script.begin(), rig.script.end(), [](const Fault& f) {
                    return f.reached && f.name == "EOT for frame";
                });
                if (!faulty || !ended)
                    why = "a read of a stream the changer may send failed";
                return false;
            }
            if (now != shape.stored)
                why = QStringLiteral("stored:\n%1\nexpected:\n%2")
                          .arg(QString::fromLatin1(now), QString::fromLatin1(shape.stored));
            return true;
        },
        false, {}, {Family::Line});
}

