#pragma once

#include "store/DataFolder.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace tarvex {

// The values of the configuration file "config.AMB".
struct ConfigSettings {
    // The data folder, always ending in "/": its name as text without loss (a byte Qt
    // cannot spell is kept as a lone surrogate, see DataFolder::text()); files are opened
    // only through DataFolder(DataDir).
    QString DataDir;
    int16_t ComPort = 0;         // serial port the main window opens
    int16_t SilentMode = 0;      // 1: title, text and name transfers show no progress box
    int16_t InitMode = 0;        // 1: no first-use notice when the disc data file is missing
    int16_t NoWebSearch = 0;     // 1: no CDDB lookups over the Internet
    int16_t AlwaysWebSearch = 0; // 1: CDDB lookups without asking first
    int16_t ProxySet = 0;        // 1: the first-run proxy question has been answered

    bool operator==(const ConfigSettings&) const = default;
};

// The frame's information box: message, caption and button style; returns the button pressed.
using InfoBoxFn = std::function<int(const QString& message, const QString& caption, int style)>;

// The configuration file in the program folder, the values read from it and the start-up
// state that goes with them. One object per running system.
class Configuration {
public:
    explicit Configuration(QString programFolder);

    const QString& programFolder() const { return m_programFolder; }
    // The program folder and "/config.AMB".
    QString configPath() const;
    // The program folder and "/data/".
    QString defaultDataDir() const;
    // Every value at its default, the data folder in the program folder.
    ConfigSettings defaults() const;

    ConfigSettings settings;
    // The data folder of settings.DataDir, by the bytes config.AMB keeps.
    DataFolder dataFolder() const { return DataFolder(settings.DataDir); }
    // True when this start had to create the configuration file.
    bool FirstRun = false;
    // Face name of the main window's lists, text boxes and grid.
    QString FontName;

    // Reads the configuration or creates it with the defaults, creates the default data
    // folder and resets the names of "ufn.txt". A step that fails is skipped and the rest
    // still run; false then, with the reasons (one a line) in *error.
    bool LOAD_CONFIG(QString* error = nullptr);
    // Writes the default configuration file at path and sets every value to its default
    // (the values change also when the write fails).
    bool NEW_CONFIG(const QString& path, QString* error = nullptr);
    // Writes ProxySet as the line under "Proxy set =" and drops what followed it.
    bool rewriteProxySet(QString* error = nullptr);
    // The changer reported unit: DataDir becomes that unit's folder (created with its
    // parents) and is written under "DATA DIR =". A folder that cannot be created leaves
    // DataDir as it was. Failures and the first-use notice go to the information box.
    // True when DataDir is now the unit's folder.
    bool Change_Data_Folder(int unit, const InfoBoxFn& showInfo);

    // The data folder holds no disc data file and the first-use notice is not turned off.
    bool needsFirstUseNotice() const;

private:
    // The data folder read from the file: a relative one lies in the program folder, one
    // that dataFolderProblem() refuses gives way to the default (written back in its place,
    // *problem says why).
    void takeDataDir(QString* problem);
    // Writes DataDir as the line under "DATA DIR =".
    bool rewriteDataDir(QString* error);
    // Reads the configuration file's lines, lets edit change them, and replaces the file.
    bool rewriteConfig(const std::function<std::vector<QByteArray>(const std::vector<QByteArray>&)>& edit,
                       QString* error);

    QString m_programFolder;
};

// Reads the keys of the configuration file's lines in their fixed order, each search going
// on after the previous value, so a key not found ends the search for the later ones. A
// value that is not a 16-bit number, or an empty folder line, leaves its setting as it was.
// Returns how many keys were found.
int readConfigLines(const std::vector<QByteArray>& lines, ConfigSettings& settings);

// The 13 lines of the configuration file for these values, each ending in CR LF.
QByteArray configFileContent(const ConfigSettings& settings);

// The data folder of a changer unit, beside the given one: the folder is cut before its
// last "/data" (any letter case) and "/data1/" (unit 2), "/data2/" (unit 3) or "/data/"
// appended. The cut-off name keeps its own letter case, so unit 1 of ".../Data/" stays in
// ".../Data/". A folder without "/data" keeps units 2 and 3 in "data1/" and "data2/"
// inside it and every other unit in it.
QString unitDataFolder(const QString& dataDir, int unit);

// Empty when folder can be the data folder; otherwise the sentence that refuses it. A name
// with control characters (tab, line break, NUL and the like) is refused: the configuration
// file's lines could not hold it, and a rewrite would name another folder.
QString dataFolderProblem(const QString& folder);

// The data folder a "DATA DIR =" value names: a relative one lies in the program folder,
// never in the working directory. Ends in "/".
QString resolvedDataFolder(const QString& programFolder, const QString& dataDir);

// Messages 303 and 304 joined by a CR: the notice to read all discs first.
QString firstUseNotice();

// Creates a folder and its parents; false with the reason in *error.
bool makeFolder(const QString& path, QString* error = nullptr);

} // namespace tarvex
