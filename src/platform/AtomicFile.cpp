#include "platform/AtomicFile.h"

#include "platform/FileError.h"
#include "platform/LineFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvex {

namespace detail {
void (*beforeReplaceRename)(const QString& tempPath) = nullptr;
} // namespace detail

namespace {

const QLatin1String kTempMark(".tarvexplus-");
constexpr int kTempLetters = 6;

// Why opening a new file at path failed: the folder's own state when it tells.
QString openFailureReason(const QString& path, int errorNumber)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    if (::access(folder.constData(), W_OK) != 0)
        return fileFailureReason(errno);
    return fileFailureReason(errorNumber);
}

// A failure to create the temporary file; errno holds why.
constexpr int kOpenFailed = -1;

// Writes content to a new temporary file beside `beside`, synced, and renames it over
// target. 0 when done; else the failure (an errno value, or kOpenFailed), with no
// temporary file left.
int writeTempAndRename(const QString& beside, const QString& target, const QByteArray& content, mode_t mode,
                       const struct stat* keepModeOf)
{
    QString temp;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temp = replaceTempPath(beside);
        fd = ::open(QFile::encodeName(temp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        return kOpenFailed;
    const QByteArray tempName = QFile::encodeName(temp);
    const auto fail = [&](int failure, bool open) {
        if (open)
            ::close(fd);
        ::unlink(tempName.constData());
        return failure;
    };
    if (keepModeOf && ::fchmod(fd, keepModeOf->st_mode & 07777) != 0)
        return fail(errno, true);
    // Written and synced here, so that a full disk is told as such.
    int failure = writeThrough(fd, content);
    // The data and the size it needs; the times can go unsynced.
    if (failure == 0 && ::fdatasync(fd) != 0 && errno != EINVAL)
        failure = errno;
    if (failure != 0)
        return fail(failure, true);
    if (::close(fd) != 0)
        return fail(errno, false);
    if (detail::beforeReplaceRename)
        detail::beforeReplaceRename(temp);
    if (std::rename(tempName.constData(), QFile::encodeName(target).constData()) != 0)
        return fail(errno, false);
    return 0;
}

bool replaceFile(const QString& path, const QByteArray& content, bool ownerOnly, QString* error)
{
    // A link is followed, so the file it names is replaced and the link stays. One look at
    // the path tells the rest when it is no link.
    struct stat old {};
    QString target = path;
    bool exists = ::lstat(QFile::encodeName(path).constData(), &old) == 0;
    if (exists && S_ISLNK(old.st_mode)) {
        const QFileInfo info(path);
        if (info.exists())
            target = info.canonicalFilePath();
        exists = ::stat(QFile::encodeName(target).constData(), &old) == 0;
    }
    const QByteArray targetName = QFile::encodeName(target);
    if (exists && S_ISDIR(old.st_mode)) {
        setFileError(error, "Cannot write", path, fileFailureReason(EISDIR));
        return false;
    }
    // A read-only file stays as it is, as its owner meant.
    // Its reason is the system's own: a read-only disk says so, as a new file on it does.
    if (exists && ::access(targetName.constData(), W_OK) != 0) {
        setFileError(error, "Cannot write", path, fileFailureReason(errno == EROFS ? EROFS : EACCES));
        return false;
    }

    // The new file keeps the mode of the file it replaces; a new one gets the usual mode
    // less the umask. A secret is owner-only from its first byte.
    const bool keepMode = !ownerOnly && exists && S_ISREG(old.st_mode);

    // Through a link the temporary file stands beside the link, in a folder start-up cleans,
    // not beside a target anywhere. Across file systems no rename can reach the target:
    // then it stands beside the target.
    int failure = writeTempAndRename(path, target, content, ownerOnly ? 0600 : 0666, keepMode ? &old : nullptr);
    if (failure == EXDEV && target != path)
        failure = writeTempAndRename(target, target, content, ownerOnly ? 0600 : 0666, keepMode ? &old : nullptr);
    if (failure == kOpenFailed) {
        setFileError(error, "Cannot write", path, openFailureReason(target, errno));
        return false;
    }
    if (failure != 0) {
        setFileError(error, "Cannot write", path, fileFailureReason(failure));
        return false;
    }
    return true;
}

bool isTempLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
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

QString replaceTempPath(const QString& path)
{
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString suffix;
    for (int i = 0; i < kTempLetters; ++i)
        suffix += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)]);
    const QFileInfo info(path);
    return info.path() + QLatin1String("/.") + info.fileName() + kTempMark + suffix;
}

bool isReplaceTempName(const QString& entryName)
{
    const qsizetype mark = entryName.size() - kTempLetters - kTempMark.size();
    // A dot, the replaced file's name (at least one character), the mark, the letters.
    if (mark < 2 || !entryName.startsWith(u'.') || QStringView(entryName).mid(mark, kTempMark.size()) != kTempMark)
        return false;
    for (qsizetype i = mark + kTempMark.size(); i < entryName.size(); ++i) {
        if (!isTempLetter(entryName.at(i).unicode()))
            return false;
    }
    return true;
}

QStringList removeReplaceLeftovers(const QString& folder)
{
    QStringList removed;
    const QDir dir(folder);
    for (const QFileInfo& entry : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks | QDir::System)) {
        if (entry.isFile() && !entry.isSymLink() && isReplaceTempName(entry.fileName())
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
