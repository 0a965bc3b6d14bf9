#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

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

// A kill at the moment of a replace's rename leaves its temporary file behind: the file's
// name, a dot and six letters ("tempdisc.txt.abMUhb"). True when entryName is such a
// leftover of a file that isOwnFile names.
bool isReplaceLeftover(const QString& entryName, const std::function<bool(const QString&)>& isOwnFile);

// Removes the leftovers of the files isOwnFile names from folder (regular files only;
// nothing else is touched). Returns the names removed.
QStringList removeReplaceLeftovers(const QString& folder, const std::function<bool(const QString&)>& isOwnFile);

} // namespace tarvex
