#include "platform/ProgramFolder.h"

#include <QDir>

namespace tarvex {

QString resolveProgramFolder(const QStringList& arguments)
{
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments.at(i);
        if (a == QLatin1String("--home") && i + 1 < arguments.size())
            return QDir::cleanPath(QDir(arguments.at(i + 1)).absolutePath());
        if (a.startsWith(QLatin1String("--home=")))
            return QDir::cleanPath(QDir(a.mid(7)).absolutePath());
    }
    const QString env = qEnvironmentVariable("TARVEXPLUS_HOME");
    if (!env.isEmpty())
        return QDir::cleanPath(QDir(env).absolutePath());
    return QDir::homePath() + QLatin1String("/.local/share/tarvexplus");
}

} // namespace tarvex
