#pragma once

#include "store/DataFolder.h"
#include <QString>

namespace tarvex {

// The title store's files of one data folder (dataDir ends in "/").
inline QString discDataPath(const DataFolder& dataDir)
{
    return dataDir + QStringLiteral("discdata.txt");
}

inline QString discListPath(const DataFolder& dataDir)
{
    return dataDir + QStringLiteral("tempdisc.txt");
}

inline QString pastListPath(const DataFolder& dataDir)
{
    return dataDir + QStringLiteral("pastlist.lst");
}

// The exchange files of the program folder: a read from the changer writes one and its
// caller reads and deletes it. A kill in between leaves it behind; start-up removes it.
inline constexpr const char* kExchangeFileNames[] = {"alldisc.txt", "texttmp.txt", "audiotmp.txt", "pgmtrack.txt",
                                                     "tempcdt.txt"};

} // namespace tarvex
