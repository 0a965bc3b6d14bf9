#pragma once

#include "store/DataFolder.h"
#include <QByteArray>
#include <QString>

#include <array>

namespace tarvex {

// The user-file-name file "ufn.txt" in the data folder: 128-byte records, records 1 to 8
// holding the names of user files 1 to 8. Records past the eighth are never touched.
class UfnFile
{
public:
    static constexpr int NameCount = 8;
    using Names = std::array<QByteArray, NameCount>;

    // dataDir ends in "/".
    explicit UfnFile(const DataFolder& dataDir);

    const QString& path() const { return m_path; }

    // The name of user file n (1 to 8); empty when the file or the record is missing.
    QByteArray name(int n) const;
    // Replaces records 1 to 8 in one atomic rewrite of the file; later records stay, a
    // missing file is created.
    bool writeNames(const Names& names, QString* error = nullptr);
    // Records 1 to 8 become resetName(1) to resetName(8), as at every configuration load.
    bool resetNames(QString* error = nullptr);

    // "USER FILE 1": the default the changer side and the editor use.
    static QByteArray defaultName(int n);
    // "USER FILE1": the name the configuration load resets to.
    static QByteArray resetName(int n);

private:
    QString m_path;
};

} // namespace tarvex
