#include "link/ReceiveAssembly.h"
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

// Steps: "F <hex>" a receive event with these bytes, "P" a pump tick, "T <hex>" a consumer
// takes the slot and must find these bytes (nothing for a free slot), "S <hex>" the slot
// must hold these bytes (nothing: free), "A <n>" the assembly must hold n bytes.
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
        {"an ACK that arrives while the slot is occupied is parked and moved by the pump",
         {"F 05", "F 06", "S 05", "P", "S 05", "T 05", "S", "P", "S 06"}},
        {"of two parked bytes only the second is handed on",
         {"F 05", "F 06", "F 04", "T 05", "P", "T 04", "P", "T"}},
        {"a frame completed while the slot is occupied waits for the next receive event",
         {"F 05", "F " + statusFrame, "T 05", "P", "S", "A 16", "F 06", "T " + statusFrame, "P", "T"}},
        {"bytes behind a unit in the same event are discarded",
         {"F 06 05 04", "T 06", "P", "T", "F " + statusFrame + " 06", "T " + statusFrame, "P", "T"}},
        {"a first byte 00h throws away everything assembled", {"F 00 02 12 0B", "A 0", "S", "F 06", "T 06"}},
        {"a first byte FFh throws away everything assembled", {"F FF 06", "A 0", "S", "F 05", "T 05"}},
        {"LEN 250 gives a 255-byte unit whatever it holds", {"F " + f255, "T " + f255}},
        {"LEN 251 is dropped as soon as its length shows",
         {"F " + head251, "A 0", "F " + rest251, "A 0", "S", "F 06", "T 06"}},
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
            } else if (op == 'P') {
                rx.movePendingByte();
            } else if (op == 'T') {
                EXPECT_EQ(rx.take().toHex(' '), bytes.toHex(' '));
            } else if (op == 'S') {
                EXPECT_EQ(rx.RxMsg.left(rx.RxMsgLen).toHex(' '), bytes.toHex(' '));
                EXPECT_EQ(rx.RxMsgLen, bytes.size());
            } else if (op == 'A') {
                EXPECT_EQ(rx.RxAssembly.size(), step.mid(2).toInt());
            }
        }
    }
}

// The 2 ms pump (awake while something waits) moves a parked byte at its first tick after
// the slot was freed, and the
// receive assembly follows every receive event of the port.
TEST(ReceiveAssembly, ThePumpMovesAParkedByteOnItsNextTick)
{
    test::LinkRig rig;
    rig.changer.peer.faults.silent = true;
    ASSERT_EQ(rig.link.Rs232cINIT(1), 0);
    rig.shared.TarminalState = TARMINAL_AUDIO; // the report decoder keeps away
    rig.sim.scheduleUs(1000, [&] { rig.sim.line().farWrite(hex("05")); });
    rig.sim.scheduleUs(1500, [&] { rig.sim.line().farWrite(hex("06")); });
    // The pump wakes with the first unit (1 ms) and ticks at 3 ms and 5 ms.
    rig.sim.scheduleUs(4500, [&] { EXPECT_EQ(rig.link.rx.take(), hex("05")); });
    rig.sim.scheduleUs(4900, [&] {
        EXPECT_EQ(rig.link.rx.RxMsgLen, 0) << "the slot stays free until the pump ticks";
        EXPECT_EQ(rig.link.rx.PendingFlag, 1);
    });
    rig.sim.runForMs(5); // the tick at 5 ms
    EXPECT_EQ(rig.link.rx.take(), hex("06"));
    EXPECT_EQ(rig.link.rx.PendingFlag, 0);
    rig.sim.runForMs(4);
    EXPECT_FALSE(rig.link.TmWait.enabled()) << "with nothing waiting the pump sleeps";
}
