/*
 * Reads and writes the program-play file as fixed-length records through RecordFile, and turns
 * each record's bracketed text into a disc, group and track. Records are built with
 * programRecordText and read back by programStepFromRecord at the same column positions.
 */
#include "link/ProgramPlayFile.h"

#include "platform/AtomicFile.h"
#include "platform/FileError.h"
#include "platform/RecordFile.h"

#include <QFile>

namespace tarvex {

QString programPlayFilePath(const DataFolder& dataDir)
{
    return dataDir + QStringLiteral("temppgm.txt");
}

QByteArray programRecordText(int disc, int group, int track)
{
    QByteArray text;
    // For 5, 0, 12 this gives "[  5][  0][ 12]"; a number of four or more digits is not cut and
    // pushes later fields out of their columns.
    for (int v : {disc, group, track})
        text += '[' + QByteArray::number(v).rightJustified(3, ' ') + ']';
    return text;
}

namespace {

// Like the leading-number reading of a field: blanks skipped, then digits up to the first
// other character.
int16_t fieldNumber(const QByteArray& field)
{
    int value = 0;
    int i = 0;
    while (i < field.size() && field.at(i) == ' ')
        ++i;
    for (; i < field.size() && field.at(i) >= '0' && field.at(i) <= '9'; ++i)
        value = std::min(value * 10 + (field.at(i) - '0'), 32767);
    return int16_t(value);
}

} // namespace

ProgramStep programStepFromRecord(const QByteArray& text)
{
    return {fieldNumber(text.mid(1, 3)), fieldNumber(text.mid(6, 3)), fieldNumber(text.mid(11, 3))};
}

std::vector<QByteArray> readProgramPlayFile(const QString& path)
{
    std::vector<QByteArray> records;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return records;
    const QByteArray content = file.readAll();
    const int len = RecordFile::DefaultLength;
    for (qsizetype at = 0; at < content.size(); at += len) {
        QByteArray block = content.mid(at, len);
        // A short last block is padded with zero bytes, so decode always gets a whole record.
        block.append(QByteArray(len - block.size(), '\0'));
        records.push_back(RecordFile::decode(block));
    }
    return records;
}

bool writeProgramPlayFile(const QString& path, const std::vector<QByteArray>& records, QString* error)
{
    if (records.empty())
        return deleteProgramPlayFile(path, error);
    return writeFileAtomic(path, RecordFile::encodeAll(records), error);
}

bool deleteProgramPlayFile(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.exists() || file.remove())
        return true;
    setFileError(error, "Cannot delete", path, file.errorString());
    return false;
}

} // namespace tarvex
