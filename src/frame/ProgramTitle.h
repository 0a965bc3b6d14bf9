#pragma once

#include <QString>

namespace tarvex {

// "tarvexplus".
QString programTitle();
// The title, " ver" and the version as major.minor.revision: "tarvexplus ver0.1.0".
QString programTitleWithVersion();

} // namespace tarvex
