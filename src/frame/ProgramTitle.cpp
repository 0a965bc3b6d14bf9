#include "frame/ProgramTitle.h"

#include <QVersionNumber>

namespace tarvex {

namespace {
// Formats the title as "title verMAJOR.MINOR" followed by the separator and the micro part. The
// program title puts a dot before the micro part, while the window caption puts nothing there.
// Parts missing from the build's version string read as 0.
QString titleWithVersion(QLatin1String betweenMinorAndRevision)
{
    const QVersionNumber v = QVersionNumber::fromString(QStringLiteral(TARVEXPLUS_VERSION));
    return QStringLiteral("%1 ver%2.%3%4%5")
        .arg(programTitle())
        .arg(v.majorVersion())
        .arg(v.minorVersion())
        .arg(betweenMinorAndRevision)
        .arg(v.microVersion());
}
} // namespace

QString programTitle()
{
    return QStringLiteral("tarvexplus");
}

QString programTitleWithVersion()
{
    return titleWithVersion(QLatin1String("."));
}

QString mainWindowCaption()
{
    return titleWithVersion(QLatin1String(""));
}

} // namespace tarvex
