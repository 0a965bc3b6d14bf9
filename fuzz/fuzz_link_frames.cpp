// The changer's frames through the link on simulated time: a report the changer starts
// (the report decoder), or the reply frames of one of the PC's requests (the decoders of
// the disc id and table of contents, track range, user-file byte, music type, program
// list, permission, the title memory check and the title streams). Every exchange ends
// with the line free, and a report with a wrong checksum changes nothing.
#include "FuzzSupport.h"
#include "link/DiscReads.h"
#include "link/FrameCodec.h"
#include "link/TitleReception.h"
#include "link/Uploads.h"
#include "sim/InProcessChanger.h"
#include "tests/support/RequestRegisters.h"

#include <fuzzer/FuzzedDataProvider.h>

using namespace tarvex;

namespace {

// Up to 250 data bytes; of the eight choices below, one spoils the checksum, one the LEN byte, and
// six leave the frame well formed.
QByteArray someFrame(FuzzedDataProvider& in, uint8_t type)
{
    const std::string d = in.ConsumeRandomLengthString(250);
    QByteArray frame = fuzz::wholeFrame(type, QByteArray(d.data(), qsizetype(d.size())));
    switch (in.ConsumeIntegralInRange<int>(0, 7)) {
    case 0:
        frame[frame.size() - 1] = char(frame.at(frame.size() - 1) + 1); // a bad checksum
        break;
    case 1:
        // frame[2] is LEN's low byte, so the length no longer matches the data.
        frame[2] = char(in.ConsumeIntegral<uint8_t>()); // LEN no longer tells the data
        break;
    default:
        break;
    }
    return frame;
}

bool sameStatus(const ChangerStatus& a, const ChangerStatus& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Plays the changer starting a report: ENQ, the frame, EOT, with simulated time after each so the
// link answers each step.
void report(FuzzedDataProvider& in)
{
    fuzz::LinkBench bench;
    SimSerialLine& line = bench.sim.line();
    // Half the reports are status reports, a quarter mode reports, a quarter any type byte.
    const uint8_t type = in.ConsumeBool() ? Status_Report : (in.ConsumeBool() ? Mode_Report : in.ConsumeIntegral<uint8_t>());
    const QByteArray frame = someFrame(in, type);
    const ChangerStatus before = bench.shared.status;
    line.farWrite(QByteArray(1, char(ENQ)));
    bench.sim.runForMs(20);
    line.farWrite(frame);
    bench.sim.runForMs(20);
    line.farWrite(QByteArray(1, char(EOT)));
    bench.sim.runForMs(500);
    // Only frames whose checksum does not verify must leave the status exactly as it was.
    if (Check_Sum_Verify(frame, int(frame.size())) != 0)
        fuzz::check(sameStatus(before, bench.shared.status), "a report with a wrong checksum was taken", frame);
    fuzz::check(!bench.link.exchangeRunning() && !bench.link.reportRunning(), "the report exchange did not end");
}

void request(FuzzedDataProvider& in)
{
    fuzz::LinkBench bench;
    sim::InProcessChanger changer(bench.sim);
    std::vector<QByteArray> frames;
    const int which = in.ConsumeIntegralInRange<int>(0, 7);
    // Indexed by the same which as the switch below, so each request mostly receives the reply
    // type it asks for; Text_Frame goes with the title stream read in the default branch.
    static const uint8_t replyTypes[] = {DISC_ID_Reply, TNO_Reply,           User_File_Reply, Music_Type_Reply,
                                         PGM_List_Frame, Command_Status_Reply, Title_Frame,     Text_Frame};
    const int count = in.ConsumeIntegralInRange<int>(1, 4);
    for (int i = 0; i < count; ++i)
        frames.push_back(someFrame(in, in.ConsumeBool() ? replyTypes[which] : in.ConsumeIntegral<uint8_t>()));
    // The frames are captured by value, and every listed command gets the same replies.
    const auto answer = [frames](const sim::Request&) { return frames; };
    for (const CommandCode c : {CMD_READ_TITLES, CMD_READ_TNO, CMD_READ_DISC_ID, CMD_READ_USER_FILE,
                                CMD_READ_MUSIC_TYPE, CMD_READ_PGM, CMD_SET_TITLE, CMD_SET_UFN, CMD_SET_PGM})
        changer.peer.setCommandHandler(c.cmd, c.sub, answer);

    Shared& s = bench.shared;
    const auto disc = int16_t(in.ConsumeIntegralInRange<int>(1, 400));
    const uint8_t dataKind = in.ConsumeIntegral<uint8_t>();
    const auto itemTotal = int16_t(in.ConsumeIntegralInRange<int>(0, 400));
    // What an earlier request left: the track range read sends its data kind.
    FrameParams& left = test::RequestRegisters::frame(s);
    // Set as an earlier request would leave them, since the track range read sends its data kind.
    left.DataKind = dataKind;
    left.ItemTotal = itemTotal;
    DiscReads reads(bench.link);
    TitleReception titles(bench.link);
    Uploads uploads(bench.link, titles);
    // The line is claimed for reading before any request runs.
    LineClaim line = LineClaim::take(bench.link, LineClaim::Use::Read);
    switch (which) {
    case 0: {
        TocTable toc;
        int16_t first = 0, last = 0, kind = 0;
        reads.Read_DISC_ID_TOC(line, 1, disc, toc, first, last, kind);
        break;
    }
    case 1: {
        int16_t groups = 0, lowest = 0, highest = 0, kind = 0;
        reads.Read_MinMax_TNO(line, 1, disc, groups, lowest, highest, kind);
        break;
    }
    case 2:
        reads.Read_UF_Byte(line, 1, disc);
        break;
    case 3:
        reads.Read_Music_Type(line, 1, disc);
        break;
    case 4:
        reads.Read_PGM_List(line, {1, s.DataDir});
        break;
    case 5: {
        RequestTarget target;
        target.unit = 1;
        target.discNo = disc;
        target.itemTotal = itemTotal;
        bench.link.Execute_command_reply(line, CMD_SET_TITLE, target);
        break;
    }
    case 6: {
        uint8_t u = 0, m = 0;
        uploads.Check_text_before_send(line, disc, u, m);
        break;
    }
    default: {
        TitleRequest request;
        request.unit = 1;
        request.dataKind = dataKind;
        request.discNo = disc;
        request.itemTotal = itemTotal;
        titles.Read_Changer_Text_to_File(line, request, fuzz::scratchFolder() + QStringLiteral("titles.txt"));
        break;
    }
    }
    // A request that still holds the line releases it here, so the checks below test the state the
    // request itself left.
    if (s.TarminalState == TARMINAL_READ)
        line.release();
    // Three simulated seconds let every reply, timeout and retry run out.
    bench.sim.runForMs(3000);
    fuzz::check(!bench.sim.stalled(), "a wait that could never end");
    fuzz::check(!bench.link.exchangeRunning(), "the exchange did not end");
    fuzz::check(s.TarminalState == TARMINAL_FREE && test::RequestRegisters::operation(s) == 0,
                "the line was left owned");
    const int16_t result = test::RequestRegisters::commResult(s);
    // 0 is done and 255 is failed; any other value means the exchange stopped midway.
    fuzz::check(result == 0 || result == 255, "a result that is neither done nor failed");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::ensureApplication();
    FuzzedDataProvider in(data, size);
    // One byte of input chooses between a report the changer starts and a request the PC starts.
    if (in.ConsumeBool())
        report(in);
    else
        request(in);
    return 0;
}
