#include "platform/RecordFile.h"

#include "platform/FileError.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace tarvex {

RecordFile::RecordFile(QString path, int recordLength)
    : m_path(std::move(path))
    , m_recordLength(recordLength)
{
    Q_ASSERT(recordLength > 2);
}

std::optional<QByteArray> RecordFile::read(int recNo) const
{
    if (recNo < 1)
        return std::nullopt;
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(qint64(recNo - 1) * m_recordLength))
        return std::nullopt;
    const QByteArray record = file.read(m_recordLength);
    if (record.size() != m_recordLength)
        return std::nullopt;
    return decode(record);
}

bool RecordFile::write(int recNo, const QByteArray& text, QString* error)
{
    Q_ASSERT(recNo >= 1);
    const qint64 offset = qint64(recNo - 1) * m_recordLength;
    const QByteArray record = encode(text, m_recordLength);
    QFile file(m_path);
    // Growing the file by resize() zero-fills the gap; a seek past the end would leave it undefined.
    const bool ok = file.open(QIODevice::ReadWrite) && (file.size() >= offset || file.resize(offset))
        && file.seek(offset) && file.write(record) == record.size() && file.flush();
    if (!ok)
        setWriteError(error, m_path, file);
    return ok;
}

bool RecordFile::append(const QByteArray& text, QString* error)
{
    return write(count() + 1, text, error);
}

int RecordFile::count() const
{
    return static_cast<int>(QFileInfo(m_path).size() / m_recordLength);
}

QByteArray RecordFile::encode(const QByteArray& text, int recordLength)
{
    const qsizetype length = std::min<qsizetype>(text.size(), recordLength - 2);
    QByteArray record(recordLength, '\0');
    record[0] = static_cast<char>(length & 0xFF);
    record[1] = static_cast<char>((length >> 8) & 0xFF);
    std::copy_n(text.constData(), length, record.data() + 2);
    return record;
}

QByteArray RecordFile::encodeAll(const std::vector<QByteArray>& texts, int recordLength)
{
    QByteArray content;
    content.reserve(qsizetype(texts.size()) * recordLength);
    for (const QByteArray& text : texts)
        content += encode(text, recordLength);
    return content;
}

QByteArray RecordFile::decode(const QByteArray& record)
{
    if (record.size() < 2)
        return {};
    const int stored = static_cast<unsigned char>(record[0]) | (static_cast<unsigned char>(record[1]) << 8);
    return record.mid(2, std::min<qsizetype>(stored, record.size() - 2));
}

} // namespace tarvex
