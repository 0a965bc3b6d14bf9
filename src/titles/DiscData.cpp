#include "titles/DiscData.h"
#include "titles/SlotCheck.h"

#include "link/LinkUi.h"
#include "platform/AtomicFile.h"
#include "platform/LineFile.h"
#include "platform/Messages.h"
#include "platform/SharedProcs.h"
#include "store/DataFiles.h"
#include "store/DiscDataFile.h"
#include "store/DiscList.h"
#include "titles/TitleFiles.h"

#include <QFileInfo>

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace tarvex {

namespace {

using Lines = std::vector<QByteArray>;


QByteArray key(const char* name, int discNo)
{
    return discDataKey(name, discNo);
}

std::optional<int> numberIn(QByteArrayView text, int low, int high)
{
    const auto n = parseNumber(text);
    if (!n || *n < low || *n > high)
        return std::nullopt;
    return n;
}

// "TRACK3 = |4|30|10": the text after the first bar, split at the next two bars.
std::optional<TocRow> parseTrackLine(QByteArrayView line)
{
    const qsizetype bar = line.indexOf('|');
    if (bar < 0)
        return std::nullopt;
    // Three parts, the views of the line between its bars; a fourth bar is one too many.
    QByteArrayView rest = line.sliced(bar + 1);
    std::optional<int> values[3];
    for (int i = 0; i < 3; ++i) {
        const qsizetype next = rest.indexOf('|');
        if ((next >= 0) != (i < 2))
            return std::nullopt;
        values[i] = numberIn(next >= 0 ? rest.first(next) : rest, 0, 255);
        if (!values[i])
            return std::nullopt;
        if (next >= 0)
            rest = rest.sliced(next + 1);
    }
    return TocRow{uint8_t(*values[0]), uint8_t(*values[1]), uint8_t(*values[2])};
}

// Reads the block as one pass would: each search for a key starts from the top of the block
// again after a success, but once a search or a read has run off its end, every later one
// fails too.
class BlockReader
{
public:
    explicit BlockReader(Lines lines)
        : m_lines(std::move(lines))
    {
    }

    // The count lines after the first line equal to key; nullopt when not there.
    std::optional<Lines> section(const QByteArray& key, size_t count)
    {
        if (m_atEnd)
            return std::nullopt;
        for (size_t i = 0; i < m_lines.size(); ++i) {
            if (m_lines[i] != key)
                continue;
            if (i + count >= m_lines.size())
                break;
            return Lines(m_lines.begin() + qsizetype(i) + 1, m_lines.begin() + qsizetype(i + count) + 1);
        }
        m_atEnd = true;
        return std::nullopt;
    }

private:
    const Lines m_lines;
    bool m_atEnd = false;
};

void readRecord(Lines block, DiscIdRecord& id, TocTable& toc, int16_t& minTno, int16_t& maxTno, int16_t& mediaKind);

} // namespace

bool Write_DISCDATA(const DataFolder& dataDir, const DiscIdRecord& id, const TocTable& toc, int minTno, int maxTno,
                    int userFileByte, int musicType, int mediaKind, QString* error, DiscDataRewriter* rewriter)
{
    const int k = id.value(1);
    std::vector<QByteArray> block{key(kDiscDataBlockStart, k), key("TOC_", k)};
    if (isAudioCd(mediaKind)) {
        for (int r = 1; r <= toc.rowCount(); ++r) {
            const TocRow& row = toc.row(r);
            block.push_back("TRACK" + plainNumber(r) + " = |" + plainNumber(row.minutes) + '|'
                            + plainNumber(row.seconds) + '|' + plainNumber(row.frames));
        }
    } else {
        block.push_back("NOT CD");
    }
    block.push_back(key("DISCID", k));
    for (int n = 2; n <= 5; ++n)
        block.push_back(plainNumber(id.value(n)));
    block.insert(block.end(), {key("MINMAXTNO_", k), printedNumber(minTno), printedNumber(maxTno), key("INFO_", k),
                               plainNumber(mediaKind), key("UFILE_", k), plainNumber(userFileByte), key("MTYPE_", k),
                               plainNumber(musicType)});
    DiscDataRewriter once;
    // The slot holds a disc again: no longer empty.
    return (rewriter ? *rewriter : once).replaceBlock(discDataPath(dataDir), k, block, error)
           && forgetSlotEmpty(dataDir, k, error);
}

void Get_DISCDATA_Record(const QString& path, DiscIdRecord& id, TocTable& toc, int16_t& minTno, int16_t& maxTno,
                         int16_t& mediaKind)
{
    Get_DISCDATA_Record(readDiscDataBlock(path, id.value(1)), id, toc, minTno, maxTno, mediaKind);
}

void Get_DISCDATA_Record(std::optional<std::vector<QByteArray>> block, DiscIdRecord& id, TocTable& toc,
                         int16_t& minTno, int16_t& maxTno, int16_t& mediaKind)
{
    if (!block) {
        id.value(1) = 0;
        return;
    }
    readRecord(std::move(*block), id, toc, minTno, maxTno, mediaKind);
}

void Get_DISCDATA_Record(const DiscDataParse& file, DiscIdRecord& id, TocTable& toc, int16_t& minTno,
                         int16_t& maxTno, int16_t& mediaKind)
{
    // Only the disc's own block counts: a stray key line elsewhere never hides it.
    readRecord(file.block(id.value(1)), id, toc, minTno, maxTno, mediaKind);
}

namespace {

// Reads the record from the lines of the disc's own block.
void readRecord(Lines block, DiscIdRecord& id, TocTable& toc, int16_t& minTno, int16_t& maxTno, int16_t& mediaKind)
{
    const int k = id.value(1);
    BlockReader reader(std::move(block));
    int found = 0;

    if (const auto values = reader.section(key("DISCID", k), 4)) {
        std::optional<int> v[4];
        for (size_t i = 0; i < 4; ++i)
            v[i] = numberIn((*values)[i], 0, 255);
        if (v[0] && v[1] && v[2] && v[3]) {
            for (int n = 2; n <= 5; ++n)
                id.value(n) = int16_t(*v[n - 2]);
            ++found;
        }
    }

    // A track range beyond 99 tracks is corrupt: it must not size a table.
    bool rangeRead = false;
    if (const auto values = reader.section(key("MINMAXTNO_", k), 2)) {
        const auto min = numberIn((*values)[0], 0, 99);
        const auto max = numberIn((*values)[1], 0, 99);
        if (min && max) {
            minTno = int16_t(*min);
            maxTno = int16_t(*max);
            rangeRead = true;
            ++found;
        }
    }

    if (const auto values = reader.section(key("INFO_", k), 1)) {
        if (const auto kind = numberIn((*values)[0], 0, 255)) {
            mediaKind = int16_t(*kind);
            ++found;
        }
    }

    if (!isAudioCd(mediaKind)) {
        ++found;
    } else if (rangeRead) {
        if (const auto rows = reader.section(key("TOC_", k), size_t(maxTno) + 1)) {
            TocTable read = toc;
            read.rows.clear();
            for (const QByteArray& line : *rows) {
                const auto row = parseTrackLine(line);
                if (!row)
                    break;
                read.rows.push_back(*row);
            }
            if (read.rows.size() == rows->size()) {
                toc = std::move(read);
                ++found;
            }
        }
    }

    if (found != 4)
        id.value(1) = 0;
}

} // namespace

namespace {

// The two phases of Update_DISCDATA_TMPFile_DISC: the files' new contents staged (read and
// patched; nothing replaced yet), then the staged files replaced and the message shown.
struct DiscFilesUpdate {
    QStringList errors;         // files that could not be read or staged
    std::optional<int> message; // 409 or 408, shown once the files are written
};

DiscFilesUpdate stageDiscFilesUpdate(const DataFolder& dataDir, int discNo, std::optional<int> userFileByte,
                                     std::optional<int> musicType, const QByteArray& discTitle, FileReplaces& files)
{
    DiscFilesUpdate update;
    const QString dataPath = discDataPath(dataDir);
    if (!userFileByte && !musicType) {
        // Neither value is known: the file keeps what it holds.
    } else if (!QFileInfo::exists(dataPath)) {
        update.message = 409;
    } else if (QString why; const auto content = readDiscDataContent(dataPath, &why)) {
        if (const auto patched = discDataWithValues(*content, discNo, userFileByte, musicType)) {
            if (!files.stage(dataPath, *patched, &why))
                update.errors << why;
        } else {
            update.message = 408;
        }
    } else {
        update.errors << why;
    }

    // The disc's line in the disc list: its tag, then the title.
    const QString listPath = discListPath(dataDir);
    if (isSlotNumber(discNo)) {
        // Read first: a missing list (nothing to patch) is told by the read's failure.
        QString why;
        if (const auto content = readLineContent(listPath, &why)) {
            const auto patched = discListWithTitle(*content, discNo, discTitle);
            if (patched && !files.stage(listPath, *patched, &why))
                update.errors << why;
        } else if (QFileInfo::exists(listPath)) {
            update.errors << why;
        }
    }
    return update;
}

bool finishDiscFilesUpdate(FileReplaces& files, DiscFilesUpdate update, LinkUi& ui, QString* error)
{
    while (files.pending()) {
        if (QString why; !files.replaceNext(&why))
            update.errors << why;
    }
    // Told once the files are written: no box waits while a file is half replaced.
    if (update.message)
        ui.Show_Info_Dialog(messageText(*update.message), QStringLiteral(" "), 0);
    if (error)
        *error = update.errors.join(QLatin1Char('\n'));
    return update.errors.isEmpty();
}

} // namespace

bool Update_DISCDATA_TMPFile_DISC(const DataFolder& dataDir, int discNo, std::optional<int> userFileByte,
                                  std::optional<int> musicType, const QByteArray& discTitle, LinkUi& ui,
                                  FileReplaces& files, const std::function<bool(QString* error)>& callersFiles,
                                  QString* error)
{
    DiscFilesUpdate update = stageDiscFilesUpdate(dataDir, discNo, userFileByte, musicType, discTitle, files);
    if (callersFiles && !callersFiles(error))
        return false;
    return finishDiscFilesUpdate(files, std::move(update), ui, error);
}

bool Update_DISCDATA_TMPFile_DISC(const DataFolder& dataDir, int discNo, std::optional<int> userFileByte,
                                  std::optional<int> musicType, const QByteArray& discTitle, LinkUi& ui,
                                  QString* error)
{
    FileReplaces files;
    return Update_DISCDATA_TMPFile_DISC(dataDir, discNo, userFileByte, musicType, discTitle, ui, files, {}, error);
}

} // namespace tarvex
