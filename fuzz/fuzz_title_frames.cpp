// The decoders of the changer's title and text frames, fed one frame at a time as the
// title stream hands them on: the title block of a title-memory read (both layouts), the
// disc text file of a CD-TEXT or DVD text read, and the check of a disc's title memory.
// Whatever a frame holds, the file written from them keeps its lines apart.
#include "FuzzSupport.h"
#include "link/DiscText.h"
#include "link/FrameCodec.h"
#include "link/TitleBlock.h"
#include "link/Uploads.h"
#include "platform/LineFile.h"

#include <fuzzer/FuzzedDataProvider.h>

using namespace tarvex;

namespace {

// A frame as the stream takes it: of the type, at least its least length, LEN telling
// the data (or, now and then, not).
QByteArray nextFrame(FuzzedDataProvider& in, uint8_t type)
{
    const std::string d = in.ConsumeRandomLengthString(250);
    QByteArray frame = fuzz::wholeFrame(type, QByteArray(d.data(), qsizetype(d.size())));
    if (in.ConsumeBool() && frame.size() > 4)
        frame[2] = char(in.ConsumeIntegral<uint8_t>()); // LEN no longer tells the data
    return frame;
}

// Every line of a line file the PC writes is a line of its own: no CR or LF inside.
void checkLines(const QByteArray& content)
{
    fuzz::check(content.isEmpty() || content.endsWith("\r\n"), "a file not ending in CR LF");
    for (const QByteArray& line : splitLines(content))
        fuzz::check(!line.contains('\r'), "a line holding a CR", line);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    TitleBlock titles(TitleBlock::Layout::Lines);
    TitleBlock names(TitleBlock::Layout::UserFileNames);
    const int tracks = in.ConsumeIntegralInRange<int>(1, 99);
    DiscIdRecord id;
    id.value(1) = int16_t(in.ConsumeIntegralInRange<int>(1, 400));
    DiscTextFile cd = DiscTextFile::cd(id, 1, int16_t(tracks));
    DiscTextFile dvd = DiscTextFile::dvd(id, tracks);
    const uint8_t code = in.ConsumeIntegral<uint8_t>();
    int16_t status = 1;
    uint8_t userFile = 0, musicType = 0;
    int frames = 0;
    while (in.remaining_bytes() > 0 && frames++ < 64) {
        const bool text = in.ConsumeBool();
        const QByteArray frame = nextFrame(in, text ? Text_Frame : Title_Frame);
        Uploads::Check_text_reply(frame, status, userFile, musicType, text ? Text_Frame : Title_Frame);
        if (!text) {
            if (frame.size() >= 12) {
                titles.Store_Title_Frame(frame);
                names.Store_Title_Frame(frame);
            }
            continue;
        }
        if (frame.size() < 13)
            continue;
        titles.Store_Text_Frame(frame);
        names.Store_Text_Frame(frame);
        cd.Store_CD_TEXT_Frame(frame, code, int16_t(tracks));
        dvd.Store_DVD_TEXT_Frame(frame, code, int16_t(tracks));
    }
    checkLines(titles.content());
    checkLines(cd.content());
    checkLines(dvd.content());
    const QByteArray records = names.content();
    fuzz::check(records.size() % 128 == 0, "user-file-name records that are not 128 bytes each");
    return 0;
}
