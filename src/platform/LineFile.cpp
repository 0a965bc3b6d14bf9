#include "platform/LineFile.h"

#include "platform/FileError.h"

#include <QFile>

#include <cerrno>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvex {

namespace {

std::nullopt_t readFailure(const QString& path, int errorNumber, QString* error)
{
    setFileError(error, "Cannot read", path, QString::fromLocal8Bit(std::strerror(errorNumber)));
    return std::nullopt;
}

// A file opened for reading, closed with this; fd is below 0 (with the reason in *error)
// when it cannot be opened, its state told, or it is a folder.
struct FileForRead {
    FileForRead(const QString& path, struct stat& st, QString* error)
    {
        fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            errorNumber = errno;
        } else if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
            errorNumber = S_ISDIR(st.st_mode) ? EISDIR : errno;
            ::close(fd);
            fd = -1;
        }
        if (fd < 0)
            readFailure(path, errorNumber, error);
    }
    ~FileForRead()
    {
        if (fd >= 0)
            ::close(fd);
    }
    FileForRead(const FileForRead&) = delete;
    FileForRead& operator=(const FileForRead&) = delete;
    int fd = -1;
    int errorNumber = 0;
};

// One read of up to size bytes: what it gave, 0 at the end, or the error as a negative
// number. Only a read that gives nothing ends the file: a network or FUSE file system may
// hand a file over in short reads, and a file cut there would lose its end.
ssize_t readSome(int fd, char* into, size_t size)
{
    for (;;) {
        const ssize_t n = ::read(fd, into, size);
        if (n >= 0 || errno != EINTR)
            return n >= 0 ? n : -ssize_t(errno);
    }
}

// A line may end in CR alone, as an old editor writes it: it ends the line as an LF does, so
// every reader (and every rewrite) sees the same lines. Each such CR of the n bytes at text
// becomes LF; a CR last among them is followed by a CR held back, or ends the file. Sixteen
// bytes are looked at in one step: most files have no CR but before an LF.
void loneCrsToLf(char* text, qsizetype n)
{
    using Bytes = char __attribute__((vector_size(16)));
    const Bytes cr = Bytes{} + '\r';
    const Bytes lf = Bytes{} + '\n';
    const auto lone = [text, n](qsizetype i) { return text[i] == '\r' && (i + 1 == n || text[i + 1] != '\n'); };
    qsizetype i = 0;
    // In increasing order: each CR is judged by the byte after it before that byte changes.
    for (; i + qsizetype(sizeof(Bytes)) < n; i += qsizetype(sizeof(Bytes))) {
        Bytes here, next;
        std::memcpy(&here, text + i, sizeof here);
        std::memcpy(&next, text + i + 1, sizeof next);
        const auto found = (here == cr) & (next != lf);
        uint64_t words[2];
        static_assert(sizeof found == sizeof words);
        std::memcpy(words, &found, sizeof words);
        if ((words[0] | words[1]) == 0)
            continue;
        for (qsizetype j = i; j < i + qsizetype(sizeof(Bytes)); ++j)
            if (lone(j))
                text[j] = '\n';
    }
    for (; i < n; ++i)
        if (lone(i))
            text[i] = '\n';
}

} // namespace

std::vector<QByteArray> splitLines(const QByteArray& content)
{
    std::vector<QByteArray> lines;
    forEachLine(content, [&lines](QByteArrayView line) { lines.push_back(line.toByteArray()); });
    return lines;
}

namespace {

// Reads the file open at fd: from where it stands, or from its start by position (a pipe
// has none); size is what its state told (0: unknown).
std::optional<QByteArray> readFrom(int fd, qsizetype size, bool fromStart, const QString& path, QString* error,
                                   qsizetype atMost)
{
    // One byte more than the size, so the read that gives nothing needs no new buffer. A
    // file that tells no size (the system's own files) starts with a page.
    const qsizetype limit = atMost + 1;
    QByteArray content(std::min(size > 0 ? size + 1 : qsizetype(4096), limit), Qt::Uninitialized);
    qsizetype got = 0;
    while (got < limit) {
        ssize_t n;
        if (fromStart) {
            do
                n = ::pread(fd, content.data() + got, size_t(content.size() - got), off_t(got));
            while (n < 0 && errno == EINTR);
            n = n >= 0 ? n : -ssize_t(errno);
        } else {
            n = readSome(fd, content.data() + got, size_t(content.size() - got));
        }
        if (n < 0)
            return readFailure(path, int(-n), error);
        if (n == 0)
            break;
        got += n;
        if (got == content.size() && got < limit)
            content.resize(std::min(content.size() * 2, limit));
    }
    content.truncate(got);
    return content;
}

} // namespace

