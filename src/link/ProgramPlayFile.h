#pragma once

#include "store/DataFolder.h"
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace tarvex {

// The program-play file "temppgm.txt" in the data folder: one 128-byte record per program
// step, in step order, at most 32; each record's text is "[ddd][ggg][ttt]".
inline constexpr int MaxProgramSteps = 32;

struct ProgramStep {
    int16_t disc = 0;
    int16_t group = 0;
    int16_t track = 0;
};

// dataDir ends in "/".
QString programPlayFilePath(const DataFolder& dataDir);

// "[  5][  0][ 12]": each number right-aligned in three columns with blanks.
QByteArray programRecordText(int disc, int group, int track);

// The numbers in characters 2 to 4, 7 to 9 and 12 to 14; a field that holds no number
// counts as 0.
ProgramStep programStepFromRecord(const QByteArray& text);

// The texts of every record the file holds: as many as it has started 128-byte blocks.
// A missing file holds none.
std::vector<QByteArray> readProgramPlayFile(const QString& path);

// Replaces the file with these records; no records leaves no file at all.
bool writeProgramPlayFile(const QString& path, const std::vector<QByteArray>& records, QString* error = nullptr);

bool deleteProgramPlayFile(const QString& path, QString* error = nullptr);

} // namespace tarvex
