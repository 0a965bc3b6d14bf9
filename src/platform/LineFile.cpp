#include "platform/LineFile.h"

#include "platform/FileError.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvex {

std::vector<QByteArray> splitLines(const QByteArray& content)
{
    std::vector<QByteArray> lines;
    forEachLine(content, [&lines](QByteArrayView line) { lines.push_back(line.toByteArray()); });
    return lines;
}

std::optional<QByteArray> readContent(const QString& path, QString* error)
{
    // Straight from the descriptor: open, size, read, close. A QFile asks for the file's
    // state three times, and every fill of the disc lists reads a file.
    const auto fail = [&](int errorNumber) {
        setFileError(error, "Cannot read", path, QString::fromLocal8Bit(std::strerror(errorNumber)));
        return std::nullopt;
    };
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return fail(errno);
    struct FdClose {
        int fd;
        ~FdClose() { ::close(fd); }
    } closeAtEnd{fd};
    struct stat st{};
    if (::fstat(fd, &st) != 0)
        return fail(errno);
    if (S_ISDIR(st.st_mode))
        return fail(EISDIR);
    // One byte more than the size, so the read that gives nothing needs no new buffer. A
    // file that tells no size (the system's own files) starts with a page.
    const bool sized = S_ISREG(st.st_mode) && st.st_size > 0;
    QByteArray content(sized ? qsizetype(st.st_size) + 1 : qsizetype(4096), Qt::Uninitialized);
    qsizetype got = 0;
    for (;;) {
        const ssize_t n = ::read(fd, content.data() + got, size_t(content.size() - got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        // Only a read that gives nothing ends the file: a network or FUSE file system may
        // hand a file over in short reads, and a file cut there would lose its end.
        if (n == 0)
            break;
        got += n;
        if (got == content.size())
            content.resize(content.size() * 2);
    }
    content.truncate(got);
    return content;
}

std::optional<std::vector<QByteArray>> readLines(const QString& path, QString* error)
{
    const auto content = readContent(path, error);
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
