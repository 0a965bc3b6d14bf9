#pragma once

#include <QByteArray>
#include <QString>

namespace tarvex {

class LineWriter;

// Replaces the whole file: the content goes to a temporary file in the same
// folder, is flushed and then renamed over the old one. On failure the old
// file is left as it was and *error says why.
bool writeFileAtomic(const QString& path, const QByteArray& content, QString* error = nullptr);

bool writeLinesAtomic(const QString& path, const LineWriter& lines, QString* error = nullptr);

// The same for a file that holds a secret: the new file is readable and writable
// by its owner only (0600), from before its first byte is written.
bool writeOwnerOnlyFileAtomic(const QString& path, const QByteArray& content, QString* error = nullptr);

} // namespace tarvex
