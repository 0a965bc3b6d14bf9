#include "frame/ProgramTitle.h"

#include <QVersionNumber>

namespace tarvex {

QString programTitle()
{
    return QStringLiteral("tarvexplus");
}

QString programTitleWithVersion()
{
    const QVersionNumber v = QVersionNumber::fromString(QStringLiteral(TARVEXPLUS_VERSION));
    return QStringLiteral("%1 ver%2.%3.%4")
        .arg(programTitle())
        .arg(v.majorVersion())
        .arg(v.minorVersion())
        .arg(v.microVersion());
}

} // namespace tarvex
