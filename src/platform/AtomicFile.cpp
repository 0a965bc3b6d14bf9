#include "platform/AtomicFile.h"

#include "platform/FileError.h"
#include "platform/LineFile.h"

#include <QSaveFile>

namespace tarvex {

bool writeFileAtomic(const QString& path, const QByteArray& content, QString* error)
{
    QSaveFile file(path);
    // No fallback to writing in place: a half-written file is worse than none.
    // An uncommitted QSaveFile removes its temporary file when it goes away.
    file.setDirectWriteFallback(false);
    // commit() does not see a buffered write that the disk cut short; flush() does.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.flush()
        || !file.commit()) {
        setWriteError(error, path, file);
        return false;
    }
    return true;
}

bool writeLinesAtomic(const QString& path, const LineWriter& lines, QString* error)
{
    return writeFileAtomic(path, lines.content(), error);
}

} // namespace tarvex
