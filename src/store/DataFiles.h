#pragma once

#include <QString>

namespace tarvex {

// The title store's files of one data folder (dataDir ends in "/").
inline QString discDataPath(const QString& dataDir)
{
    return dataDir + QStringLiteral("discdata.txt");
}

inline QString discListPath(const QString& dataDir)
{
    return dataDir + QStringLiteral("tempdisc.txt");
}

inline QString pastListPath(const QString& dataDir)
{
    return dataDir + QStringLiteral("pastlist.lst");
}

} // namespace tarvex
