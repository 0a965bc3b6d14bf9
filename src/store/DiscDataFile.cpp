#include "store/DiscDataFile.h"

#include "platform/LineFile.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace tarvex {

namespace {

// The names of a block's key lines besides its start.
constexpr const char* kKeyNames[] = {"TOC_", "DISCID", "MINMAXTNO_", "INFO_", "UFILE_", "MTYPE_"};

bool isBlockStart(QByteArrayView line)
{
    return line.startsWith(kDiscDataBlockStart);
}

// Where a line stands in the content: its first byte, and the first byte after its line end.
struct LineSpan {
    qsizetype begin, next;
};

} // namespace

std::optional<int> discDataBlockDisc(QByteArrayView line)
{
    if (!isBlockStart(line))
        return std::nullopt;
    const QByteArrayView rest = line.sliced(sizeof kDiscDataBlockStart - 1);
    const std::optional<int> n = parseNumber(rest);
    if (!n || *n < 0 || plainNumber(*n) != rest)
        return std::nullopt;
    return n;
}

QByteArray discDataKey(const char* name, int discNo)
{
    return QByteArray(name) + plainNumber(discNo);
}

DiscDataParse::DiscDataParse(QByteArray content) : m_content(std::move(content))
{
    forEachLine(m_content, [this](QByteArrayView line) {
        if (isBlockStart(line)) {
            if (!m_blocks.empty())
                m_blocks.back().end = m_lines.size();
            m_blocks.push_back({discDataBlockDisc(line), m_lines.size(), 0});
        }
        m_lines.push_back(line);
    });
    if (!m_blocks.empty())
        m_blocks.back().end = m_lines.size();
}

std::vector<int> DiscDataParse::discs() const
{
    std::vector<int> discs;
    for (const Block& b : m_blocks) {
        if (b.discNo && std::find(discs.begin(), discs.end(), *b.discNo) == discs.end())
            discs.push_back(*b.discNo);
    }
    return discs;
}

std::vector<QByteArray> DiscDataParse::block(int k) const
{
    std::vector<QByteArray> lines;
    const auto b = std::find_if(m_blocks.begin(), m_blocks.end(), [k](const Block& b) { return b.discNo == k; });
    if (b != m_blocks.end()) {
        for (size_t i = b->begin; i < b->end; ++i)
            lines.push_back(m_lines[i].toByteArray());
    }
    return lines;
}

std::optional<DiscDataParse> readDiscData(const QString& path, QString* error)
{
    auto content = readLineContent(path, error);
    if (!content)
        return std::nullopt;
    return DiscDataParse(std::move(*content));
}

QByteArray discDataWithBlock(QByteArrayView content, int k, const std::vector<QByteArray>& newBlock)
{
    const QByteArray start = discDataKey(kDiscDataBlockStart, k);
    std::array<QByteArray, std::size(kKeyNames)> keys;
    for (size_t i = 0; i < keys.size(); ++i)
        keys[i] = discDataKey(kKeyNames[i], k);
    const auto isKeyLine = [&keys](QByteArrayView line) {
        return std::any_of(keys.begin(), keys.end(), [line](const QByteArray& key) { return line == key; });
    };

    LineWriter out;
    qsizetype newBytes = 0;
    for (const QByteArray& line : newBlock)
        newBytes += line.size() + 2;
    out.reserve(content.size() + newBytes);
    bool skipping = false;
    forEachLine(content, [&](QByteArrayView line) {
        if (line == start)
            skipping = true;
        else if (skipping && isBlockStart(line))
            skipping = false;
        if (!skipping && !isKeyLine(line))
            out.line(line);
    });
    for (const QByteArray& line : newBlock)
        out.line(line);
    return out.content();
}

std::optional<QByteArray> discDataWithValues(QByteArrayView content, int k, std::optional<int> userFile,
                                             std::optional<int> musicType)
{
    const QByteArray start = discDataKey(kDiscDataBlockStart, k);
    const QByteArray ufileKey = discDataKey("UFILE_", k);
    const QByteArray mtypeKey = discDataKey("MTYPE_", k);

    // One pass up to the end of the disc's first block: the spans of the two keys and of
    // their value lines.
    enum { Before, InBlock, Done } state = Before;
    std::optional<LineSpan> ufile, ufileValue, mtype, mtypeValue;
    qsizetype sinceUfile = -1; // lines since UFILE_, while MTYPE_ is looked for
    const char* const base = content.data();
    const char* const end = base + content.size();
    for (const char* at = base; at < end && state != Done;) {
        const char* lf = static_cast<const char*>(std::memchr(at, '\n', size_t(end - at)));
        const char* next = lf ? lf + 1 : end;
        QByteArrayView line(at, (lf ? lf : end) - at);
        if (line.endsWith('\r'))
            line.chop(1);
        const LineSpan span{at - base, next - base};
        at = next;
        if (state == Before) {
            if (line == start)
                state = InBlock;
        } else if (isBlockStart(line)) {
            state = Done;
        } else if (!ufile) {
            if (line == ufileKey) {
                ufile = span;
                sinceUfile = 0;
            }
        } else if (++sinceUfile == 1) {
            ufileValue = span;
        } else if (!mtype) {
            if (line == mtypeKey)
                mtype = span;
        } else {
            mtypeValue = span;
            state = Done;
        }
    }
    if (!ufile || !mtype)
        return std::nullopt;

    // Each value given goes where its old line stood, or right after its key when the block
    // ends on the key; a value not given keeps its line as it is.
    const auto valueLine = [](int n) { return printedNumber(n) + "\r\n"; };
    const qsizetype mtypeAt = mtypeValue ? mtypeValue->begin : mtype->next;
    const qsizetype mtypeEnd = mtypeValue && musicType ? mtypeValue->next : mtypeAt;
    QByteArray out;
    out.reserve(content.size() + 16);
    out.append(content.first(ufileValue->begin));
    if (userFile)
        out.append(valueLine(*userFile));
    else
        out.append(content.sliced(ufileValue->begin, ufileValue->next - ufileValue->begin));
    out.append(content.sliced(ufileValue->next, mtypeAt - ufileValue->next));
    if (musicType) {
        // A key on the file's last line, without its line end, gets one before its value.
        if (!mtypeValue && !out.endsWith('\n'))
            out.append("\r\n");
        out.append(valueLine(*musicType));
    }
    out.append(content.sliced(mtypeEnd));
    return out;
}

} // namespace tarvex
