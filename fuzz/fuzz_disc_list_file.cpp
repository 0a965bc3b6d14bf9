// The disc list file "tempdisc.txt": read by position, written back, read again the same.
#include "FuzzSupport.h"
#include "titles/DiscListFile.h"

using namespace tarvex;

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
    return 0;
}
