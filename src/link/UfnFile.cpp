#include "link/UfnFile.h"

#include "platform/RecordFile.h"

namespace tarvex {

UfnFile::UfnFile(const QString& dataDir)
    : m_path(dataDir + QLatin1String("ufn.txt"))
{
}

QByteArray UfnFile::name(int n) const
{
    return RecordFile(m_path).read(n).value_or(QByteArray());
}

bool UfnFile::writeNames(const Names& names, QString* error)
{
    RecordFile file(m_path);
    for (int n = 1; n <= NameCount; ++n) {
        if (!file.write(n, names[n - 1], error))
            return false;
    }
    return true;
}

bool UfnFile::resetNames(QString* error)
{
    Names names;
    for (int n = 1; n <= NameCount; ++n)
        names[n - 1] = resetName(n);
    return writeNames(names, error);
}

QByteArray UfnFile::defaultName(int n)
{
    return "USER FILE " + QByteArray::number(n);
}

QByteArray UfnFile::resetName(int n)
{
    return "USER FILE" + QByteArray::number(n);
}

} // namespace tarvex
