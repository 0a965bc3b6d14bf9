#pragma once

#include <QByteArray>
#include <QString>

namespace tarvex {

// The one codec between the system's 8-bit text (Windows-1252) and QString.
// Every byte maps to exactly one character and back; the five bytes the code
// page leaves undefined map to the C1 control of the same value.
QString fromCp1252(const QByteArray& bytes);

// A character the code page lacks becomes '?' (one per code point).
QByteArray toCp1252(const QString& text);

} // namespace tarvex
