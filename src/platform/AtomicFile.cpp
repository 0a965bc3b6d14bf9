#include "platform/AtomicFile.h"

#include "platform/FileError.h"
#include "platform/LineFile.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvex {

namespace {

mode_t statMode(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode : 0644;
}

// The mode a file created now gets: 0666 less the process's file mode mask, read without
// changing it.
mode_t newFileMode()
{
    mode_t mask = 022;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint value = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    mask = mode_t(value);
                break;
            }
        }
    }
    return 0666 & ~mask;
}

bool replaceFile(const QString& path, const QByteArray& content, bool ownerOnly, QString* error)
{
    // A link is followed: the file it names is the one replaced.
    QFileInfo existing(path);
    for (int depth = 0; depth < 40 && existing.isSymLink(); ++depth)
        existing.setFile(existing.symLinkTarget());
    const QString target = existing.isSymLink() ? path : existing.filePath();
    if (existing.isDir()) {
        setFileError(error, "Cannot write", path, fileFailureReason(EISDIR));
        return false;
    }
    if (existing.exists() && !existing.isWritable()) {
        setFileError(error, "Cannot write", path, fileFailureReason(EACCES));
        return false;
    }

    // The new content goes to a temporary file beside the old one ("name.XXXXXX"), removed
    // again unless it is renamed over the old file.
    QTemporaryFile file(target);
    if (!file.open()) {
        setFileError(error, "Cannot write", path, openForWriteReason(path, file));
        return false;
    }
    const mode_t mode = ownerOnly ? 0600 : existing.exists() ? mode_t(statMode(target) & 07777) : newFileMode();
    int failure = ::fchmod(file.handle(), mode) == 0 ? 0 : errno;
    // Written and synced once here, so that a full disk or a refused sync is told as such.
    if (failure == 0)
        failure = writeThrough(file, content);
    if (failure == 0 && ::fdatasync(file.handle()) != 0 && errno != EINVAL)
        failure = errno;
    if (failure == 0) {
        file.close();
        if (file.error() != QFileDevice::NoError)
            failure = EIO;
    }
    if (failure == 0 && ::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(target).constData()) != 0)
        failure = errno;
    if (failure != 0) {
        setFileError(error, "Cannot write", path, fileFailureReason(failure));
        return false;
    }
    file.setAutoRemove(false);
    return true;
}

} // namespace

bool writeFileAtomic(const QString& path, const QByteArray& content, QString* error)
{
    return replaceFile(path, content, false, error);
}

bool writeOwnerOnlyFileAtomic(const QString& path, const QByteArray& content, QString* error)
{
    return replaceFile(path, content, true, error);
}

bool isReplaceLeftover(const QString& entryName, const std::function<bool(const QString&)>& isOwnFile)
{
    // The six letters the temporary file's name gets behind the replaced file's name.
    constexpr int Letters = 6;
    const qsizetype dot = entryName.size() - Letters - 1;
    if (dot < 1 || entryName.at(dot) != u'.')
        return false;
    for (qsizetype i = dot + 1; i < entryName.size(); ++i) {
        const char16_t c = entryName.at(i).unicode();
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')))
            return false;
    }
    return isOwnFile(entryName.left(dot));
}

QStringList removeReplaceLeftovers(const QString& folder, const std::function<bool(const QString&)>& isOwnFile)
{
    QStringList removed;
    const QDir dir(folder);
    for (const QFileInfo& entry : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks | QDir::System)) {
        if (entry.isFile() && !entry.isSymLink() && isReplaceLeftover(entry.fileName(), isOwnFile)
            && QFile::remove(entry.filePath()))
            removed << entry.fileName();
    }
    return removed;
}

bool writeLinesAtomic(const QString& path, const LineWriter& lines, QString* error)
{
    return writeFileAtomic(path, lines.content(), error);
}

} // namespace tarvex
