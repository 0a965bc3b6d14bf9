#include "link/UfnFile.h"

#include "platform/AtomicFile.h"
#include "platform/FileError.h"
#include "platform/RecordFile.h"

#include <QFile>

namespace tarvex {

UfnFile::UfnFile(const DataFolder& dataDir)
    : m_path(dataDir + QLatin1String("ufn.txt"))
{
}

QByteArray UfnFile::name(int n) const
{
    return RecordFile(m_path).read(n).value_or(QByteArray());
}

bool UfnFile::writeNames(const Names& names, QString* error)
{
    // One replace of the whole file, so a failed write never leaves old and new names
    // mixed; whatever follows record 8 is carried over as it is.
    QByteArray content = RecordFile::encodeAll(std::vector<QByteArray>(names.begin(), names.end()));
    QFile old(m_path);
    if (old.exists()) {
        if (!old.open(QIODevice::ReadOnly)) {
            setFileError(error, "Cannot read", m_path, old.errorString());
            return false;
        }
        const QByteArray rest = old.readAll();
        if (old.error() != QFileDevice::NoError) {
            setFileError(error, "Cannot read", m_path, old.errorString());
            return false;
        }
        content += rest.mid(content.size());
    }
    return writeFileAtomic(m_path, content, error);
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
