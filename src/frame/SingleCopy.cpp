#include "frame/SingleCopy.h"

namespace tarvex {

SingleCopy::SingleCopy(const QString& programFolder)
    : m_path(lockPath(programFolder))
    , m_lock(m_path)
{
    // Only a dead holder makes the lock stale: a copy that has run for hours still counts.
    m_lock.setStaleLockTime(0);
}

QString SingleCopy::lockPath(const QString& programFolder)
{
    return programFolder + QLatin1String("/tarvexplus.lock");
}

SingleCopy::Result SingleCopy::acquire()
{
    if (m_lock.isLocked() || m_lock.tryLock(0))
        return Result::Acquired;
    return m_lock.error() == QLockFile::LockFailedError ? Result::OtherCopyRunning : Result::Unavailable;
}

QString SingleCopy::errorString() const
{
    switch (m_lock.error()) {
    case QLockFile::NoError:
        return {};
    case QLockFile::LockFailedError:
        return QStringLiteral("%1 is held by another copy").arg(m_path);
    case QLockFile::PermissionError:
        return QStringLiteral("Cannot create %1: permission denied").arg(m_path);
    case QLockFile::UnknownError:
        break;
    }
    return QStringLiteral("Cannot create %1").arg(m_path);
}

} // namespace tarvex
