/*
 * Deletes files left behind by an interrupted run and returns their paths. It gathers the program
 * folder, the data folders of units 1 to 3 and the data folder itself, dropping duplicates.
 * Exchange files are removed only from the program folder, which stays first in the list.
 * Atomic-replace leftovers are removed from every gathered folder.
 */
#include "frame/ProgramFiles.h"

#include "frame/Configuration.h"
#include "platform/AtomicFile.h"
#include "store/DataFiles.h"

#include <QFile>
#include <QFileInfo>

namespace tarvex {

QStringList removeProgramLeftovers(const Configuration& config)
{
    QStringList folders = {config.programFolder() + u'/'};
    for (int unit : {1, 2, 3}) {
        const QString folder = unitDataFolder(config.settings.DataDir, unit);
        if (!folders.contains(folder))
            folders << folder;
    }
    if (!folders.contains(config.settings.DataDir))
        folders << config.settings.DataDir;
    QStringList removed;
    for (const char* name : kExchangeFileNames) {
        const QString path = folders.first() + QLatin1String(name);
        const QFileInfo info(path);
        // A symbolic link is removed as the link itself; its target is not touched.
        if ((info.isFile() || info.isSymLink()) && QFile::remove(path))
            removed << path;
    }
    for (const QString& folder : folders) {
        // Each folder by its own bytes (a data folder's text keeps bytes Qt cannot spell).
        for (const QString& name : removeReplaceLeftovers(DataFolder(folder).path()))
            removed << folder + name;
    }
    return removed;
}

} // namespace tarvex
