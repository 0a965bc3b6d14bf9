#include "store/DiscDataFile.h"

#include "platform/AtomicFile.h"
#include "platform/LineFile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvex {

namespace {

// The names of a block's key lines besides its start.
constexpr const char* kKeyNames[] = {"TOC_", "DISCID", "MINMAXTNO_", "INFO_", "UFILE_", "MTYPE_"};

bool isBlockStart(QByteArrayView line)
{
    constexpr qsizetype n = sizeof kDiscDataBlockStart - 1;
    return line.size() >= n && std::memcmp(line.data(), kDiscDataBlockStart, size_t(n)) == 0;
}

// Where a line stands in the content: its first byte, and the first byte after its line end.
struct LineSpan {
    qsizetype begin, next;
};

// A number in the plain form only: digits, without a leading zero (but "0" itself), as the
// writers put it.
std::optional<int> plainNumberIn(QByteArrayView text)
{
    if (text.isEmpty() || text.size() > 9 || (text.size() > 1 && text.front() == '0'))
        return std::nullopt;
    int n = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n;
}

// Calls f(start, digits) for each line that starts a block, in file order, until f returns
// false: start is the line's first byte, digits what follows "_!_" up to the line's end
// when that is all digits (empty otherwise, and then the line names no disc). The lines are
// found by the "!" of "_!_", which no other line the writers write holds: the search passes
// over the other bytes as fast as the C library finds a byte.
template <typename F>
void forEachBlockStart(QByteArrayView content, F&& f)
{
    const char* const base = content.data();
    const qsizetype size = content.size();
    for (qsizetype from = 1; from < size;) {
        const void* hit = std::memchr(base + from, '!', size_t(size - from));
        if (!hit)
            return;
        const qsizetype bang = static_cast<const char*>(hit) - base;
        from = bang + 1;
        const qsizetype start = bang - 1;
        if (base[start] != '_' || bang + 1 == size || base[bang + 1] != '_' || (start > 0 && base[start - 1] != '\n'))
            continue;
        // The line ends at LF, at CR LF, or with the content (a CR there too).
        qsizetype end = bang + 2;
        while (end < size && base[end] >= '0' && base[end] <= '9')
            ++end;
        const bool atLineEnd = end == size || base[end] == '\n'
                               || (base[end] == '\r' && (end + 1 == size || base[end + 1] == '\n'));
        if (!f(start, atLineEnd ? QByteArrayView(base + bang + 2, end - bang - 2) : QByteArrayView()))
            return;
    }
}

// Where the first block of disc k stands: its start line's first byte and the first byte
// of the next block start line (or the content's end); nullopt when there is none.
std::optional<LineSpan> firstBlockOf(QByteArrayView content, int k)
{
    // Only the plain form names the disc: the digits compare as text.
    const QByteArray wanted = plainNumber(k);
    std::optional<LineSpan> block;
    forEachBlockStart(content, [&](qsizetype start, QByteArrayView digits) {
        if (block) {
            block->next = start;
            return false;
        }
        if (digits == wanted)
            block = LineSpan{start, content.size()};
        return true;
    });
    return block;
}

// The disc a key line (one of kKeyNames and a plain number) names; nullopt for any other line.
std::optional<int> keyLineDisc(QByteArrayView line)
{
    for (const char* name : kKeyNames) {
        const qsizetype n = qsizetype(std::strlen(name));
        if (line.size() > n && std::memcmp(line.data(), name, size_t(n)) == 0)
            return plainNumberIn(line.sliced(n));
    }
    return std::nullopt;
}

// Whether every key line stands in the one block of its own disc, and no disc has two
// blocks: then a block's replacement is the block out and the new one in.
bool isRegular(QByteArrayView content)
{
    std::set<int> seen;
    std::optional<int> current;
    bool regular = true;
    forEachLine(content, [&](QByteArrayView line) {
        if (!regular)
            return;
        if (isBlockStart(line)) {
            current = discDataBlockDisc(line);
            regular = !current || seen.insert(*current).second;
        } else if (const std::optional<int> disc = keyLineDisc(line)) {
            regular = disc == current;
        }
    });
    return regular;
}

} // namespace

