// The bench's reading of the simulator's line log: only a title read that carried every
// slot's frame and that the changer ended counts as measured.

#include "bench/LineLog.h"
#include "link/ChangerIds.h"
#include "link/FrameCodec.h"

#include <gtest/gtest.h>

using namespace tarvex;
using namespace tarvex::bench;

namespace {

struct Log {
    std::vector<LineEvent> ev;
    qint64 ns = 0;
    Log& pc(const QByteArray& b)
    {
        ev.push_back({true, ns += 1'000'000, b});
        return *this;
    }
    Log& ch(const QByteArray& b)
    {
        ev.push_back({false, ns += 1'000'000, b});
        return *this;
    }
};

const QByteArray Enq(1, '\x05'), Ack(1, '\x06'), Eot(1, '\x04');

QByteArray titleFrame(int disc)
{
    QByteArray f = QByteArray::fromHex("02fe0800010100002000000041");
    f[6] = char(disc & 0xFF);
    f[7] = char(disc >> 8);
    return f;
}

QByteArray readCommand()
{
    FrameParams f;
    f.FrameUnit = 1;
    f.DataKind = 1;
    f.ItemTotal = 400;
    return buildCommandFrame(f, CMD_READ_TITLES.cmd, CMD_READ_TITLES.sub);
}

// The read's opening as the program makes it; its frames for discs 1 to `frames`, each acknowledged.
Log readOf(int frames)
{
    Log log;
    log.pc(Enq).ch(Ack).pc(readCommand()).ch(Ack).pc(Ack);
    for (int n = 1; n <= frames; ++n)
        log.ch(titleFrame(n)).pc(Ack);
    return log;
}

TEST(BenchLineLog, OnlyAReadTheChangerEndedWithEveryFrameIsComplete)
{
    // The whole read, its closing ACK sharing a read with the next exchange's ENQ.
    Log whole = readOf(Slots);
    whole.ch(Eot).pc(Ack + Enq).ch(Ack);
    TitleRead r = titleRead(whole.ev);
    EXPECT_EQ(r.state, TitleRead::Complete) << qPrintable(r.why);
    EXPECT_EQ(r.frames, Slots);
    EXPECT_GT(r.seconds, 0);
    EXPECT_EQ(r.bytes, 1 + 1 + 1 + readCommand().size() + 1 + 1 + Slots * (13 + 1) + 1);

    // The PC ended the stream with EOT; the next exchange's EOT and ACK are not its end.
    Log aborted = readOf(3);
    aborted.pc(Eot).ch(Ack).pc(Enq).ch(Ack).pc(readCommand()).ch(Ack).ch(Eot).pc(Ack);
    r = titleRead(aborted.ev);
    EXPECT_EQ(r.state, TitleRead::Failed);
    EXPECT_TRUE(r.why.contains("EOT after 3 of 400")) << qPrintable(r.why);

    // A frame missing, or the changer's EOT not acknowledged.
    Log short_ = readOf(Slots - 1);
    short_.ch(Eot).pc(Ack);
    r = titleRead(short_.ev);
    EXPECT_EQ(r.state, TitleRead::Failed);
    EXPECT_TRUE(r.why.contains("399 of 400")) << qPrintable(r.why);
    Log unanswered = readOf(Slots);
    unanswered.ch(Eot).pc(Enq);
    EXPECT_EQ(titleRead(unanswered.ev).state, TitleRead::Failed);

    // Still going, and not yet asked for.
    r = titleRead(readOf(10).ev);
    EXPECT_EQ(r.state, TitleRead::Running);
    EXPECT_EQ(r.frames, 10);
    Log linking;
    linking.pc(Enq).ch(Ack);
    EXPECT_EQ(titleRead(linking.ev).state, TitleRead::NotStarted);
}

} // namespace
