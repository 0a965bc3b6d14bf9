// The disc data file from its writer to its readers: the blocks of several discs, each
// written from any values the writer takes, read back the same; and the same file with
// other line ends (CR alone, LF alone), a byte-order mark, or its keys in lower case with
// blanks around them reads the same, and a rewrite of one disc keeps every other block.
#include "FuzzSupport.h"
#include "store/DiscDataFile.h"
#include "titles/DiscData.h"

#include <QDir>

#include <map>

using namespace tarvex;

namespace {

// What one write put into the file, kept to compare every later read against.
struct Written {
    DiscIdRecord id;
    TocTable toc;
    int16_t minTno = 0, maxTno = 0, kind = 0;
};

// how 1 turns CRLF into CR, 2 into LF, 3 adds a byte-order mark, 4 lowers and pads key lines with
// blanks; 0 leaves the bytes as written.
QByteArray variant(const QByteArray& content, int how)
{
    switch (how) {
    case 1:
        return QByteArray(content).replace("\r\n", "\r");
    case 2:
        return QByteArray(content).replace("\r\n", "\n");
    case 3:
        return "\xEF\xBB\xBF" + content;
    case 4: {
        QByteArray out;
        for (const QByteArray& line : content.split('\n')) {
            // Splitting on '\n' leaves the '\r' of each CRLF line, so it comes off before lowering
            // and is put back by the append below.
            const QByteArray text = line.endsWith('\r') ? line.chopped(1) : line;
            const bool key = !text.isEmpty() && (text.startsWith("_!_") || text.startsWith("TOC_") || text.startsWith("DISCID")
                                                 || text.startsWith("MINMAXTNO_") || text.startsWith("INFO_")
                                                 || text.startsWith("UFILE_") || text.startsWith("MTYPE_"));
            out += (key ? " " + text.toLower() + " " : text) + "\r\n";
        }
        // The loop also adds CRLF after the last piece: "A\r\nB\r\n" splits into "A\r", "B\r" and
        // "", builds "A\r\nB\r\n\r\n", and this chop restores "A\r\nB\r\n".
        out.chop(2);
        return out;
    }
    default:
        return content;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const QString dataDir = fuzz::scratchFolder() + QStringLiteral("ddrt/");
    QDir(dataDir).removeRecursively();
    QDir().mkpath(dataDir);

    // Keyed by slot, so a later write to the same slot replaces the expected block, as the rewrite
    // replaces it in the file.
    std::map<int, Written> discs;
    const int writes = in.ConsumeIntegralInRange<int>(1, 6);
    for (int w = 0; w < writes; ++w) {
        Written d;
        d.id = fuzz::discId(in);
        // Slots narrowed to 1..12 so several writes often hit one slot and exercise rewrites.
        d.id.value(1) = int16_t(in.ConsumeIntegralInRange<int>(1, 12));
        d.kind = int16_t(in.ConsumeIntegralInRange<int>(0, 255));
        d.minTno = int16_t(in.ConsumeIntegralInRange<int>(0, 99));
        d.maxTno = int16_t(in.ConsumeIntegralInRange<int>(0, 99));
        if (isAudioCd(d.kind)) {
            // Audio CDs get maxTno + 1 rows, rows 0 to maxTno: maxTno 3 gives 4 rows.
            for (int r = 0; r <= d.maxTno; ++r)
                d.toc.rows.push_back({in.ConsumeIntegral<uint8_t>(), in.ConsumeIntegral<uint8_t>(), in.ConsumeIntegral<uint8_t>()});
        }
        QString error;
        // The two values drawn here are not kept in Written and are not compared on reading.
        fuzz::check(Write_DISCDATA(dataDir, d.id, d.toc, d.minTno, d.maxTno, in.ConsumeIntegralInRange<int>(0, 255),
                                   in.ConsumeIntegralInRange<int>(0, 20), d.kind, &error),
                    "a block cannot be written", error.toUtf8());
        discs[d.id.value(1)] = d;
    }

    const QString path = dataDir + QStringLiteral("discdata.txt");
    const QByteArray written = fuzz::readScratch(path);
    const int how = in.ConsumeIntegralInRange<int>(0, 4);
    // The variant replaces the written file at the same path the checks read.
    fuzz::writeScratch(QStringLiteral("ddrt/discdata.txt"), variant(written, how));
    const auto check = [&](const char* what) {
        for (const auto& [k, d] : discs) {
            DiscIdRecord id;
            id.value(1) = int16_t(k);
            TocTable toc;
            // Starting at -1, which no written value takes, makes a read that leaves a field
            // untouched fail the compare.
            int16_t minTno = -1, maxTno = -1, kind = -1;
            Get_DISCDATA_Record(path, id, toc, minTno, maxTno, kind);
            fuzz::check(id == d.id && minTno == d.minTno && maxTno == d.maxTno && kind == d.kind, what,
                        QByteArray::number(k) + ' ' + QByteArray::number(how));
            fuzz::check(!isAudioCd(kind) || toc.rows == d.toc.rows, what);
        }
        const auto parse = readDiscData(path);
        // The reader's disc count must match the map, so no block is dropped or listed twice.
        fuzz::check(parse && parse->discs().size() == discs.size(), "a block hides from the list of discs");
    };
    check("a block reads back otherwise");
    // A rewrite of another disc keeps every block.
    Written extra;
    // Slot 13 lies outside 1..12, so this adds a block to the variant file and the writer must
    // keep every other block of whatever line ends, mark or key case it finds.
    extra.id.value(1) = 13;
    extra.kind = 0x11;
    QString error;
    fuzz::check(Write_DISCDATA(dataDir, extra.id, extra.toc, 1, 1, 0, 0, extra.kind, &error), "a block cannot be written");
    // Set after the write because the write took 1 and 1 directly; the expected entry needs them.
    extra.minTno = extra.maxTno = 1;
    discs[13] = extra;
    check("a rewrite lost or changed a block");
    return 0;
}
