#include "platform/AtomicFile.h"

#include "platform/FileError.h"
#include "platform/LineFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <unistd.h>

namespace tarvex {

namespace {

bool replaceFile(const QString& path, const QByteArray& content, bool ownerOnly, QString* error)
{
    QSaveFile file(path);
    // No fallback to writing in place: a half-written file is worse than none.
    // An uncommitted QSaveFile removes its temporary file when it goes away.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) {
        setFileError(error, "Cannot write", path, openForWriteReason(path, file));
        return false;
    }
    if (ownerOnly && !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        setFileError(error, "Cannot write", path, file.errorString());
        return false;
    }
    // Written and synced here, so that a full disk is told as such: commit() neither sees
    // a write the disk cut short nor a sync it refused.
    int failure = writeThrough(file, content);
    if (failure == 0 && ::fsync(file.handle()) != 0 && errno != EINVAL)
        failure = errno;
    if (failure != 0) {
        setFileError(error, "Cannot write", path, fileFailureReason(failure));
        return false;
    }
    if (!file.commit()) {
        setFileError(error, "Cannot write", path, file.errorString());
        return false;
    }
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
