// The line cutter fed from memory and from a file: the lines forEachFileLine finds in a
// file's bytes are those the whole-file reader (readLineContent, then forEachLine) gives, at
// any bound on a line's length.
#include "FuzzSupport.h"
#include "platform/LineFile.h"

#include <vector>

using namespace tarvex;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    // Short bounds cut many lines; the files' own bound is the one the readers use.
    const qsizetype maxLine = in.ConsumeBool() ? kLineFileMaxLine : in.ConsumeIntegralInRange<qsizetype>(1, 64);
    const std::string rest = in.ConsumeRemainingBytesAsString();
    const QByteArray bytes(rest.data(), qsizetype(rest.size()));
    const QString path = fuzz::writeScratch(QStringLiteral("lines.txt"), bytes);

    const auto content = readLineContent(path, nullptr, maxLine);
    fuzz::check(content.has_value(), "a written file cannot be read");
    std::vector<QByteArray> whole;
    forEachLine(*content, [&whole](QByteArrayView line) { whole.push_back(line.toByteArray()); });

    // The byte-order marks a reader skips come off first, as every caller of the cutter does.
    QByteArrayView raw(bytes);
    while (raw.startsWith("\xEF\xBB\xBF"))
        raw = raw.sliced(3);
    std::vector<QByteArray> straight;
    forEachFileLine(raw, [&straight](QByteArrayView line) { straight.push_back(line.toByteArray()); }, maxLine);
    fuzz::check(straight == whole, "the lines cut from the bytes are not the file's", bytes.left(64));
    return 0;
}
