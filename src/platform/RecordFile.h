#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace tarvex {

// A file of fixed-length records numbered from 1. A record holds a 2-byte
// little-endian text length, the text bytes, and zero bytes up to its length.
class RecordFile
{
public:
    static constexpr int DefaultLength = 128;

    explicit RecordFile(QString path, int recordLength = DefaultLength);

    const QString& path() const { return m_path; }
    int recordLength() const { return m_recordLength; }

    // The text of record recNo; nullopt when the file is missing or ends
    // before the record does.
    std::optional<QByteArray> read(int recNo) const;
    // Writes record recNo in place; records between the old end and it are zero-filled.
    bool write(int recNo, const QByteArray& text, QString* error = nullptr);
    // Writes the record after the last whole one.
    bool append(const QByteArray& text, QString* error = nullptr);
    // Whole records only; a partial record at the end does not count.
    int count() const;

    // Text longer than recordLength - 2 is cut so a record never spills into the next;
    // control bytes below 32 become blanks.
    static QByteArray encode(const QByteArray& text, int recordLength = DefaultLength);
    static QByteArray encodeAll(const std::vector<QByteArray>& texts, int recordLength = DefaultLength);
    // The text of one whole record; a stored length beyond the record is clamped.
    static QByteArray decode(const QByteArray& record);

private:
    QString m_path;
    int m_recordLength;
};

} // namespace tarvex
