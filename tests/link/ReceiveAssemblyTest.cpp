#include "link/ReceiveAssembly.h"
#include "sim/SimFrames.h"
#include "support/LinkRig.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace tarvex;

namespace {

QByteArray hex(const QString& h)
{
    return QByteArray::fromHex(h.toLatin1());
}

// A frame of type FDh with `len` data bytes of 41h.
QByteArray longFrame(int len)
{
    QByteArray f;
    f.append('\x02');
    f.append('\xFD');
    f.append(char(len % 256));
    f.append(char(len / 256));
    f.append(QByteArray(len, 'A'));
    unsigned sum = 0;
    for (int i = 1; i < f.size(); ++i)
        sum += uint8_t(f.at(i));
    f.append(char((256 - sum % 256) % 256));
    return f;
}

// Steps: "F <hex>" a receive event with these bytes, "Q" the line goes quiet, "T <hex>" a
// consumer takes the slot and must find these bytes (nothing for a free slot), "S <hex>" the
// slot must hold these bytes (nothing: free), "A <n>" the assembly must hold n bytes, "P <hex>"
// the PC sends a unit starting with this byte.
struct AssemblyCase {
    const char* name;
    QStringList steps;
};

const QString statusFrame = QStringLiteral("02 12 0B 00 02 2C 01 00 05 00 00 20 01 00 00 8E");

} // namespace

TEST(ReceiveAssembly, FedChunkByChunk)
{
    const QString f255 = QString::fromLatin1(longFrame(250).toHex(' '));
    const QString head251 = QString::fromLatin1(longFrame(251).left(4).toHex(' '));
    const QString rest251 = QString::fromLatin1(longFrame(251).mid(4).toHex(' '));
    const std::vector<AssemblyCase> cases = {
        {"a frame split over several events is handed on with its last byte",
         {"F 02 12", "S", "F 0B 00 02 2C 01", "S", "A 7", "F 00 05 00 00 20 01 00 00", "S", "F 8E",
          "S " + statusFrame, "A 0"}},
        {"a control byte that arrives while the slot is occupied moves in as it is freed",
         {"F 05", "F 06", "S 05", "T 05", "S 06", "T 06", "T"}},
        {"control bytes behind an occupied slot are all handed on, in order",
         {"F 05", "F 06", "F 04", "T 05", "T 06", "T 04", "T"}},
        {"a frame completed while the slot is occupied moves in as it is freed",
         {"F 05", "F " + statusFrame, "A 0", "T 05", "S " + statusFrame, "T " + statusFrame, "T"}},
        {"bytes behind a unit in the same event form the next units",
         {"F 06 05 04", "T 06", "T 05", "T 04", "T", "F " + statusFrame + " 06", "T " + statusFrame, "T 06"}},
        {"a frame behind a unit in the same event, then its last bytes in the next",
         {"F 06 02 12 0B 00", "T 06", "S", "A 4", "F 02 2C 01 00 05 00 00 20 01 00 00 8E", "T " + statusFrame}},
        {"a stray 00h before a frame goes alone, in the same event", {"F 00 " + statusFrame, "T " + statusFrame}},
        {"a stray FFh before a frame goes alone, in an event of its own",
         {"F FF", "A 0", "S", "F " + statusFrame, "T " + statusFrame}},
        {"a stray byte right after a frame, then the next unit at once",
         {"F " + statusFrame + " 7F", "T " + statusFrame, "A 0", "F 06", "T 06"}},
        {"stray bytes inside a frame's place: the frame behind them is whole",
         {"F 05", "F 33 44 02 12 0B", "T 05", "S", "F 00 02 2C 01 00 05 00 00 20 01 00 00 8E", "T " + statusFrame}},
        {"LEN 250 gives a 255-byte unit whatever it holds", {"F " + f255, "T " + f255}},
        {"LEN 251 is lost as soon as its length shows; an 04h in its rest is no EOT",
         {"F " + head251, "A 0", "F " + rest251, "F 04", "A 0", "S", "Q", "T 02", "F 06", "T 06"}},
        {"a frame whose bytes stop coming is lost when the line goes quiet",
         {"F 02 12 0B 00 02 2C", "Q", "A 0", "T 02", "P 06", "F 05", "T 05"}},
        {"a cut frame's late rest, then the frame sent again after the NAK",
         {"F 02 12 0B 00 02 2C", "Q", "T 02", "P 15", "F 01 00 05 00 00 20 01 00 00", "S",
          "F 8E " + statusFrame + " 04", "T " + statusFrame, "T 04"}},
        {"a cut frame's rest, a quiet line, then the frame sent again: one mark",
         {"F 02 12 0B 00 02 2C", "Q", "T 02", "P 15", "F 01 00 05 00 00 20 01 00 00 8E", "Q", "S", "T",
          "F " + statusFrame, "T " + statusFrame}},
        {"a cut frame's rest that reads like a frame and like EOT is still its rest",
         {"F 02 12 0B 00 02", "Q", "T 02", "P 15", "F 04 04 04 02 00 00 00 00 04 CB 04", "Q", "S", "T",
          "F " + statusFrame, "T " + statusFrame}},
        {"the changer's EOT behind a cut frame's rest is a unit", {"F 02 12 0B 00 02 2C", "Q", "T 02", "P 15",
          "F 01 00 05 00 00 20 01 00 00 8E 04", "T 04"}},
        {"a cut frame whose rest never comes and is not asked again: a lone control byte is a unit",
         {"F 02 12 0B 00 02 2C", "Q", "T 02", "F 05", "S", "Q", "T 05"}},
        {"a cut frame sent again cut: lost again",
         {"F 02 12 0B 00 02 2C", "Q", "T 02", "P 15", "F 02 12 0B 00 02 2C", "Q", "T 02", "P 04", "F 06", "T 06"}},
        {"a wrong checksum (LEN 01h for 0Bh): the 04h and the rest up to the quiet line are no units",
         {"F 02 12 01 00 02 2C 01 00 05 00 04 20 01 00 00 8E", "S", "F 04 06", "S", "Q", "T 02", "F 06", "T 06"}},
        {"a wrong checksum in a whole frame", {"F 02 12 0B 00 02 2C 01 00 05 00 00 20 01 00 00 8F", "S", "Q", "T 02", "T"}},
        {"a quiet line keeps complete units", {"F 05 06", "Q", "T 05", "T 06"}},
        {"a frame holding 1Ah is a frame like any other",
         {"F 02 12 0B 00 02 1A 00 00 05 00 00 20 01 00 00 A1", "T 02 12 0B 00 02 1A 00 00 05 00 00 20 01 00 00 A1"}},
    };
    for (const AssemblyCase& c : cases) {
        SCOPED_TRACE(c.name);
        ReceiveAssembly rx;
        int n = 0;
        for (const QString& step : c.steps) {
            SCOPED_TRACE(QStringLiteral("step %1: %2").arg(++n).arg(step).toStdString());
            const QChar op = step.at(0);
            const QByteArray bytes = hex(step.mid(1));
            if (op == 'F') {
                rx.receive(bytes);
            } else if (op == 'Q') {
                rx.lineQuiet();
            } else if (op == 'T') {
                EXPECT_EQ(rx.take().toHex(' '), bytes.toHex(' '));
            } else if (op == 'S') {
                EXPECT_EQ(rx.RxMsg.left(rx.RxMsgLen).toHex(' '), bytes.toHex(' '));
                EXPECT_EQ(rx.RxMsgLen, bytes.size());
            } else if (op == 'P') {
                rx.pcSends(uint8_t(bytes.at(0)));
            } else if (op == 'A') {
                EXPECT_EQ(rx.RxAssembly.size(), step.mid(2).toInt());
            }
        }
    }
}


