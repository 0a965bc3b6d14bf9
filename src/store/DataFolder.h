#pragma once

#include <QByteArray>
#include <QLatin1StringView>
#include <QString>

namespace tarvex {

// A data folder: the folder's name as the file system spells it (the bytes "DATA DIR ="
// keeps), ending in "/". There is no empty folder: every value names one, and every file
// of the title store is opened through path(), which reaches the folder of exactly these
// bytes, also when they are no UTF-8 (a name such a folder got from another system).
class DataFolder {
public:
    // A folder as Qt spells paths (the program folder and the like): its UTF-8 bytes, or
    // for a lone surrogate U+DC80 to U+DCFF the byte it stands for (see text()). An empty
    // path names the working folder "./", which no caller means: callers pass a folder.
    DataFolder(const QString& path);
    DataFolder(const char* path) : DataFolder(QString::fromUtf8(path)) {}
    // The folder of these file-system bytes; "./" for none.
    static DataFolder fromBytes(const QByteArray& name);

    // The file-system bytes, ending in "/".
    const QByteArray& bytes() const { return m_bytes; }
    // The name as text without loss: UTF-8 decoded, a byte that is no part of valid UTF-8
    // kept as the lone surrogate U+DC00 + byte. fromText(text()) gives the same bytes.
    QString text() const;
    // The path every open uses, ending in "/": the name itself when Qt spells it byte for
    // byte; otherwise a path through an open handle of the folder of these very bytes
    // (none while it does not exist, so nothing is opened or written in its stead).
    QString path() const;
    operator QString() const { return path(); }
    // A file in the folder.
    QString file(const QString& name) const { return path() + name; }
    // A path as the user knows it: one made through an open handle (see path()) with the
    // folder's own name in front again; any other path as it is.
    static QString shownPath(const QString& path);
    // Creates the folder and its parents; false with the reason in *error.
    bool create(QString* error = nullptr) const;
    bool exists() const;

    friend bool operator==(const DataFolder& a, const DataFolder& b) { return a.m_bytes == b.m_bytes; }
    friend bool operator==(const DataFolder& a, const QString& b) { return a == DataFolder(b); }
    friend bool operator==(const QString& a, const DataFolder& b) { return DataFolder(a) == b; }
    friend QString operator+(const DataFolder& folder, const QString& name) { return folder.file(name); }
    friend QString operator+(const DataFolder& folder, QLatin1StringView name) { return folder.path() + name; }
    friend QString operator+(const DataFolder& folder, const char* name) { return folder.path() + QLatin1StringView(name); }

private:
    explicit DataFolder(QByteArray bytes, int);
    QByteArray m_bytes;
    // The path when Qt spells the bytes as they are, else empty.
    QString m_plain;
};

// A path as text without loss (see DataFolder::text()) and back to file-system bytes.
QString pathText(const QByteArray& bytes);
QByteArray pathBytes(const QString& text);

} // namespace tarvex
