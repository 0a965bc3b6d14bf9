#pragma once

#include <QFileDevice>
#include <QString>

namespace tarvex {

// One wording for every file failure the helpers report: "Cannot write /x/y: reason".
inline void setFileError(QString* error, const char* what, const QString& path, const QString& reason)
{
    if (error)
        *error = QStringLiteral("%1 %2: %3").arg(QLatin1String(what), path, reason);
}

// A short write (disk full, file size limit) leaves no error on the device, so say so ourselves.
inline void setWriteError(QString* error, const QString& path, const QFileDevice& file)
{
    setFileError(error, "Cannot write", path,
                 file.error() == QFileDevice::NoError ? QStringLiteral("only part of the data could be written")
                                                      : file.errorString());
}

} // namespace tarvex
