#include "store/DataFolder.h"

#include "platform/FileError.h"

#include <QFile>

#include <cerrno>
#include <mutex>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvex {

namespace {

QByteArray withSlash(QByteArray name)
{
    if (name.isEmpty())
        return QByteArrayLiteral("./");
    if (!name.endsWith('/'))
        name += '/';
    return name;
}

// Whether Qt spells these bytes as a path without changing one of them.
bool qtSpells(const QByteArray& bytes)
{
    return QFile::encodeName(QFile::decodeName(bytes)) == bytes;
}

// A path no open can reach and no write can create (the proc file system makes nothing).
const QString kUnreachable = QStringLiteral("/proc/self/fd/unreachable-data-folder/");

} // namespace

namespace {

// Open handles of folders whose names Qt cannot spell: opens made through
// /proc/self/fd/<fd>/ reach that very folder, whatever its name's bytes. A handle stays
// open for the whole run, since a path made from it may be used after every DataFolder
// naming the folder has gone; a folder made again under its name gets a handle of its own.
// Such names are rare (a folder or two a run), so the handles are few.
class FolderHandles {
public:
    // The fd of the folder the name now names; -1 when it names none.
    int handleOf(const QByteArray& name)
    {
        struct stat now {};
        if (::stat(name.constData(), &now) != 0 || !S_ISDIR(now.st_mode))
            return -1;
        const std::lock_guard<std::mutex> lock(m_mutex);
        for (const Handle& h : m_handles) {
            if (h.name == name && h.seen.st_ino == now.st_ino && h.seen.st_dev == now.st_dev)
                return h.fd;
        }
        Handle h;
        h.name = name;
        h.fd = ::open(name.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (h.fd < 0)
            return -1;
        if (::fstat(h.fd, &h.seen) != 0) {
            ::close(h.fd);
            return -1;
        }
        m_handles.push_back(h);
        return h.fd;
    }

private:
    struct Handle {
        QByteArray name;
        int fd = -1;
        struct stat seen {};
    };
    std::mutex m_mutex;
    std::vector<Handle> m_handles;
};

FolderHandles& folderHandles()
{
    static FolderHandles handles;
    return handles;
}

} // namespace

QString pathText(const QByteArray& line)
{
    QString path;
    path.reserve(line.size());
    const auto byte = [&line](qsizetype i) { return static_cast<unsigned char>(line[i]); };
    for (qsizetype i = 0; i < line.size();) {
        const unsigned char b = byte(i);
        const int length = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
        char32_t code = length == 1 ? b : length == 2 ? (b & 0x1F) : length == 3 ? (b & 0x0F) : (b & 0x07);
        bool valid = length > 0 && i + length <= line.size();
        for (int k = 1; valid && k < length; ++k) {
            valid = (byte(i + k) & 0xC0) == 0x80;
            code = (code << 6) | (byte(i + k) & 0x3F);
        }
        constexpr char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        valid = valid && code >= least[length] && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
        if (!valid) {
            path += QChar(char16_t(0xDC00 + b));
            ++i;
            continue;
        }
        // Built by hand: a conversion from UCS-4 would take U+FEFF for a byte-order mark.
        if (QChar::requiresSurrogates(code)) {
            path += QChar(QChar::highSurrogate(code));
            path += QChar(QChar::lowSurrogate(code));
        } else {
            path += QChar(char16_t(code));
        }
        i += length;
    }
    return path;
}

QByteArray pathBytes(const QString& text)
{
    QByteArray line;
    line.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const bool lone = c >= 0xDC80 && c <= 0xDCFF && (i == 0 || !QChar::isHighSurrogate(text[i - 1].unicode()));
        const bool pair = QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode());
        if (lone)
            line += char(c - 0xDC00);
        else
            line += QStringView(text).sliced(i, pair ? 2 : 1).toUtf8();
        if (pair)
            ++i;
    }
    return line;
}

DataFolder::DataFolder(QByteArray bytes, int) : m_bytes(withSlash(std::move(bytes)))
{
    if (qtSpells(m_bytes))
        m_plain = QFile::decodeName(m_bytes);
}

DataFolder::DataFolder(const QString& path) : DataFolder(pathBytes(path), 0) {}

DataFolder DataFolder::fromBytes(const QByteArray& name)
{
    return DataFolder(name, 0);
}

QString DataFolder::text() const
{
    return pathText(m_bytes);
}

QString DataFolder::path() const
{
    if (!m_plain.isEmpty())
        return m_plain;
    const int fd = folderHandles().handleOf(m_bytes);
    return fd < 0 ? kUnreachable : QStringLiteral("/proc/self/fd/%1/").arg(fd);
}

QString DataFolder::shownPath(const QString& path)
{
    static const QLatin1StringView prefix("/proc/self/fd/");
    if (!path.startsWith(prefix))
        return path;
    const qsizetype slash = path.indexOf(u'/', prefix.size());
    if (slash < 0)
        return path;
    char target[4096];
    const QByteArray link = QFile::encodeName(path.left(slash));
    const ssize_t n = ::readlink(link.constData(), target, sizeof target);
    if (n <= 0 || n >= ssize_t(sizeof target))
        return path;
    return pathText(QByteArray(target, int(n))) + path.mid(slash);
}

bool DataFolder::exists() const
{
    struct stat st {};
    return ::stat(m_bytes.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool DataFolder::create(QString* error) const
{
    // Each level in turn, by its bytes.
    for (qsizetype at = m_bytes.indexOf('/', 1); at >= 0; at = m_bytes.indexOf('/', at + 1)) {
        const QByteArray level = m_bytes.left(at);
        struct stat st {};
        if (::stat(level.constData(), &st) == 0) {
            if (S_ISDIR(st.st_mode))
                continue;
            setFileError(error, "Cannot create folder", text(), QStringLiteral("a file is in the way."));
            return false;
        }
        if (::mkdir(level.constData(), 0777) != 0 && errno != EEXIST) {
            setFileError(error, "Cannot create folder", text(), fileFailureReason(errno));
            return false;
        }
    }
    if (exists())
        return true;
    setFileError(error, "Cannot create folder", text(), QStringLiteral("a file is in the way."));
    return false;
}

} // namespace tarvex