// ---- The link's receive side -------------------------------------------------------------

namespace {

// Units on the wire with the simulated time in microseconds, as "<us> PC|CH <hex>".
struct TimedWire {
    explicit TimedWire(test::LinkRig& rig)
    {
        rig.peer().onWire = [this, &rig](const sim::WireEntry& e) {
            lines << QStringLiteral("%1 %2 %3").arg(rig.sim.nowUs()).arg(e.fromPc ? "PC" : "CH", sim::hexOf(e.unit));
        };
    }
    QStringList lines;
};

// A linked rig whose reports after the link start are over.
void linkUp(test::LinkRig& rig)
{
    ASSERT_TRUE(rig.connect());
    rig.sim.runForMs(1000);
    ASSERT_TRUE(rig.peer().idle());
    rig.peer().clearWire();
}

} // namespace

// A report's ENQ that lands in a free slot is answered in the same instant, not at the
// pump's next tick; so is every later unit of the transfer.
TEST(LinkReceive, AUnitThatLandsInAFreeSlotIsHandledAtOnce)
{
    test::LinkRig rig;
    linkUp(rig);
    TimedWire wire(rig);
    rig.sim.runForMs(7);
    const qint64 t = rig.sim.nowUs();
    rig.model().disc = 300;
    rig.peer().sendStatusReport();
    rig.sim.runForMs(100);
    const QString report = sim::hexOf(sim::makeFrame(0x12, rig.model().statusReportData()));
    EXPECT_EQ(wire.lines, QStringList({QStringLiteral("%1 CH 05").arg(t), QStringLiteral("%1 PC 06").arg(t),
                                       QStringLiteral("%1 CH %2").arg(t).arg(report),
                                       QStringLiteral("%1 PC 06").arg(t), QStringLiteral("%1 CH 04").arg(t),
                                       QStringLiteral("%1 PC 06").arg(t)}));
    EXPECT_EQ(rig.shared.status.CurDiscNo, 300);
    EXPECT_FALSE(rig.link.TmWait.enabled()) << "with the slot empty the pump sleeps";
}

