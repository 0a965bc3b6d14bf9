/*
 * Maps system error numbers to short reasons a user can read, and writes a buffer whole to a
 * descriptor, retrying interrupted and partial writes and returning an error number instead of
 * throwing. The QFileDevice form of writeThrough and openForWriteReason are thin layers over the
 * descriptor form and the reason mapping.
 */
#include "platform/FileError.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace tarvex {

QString fileFailureReason(int errorNumber)
{
    switch (errorNumber) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG: // a file size limit: to the user it is a disk that is full
        return QStringLiteral("there is no space left on the disk.");
    case EROFS:
        return QStringLiteral("the disk is read-only.");
    case EACCES:
    case EPERM:
        return QStringLiteral("you have no permission to write there.");
    case ENOENT:
        return QStringLiteral("the folder does not exist.");
    case ENOTDIR:
        return QStringLiteral("a part of the path is a file, not a folder.");
    case EISDIR:
        return QStringLiteral("a folder of that name is in the way.");
    case ENAMETOOLONG:
        return QStringLiteral("the name is too long.");
    case EIO:
        return QStringLiteral("the disk reported an error.");
    default:
        // Any other number gets the system's own text, with a full stop added so it ends like the
        // reasons above.
        return QString::fromLocal8Bit(std::strerror(errorNumber)) + u'.';
    }
}

int writeThrough(QFileDevice& file, const QByteArray& data, qint64 offset)
{
    return writeThrough(file.handle(), data, offset);
}

int writeThrough(int fd, const QByteArray& data, qint64 offset)
{
    if (fd < 0)
        return EBADF;
    const char* at = data.constData();
    qint64 left = data.size();
    while (left > 0) {
        const ssize_t n = offset < 0 ? ::write(fd, at, size_t(left)) : ::pwrite(fd, at, size_t(left), off_t(offset));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return ENOSPC;
        at += n;
        left -= n;
        // pwrite leaves the file position alone, so the offset is advanced by hand: from offset
        // 100, a 40-byte write makes the next write start at 140.
        if (offset >= 0)
            offset += n;
    }
    return 0;
}

QString openForWriteReason(const QString& path, const QFileDevice& file)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    // When the folder is not writable, errno from access names the folder's problem, such as
    // ENOENT for a folder that is missing.
    if (::access(folder.constData(), W_OK) != 0)
        return fileFailureReason(errno);
    return file.errorString();
}

} // namespace tarvex
