#include "platform/AtomicFile.h"

#include "platform/FileError.h"
#include "platform/LineFile.h"

#include <QSaveFile>

namespace tarvex {

namespace {

bool replaceFile(const QString& path, const QByteArray& content, bool ownerOnly, QString* error)
{
    QSaveFile file(path);
    // No fallback to writing in place: a half-written file is worse than none.
    // An uncommitted QSaveFile removes its temporary file when it goes away.
    file.setDirectWriteFallback(false);
    // commit() does not see a buffered write that the disk cut short; flush() does.
    const bool ok = file.open(QIODevice::WriteOnly)
        && (!ownerOnly || file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        && file.write(content) == content.size() && file.flush() && file.commit();
    if (!ok)
        setWriteError(error, path, file);
    return ok;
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

bool writeLinesAtomic(const QString& path, const LineWriter& lines, QString* error)
{
    return writeFileAtomic(path, lines.content(), error);
}

} // namespace tarvex
