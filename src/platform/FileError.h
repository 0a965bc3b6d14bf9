#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

namespace tarvex {

// One wording for every file failure the helpers report: "Cannot write /x/y: reason".
inline void setFileError(QString* error, const char* what, const QString& path, const QString& reason)
{
    if (error)
        *error = QStringLiteral("%1 %2: %3").arg(QLatin1String(what), path, reason);
}

// Why a file operation failed, from the system's error number, in words a user understands:
// a full disk (or a file size limit), a read-only disk, a missing permission.
QString fileFailureReason(int errorNumber);

// Writes all of data at offset (or, for a negative offset, at the file's current position)
// straight to the open file's descriptor; 0 on success, else the system's error number.
// A short write with no error (a disk that filled up) counts as a full disk.
int writeThrough(QFileDevice& file, const QByteArray& data, qint64 offset = -1);
// The same for the descriptor fd.
int writeThrough(int fd, const QByteArray& data, qint64 offset = -1);

// Why a file at path could not be opened for writing: the folder's own state when it tells
// (missing, read-only, no permission), else what the device says.
QString openForWriteReason(const QString& path, const QFileDevice& file);

} // namespace tarvex
