// The disc data file "discdata.txt": a disc's block read from any file, found in its bytes as
// the whole file's read finds it; what was read, written into a new file and read again is
// the same.
#include "FuzzSupport.h"
#include "store/DiscDataFile.h"
#include "titles/DiscData.h"

#include <QDir>
#include <fuzzer/FuzzedDataProvider.h>

using namespace tarvex;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const int disc = in.ConsumeIntegralInRange<int>(1, 400);
    const std::string rest = in.ConsumeRemainingBytesAsString();
    const QString path = fuzz::writeScratch(QStringLiteral("discdata.txt"), QByteArray(rest.data(), qsizetype(rest.size())));

    DiscIdRecord id;
    id.value(1) = int16_t(disc);
    TocTable toc;
    int16_t minTno = 0, maxTno = 0, kind = 0;
    // The block found straight in the bytes is the whole file's read of it.
    const auto whole = readDiscData(path);
    const auto block = readDiscDataBlock(path, disc);
    fuzz::check(whole && block && *block == whole->block(disc), "the block found in the bytes is not the file's");
    Get_DISCDATA_Record(path, id, toc, minTno, maxTno, kind);
    if (id.value(1) == 0)
        return 0; // no complete block for the disc

    const QString dataDir = fuzz::scratchFolder() + QStringLiteral("dd/");
    QDir(dataDir).removeRecursively();
    QDir().mkpath(dataDir);
    QString error;
    fuzz::check(Write_DISCDATA(dataDir, id, toc, minTno, maxTno, 0, 0, kind, &error), "a block read cannot be written",
                error.toUtf8());
    DiscIdRecord id2;
    id2.value(1) = int16_t(disc);
    TocTable toc2;
    int16_t min2 = 0, max2 = 0, kind2 = 0;
    Get_DISCDATA_Record(dataDir + QStringLiteral("discdata.txt"), id2, toc2, min2, max2, kind2);
    fuzz::check(id2 == id && min2 == minTno && max2 == maxTno && kind2 == kind, "the block changed on its way through the file");
    fuzz::check(toc2.rows == toc.rows || (kind & 0x32) != 0x20, "the table of contents changed on its way through the file");
    return 0;
}
