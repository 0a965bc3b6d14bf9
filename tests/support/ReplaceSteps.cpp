/*
 * Swaps the atomic-replace hooks for recorders while an instance lives and restores the saved
 * hooks on destruction; the file-scope pointers tie the recorders to the newest instance.
 */
#include "support/ReplaceSteps.h"

#include "platform/AtomicFile.h"

#include <QFileInfo>

namespace tarvex::test {

namespace {

ReplaceSteps* current = nullptr;
int (*realSync)(const QString&) = nullptr;

void recordRename(const QString& tempPath)
{
    // ".NAME.tarvexplus-a1B2c3"
    QString name = QFileInfo(tempPath).fileName().mid(1);
    // For example ".disc.txt.tarvexplus-a1B2c3" becomes "disc.txt" after mid(1) and this truncate.
    name.truncate(name.lastIndexOf(QLatin1String(".tarvexplus-")));
    current->steps << QStringLiteral("rename ") + name;
}

int recordSync(const QString& folder)
{
    current->steps << QStringLiteral("sync ") + folder;
    // A nonzero syncFailure is answered without running the real sync, though the step is still
    // recorded.
    return current->syncFailure != 0 ? current->syncFailure : realSync(folder);
}

} // namespace

ReplaceSteps::ReplaceSteps()
    : m_oldRename(detail::beforeReplaceRename), m_oldSync(detail::syncFolder)
{
    current = this;
    // The recorders are plain function pointers with no captures, so they reach the real sync
    // through this file-scope copy.
    realSync = m_oldSync;
    detail::beforeReplaceRename = recordRename;
    detail::syncFolder = recordSync;
}

ReplaceSteps::~ReplaceSteps()
{
    detail::beforeReplaceRename = m_oldRename;
    detail::syncFolder = m_oldSync;
    current = nullptr;
}

} // namespace tarvex::test
