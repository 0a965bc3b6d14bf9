/*
 * Picks the program's home folder from the command line, the environment or a default, and points
 * Qt's per-user settings into a home the user chose.
 */
#include "platform/ProgramFolder.h"

#include <QDir>
#include <QSettings>

namespace tarvex {

ProgramHome resolveProgramHome(const QStringList& arguments)
{
    // Starts at 1 to skip the program name; the first --home given wins, and a --home with nothing
    // after it is passed over.
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments.at(i);
        if (a == QLatin1String("--home") && i + 1 < arguments.size())
            return {QDir::cleanPath(QDir(arguments.at(i + 1)).absolutePath()), true};
        // mid(7) drops the seven characters of "--home=".
        if (a.startsWith(QLatin1String("--home=")))
            return {QDir::cleanPath(QDir(a.mid(7)).absolutePath()), true};
    }
    const QString env = qEnvironmentVariable("TARVEXPLUS_HOME");
    if (!env.isEmpty())
        return {QDir::cleanPath(QDir(env).absolutePath()), true};
    return {QDir::homePath() + QLatin1String("/.local/share/tarvexplus"), false};
}

QString resolveProgramFolder(const QStringList& arguments)
{
    return resolveProgramHome(arguments).folder;
}

void keepSettingsInHome(const ProgramHome& home)
{
    if (!home.chosen)
        return;
    const QString folder = home.folder + QLatin1String("/settings");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder);
}

} // namespace tarvex
