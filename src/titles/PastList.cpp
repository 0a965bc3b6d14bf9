/*
 * Appends disc ids to the past list and searches it. Both work in fixed 10-byte records:
 * RecordFile encodes each append, and the search decodes each slice back to the lowercase id text
 * and compares it with the id's own.
 */
#include "titles/PastList.h"

#include "platform/FileError.h"
#include "platform/RecordFile.h"
#include "store/DataFiles.h"
#include "titles/DiscId.h"

#include <QFile>

namespace tarvex {

namespace {

constexpr int kRecordLength = 10;

} // namespace

bool Add_Past_List(const DataFolder& dataDir, const DiscIdRecord& id, QString* error)
{
    const QString path = pastListPath(dataDir);
    if (!hasValidDiscId(id)) {
        setFileError(error, "Cannot add to", path, QStringLiteral("the disc id is not valid"));
        return false;
    }
    // A partial record at the end is written over, as the record count leaves it out.
    return RecordFile(path, kRecordLength).append(discIdTextLower(id), error);
}

int Check_Past_List(const DataFolder& dataDir, const DiscIdRecord& id)
{
    QFile file(pastListPath(dataDir));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray content = file.readAll();
    const QByteArray text = discIdTextLower(id);
    // Records are read whole from offset 0. A 25-byte file gives records at 0 and 10, and its last
    // 5 bytes are never compared.
    for (qsizetype at = 0; at + kRecordLength <= content.size(); at += kRecordLength) {
        if (RecordFile::decode(content.mid(at, kRecordLength)) == text)
            return 255;
    }
    return 0;
}

} // namespace tarvex
