// The receive assembly fed in arbitrary chunks, with the consumer taking units and the
// line going quiet at arbitrary moments. Every unit handed on is one control byte, the
// lost-frame mark (a lone STX) or one whole frame with a good checksum that fits the slot,
// made of bytes that were received.
#include "FuzzSupport.h"
#include "link/FrameCodec.h"
#include "link/ReceiveAssembly.h"

#include <fuzzer/FuzzedDataProvider.h>

using namespace tarvex;

namespace {

void checkUnit(const QByteArray& unit, const QByteArray& received)
{
    fuzz::check(!unit.isEmpty(), "an empty unit was handed on");
    const auto first = uint8_t(unit.at(0));
    if (unit.size() == 1) {
        fuzz::check(first == ENQ || first == ACK || first == NAK || first == EOT || first == STX,
                    "a lone byte that is no control byte and no lost-frame mark", unit);
    } else {
        fuzz::check(first == STX, "a frame that does not start with STX", unit);
        fuzz::check(unit.size() >= 5, "a frame shorter than its frame bytes", unit);
        const int len = unitByte(unit, 3) + 256 * unitByte(unit, 4);
        fuzz::check(unit.size() == len + 5, "a frame whose length is not LEN + 5", unit);
        fuzz::check(unit.size() <= ReceiveAssembly::MaxUnitLen, "a unit longer than the slot", unit);
        fuzz::check(Check_Sum_Verify(unit, int(unit.size())) == 0, "a frame with a wrong checksum", unit);
    }
    fuzz::check(received.contains(unit), "a unit that was never received", unit);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    ReceiveAssembly rx;
    QByteArray received;
    while (in.remaining_bytes() > 0) {
        switch (in.ConsumeIntegralInRange<int>(0, 3)) {
        case 0:
        case 1: {
            const std::string chunk = in.ConsumeRandomLengthString(64);
            const QByteArray bytes(chunk.data(), qsizetype(chunk.size()));
            received += bytes;
            rx.receive(bytes);
            break;
        }
        case 2:
            if (rx.slotFull())
                checkUnit(rx.take(), received);
            break;
        default:
            if (in.ConsumeBool()) {
                rx.lineQuiet(); // the line went quiet
            } else {
                const uint8_t b = in.ConsumeIntegral<uint8_t>();
                if (b == NAK && in.ConsumeBool()) // asked again for a frame of one type
                    rx.resendFits = [t = in.ConsumeIntegral<uint8_t>()](const QByteArray& f) { return uint8_t(f.at(1)) == t; };
                rx.pcSends(b);
                if (in.ConsumeBool())
                    rx.dropStaleAnswers();
            }
            break;
        }
        fuzz::check(rx.RxMsgLen == 0 || rx.RxMsg.size() >= rx.RxMsgLen, "the slot holds fewer bytes than it says");
    }
    return 0;
}
