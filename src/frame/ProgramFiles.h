#pragma once

#include <QString>
#include <QStringList>

namespace tarvex {

class Configuration;

// The names of the files the program writes in its program folder and data folders: its
// configuration and exchange files, the title store's files and the per-disc title files.
// A new file of the program belongs in this list, so that start-up clears its leftovers.
bool isProgramFileName(const QString& name);

// Start-up's clean-up: the temporary files that a kill at the rename of an atomic replace
// left behind, of the program's own files only, in the program folder and the data folders
// of every changer unit. Returns the paths removed.
QStringList removeProgramLeftovers(const Configuration& config);

} // namespace tarvex
