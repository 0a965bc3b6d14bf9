#pragma once

#include <QString>
#include <QStringList>

namespace tarvex {

class Configuration;

// Start-up's clean-up: the exchange files of the program folder that a kill between a read
// from the changer and its caller left behind, and the temporary files that a kill at the
// rename of an atomic replace left, known by the name only the replace makes, in the
// program folder and the data folders of every changer unit. Every file the program
// rewrites is covered; a user's file is never removed. Returns the paths removed.
QStringList removeProgramLeftovers(const Configuration& config);

} // namespace tarvex