std::optional<QByteArray> readContent(const QString& path, QString* error, qsizetype atMost)
{
    // Straight from the descriptor: open, size, read, close. A QFile asks for the file's
    // state three times, and every fill of the disc lists reads a file.
    struct stat st{};
    const FileForRead file(path, st, error);
    if (file.fd < 0)
        return std::nullopt;
    return readFrom(file.fd, S_ISREG(st.st_mode) ? qsizetype(st.st_size) : 0, false, path, error, atMost);
}

std::optional<QByteArray> readContentAt(int fd, qsizetype size, const QString& path, QString* error, qsizetype atMost)
{
    return readFrom(fd, size, true, path, error, atMost);
}

namespace {

constexpr qsizetype kPiece = 64 * 1024;

// The one line cutter: the bytes fill(into, size) hands over in turn (a count, 0 at their
// end, or a negative error number) go into content as line file content: byte-order marks
// at the start dropped, a lone CR made an LF, every line cut to maxLine bytes (its line end
// kept). The bytes are cut where they are put, so a file of short lines is kept as read;
// firstPiece is the size of the first fill. 0, or the error number of a failed fill.
template <typename Fill>
int cutLines(Fill&& fill, qsizetype firstPiece, qsizetype maxLine, QByteArray& content)
{
    // What a cut line leaves out is closed up behind the reading point.
    qsizetype piece = firstPiece;
    qsizetype kept = 0; // bytes of content that stay
    const auto keep = [&content, &kept](const char* from, qsizetype size) {
        if (from != content.constData() + kept)
            std::memmove(content.data() + kept, from, size_t(size));
        kept += size;
    };
    qsizetype lineLength = 0; // bytes of the current line kept so far
    bool heldCr = false;
    bool first = true;
    for (;;) {
        // One byte more: a CR that ends a piece is held back for the next, which tells
        // whether an LF follows it.
        const qsizetype needed = kept + 1 + piece;
        if (needed > content.capacity())
            content.reserve(std::max(needed, content.capacity() * 2));
        content.resize(needed);
        char* const room = content.data() + kept;
        if (heldCr)
            room[0] = '\r';
        const ssize_t got = fill(room + (heldCr ? 1 : 0), size_t(piece));
        if (got < 0)
            return int(-got);
        // The next read fills what room is left (the read that ends a file read whole needs
        // none more), else a piece.
        const qsizetype spare = content.capacity() - (kept + 1 + qsizetype(got));
        piece = spare > 0 ? spare : kPiece;
        qsizetype n = qsizetype(got) + (heldCr ? 1 : 0);
        if (n == 0)
            break;
        heldCr = got > 0 && room[size_t(n - 1)] == '\r';
        if (heldCr)
            --n;
        char* begin = room;
        // A byte-order mark is no part of the first line (nor is a second one an editor
        // put before it, so what is read always writes back the same).
        while (first && n >= 3 && std::memcmp(begin, "\xEF\xBB\xBF", 3) == 0) {
            begin += 3;
            n -= 3;
        }
        first = false;
        loneCrsToLf(begin, n);
        if (n == 0) {
            if (got == 0)
                break;
            continue;
        }
        // Bytes are kept in runs: a whole piece of short lines in one step.
        const char* at = begin;
        const char* const end = at + n;
        const char* run = at;
        while (at < end) {
            // Every line that ends within the room the current one has left is short
            // enough: one search from the back passes over all of them at once.
            const qsizetype left = maxLine - lineLength;
            const qsizetype window = std::min<qsizetype>(end - at, left + 1);
            if (const void* last = ::memrchr(at, '\n', size_t(window))) {
                lineLength = 0;
                at = static_cast<const char*>(last) + 1;
                continue;
            }
            if (end - at <= left) {
                // The line goes on in the next piece.
                lineLength += end - at;
                break;
            }
            // The line is cut: what fits stays, the rest up to its line end is passed over.
            const char* cut = at + left;
            keep(run, cut - run);
            const char* lf = static_cast<const char*>(std::memchr(cut, '\n', size_t(end - cut)));
            run = lf ? lf : end;
            lineLength = maxLine;
            if (!lf)
                break;
            lineLength = 0;
            at = lf + 1;
        }
        keep(run, end - run);
        if (got == 0)
            break;
    }
    content.resize(kept);
    // A file read in pieces leaves no more than a piece of room unused.
    if (content.capacity() - kept > kPiece)
        content.squeeze();
    return 0;
}

} // namespace

