#include "titles/TitleFiles.h"

#include "platform/AtomicFile.h"
#include "platform/FileError.h"
#include "platform/LineFile.h"
#include "titles/DiscId.h"
#include "titles/SlotCheck.h"
#include "store/DiscIdText.h"

#include <QDir>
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

QByteArray discSignature(const TocTable& toc, int kind)
{
    if (!isAudioCd(kind) || toc.rows.empty())
        return {};
    // FNV-1a over the rows: the same table gives the same digits on every run.
    uint32_t hash = 2166136261u;
    const auto add = [&hash](uint8_t byte) {
        hash ^= byte;
        hash *= 16777619u;
    };
    for (const TocRow& row : toc.rows) {
        add(row.minutes);
        add(row.seconds);
        add(row.frames);
    }
    return QByteArray::number(hash, 16).rightJustified(8, '0');
}

namespace {

// The slot a stash's titles were kept from: its "DISC NO =" value.
std::optional<int> keptFromSlot(const TitleFileParse& file)
{
    const auto value = file.value(kKeyDiscNo);
    return value ? parseNumber(*value) : std::nullopt;
}

std::optional<int> keptFromSlot(const QString& stash)
{
    const auto file = readTitleFile(stash);
    return file ? keptFromSlot(*file) : std::nullopt;
}

// What every reader gives back of a title file: the kind, disc title, titles and artist.
struct ReadTitles {
    bool dvd;
    std::optional<QByteArray> discTitle;
    std::vector<QByteArray> titles;
    std::optional<QByteArray> artist;
    friend bool operator==(const ReadTitles&, const ReadTitles&) = default;
};

ReadTitles readTitles(const QByteArray& content)
{
    std::vector<QByteArray> lines;
    forEachLine(content, [&lines](QByteArrayView line) { lines.push_back(line.toByteArray()); });
    const TitleFileParse file(std::move(lines));
    return {file.dvd(), file.ownValue(kKeyDiscTitle), file.values(titleFileTrackKey(file.dvd())),
            file.ownValue(kKeyArtist)};
}

// A rewrite that changed the header only: it reads back with the titles it had.
bool rewriteReadsBack(const QByteArray& before, const QByteArray& after, const QString& path, QString* error)
{
    if (readTitles(before) == readTitles(after))
        return true;
    setFileError(error, "Cannot rewrite", path, QStringLiteral("its titles would not read back as they were"));
    return false;
}

// Whether another slot than the record's holds a title file of the disc written after the
// stash, its slot record naming the disc: the disc's newest titles are there.
bool newerCopyElsewhere(const DataFolder& dataDir, const DiscIdRecord& id, const QByteArray& sig,
                        const QString& stash)
{
    const QStringList names = QDir(dataDir.path()).entryList({QStringLiteral("DISC*.txt")}, QDir::Files);
    for (const QString& name : names) {
        const auto n = parseNumber(name.mid(4, name.size() - 8).toLatin1());
        if (!n || !isSlotNumber(*n) || *n == id.value(1))
            continue;
        const QString path = titleFilePath(dataDir, *n);
        if (path.isEmpty() || !writtenAfter(path, stash) || Check_DISC_File_ID(path, id) != 5)
            continue;
        const SlotHolder holder = slotHolder(dataDir, *n);
        if (holder.state == SlotHolder::State::Disc && sameDisc(holder.id, holder.sig, id, sig))
            return true;
    }
    return false;
}

} // namespace

bool Stash_DISC_File(const DataFolder& dataDir, const QString& path, QString* error)
{
    return Stash_DISC_File(dataDir, path, DiscIdRecord{}, {}, error);
}

bool Stash_DISC_File(const DataFolder& dataDir, const QString& path, const DiscIdRecord& owner,
                     const QByteArray& ownerSig, QString* error)
{
    if (!QFileInfo::exists(path))
        return true;
    const auto file = readTitleFile(path, error);
    if (!file)
        return false;
    const bool owners = SetAsideHolder{owner, {}}.disc() && titleFileCarriesId(*file, discIdTextLower(owner));
    const QString target =
        stashTarget(dataDir, titleFileId(*file).value_or(QByteArray()), owners ? ownerSig : QByteArray());
    // A stash of the same disc written since (edits kept while its slot held another disc)
    // is the newer titles of that disc: the older file gives way, never the stash.
    if (QFileInfo::exists(target) && !writtenAfter(path, target))
        return removeFile(path, error);
    return moveFile(path, target, error);
}