// A frame whose bytes stop coming ends at a quiet line of ChangerLink::LineGapMs; a pause
// shorter than that is part of a healthy frame.
TEST(LinkReceive, AnUnfinishedFrameEndsAtTheGap)
{
    const int gap = ChangerLink::LineGapMs;
    const QByteArray report = sim::makeFrame(0x12, QByteArray::fromHex("01 2C01 00 0500 00 20 01 00 00"));
    struct Case {
        const char* name;
        int pauseMs;
        bool decoded;
    };
    for (const Case& c : {Case{"a pause just under the gap inside the report", gap - 1, true},
                          Case{"a pause just over the gap inside the report", gap + 1, false}}) {
        SCOPED_TRACE(c.name);
        test::LinkRig rig;
        linkUp(rig);
        rig.peer().sendUnits({sim::control(sim::kENQ)});
        rig.peer().sendUnits({report.left(6)}, 1);
        rig.peer().sendUnits({report.mid(6)}, 1 + c.pauseMs);
        rig.peer().sendUnits({sim::control(sim::kEOT)}, 2 + c.pauseMs);
        rig.sim.runForMs(500);
        EXPECT_EQ(rig.shared.status.CurDiscNo, c.decoded ? 300 : 1);
        // Nothing of the lost frame's rest is taken for a unit: the decoder asks for the
        // frame again once when the line is quiet, and the changer's EOT behind the rest
        // ends the transfer.
        EXPECT_EQ(test::sentBy(rig.peer(), true),
                  c.decoded ? QStringList({"06", "06", "06"}) : QStringList({"06", "15", "06"}));
        EXPECT_EQ(rig.shared.TarminalState, TARMINAL_FREE);
    }
}

// A cut frame announcing LEN 250 on an idle line: the changer's next report is answered
// once the line has been quiet for the gap, not swallowed into the frame.
TEST(LinkReceive, ACutFrameDoesNotSwallowTheNextReport)
{
    test::LinkRig rig;
    linkUp(rig);
    TimedWire wire(rig);
    const qint64 t = rig.sim.nowUs();
    rig.peer().sendUnits({QByteArray::fromHex("02 12 FA 00 01 2C 01")});
    rig.model().disc = 300;
    rig.sim.scheduleMs(ChangerLink::LineGapMs + 1, [&] { rig.peer().sendStatusReport(); });
    rig.sim.runForMs(200);
    const qint64 enqAt = t + (ChangerLink::LineGapMs + 1) * 1000;
    ASSERT_GE(wire.lines.size(), 3);
    EXPECT_EQ(wire.lines.mid(1, 2), QStringList({QStringLiteral("%1 CH 05").arg(enqAt),
                                                  QStringLiteral("%1 PC 06").arg(enqAt)}));
    EXPECT_EQ(rig.shared.status.CurDiscNo, 300);
}

// After a NAK, bytes inside the lost frame's rest or inside the resend can make a whole
// frame with a good checksum (02 00 00 00 00: a zero-length frame whose checksum is 0, as a
// no-disc slot's item and attribute bytes give). Only a frame that fits the place the
// consumer waits at is taken for the frame sent again.
TEST(ReceiveAssembly, AFrameAskedAgainIsKnownByItsPlace)
{
    // A title frame whose text holds 02 00 00 00 00.
    const QByteArray frame = sim::makeFrame(0xFE, QByteArray::fromHex("01 01 0500 00 00 00 41 02 00 00 00 00 42"));
    ASSERT_TRUE(frame.contains(QByteArray::fromHex("02 00 00 00 00")));
    for (const int split : {12, 14, 17}) { // the resend cut before, inside and after its own false frame
        SCOPED_TRACE(split);
        ReceiveAssembly rx;
        rx.receive(frame.left(6));
        rx.lineQuiet();
        ASSERT_TRUE(ReceiveAssembly::isLostFrameMark(rx.take()));
        rx.resendFits = [](const QByteArray& f) { return uint8_t(f.at(1)) == 0xFE && f.size() >= 12; };
        rx.pcSends(0x15);
        rx.receive(frame.mid(6) + frame.left(split)); // the rest, the resend in part
        EXPECT_FALSE(rx.slotFull());
        rx.receive(frame.mid(split));
        EXPECT_EQ(rx.take().toHex(' '), frame.toHex(' '));
        EXPECT_FALSE(rx.slotFull());
    }
}
