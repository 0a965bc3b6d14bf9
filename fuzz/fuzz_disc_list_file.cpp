// The disc list file "tempdisc.txt": read by position, written back, read again the same;
// a disc's title put into its records by the record finder (its tag search and its walk)
// reads back as the whole-file reader's records with that title in them.
#include "FuzzSupport.h"
#include "platform/SharedProcs.h"
#include "store/DiscList.h"
#include "titles/DiscListFile.h"

using namespace tarvex;

namespace {

// discListWithTitle for slot discNo against the whole file's records read from path.
void checkTitleFinder(const QString& path, const std::vector<DiscListRecord>& records, int discNo)
{
    const QByteArray title("Fuzzed title");
    const QByteArray columns = Bracket_Number(int16_t(discNo)).left(4);
    std::vector<DiscListRecord> expected = records;
    bool any = false;
    for (DiscListRecord& r : expected) {
        if (r.line1.startsWith(columns)) {
            r.line1 = discListLine1(discNo, title);
            any = true;
        }
    }
    const auto content = readLineContent(path);
    fuzz::check(content.has_value(), "a written list cannot be read");
    const auto patched = discListWithTitle(*content, discNo, title);
    fuzz::check(patched.has_value() == any, "the finder and the reader disagree on whether the slot has a record");
    if (!patched)
        return;
    const auto reread = readDiscList(fuzz::writeScratch(QStringLiteral("tempdisc3.txt"), *patched));
    fuzz::check(reread.has_value() && *reread == expected, "the finder put the title elsewhere than the reader's record",
                columns);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = fuzz::writeScratch(QStringLiteral("tempdisc.txt"), QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    const auto records = readDiscList(path);
    fuzz::check(records.has_value(), "a written list cannot be read");
    const QString again = fuzz::writeScratch(QStringLiteral("tempdisc2.txt"), discListContent(*records));
    const auto reread = readDiscList(again);
    fuzz::check(reread.has_value(), "a written list cannot be read");
    fuzz::check(reread->size() == records->size(), "records were lost or added on the way through the file");
    for (size_t i = 0; i < records->size(); ++i) {
        const DiscListRecord& a = (*records)[i];
        const DiscListRecord& b = (*reread)[i];
        // A value's control bytes become blanks on their way out; nothing else changes.
        const auto blanked = [](QByteArray v) {
            for (char& c : v)
                if (uint8_t(c) < 32)
                    c = ' ';
            return v;
        };
        fuzz::check(blanked(a.line1) == b.line1 && blanked(a.mediaKind) == b.mediaKind &&
                        blanked(a.userFile) == b.userFile && blanked(a.musicType) == b.musicType &&
                        blanked(a.groups) == b.groups && blanked(a.minTno) == b.minTno && blanked(a.maxTno) == b.maxTno,
                    "a record changed on its way through the file", a.line1);
    }
    // The slot of the first record, and one the input's size names.
    if (!records->empty())
        if (const auto first = parseNumber(slotColumns(records->front().line1)); first && *first >= 1 && *first <= 400)
            checkTitleFinder(path, *records, *first);
    checkTitleFinder(path, *records, int(size % 400) + 1);
    return 0;
}