QString stashTarget(const DataFolder& dataDir, const QByteArray& idText, const QByteArray& sig)
{
    QString target = stashFilePath(dataDir, idText, sig);
    if (target.isEmpty()) {
        // No usable id: keep the titles under a name of their own that no id can have.
        for (int k = 1; target.isEmpty() || QFileInfo::exists(target); ++k)
            target = dataDir + QStringLiteral("tnoid%1._xt").arg(k);
    }
    return target;
}

bool keepInStash(const DataFolder& dataDir, const QByteArray& idText, const QByteArray& sig,
                 const QByteArray& content, QString* kept, QString* error)
{
    *kept = stashTarget(dataDir, idText, sig);
    return writeFileAtomic(*kept, content, error);
}

int Restore_DISC_File(const DataFolder& dataDir, const DiscIdRecord& id, const QByteArray& sig, QString* error)
{
    const int discNo = id.value(1);
    const QByteArray idText = discIdTextLower(id);
    // The disc's own stash first; a stash of the id whose disc is not known after it.
    QString stash = stashFilePath(dataDir, idText, sig);
    if (!sig.isEmpty() && (stash.isEmpty() || !QFileInfo::exists(stash)))
        stash = stashFilePath(dataDir, idText);
    if (stash.isEmpty() || !QFileInfo::exists(stash))
        return 255;
    const QString target = titleFilePath(dataDir, discNo);
    if (target.isEmpty()) {
        setFileError(error, "Cannot restore", stash, QStringLiteral("%1 is not a slot number").arg(discNo));
        return 255;
    }
    const auto content = readLineContent(stash, error, kTitleFileMaxLine);
    if (!content)
        return 255;
    const int slotFile = Check_DISC_File_ID(target, id);
    const auto parse = readTitleFile(stash);
    const bool keptHere = parse && keptFromSlot(*parse) == discNo;
    if (slotFile == 5) {
        // The slot's own titles of this disc: only edits kept from this very slot after them
        // are newer; a stash from elsewhere may be another disc's with the same table.
        if (!keptHere || !writtenAfter(stash, target))
            return 255;
    } else if (!keptHere && newerCopyElsewhere(dataDir, id, sig, stash)) {
        // Titles kept from another slot that the disc has newer titles than: they would only
        // bring older ones back.
        QFile::remove(stash);
        return 255;
    }
    // The slot may hold the titles of another disc: they go to their own stash first.
    if (slotFile == 0 && !Stash_DISC_File(dataDir, target, error))
        return 255;

    TitleFileRewrite lines(*content);
    lines.setValue(kKeyDiscNo, plainNumber(discNo));
    if (!rewriteReadsBack(*content, lines.content(), stash, error) || !writeFileAtomic(target, lines.content(), error))
        return 255;
    // The titles are back; a stash left behind would only be restored again.
    removeFile(stash, error);
    supersedeStashes(dataDir, id, sig);
    return 0;
}

void supersedeStashes(const DataFolder& dataDir, const DiscIdRecord& id, const QByteArray& sig)
{
    const int discNo = id.value(1);
    const QString written = titleFilePath(dataDir, discNo);
    const QByteArray idText = discIdTextLower(id);
    for (const QString& stash : {stashFilePath(dataDir, idText, sig), stashFilePath(dataDir, idText)}) {
        if (stash.isEmpty() || stash == written || !QFileInfo::exists(stash))
            continue;
        // Only what was kept from this slot before the file was written: kept edits of a
        // disc now elsewhere, or written since, stay.
        if (keptFromSlot(stash) == discNo && !writtenAfter(stash, written))
            QFile::remove(stash);
        if (sig.isEmpty())
            break;
    }
}

