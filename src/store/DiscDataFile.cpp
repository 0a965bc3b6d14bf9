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
    constexpr qsizetype n = sizeof kDiscDataBlockStart - 1;
    return line.size() >= n && std::memcmp(line.data(), kDiscDataBlockStart, size_t(n)) == 0;
}

// Where needle first stands in content from position from on, or -1 (the C library's search
// is several times faster than a byte array's on these files).
qsizetype findText(QByteArrayView content, QByteArrayView needle, qsizetype from)
{
    if (from < 0 || needle.isEmpty() || content.size() - from < needle.size())
        return -1;
    const void* at = ::memmem(content.data() + from, size_t(content.size() - from), needle.data(), size_t(needle.size()));
    return at ? static_cast<const char*>(at) - content.data() : -1;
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
    // The plain form only: digits, without a leading zero (but "0" itself), as the
    // writers put it.
    const QByteArrayView rest = line.sliced(sizeof kDiscDataBlockStart - 1);
    if (rest.isEmpty() || rest.size() > 9 || (rest.size() > 1 && rest.front() == '0'))
        return std::nullopt;
    int n = 0;
    for (const char c : rest) {
        if (c < '0' || c > '9')
            return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n;
}

QByteArray discDataKey(const char* name, int discNo)
{
    return QByteArray(name) + plainNumber(discNo);
}

DiscDataParse::DiscDataParse(QByteArray content) : m_content(std::move(content)) {}

std::vector<int> DiscDataParse::discs() const
{
    std::vector<int> discs;
    forEachLine(m_content, [&discs](QByteArrayView line) {
        const std::optional<int> n = discDataBlockDisc(line);
        if (n && std::find(discs.begin(), discs.end(), *n) == discs.end())
            discs.push_back(*n);
    });
    return discs;
}

std::vector<QByteArray> DiscDataParse::block(int k) const
{
    // Disc k's block starts at the first line that names it (only the plain form does) and
    // ends before the next line that starts a block. Both are found by a search for the
    // text, not line by line.
    const QByteArrayView content(m_content);
    const QByteArray start = discDataKey(kDiscDataBlockStart, k);
    const auto endsLine = [&content](qsizetype i) {
        return i == content.size() || content[i] == '\n'
            || (content[i] == '\r' && (i + 1 == content.size() || content[i + 1] == '\n'));
    };
    qsizetype at = -1;
    for (qsizetype from = 0; (at = findText(content, start, from)) >= 0; from = at + 1) {
        if ((at == 0 || content[at - 1] == '\n') && endsLine(at + start.size()))
            break;
    }
    std::vector<QByteArray> lines;
    if (at < 0)
        return lines;
    const QByteArray nextStart = QByteArray("\n") + kDiscDataBlockStart;
    const qsizetype next = findText(content, nextStart, at + start.size());
    forEachLine(content.sliced(at, (next < 0 ? content.size() : next + 1) - at),
                [&lines](QByteArrayView line) { lines.push_back(line.toByteArray()); });
    return lines;
}

namespace {

// The key line a line stands for, in the writers' form; empty when it is none.
QByteArray plainKey(QByteArrayView line)
{
    static constexpr const char* kNames[] = {kDiscDataBlockStart, "TOC_", "DISCID", "MINMAXTNO_", "INFO_", "UFILE_", "MTYPE_"};
    const QByteArray text = line.trimmed().toByteArray().toUpper();
    for (const char* name : kNames) {
        const qsizetype n = qsizetype(std::strlen(name));
        if (text.size() <= n || !text.startsWith(name))
            continue;
        const QByteArrayView digits = QByteArrayView(text).sliced(n);
        if (std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return text;
    }
    return {};
}

// Only a line with a blank at either end or a lower-case letter can be a key out of form.
bool mayBeKeyOutOfForm(QByteArrayView line)
{
    constexpr qsizetype kLongestKey = 10 + 10;
    if (line.isEmpty() || line.size() > kLongestKey + 8)
        return false;
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    // Every key begins with "_" or a letter: a value line (" 5 ") is passed over at once.
    const QByteArrayView text = line.trimmed();
    const char first = text.isEmpty() ? ' ' : char(text.front() | 0x20);
    if (text.isEmpty() || (text.front() != '_' && (first < 'a' || first > 'z')))
        return false;
    return blank(line.front()) || blank(line.back())
           || std::any_of(line.begin(), line.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

} // namespace

QByteArray discDataWithPlainKeys(QByteArray content)
{
    bool outOfForm = false;
    forEachLine(content, [&outOfForm](QByteArrayView line) {
        outOfForm = outOfForm || (mayBeKeyOutOfForm(line) && !plainKey(line).isEmpty());
    });
    if (!outOfForm)
        return content;
    QByteArray out;
    out.reserve(content.size());
    forEachLine(content, [&out](QByteArrayView line) {
        const QByteArray key = mayBeKeyOutOfForm(line) ? plainKey(line) : QByteArray();
        out.append(key.isEmpty() ? line : QByteArrayView(key)).append("\r\n");
    });
    return out;
}

std::optional<QByteArray> readDiscDataContent(const QString& path, QString* error)
{
    auto content = readLineContent(path, error);
    if (!content)
        return std::nullopt;
    return discDataWithPlainKeys(std::move(*content));
}

std::optional<DiscDataParse> readDiscData(const QString& path, QString* error)
{
    auto content = readDiscDataContent(path, error);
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
