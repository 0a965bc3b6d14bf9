/*
 * Stores text in a file of fixed-length records, opening the file afresh for every call, so no
 * handle is held between calls. A record's byte offset is (recNo - 1) times the record length.
 * encode lays out a two-byte little-endian length, the text with control bytes blanked, and zero
 * padding; decode reverses it. append writes at count() + 1, and count counts only whole records,
 * so a partial tail is overwritten rather than followed.
 */
#include "platform/RecordFile.h"

#include "platform/FileError.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace tarvex {

RecordFile::RecordFile(QString path, int recordLength)
    : m_path(std::move(path))
    , m_recordLength(recordLength)
{
    // Two bytes hold the length, so this leaves at least one byte for text.
    Q_ASSERT(recordLength > 2);
}

std::optional<QByteArray> RecordFile::read(int recNo) const
{
    if (recNo < 1)
        return std::nullopt;
    QFile file(m_path);
    // With 128-byte records, record 3 starts at offset 256; the qint64 product keeps large record
    // numbers from overflowing int.
    if (!file.open(QIODevice::ReadOnly) || !file.seek(qint64(recNo - 1) * m_recordLength))
        return std::nullopt;
    const QByteArray record = file.read(m_recordLength);
    // A short read means the file ends inside or before this record.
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
    if (!file.open(QIODevice::ReadWrite)) {
        setFileError(error, "Cannot write", m_path, openForWriteReason(m_path, file));
        return false;
    }
    // Growing the file first zero-fills the gap; a write past the end would leave it undefined.
    int failure = 0;
    // A 128-byte file given record 4 (offset 384) is first grown to 384 bytes, zero-filling
    // records 2 and 3; errno is taken at once, before another call can change it.
    if (file.size() < offset && ::ftruncate(file.handle(), off_t(offset)) != 0)
        failure = errno;
    if (failure == 0)
        failure = writeThrough(file, record, offset);
    if (failure != 0)
        setFileError(error, "Cannot write", m_path, fileFailureReason(failure));
    return failure == 0;
}

bool RecordFile::append(const QByteArray& text, QString* error)
{
    return write(count() + 1, text, error);
}

int RecordFile::count() const
{
    // Integer division drops a partial tail: 300 bytes at 128 per record count as 2.
    return static_cast<int>(QFileInfo(m_path).size() / m_recordLength);
}

QByteArray RecordFile::encode(const QByteArray& text, int recordLength)
{
    // With 128-byte records at most 126 text bytes fit; the rest is cut.
    const qsizetype length = std::min<qsizetype>(text.size(), recordLength - 2);
    QByteArray record(recordLength, '\0');
    record[0] = static_cast<char>(length & 0xFF);
    record[1] = static_cast<char>((length >> 8) & 0xFF);
    // Control bytes become blanks, as in a line file: a record's text never holds a line break,
    // a tab or a NUL from the changer or a box.
    std::transform(text.constData(), text.constData() + length, record.data() + 2,
                   [](char c) { return static_cast<unsigned char>(c) < 0x20 ? ' ' : c; });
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
    // A stored length of 300 in a 128-byte record yields only the 126 bytes that follow the
    // length.
    return record.mid(2, std::min<qsizetype>(stored, record.size() - 2));
}

} // namespace tarvex