std::optional<QByteArray> readLineContent(const QString& path, QString* error, qsizetype maxLine)
{
    struct stat st{};
    const FileForRead file(path, st, error);
    if (file.fd < 0)
        return std::nullopt;
    // A file of short lines is read in one piece (its size and one byte more, so the read
    // that ends it needs no new room), up to a bound.
    constexpr qsizetype kWholeAtMost = 4 * 1024 * 1024;
    qsizetype piece = kPiece;
    if (S_ISREG(st.st_mode) && st.st_size > 0)
        piece = std::min<qsizetype>(qsizetype(st.st_size) + 1, kWholeAtMost);
    QByteArray content;
    const int fd = file.fd;
    if (const int failed = cutLines([fd](char* into, size_t size) { return readSome(fd, into, size); }, piece, maxLine,
                                    content))
        return readFailure(path, failed, error);
    return content;
}

QByteArray lineContentOf(QByteArrayView bytes, qsizetype maxLine)
{
    QByteArray content;
    const auto fill = [&bytes](char* into, size_t size) {
        const qsizetype n = std::min(qsizetype(size), bytes.size());
        std::memcpy(into, bytes.data(), size_t(n));
        bytes = bytes.sliced(n);
        return ssize_t(n);
    };
    cutLines(fill, bytes.size() + 1, maxLine, content);
    return content;
}

std::optional<std::vector<QByteArray>> readLines(const QString& path, QString* error, qsizetype maxLine)
{
    const auto content = readLineContent(path, error, maxLine);
    if (!content)
        return std::nullopt;
    return splitLines(*content);
}

QByteArray printedNumber(int n)
{
    return (n < 0 ? QByteArray() : QByteArray(" ")) + plainNumber(n) + ' ';
}

QByteArray plainNumber(int n)
{
    return QByteArray::number(n);
}

std::optional<int> parseNumber(QByteArrayView text)
{
    const QByteArrayView t = text.trimmed();
    qsizetype i = 0;
    const bool negative = !t.isEmpty() && t[0] == '-';
    if (!t.isEmpty() && (t[0] == '-' || t[0] == '+'))
        ++i;
    if (i == t.size())
        return std::nullopt;
    // Accumulate the magnitude in 64 bits so int's one extra negative value fits.
    const long long limit = negative ? -static_cast<long long>(std::numeric_limits<int>::min())
                                     : std::numeric_limits<int>::max();
    long long value = 0;
    for (; i < t.size(); ++i) {
        if (t[i] < '0' || t[i] > '9')
            return std::nullopt;
        value = value * 10 + (t[i] - '0');
        if (value > limit)
            return std::nullopt;
    }
    return static_cast<int>(negative ? -value : value);
}

void LineWriter::line(QByteArrayView text)
{
    // Copied and cleaned in one pass; the buffer grows geometrically.
    const qsizetype start = m_content.size();
    m_content.resize(start + text.size() + 2);
    char* out = m_content.data() + start;
    for (const char c : text)
        *out++ = static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
    *out++ = '\r';
    *out = '\n';
}

bool appendLines(const QString& path, const LineWriter& lines, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        setFileError(error, "Cannot write", path, openForWriteReason(path, file));
        return false;
    }
    if (const int failure = writeThrough(file, lines.content())) {
        setFileError(error, "Cannot write", path, fileFailureReason(failure));
        return false;
    }
    return true;
}

} // namespace tarvex
