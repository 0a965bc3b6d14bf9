#include "platform/AtomicFile.h"

#include "platform/FileError.h"
#include "platform/LineFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <utility>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvex {

namespace {

int syncFolderEntries(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    // A file system that cannot sync a folder says EINVAL: there is nothing to wait for.
    const int failure = ::fsync(fd) != 0 && errno != EINVAL ? errno : 0;
    ::close(fd);
    return failure;
}

} // namespace

namespace detail {
void (*beforeReplaceRename)(const QString& tempPath) = nullptr;
int (*syncFolder)(const QString& folder) = syncFolderEntries;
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

} // namespace

// A file on its way to replace path: its content in the temporary file, not yet renamed.
struct FileReplaces::Staged {
    QString path;   // the path the caller named
    QString target; // the file replaced: path, or what a link at path names
    QByteArray content;
    bool ownerOnly = false;
    bool keepMode = false;
    struct stat old {};
    QByteArray tempName;
    int fd = -1;
    int failure = 0; // an errno value, or kOpenFailed
    bool renamed = false; // and its folder not yet synced
};

namespace {

// Creates the temporary file beside `beside` and writes the content into it. 0 when done;
// else the failure, with no temporary file left.
int writeTemp(FileReplaces::Staged& f, const QString& beside)
{
    QString temp;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temp = replaceTempPath(beside);
        fd = ::open(QFile::encodeName(temp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                    f.ownerOnly ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        return kOpenFailed;
    const QByteArray tempName = QFile::encodeName(temp);
    int failure = 0;
    if (f.keepMode && ::fchmod(fd, f.old.st_mode & 07777) != 0)
        failure = errno;
    // Written here, so that a full disk is told as such.
    if (failure == 0)
        failure = writeThrough(fd, f.content);
    if (failure != 0) {
        ::close(fd);
        ::unlink(tempName.constData());
        return failure;
    }
    f.fd = fd;
    f.tempName = tempName;
    return 0;
}

// Takes the temporary file away, unrenamed.
void dropTemp(FileReplaces::Staged& f)
{
    if (f.fd >= 0)
        ::close(f.fd);
    if (!f.tempName.isEmpty())
        ::unlink(f.tempName.constData());
    f.fd = -1;
    f.tempName.clear();
}

// The data and the size it needs; the times can go unsynced.
int syncTemp(const FileReplaces::Staged& f)
{
    return ::fdatasync(f.fd) != 0 && errno != EINVAL ? errno : 0;
}

// Closes the synced temporary file and renames it over the target. 0 when done; else the
// failure, with no temporary file left.
int renameTemp(FileReplaces::Staged& f)
{
    const int fd = std::exchange(f.fd, -1);
    if (::close(fd) != 0) {
        const int failure = errno;
        dropTemp(f);
        return failure;
    }
    if (detail::beforeReplaceRename)
        detail::beforeReplaceRename(QFile::decodeName(f.tempName));
    if (std::rename(f.tempName.constData(), QFile::encodeName(f.target).constData()) != 0) {
        const int failure = errno;
        dropTemp(f);
        return failure;
    }
    f.tempName.clear();
    return 0;
}

// Where a replace of path writes and what it keeps of the file there; false, with *error,
// when path cannot be replaced.
bool planReplace(FileReplaces::Staged& f, QString* error)
{
    // A link is followed, so the file it names is replaced and the link stays. One look at
    // the path tells the rest when it is no link.
    f.target = f.path;
    bool exists = ::lstat(QFile::encodeName(f.path).constData(), &f.old) == 0;
    if (exists && S_ISLNK(f.old.st_mode)) {
        const QFileInfo info(f.path);
        if (info.exists())
            f.target = info.canonicalFilePath();
        exists = ::stat(QFile::encodeName(f.target).constData(), &f.old) == 0;
    }
    const QByteArray targetName = QFile::encodeName(f.target);
    if (exists && S_ISDIR(f.old.st_mode)) {
        setFileError(error, "Cannot write", f.path, fileFailureReason(EISDIR));
        return false;
    }
    // A read-only file stays as it is, as its owner meant.
    // Its reason is the system's own: a read-only disk says so, as a new file on it does.
    if (exists && ::access(targetName.constData(), W_OK) != 0) {
        setFileError(error, "Cannot write", f.path, fileFailureReason(errno == EROFS ? EROFS : EACCES));
        return false;
    }
    // The new file keeps the mode of the file it replaces; a new one gets the usual mode
    // less the umask. A secret is owner-only from its first byte.
    f.keepMode = !f.ownerOnly && exists && S_ISREG(f.old.st_mode);
    return true;
}

bool reportFailure(const FileReplaces::Staged& f, int failure, QString* error)
{
    if (failure == kOpenFailed)
        setFileError(error, "Cannot write", f.path, openFailureReason(f.target, errno));
    else if (failure != 0)
        setFileError(error, "Cannot write", f.path, fileFailureReason(failure));
    return failure == 0;
}

bool replaceFile(const QString& path, const QByteArray& content, bool ownerOnly, QString* error)
{
    FileReplaces files;
    return files.stage(path, content, error, ownerOnly) && files.replaceNext(error);
}

bool isTempLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

} // namespace

FileReplaces::FileReplaces() = default;

FileReplaces::~FileReplaces()
{
    for (Staged& f : m_staged)
        dropTemp(f);
    // A caller that stopped early has told its failure already; what it renamed still goes
    // to the disk.
    syncFolders();
}

QStringList FileReplaces::syncFolders()
{
    QStringList failures;
    QStringList synced;
    for (Staged& f : m_staged) {
        if (!std::exchange(f.renamed, false))
            continue;
        const QString folder = QFileInfo(f.target).absolutePath();
        if (synced.contains(folder))
            continue;
        synced << folder;
        if (const int failure = detail::syncFolder(folder)) {
            QString why;
            setFileError(&why, "Cannot write", folder, fileFailureReason(failure));
            failures << why;
        }
    }
    return failures;
}

bool FileReplaces::stage(const QString& path, const QByteArray& content, QString* error, bool ownerOnly)
{
    Staged f;
    f.path = path;
    f.content = content;
    f.ownerOnly = ownerOnly;
    if (!planReplace(f, error))
        return false;
    // Through a link the temporary file stands beside the link, in a folder start-up cleans,
    // not beside a target anywhere.
    if (!reportFailure(f, writeTemp(f, f.path), error))
        return false;
    m_staged.push_back(std::move(f));
    return true;
}

bool FileReplaces::pending() const
{
    return m_next < m_staged.size();
}

bool FileReplaces::replaceNext(QString* error)
{
    if (!pending())
        return true;
    if (!m_synced) {
        m_synced = true;
        // All go to the disk at once, so that one commit of the file system holds them all.
        if (m_staged.size() > 1) {
            for (const Staged& f : m_staged)
                ::sync_file_range(f.fd, 0, 0, SYNC_FILE_RANGE_WRITE);
        }
        for (Staged& f : m_staged)
            f.failure = syncTemp(f);
    }
    Staged& f = m_staged[m_next++];
    int failure = f.failure;
    if (failure != 0)
        dropTemp(f);
    else
        failure = renameTemp(f);
    // Across file systems no rename can reach a link's target: then the temporary file
    // stands beside the target.
    if (failure == EXDEV && f.target != f.path) {
        failure = writeTemp(f, f.target);
        if (failure == 0)
            failure = syncTemp(f);
        if (failure == 0)
            failure = renameTemp(f);
        else
            dropTemp(f);
    }
    f.content.clear();
    f.renamed = failure == 0;
    bool done = reportFailure(f, failure, error);
    // Only once the folders are synced do the renames outlast a power cut.
    if (!pending()) {
        if (const QStringList failures = syncFolders(); !failures.isEmpty()) {
            if (error)
                *error = ((done ? QStringList() : QStringList{*error}) + failures).join(u'\n');
            done = false;
        }
    }
    return done;
}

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