std::optional<int> discDataBlockDisc(QByteArrayView line)
{
    if (!isBlockStart(line))
        return std::nullopt;
    return plainNumberIn(line.sliced(sizeof kDiscDataBlockStart - 1));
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
    // ends before the next line that starts a block.
    const QByteArrayView content(m_content);
    std::vector<QByteArray> lines;
    if (const std::optional<LineSpan> block = firstBlockOf(content, k))
        forEachLine(content.sliced(block->begin, block->next - block->begin),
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

// Whether any byte is a lower-case ASCII letter, eight bytes at a time: a file the writers
// wrote has none, and its lines then need no letter-by-letter look.
bool hasLowerCase(QByteArrayView text)
{
    constexpr uint64_t kOnes = ~uint64_t(0) / 255;
    constexpr uint64_t kLow7 = kOnes * 127;
    // The high bit of each byte above 'a' - 1 and below 'z' + 1.
    const auto between = [](uint64_t x) {
        const uint64_t low = x & kLow7;
        return (kOnes * (127 + ('z' + 1)) - low) & ~x & (low + kOnes * (127 - ('a' - 1))) & (kOnes * 128);
    };
    const char* at = text.data();
    const char* const end = at + text.size();
    for (; end - at >= 16; at += 16) {
        uint64_t words[2];
        std::memcpy(words, at, sizeof words);
        if (between(words[0]) | between(words[1]))
            return true;
    }
    return std::any_of(at, end, [](char c) { return c >= 'a' && c <= 'z'; });
}

// Only a line with a blank at either end or a lower-case letter can be a key out of form;
// lowerCase says whether the file has any lower-case letter at all.
bool mayBeKeyOutOfForm(QByteArrayView line, bool lowerCase)
{
    constexpr qsizetype kLongestKey = 10 + 10;
    if (line.isEmpty() || line.size() > kLongestKey + 8)
        return false;
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    const bool blankEnd = blank(line.front()) || blank(line.back());
    if (!blankEnd && !lowerCase)
        return false;
    // Every key begins with "_" or a letter: a value line (" 5 ") is passed over at once.
    const QByteArrayView text = line.trimmed();
    const char first = text.isEmpty() ? ' ' : char(text.front() | 0x20);
    if (text.isEmpty() || (text.front() != '_' && (first < 'a' || first > 'z')))
        return false;
    return blankEnd || std::any_of(line.begin(), line.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// A line as every reader takes it: a key out of form in the writers' form, any other line
// as it stands.
QByteArray readForm(QByteArrayView line)
{
    if (mayBeKeyOutOfForm(line, true))
        if (QByteArray key = plainKey(line); !key.isEmpty())
            return key;
    return line.toByteArray();
}

// Files above this are read through the line files' reader, which keeps no more of a line
// than it may hold.
constexpr qsizetype kBlockSearchAtMost = 4 * 1024 * 1024;

} // namespace

std::vector<QByteArray> discDataBlockIn(QByteArrayView raw, int k)
{
    // Byte-order marks at the start are no part of the first line.
    while (raw.startsWith("\xEF\xBB\xBF"))
        raw = raw.sliced(3);
    const char* const base = raw.data();
    const qsizetype size = raw.size();
    const QByteArray wanted = plainNumber(k);
    qsizetype blockBegin = -1;
    qsizetype blockEnd = size;
    // Every line that starts a block in its read form holds "_!_" after nothing but blanks:
    // the "!" of each is found as fast as the C library finds a byte, and only those lines
    // are looked at.
    for (qsizetype from = 1; from + 1 < size;) {
        const void* hit = std::memchr(base + from, '!', size_t(size - from - 1));
        if (!hit)
            break;
        const qsizetype bang = static_cast<const char*>(hit) - base;
        from = bang + 1;
        if (base[bang - 1] != '_' || base[bang + 1] != '_')
            continue;
        qsizetype begin = bang - 1;
        while (begin > 0 && (base[begin - 1] == ' ' || base[begin - 1] == '\t' || base[begin - 1] == '\v'
                             || base[begin - 1] == '\f'))
            --begin;
        if (begin > 0 && base[begin - 1] != '\n' && base[begin - 1] != '\r')
            continue;
        qsizetype stop = bang;
        while (stop < size && base[stop] != '\n' && base[stop] != '\r')
            ++stop;
        const QByteArrayView raw(base + begin, std::min<qsizetype>(stop - begin, kLineFileMaxLine));
        constexpr qsizetype kStart = sizeof kDiscDataBlockStart - 1;
        // A start line as the writers write it is its own read form.
        const bool written = begin == bang - 1 && raw.size() > kStart
                             && std::all_of(raw.begin() + kStart, raw.end(), [](char c) { return c >= '0' && c <= '9'; });
        const QByteArray read = written ? QByteArray() : readForm(raw);
        const QByteArrayView line = written ? raw : QByteArrayView(read);
        if (!isBlockStart(line))
            continue;
        if (blockBegin >= 0) {
            blockEnd = begin;
            break;
        }
        if (line.sliced(kStart) == wanted)
            blockBegin = begin;
    }
    std::vector<QByteArray> lines;
    if (blockBegin >= 0)
        forEachFileLine(raw.sliced(blockBegin, blockEnd - blockBegin),
                        [&lines](QByteArrayView line) { lines.push_back(readForm(line)); });
    return lines;
}

namespace {

// Disc k's block in the raw bytes read of the file at path (no more than
// kBlockSearchAtMost + 1 of them): a larger file is read again by lines.
std::optional<std::vector<QByteArray>> blockOfRead(const std::optional<QByteArray>& raw, const QString& path, int k,
                                                   QString* error)
{
    if (!raw)
        return std::nullopt;
    if (raw->size() <= kBlockSearchAtMost)
        return discDataBlockIn(*raw, k);
    auto file = readDiscData(path, error);
    if (!file)
        return std::nullopt;
    return file->block(k);
}

} // namespace

std::optional<std::vector<QByteArray>> readDiscDataBlock(const QString& path, int k, QString* error)
{
    return blockOfRead(readContent(path, error, kBlockSearchAtMost), path, k, error);
}

QByteArray discDataWithPlainKeys(QByteArray content)
{
    const bool lowerCase = hasLowerCase(content);
    bool outOfForm = false;
    forEachLine(content, [&outOfForm, lowerCase](QByteArrayView line) {
        // Most lines fail the cheapest test here, with no call.
        const auto blank = [](char c) { return c == ' ' || c == '\t'; };
        if (outOfForm || line.isEmpty() || !(lowerCase || blank(line.front()) || blank(line.back())))
            return;
        outOfForm = mayBeKeyOutOfForm(line, lowerCase) && !plainKey(line).isEmpty();
    });
    if (!outOfForm)
        return content;
    QByteArray out;
    out.reserve(content.size());
    forEachLine(content, [&out, lowerCase](QByteArrayView line) {
        const QByteArray key = mayBeKeyOutOfForm(line, lowerCase) ? plainKey(line) : QByteArray();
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

namespace {

std::int64_t nsOf(const timespec& t)
{
    return std::int64_t(t.tv_sec) * 1'000'000'000LL + t.tv_nsec;
}

} // namespace

struct DiscDataSeen::Held {
    explicit Held(int descriptor) : fd(descriptor) {}
    ~Held() { ::close(fd); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    const int fd;
};

DiscDataSeen::Stamp DiscDataSeen::stampOf(const struct stat& st)
{
    return Stamp{qint64(st.st_dev), qint64(st.st_ino), qint64(st.st_size), nsOf(st.st_mtim), nsOf(st.st_ctim)};
}

std::optional<DiscDataSeen::Stamp> DiscDataSeen::stampOf(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return stampOf(st);
}

bool DiscDataSeen::take(const QString& path)
{
    clear();
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    auto held = std::make_shared<Held>(fd);
    // The stamp is the open file's own: no file put in its place can be taken for it.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode))
        return false;
    m_path = path;
    m_stamp = stampOf(st);
    m_open = std::move(held);
    return true;
}

bool DiscDataSeen::unchanged(const QString& path) const
{
    if (!m_open || path != m_path)
        return false;
    const std::optional<Stamp> now = stampOf(path);
    return now && *now == m_stamp;
}

std::optional<std::vector<QByteArray>> DiscDataSeen::block(int k, QString* error) const
{
    if (!m_open)
        return std::nullopt;
    return blockOfRead(readContentAt(m_open->fd, qsizetype(m_stamp.size), m_path, error, kBlockSearchAtMost), m_path,
                       k, error);
}

void DiscDataSeen::clear()
{
    m_path.clear();
    m_open.reset();
}

bool DiscDataRewriter::replaceBlock(const QString& path, int k, const std::vector<QByteArray>& newBlock,
                                    QString* error)
{
    const bool kept = m_written.unchanged(path);
    if (kept && !m_regular)
        m_regular = isRegular(m_content);
    QByteArray content;
    if (kept && *m_regular) {
        // The content as written last time, lines in CR LF: the old block out, the new one
        // in, in place.
        content = std::move(m_content);
        if (const std::optional<LineSpan> old = firstBlockOf(content, k))
            content.remove(old->begin, old->next - old->begin);
        LineWriter block;
        for (const QByteArray& line : newBlock)
            block.line(line);
        content.append(block.content());
    } else {
        m_regular.reset();
        QByteArray old;
        if (QFileInfo::exists(path)) {
            auto read = readDiscDataContent(path, error);
            if (!read) {
                m_written.clear();
                m_content.clear();
                return false;
            }
            old = std::move(*read);
        }
        content = discDataWithBlock(old, k, newBlock);
    }
    m_written.clear();
    m_content.clear();
    if (!writeFileAtomic(path, content, error))
        return false;
    if (m_written.take(path))
        m_content = std::move(content);
    return true;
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
