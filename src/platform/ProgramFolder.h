#pragma once

#include <QString>
#include <QStringList>

namespace tarvex {

// The program's writable home, and whether the user chose it.
struct ProgramHome {
    QString folder;
    bool chosen = false; // --home or $TARVEXPLUS_HOME
};

// --home DIR (or --home=DIR), else $TARVEXPLUS_HOME, else ~/.local/share/tarvexplus.
// The folder is not created here.
ProgramHome resolveProgramHome(const QStringList& arguments);
QString resolveProgramFolder(const QStringList& arguments);

// With a home the user chose, every per-user setting of the program (the window position,
// the serial devices, the proxy) goes to its folder "settings" instead of the desktop's
// settings folder, so two homes share no state. Call before the first settings store opens.
void keepSettingsInHome(const ProgramHome& home);

} // namespace tarvex
