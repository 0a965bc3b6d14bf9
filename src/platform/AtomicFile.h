#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace tarvex {

class LineWriter;

// Replaces the whole file: the content goes to a temporary file in the same
// folder, is synced and then renamed over the old one, and the folder is synced so that the
// rename outlasts a power cut. On failure the old file is left as it was (or, when only the
// folder's sync failed, is new but perhaps not yet on the disk), the temporary file is gone
// and *error says why.
bool writeFileAtomic(const QString& path, const QByteArray& content, QString* error = nullptr);

// Replaces several files, each as writeFileAtomic does, in one go: every content is
// written to its temporary file first, then all are synced together (one commit of the file
// system for all of them), then renamed one by one in the order staged; after the last
// rename each folder they went into is synced once. What is not renamed when the object goes
// stays as it was, its temporary file gone.
class FileReplaces
{
public:
    FileReplaces();
    ~FileReplaces();
    FileReplaces(const FileReplaces&) = delete;
    FileReplaces& operator=(const FileReplaces&) = delete;

    // Writes content to path's temporary file; false, with *error, when path cannot be
    // replaced or the content not written. ownerOnly: as writeOwnerOnlyFileAtomic.
    bool stage(const QString& path, const QByteArray& content, QString* error = nullptr, bool ownerOnly = false);
    // Replaces the next staged file (syncing all staged files first). False, with *error,
    // when it could not be replaced: it is then as it was. The next ones can still go.
    // The last one also syncs the folders of every file replaced, and is false, with *error,
    // when a folder's sync fails.
    bool replaceNext(QString* error = nullptr);
    bool pending() const;

    struct Staged;

private:
    // Syncs each folder a file was renamed into, once; the failures' messages.
    QStringList syncFolders();

    std::vector<Staged> m_staged;
    size_t m_next = 0;
    bool m_synced = false;
};

bool writeLinesAtomic(const QString& path, const LineWriter& lines, QString* error = nullptr);

// The same for a file that holds a secret: the new file is readable and writable
// by its owner only (0600), from before its first byte is written.
bool writeOwnerOnlyFileAtomic(const QString& path, const QByteArray& content, QString* error = nullptr);

// The temporary file of a replace carries a name that only the program makes: a hidden
// name with the replaced file's name and a mark of the program, ".tempdisc.txt.tarvexplus-
// a1B2c3". A kill at the moment of the rename leaves it behind.
QString replaceTempPath(const QString& path);
bool isReplaceTempName(const QString& entryName);

// Removes from folder the temporary files that interrupted replaces left behind (regular
// files only, by the name rule above; a user's file is never touched). Returns the names
// removed.
QStringList removeReplaceLeftovers(const QString& folder);

namespace detail {
// Tests only: called with the temporary file's path just before a replace renames it, so a
// test can stop the program where a kill would.
extern void (*beforeReplaceRename)(const QString& tempPath);
// Syncs a folder's entries, so that the renames in it outlast a power cut; 0, or the
// system's error number. Tests put their own in to see when a replace syncs which folder,
// or to make the sync fail.
extern int (*syncFolder)(const QString& folder);
} // namespace detail

} // namespace tarvex
