#pragma once

#include <QString>

namespace tarvex {

// "tarvexplus".
QString programTitle();
// The title, " ver" and the version as major.minor.revision: "tarvexplus ver0.1.0".
QString programTitleWithVersion();
// The main window's caption: the title, " ver", major, "." and then minor and revision
// with no dot between them: "tarvexplus ver0.10" for version 0.1.0.
QString mainWindowCaption();

} // namespace tarvex
