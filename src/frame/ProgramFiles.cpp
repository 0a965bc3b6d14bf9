#include "frame/ProgramFiles.h"

#include "frame/Configuration.h"
#include "platform/AtomicFile.h"

#include <QRegularExpression>

namespace tarvex {

bool isProgramFileName(const QString& name)
{
    static const QStringList fixed = {
        // program folder
        QStringLiteral("config.AMB"), QStringLiteral("config.tmp"), QStringLiteral("proxy.dt"),
        QStringLiteral("alldisc.txt"), QStringLiteral("tempcdt.txt"),
        // data folder
        QStringLiteral("discdata.txt"), QStringLiteral("tempdisc.txt"), QStringLiteral("ufn.txt"),
        QStringLiteral("pastlist.lst"), QStringLiteral("temppgm.txt"), QStringLiteral("dest.tmp"),
        QStringLiteral("discdata.tmp"), QStringLiteral("tmpd.dsc"),
    };
    // "DISC12.txt" and its ".tmp", the stashed "t0b025603._xt" and "tnoid3._xt".
    static const QRegularExpression perDisc(QStringLiteral("^(DISC[0-9]+\\.(txt|tmp)|t[0-9a-fA-F]{8}\\._xt|tnoid[0-9]+\\._xt)$"));
    return fixed.contains(name) || perDisc.match(name).hasMatch();
}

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
    for (const QString& folder : folders) {
        for (const QString& name : removeReplaceLeftovers(folder, isProgramFileName))
            removed << folder + name;
    }
    return removed;
}

} // namespace tarvex
