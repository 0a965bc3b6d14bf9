#pragma once

#include <QString>
#include <QStringList>

namespace tarvex {

// The program's writable home: --home DIR (or --home=DIR), else $TARVEXPLUS_HOME,
// else ~/.local/share/tarvexplus. The folder is not created here.
QString resolveProgramFolder(const QStringList& arguments);

} // namespace tarvex