bool Convert_DISC_File(const DataFolder& dataDir, const QString& path, const DiscIdRecord& id, const QByteArray& sig,
                       int minTno, int maxTno, QString* error)
{
    if (!QFileInfo::exists(path))
        return true;
    const QString target = titleFilePath(dataDir, id.value(1));
    if (target.isEmpty() || !hasValidDiscId(id)) {
        setFileError(error, "Cannot convert", path, QStringLiteral("no valid slot number and disc id"));
        return false;
    }
    const auto read = readTitleFile(path, error);
    if (!read)
        return false;
    // Every title of the set-aside file, written whole by the one writer: the titles stay
    // what they were, whatever they read like and whatever the new range counts.
    DiscTitleFile file;
    file.discId = discIdTextLower(id);
    file.discNo = id.value(1);
    file.dvd = read->dvd();
    file.discTitle = read->ownValue(kKeyDiscTitle).value_or(QByteArray());
    file.titles = read->values(titleFileTrackKey(file.dvd));
    file.artist = read->ownValue(kKeyArtist).value_or(QByteArray());
    int range = 0;
    if (file.dvd) {
        const auto count = read->value(kKeyMaxDir);
        file.titleCount = count ? parseNumber(*count).value_or(int(file.titles.size())) : int(file.titles.size());
        range = file.titleCount;
    } else {
        file.minTno = minTno;
        file.maxTno = maxTno;
        range = maxTno - minTno + 1;
    }
    // Missing titles up to the range are written empty; a count past any disc's titles
    // (a damaged file's) adds none, so it costs no more than the file holds.
    constexpr int kMostTitles = 99;
    if (range > 0 && range <= kMostTitles && file.titles.size() < size_t(range))
        file.titles.resize(size_t(range));
    const QByteArray content = titleFileContent(file, NumberForm::Plain);
    if (!titleFileReadsBack(file, content, error))
        return false;
    if (!writeFileAtomic(target, content, error) || !removeFile(path, error))
        return false;
    forgetSetAsideHolder(dataDir, id.value(1));
    supersedeStashes(dataDir, id, sig);
    return true;
}

bool SetAsideHolder::disc() const
{
    return hasValidDiscId(id) && (id.value(2) || id.value(3) || id.value(4) || id.value(5));
}

QByteArray setAsideHolderContent(const SetAsideHolder& holder)
{
    LineWriter out;
    if (holder.disc()) {
        out.line(discIdTextLower(holder.id));
        out.line(holder.sig);
    } else {
        out.line("none");
    }
    return out.content();
}

std::optional<SetAsideHolder> readSetAsideHolder(const DataFolder& dataDir, int n)
{
    const QString path = setAsideHolderPath(dataDir, n);
    if (path.isEmpty() || !QFileInfo::exists(path))
        return std::nullopt;
    const auto lines = readLines(path, nullptr, 64);
    SetAsideHolder holder;
    if (lines && !lines->empty() && isDiscIdText(lines->front())) {
        const QByteArray& text = lines->front();
        for (int v = 0; v < 4; ++v)
            holder.id.value(v + 2) = int16_t(text.mid(2 * v, 2).toInt(nullptr, 16));
        holder.id.value(1) = int16_t(n);
        if (lines->size() > 1 && isDiscIdText(lines->at(1)))
            holder.sig = lines->at(1).toLower();
    }
    return holder;
}

void forgetSetAsideHolder(const DataFolder& dataDir, int n)
{
    const QString path = setAsideHolderPath(dataDir, n);
    if (!path.isEmpty())
        QFile::remove(path);
}

bool keepSetAside(const DataFolder& dataDir, int n, const SetAsideHolder& holder, QString* kept, QString* error)
{
    const QString path = setAsideFilePath(dataDir, n);
    const auto content = readLineContent(path, error, kTitleFileMaxLine);
    if (!content)
        return false;
    if (holder.disc()) {
        // The disc's id goes in, so that its stash comes back to it and to no other.
        TitleFileRewrite lines(*content);
        lines.setValue(kKeyDiscId, discIdTextLower(holder.id));
        *kept = stashTarget(dataDir, discIdTextLower(holder.id), holder.sig);
        if (!rewriteReadsBack(*content, lines.content(), path, error) || !writeFileAtomic(*kept, lines.content(), error))
            return false;
    } else {
        *kept = stashTarget(dataDir, {});
        if (!writeFileAtomic(*kept, *content, error))
            return false;
    }
    forgetSetAsideHolder(dataDir, n);
    return removeFile(path, error);
}

bool keepsOwnTitles(const DataFolder& dataDir, const DiscIdRecord& id, const QByteArray& sig)
{
    const QString path = titleFilePath(dataDir, id.value(1));
    if (path.isEmpty() || !hasValidDiscId(id))
        return false;
    return Restore_DISC_File(dataDir, id, sig) == 0 || Check_DISC_File_ID(path, id) == 5;
}

} // namespace tarvex
