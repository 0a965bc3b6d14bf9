#include "titles/DiscData.h"

#include "link/LinkUi.h"
#include "platform/AtomicFile.h"
#include "platform/LineFile.h"
#include "platform/Messages.h"
#include "platform/SharedProcs.h"
#include "titles/DataFiles.h"
#include "titles/TitleFiles.h"

#include <QFileInfo>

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

// Reads the disc data file as one pass would: each search for a key starts from the top
// again after a success, but once a search or a read has run off the end, every later one
// fails too.
class BlockReader
{
public:
    explicit BlockReader(const Lines& lines)
        : m_lines(lines)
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
    const Lines& m_lines;
    bool m_atEnd = false;
};

} // namespace

bool Write_DISCDATA(const QString& dataDir, const DiscIdRecord& id, const TocTable& toc, int minTno, int maxTno,
                    int userFileByte, int musicType, int mediaKind, QString* error)
{
    const QString path = discDataPath(dataDir);
    const int k = id.value(1);
    Lines old;
    if (QFileInfo::exists(path)) {
        auto lines = readLines(path, error);
        if (!lines)
            return false;
        old = std::move(*lines);
    }

    // The old block of the disc runs from its start line to the next block's start line.
    LineWriter out;
    const QByteArray start = key(kBlockStart, k);
    bool skipping = false;
    for (const QByteArray& line : old) {
        if (line == start)
            skipping = true;
        else if (skipping && line.startsWith(kBlockStart))
            skipping = false;
        if (!skipping)
            out.line(line);
    }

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
    const auto lines = readLines(path);
    if (!lines) {
        id.value(1) = 0;
        return;
    }
    Get_DISCDATA_Record(*lines, id, toc, minTno, maxTno, mediaKind);
}

void Get_DISCDATA_Record(const std::vector<QByteArray>& lines, DiscIdRecord& id, TocTable& toc, int16_t& minTno,
                         int16_t& maxTno, int16_t& mediaKind)
{
    const int k = id.value(1);
    BlockReader reader(lines);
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

bool Update_DISCDATA_TMPFile_DISC(const QString& dataDir, int discNo, int userFileByte, int musicType,
                                  const QByteArray& discTitle, LinkUi& ui, QString* error)
{
    QStringList errors;
    auto failed = [&errors](const QString& why) { errors << why; };

    const QString dataPath = discDataPath(dataDir);
    if (!QFileInfo::exists(dataPath)) {
        ui.Show_Info_Dialog(messageText(409), QStringLiteral(" "), 0);
    } else if (QString why; auto lines = readLines(dataPath, &why)) {
        // The value line after each key is replaced; both keys must be there, MTYPE_ after UFILE_.
        const QByteArray ufileKey = key("UFILE_", discNo);
        const QByteArray mtypeKey = key("MTYPE_", discNo);
        size_t u = 0;
        while (u < lines->size() && (*lines)[u] != ufileKey)
            ++u;
        size_t m = u + 2;
        while (m < lines->size() && (*lines)[m] != mtypeKey)
            ++m;
        if (m >= lines->size()) {
            ui.Show_Info_Dialog(messageText(408), QStringLiteral(" "), 0);
        } else {
            LineWriter out;
            for (size_t i = 0; i < lines->size(); ++i) {
                if (i == u + 1)
                    out.number(userFileByte);
                else if (i == m + 1)
                    out.number(musicType);
                else
                    out.line((*lines)[i]);
            }
            if (m + 1 == lines->size())
                out.number(musicType);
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
