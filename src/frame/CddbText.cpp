/*
 * Converts CDDB text between the server's UTF-8 and the Windows-1252 bytes the program keeps, and
 * notes on the record what the conversion lost. Texts that were not changed go back to the server
 * in the server's own bytes.
 */
#include "frame/CddbClient.h"

#include "frame/FieldText.h"
#include "platform/Codec.h"

namespace tarvex {

namespace {
const QByteArray kByteOrderMark("\xEF\xBB\xBF");

QString decoded(const QByteArray& utf8, bool* markDropped)
{
    const bool mark = utf8.startsWith(kByteOrderMark);
    if (markDropped)
        *markDropped = mark;
    return QString::fromUtf8(mark ? utf8.mid(kByteOrderMark.size()) : utf8);
}
} // namespace

QByteArray cddbTextKept(const QByteArray& utf8, CddbDiscRecord* record)
{
    bool markDropped = false;
    const QString text = decoded(utf8, &markDropped);
    if (record) {
        record->byteOrderMarkDropped = record->byteOrderMarkDropped || markDropped;
        // What the title file keeps of each character, as the Edit tab's fields tell it.
        const QString lost = storedFieldText(text, FieldStore::TitleFile).lost;
        // Steps over a surrogate pair as one character, so a character beyond the basic plane is
        // recorded whole and only once.
        for (qsizetype i = 0; i < lost.size();) {
            const qsizetype n = lost[i].isHighSurrogate() && i + 1 < lost.size() ? 2 : 1;
            if (!record->replaced.contains(lost.mid(i, n)))
                record->replaced += lost.mid(i, n);
            i += n;
        }
    }
    return toCp1252(text);
}

QByteArray cddbTextToSend(const QByteArray& text, const QByteArray& serverText)
{
    // When the kept text is still what the server sent, the server's own bytes go back untouched,
    // so characters cp1252 cannot hold survive; edited text is converted back instead.
    if (!serverText.isEmpty() && cddbTextKept(serverText) == text)
        return serverText;
    return fromCp1252(text).toUtf8();
}

} // namespace tarvex
