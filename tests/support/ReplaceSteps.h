#pragma once

#include <QString>
#include <QStringList>

namespace tarvex::test {

// While it lives, records the steps of every atomic replace: each rename as "rename NAME"
// (the name of the file replaced) and each folder sync as "sync FOLDER". A folder sync can
// be made to fail; otherwise the real one runs.
class ReplaceSteps
{
public:
    ReplaceSteps();
    ~ReplaceSteps();
    ReplaceSteps(const ReplaceSteps&) = delete;
    ReplaceSteps& operator=(const ReplaceSteps&) = delete;

    QStringList steps;
    int syncFailure = 0; // the error number every folder sync answers; 0 for the real sync

private:
    void (*m_oldRename)(const QString&);
    int (*m_oldSync)(const QString&);
};

} // namespace tarvex::test
