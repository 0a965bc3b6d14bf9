#include "titles/DiscData.h"

#include "link/LinkUi.h"
#include "platform/AtomicFile.h"
#include "platform/LineFile.h"
#include "platform/Messages.h"
#include "platform/SharedProcs.h"
#include "store/DataFiles.h"
#include "titles/TitleFiles.h"

#include <QFileInfo>

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace tarvex {

namespace {

using Lines = std::vector<QByteArray>;

constexpr char kBlockStart[] = "_!_";

QByteArray key(const char* name, int discNo)
{
    return QByteArray(name) + plainNumber(discNo);
}

std::optional<int> numberIn(const QByteArray& text, int low, int high)
{
    const auto n = parseNumber(text);
    if (!n || *n < low || *n > high)
        return std::nullopt;
    return n;
}

// "TRACK3 = |4|30|10": the text after the first bar, split at the next two bars.
std::optional<TocRow> parseTrackLine(const QByteArray& line)
{
    const qsizetype bar = line.indexOf('|');
    if (bar < 0)
        return std::nullopt;
    const QList<QByteArray> parts = line.mid(bar + 1).split('|');
    if (parts.size() != 3)
        return std::nullopt;
    const auto m = numberIn(parts[0], 0, 255);
    const auto s = numberIn(parts[1], 0, 255);
    const auto f = numberIn(parts[2], 0, 255);
    if (!m || !s || !f)
        return std::nullopt;
    return TocRow{uint8_t(*m), uint8_t(*s), uint8_t(*f)};
}

// The lines of disc k's own block: from its "_!_" line up to the next block's start. A key
// line of the disc outside it (a damaged or hand-edited file) is never read. The first block
// of the disc counts, as a search from the top would find it.
// Empty (begin == end) when the file has no block of the disc.
std::pair<size_t, size_t> blockRange(const Lines& lines, int k)
{
    const QByteArray start = key(kBlockStart, k);
    const auto first = std::find(lines.begin(), lines.end(), start);
    if (first == lines.end())
        return {lines.size(), lines.size()};
    const auto end = std::find_if(first + 1, lines.end(), [](const QByteArray& l) { return l.startsWith(kBlockStart); });
    return {size_t(first - lines.begin()), size_t(end - lines.begin())};
}

// The key lines of disc k's block, built once per call: every line of the file is checked
// against them.
class DiscKeys
{
public:
    explicit DiscKeys(int k)
        : start(key(kBlockStart, k))
    {
        const char* names[] = {"TOC_", "DISCID", "MINMAXTNO_", "INFO_", "UFILE_", "MTYPE_"};
        for (size_t i = 0; i < m_keys.size(); ++i)
            m_keys[i] = key(names[i], k);
    }

    bool isKeyLine(QByteArrayView line) const
    {
        return std::any_of(m_keys.begin(), m_keys.end(), [line](const QByteArray& k) { return line == k; });
    }

    const QByteArray start;

private:
    std::array<QByteArray, 6> m_keys;
};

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

bool Write_DISCDATA(const QString& dataDir, const DiscIdRecord& id, const TocTable& toc, int minTno, int maxTno,
                    int userFileByte, int musicType, int mediaKind, QString* error)
{
    const QString path = discDataPath(dataDir);
    const int k = id.value(1);
    QByteArray old;
    if (QFileInfo::exists(path)) {
        auto content = readContent(path, error);
        if (!content)
            return false;
        old = std::move(*content);
    }

    // One pass over the old file: the old block of the disc runs from its start line to the
    // next block's start line; key lines of the disc that stray outside it go too.
    const DiscKeys keys(k);
    LineWriter out;
    // The kept lines, the new block's key and value lines, and the TRACK lines.
    out.reserve(old.size() + 256 + 32 * qsizetype(toc.rowCount()));
    bool skipping = false;
    forEachLine(old, [&](QByteArrayView line) {
        if (line == keys.start)
            skipping = true;
        else if (skipping && line.startsWith(kBlockStart))
            skipping = false;
        if (!skipping && !keys.isKeyLine(line))
            out.line(line);
    });

    const QByteArray& start = keys.start;
    out.line(start);
    out.line(key("TOC_", k));
    if (isAudioCd(mediaKind)) {
        for (int r = 1; r <= toc.rowCount(); ++r) {
            const TocRow& row = toc.row(r);
            out.line("TRACK" + plainNumber(r) + " = |" + plainNumber(row.minutes) + '|' + plainNumber(row.seconds)
                     + '|' + plainNumber(row.frames));
        }
    } else {
        out.line("NOT CD");
    }
    out.line(key("DISCID", k));
    for (int n = 2; n <= 5; ++n)
        out.plain(id.value(n));
    out.line(key("MINMAXTNO_", k));
    out.number(minTno);
    out.number(maxTno);
    out.line(key("INFO_", k));
    out.plain(mediaKind);
    out.line(key("UFILE_", k));
    out.plain(userFileByte);
    out.line(key("MTYPE_", k));
    out.plain(musicType);
    return writeLinesAtomic(path, out, error);
}

void Get_DISCDATA_Record(const QString& path, DiscIdRecord& id, TocTable& toc, int16_t& minTno, int16_t& maxTno,
                         int16_t& mediaKind)
{
    const auto content = readContent(path);
    if (!content) {
        id.value(1) = 0;
        return;
    }
    // Only the disc's own block is copied out of the file, as blockRange finds it.
    const QByteArray start = key(kBlockStart, id.value(1));
    Lines block;
    bool inside = false;
    bool done = false;
    forEachLine(*content, [&](QByteArrayView line) {
        if (done)
            return;
        if (!inside) {
            inside = line == start;
        } else if (line.startsWith(kBlockStart)) {
            done = true;
            return;
        }
        if (inside)
            block.push_back(line.toByteArray());
    });
    readRecord(std::move(block), id, toc, minTno, maxTno, mediaKind);
}

void Get_DISCDATA_Record(const std::vector<QByteArray>& lines, DiscIdRecord& id, TocTable& toc, int16_t& minTno,
                         int16_t& maxTno, int16_t& mediaKind)
{
    // Only the disc's own block counts: a stray key line elsewhere never hides it.
    const auto [begin, end] = blockRange(lines, id.value(1));
    readRecord(Lines(lines.begin() + qsizetype(begin), lines.begin() + qsizetype(end)), id, toc, minTno, maxTno,
               mediaKind);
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

bool Update_DISCDATA_TMPFile_DISC(const QString& dataDir, int discNo, std::optional<int> userFileByte,
                                  std::optional<int> musicType, const QByteArray& discTitle, LinkUi& ui,
                                  QString* error)
{
    QStringList errors;
    auto failed = [&errors](const QString& why) { errors << why; };

    const QString dataPath = discDataPath(dataDir);
    if (!userFileByte && !musicType) {
        // Neither value is known: the file keeps what it holds.
    } else if (!QFileInfo::exists(dataPath)) {
        ui.Show_Info_Dialog(messageText(409), QStringLiteral(" "), 0);
    } else if (QString why; auto lines = readLines(dataPath, &why)) {
        // The value line after each key is replaced; both keys must be there, in the disc's
        // own block, MTYPE_ after UFILE_.
        const QByteArray ufileKey = key("UFILE_", discNo);
        const QByteArray mtypeKey = key("MTYPE_", discNo);
        const auto [begin, end] = blockRange(*lines, discNo);
        size_t u = begin;
        while (u < end && (*lines)[u] != ufileKey)
            ++u;
        size_t m = u + 2;
        while (m < end && (*lines)[m] != mtypeKey)
            ++m;
        if (m >= end) {
            ui.Show_Info_Dialog(messageText(408), QStringLiteral(" "), 0);
        } else {
            // Each key with a value gets its value line; the old one is dropped only when
            // it lies in the block (a block may end on its MTYPE_ key). A value not known
            // keeps its line.
            LineWriter out;
            for (size_t i = 0; i < lines->size(); ++i) {
                if (((i == u + 1 && userFileByte) || (i == m + 1 && musicType)) && i < end)
                    continue;
                out.line((*lines)[i]);
                if (i == u && userFileByte)
                    out.number(*userFileByte);
                else if (i == m && musicType)
                    out.number(*musicType);
            }
            if (!writeLinesAtomic(dataPath, out, &why))
                failed(why);
        }
    } else {
        failed(why);
    }

    // The disc's line in the disc list: its 6-character tag, then the title.
    const QString listPath = discListPath(dataDir);
    if (isSlotNumber(discNo) && QFileInfo::exists(listPath)) {
        const QByteArray number = Bracket_Number(int16_t(discNo)).mid(1, 3);
        QString why;
        if (const auto lines = readLines(listPath, &why)) {
            LineWriter out;
            for (const QByteArray& line : *lines) {
                if (line.startsWith('[') && line.mid(1, 3) == number)
                    out.line(line.left(6) + discTitle);
                else
                    out.line(line);
            }
            if (!writeLinesAtomic(listPath, out, &why))
                failed(why);
        } else {
            failed(why);
        }
    }

    if (error)
        *error = errors.join(QLatin1Char('\n'));
    return errors.isEmpty();
}

} // namespace tarvex
