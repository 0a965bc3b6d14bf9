#pragma once

#include <QLockFile>
#include <QString>

namespace tarvex {

// The test that only one copy of the program runs: a lock file in the program folder,
// held while the program runs. A lock left by a process that has died is taken over, and
// the removal lock that a kill during such a take-over left is removed.
class SingleCopy {
public:
    enum class Result { Acquired, OtherCopyRunning, Unavailable };

    explicit SingleCopy(const QString& programFolder);

    Result acquire();
    // Why the lock could not be taken, after Unavailable.
    QString errorString() const;

    static QString lockPath(const QString& programFolder);

private:
    void removeDeadRemovalLock();

    QString m_path;
    QLockFile m_lock;
};

} // namespace tarvex
