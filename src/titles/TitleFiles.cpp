#include "titles/TitleFiles.h"

#include "platform/AtomicFile.h"
#include "platform/FileError.h"
#include "platform/LineFile.h"
#include "titles/DiscId.h"

#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <optional>

namespace tarvex {

namespace {

// rename() replaces an existing target in one step, so an older stash is never gone
// before the newer one has taken its place.
bool moveFile(const QString& from, const QString& to, QString* error)
{
    std::error_code ec;
    std::filesystem::rename(QFile::encodeName(from).toStdString(), QFile::encodeName(to).toStdString(), ec);
    if (ec) {
        setFileError(error, "Cannot move", from, QString::fromStdString(ec.message()));
        return false;
    }
    return true;
}

bool removeFile(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.remove()) {
        setFileError(error, "Cannot delete", path, file.errorString());
        return false;
    }
    return true;
}

// Whether the file at `newer` was written after the one at `older`; a tie goes to
// `older`'s side being kept, as the stash holds kept edits written after the slot's file.
bool writtenAfter(const QString& newer, const QString& older)
{
    std::error_code ec1, ec2;
    const auto a = std::filesystem::last_write_time(QFile::encodeName(newer).toStdString(), ec1);
    const auto b = std::filesystem::last_write_time(QFile::encodeName(older).toStdString(), ec2);
    return !ec1 && !ec2 && a > b;
}

} // namespace

int Check_DISC_File_ID(const QString& path, const DiscIdRecord& id, std::optional<TitleFileParse>* read)
{
    // Read first: a missing file is told by the read's failure, with no look before it.
    auto file = readTitleFile(path);
    if (!file)
        return QFileInfo::exists(path) ? 0 : 1;
    const int answer = titleFileCarriesId(*file, discIdTextLower(id)) ? 5 : 0;
    if (read)
        *read = std::move(file);
    return answer;
}

bool holdsOtherDiscTitles(const QString& path, const DiscIdRecord& id)
{
    if (Check_DISC_File_ID(path, id) == 5)
        return false;
    const auto file = readTitleFile(path);
    return file && titleFileId(*file).has_value();
}

bool Stash_DISC_File(const DataFolder& dataDir, const QString& path, QString* error)
{
    if (!QFileInfo::exists(path))
        return true;
    const auto file = readTitleFile(path, error);
    if (!file)
        return false;
    const QString target = stashTarget(dataDir, titleFileId(*file).value_or(QByteArray()));
    // A stash of the same disc written since (edits kept while its slot held another disc)
    // is the newer titles of that disc: the older file gives way, never the stash.
    if (QFileInfo::exists(target) && !writtenAfter(path, target))
        return removeFile(path, error);
    return moveFile(path, target, error);
}

QString stashTarget(const DataFolder& dataDir, const QByteArray& idText)
{
    QString target = stashFilePath(dataDir, idText);
    if (target.isEmpty()) {
        // No usable id: keep the titles under a name of their own that no id can have.
        for (int k = 1; target.isEmpty() || QFileInfo::exists(target); ++k)
            target = dataDir + QStringLiteral("tnoid%1._xt").arg(k);
    }
    return target;
}

bool keepInStash(const DataFolder& dataDir, const QByteArray& idText, const QByteArray& content, QString* kept,
                 QString* error)
{
    *kept = stashTarget(dataDir, idText);
    return writeFileAtomic(*kept, content, error);
}

int Restore_DISC_File(const DataFolder& dataDir, const DiscIdRecord& id, QString* error)
{
    const int discNo = id.value(1);
    const QString stash = stashFilePath(dataDir, discIdTextLower(id));
    if (stash.isEmpty() || !QFileInfo::exists(stash))
        return 255;
    const QString target = titleFilePath(dataDir, discNo);
    if (target.isEmpty()) {
        setFileError(error, "Cannot restore", stash, QStringLiteral("%1 is not a slot number").arg(discNo));
        return 255;
    }
    // A title file of the same disc written after the stash holds the newer titles.
    if (Check_DISC_File_ID(target, id) == 5 && writtenAfter(target, stash))
        return 255;
    const auto content = readLineContent(stash, error, kTitleFileMaxLine);
    if (!content)
        return 255;
    // The slot may hold the titles of another disc: they go to their own stash first.
    if (Check_DISC_File_ID(target, id) == 0 && !Stash_DISC_File(dataDir, target, error))
        return 255;

    TitleFileRewrite lines(*content);
    lines.setValue(kKeyDiscNo, plainNumber(discNo));
    if (!writeFileAtomic(target, lines.content(), error))
        return 255;
    // The titles are back; a stash left behind would only be restored again.
    removeFile(stash, error);
    return 0;
}

bool Convert_DISC_File(const DataFolder& dataDir, const QString& path, const DiscIdRecord& id, int minTno,
                       int maxTno, QString* error)
{
    if (!QFileInfo::exists(path))
        return true;
    const QString target = titleFilePath(dataDir, id.value(1));
    if (target.isEmpty() || !hasValidDiscId(id)) {
        setFileError(error, "Cannot convert", path, QStringLiteral("no valid slot number and disc id"));
        return false;
    }
    const auto content = readLineContent(path, error, kTitleFileMaxLine);
    if (!content)
        return false;
    TitleFileRewrite lines(*content);
    lines.setValue(kKeyDiscId, discIdTextLower(id));
    lines.setValue(kKeyMinTno, plainNumber(minTno));
    lines.setValue(kKeyMaxTno, plainNumber(maxTno));
    return writeFileAtomic(target, lines.content(), error) && removeFile(path, error);
}

bool keepsOwnTitles(const DataFolder& dataDir, const DiscIdRecord& id)
{
    const QString path = titleFilePath(dataDir, id.value(1));
    if (path.isEmpty() || !hasValidDiscId(id))
        return false;
    return Restore_DISC_File(dataDir, id) == 0 || Check_DISC_File_ID(path, id) == 5;
}

} // namespace tarvex
