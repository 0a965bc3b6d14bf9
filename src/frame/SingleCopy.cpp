#include "frame/SingleCopy.h"

#include <QFileInfo>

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
    if (m_lock.isLocked())
        return Result::Acquired;
    if (m_lock.tryLock(0)) {
        removeDeadRemovalLock();
        return Result::Acquired;
    }
    return m_lock.error() == QLockFile::LockFailedError ? Result::OtherCopyRunning : Result::Unavailable;
}

void SingleCopy::removeDeadRemovalLock()
{
    // Taking over a stale lock runs under a second lock, the lock's name with ".rmlock"; a
    // kill in between leaves that file. Only a holder that has died gives it up here: a
    // lock taken and given back removes its file.
    const QString removal = m_path + QLatin1String(".rmlock");
    if (!QFileInfo::exists(removal))
        return;
    QLockFile lock(removal);
    lock.setStaleLockTime(0);
    if (lock.tryLock(0))
        lock.unlock();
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
