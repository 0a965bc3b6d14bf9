#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace tarvex {

// The one codec between the system's 8-bit text (Windows-1252) and QString.
// Every byte maps to exactly one character and back; the five bytes the code
// page leaves undefined map to the C1 control of the same value.
QString fromCp1252(QByteArrayView bytes);

// A character the code page lacks becomes '?' (one per code point).
QByteArray toCp1252(const QString& text);

// Orders two 8-bit texts as QString::compare(Qt::CaseInsensitive) orders their decoded
// texts (negative, 0 or positive), without decoding them: sorting 400 titles stays cheap.
int compareCp1252NoCase(QByteArrayView a, QByteArrayView b);

} // namespace tarvex
