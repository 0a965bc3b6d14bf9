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

std::optional<QByteArray> readFile(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setFileError(error, "Cannot read", path, file.errorString());
        return std::nullopt;
    }
    QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        setFileError(error, "Cannot read", path, file.errorString());
        return std::nullopt;
    }
    return content;
}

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

// A title file's lines, each with its own line end, so that a rewrite changes only the
// values it sets and keeps every other byte.
class RawLines
{
public:
    explicit RawLines(const QByteArray& content)
    {
        qsizetype start = 0;
        while (start < content.size()) {
            const qsizetype lf = content.indexOf('\n', start);
            qsizetype end = lf < 0 ? content.size() : lf;
            const qsizetype next = lf < 0 ? content.size() : lf + 1;
            // As every reader splits lines: a CR before the LF, or ending the file, ends the text.
            if (end > start && content[end - 1] == '\r')
                --end;
            m_lines.push_back({content.mid(start, end - start), content.mid(end, next - end)});
            start = next;
        }
        m_header = static_cast<int>(m_lines.size());
        for (int i = 0; i < m_header; ++i) {
            if (m_lines[static_cast<size_t>(i)].text == kKeyDiscTitle)
                m_header = i;
        }
    }

    // Sets the line after the first key line of the header (the lines before the titles,
    // so a title that reads like a key is never taken for one). A key on the last line, or
    // followed by another key, gets its value line added: writing over the next key would
    // lose it, and the titles with the title key. Returns false when the header lacks the key.
    bool setValue(const char* key, const QByteArray& value)
    {
        for (int i = 0; i < m_header; ++i) {
            if (m_lines[static_cast<size_t>(i)].text != key)
                continue;
            const auto next = static_cast<size_t>(i) + 1;
            if (next < m_lines.size() && !isTitleFileKey(m_lines[next].text)) {
                m_lines[next].text = value;
            } else if (next < m_lines.size()) {
                m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(next), {value, "\r\n"});
                ++m_header;
            } else {
                if (!m_lines.back().end.endsWith('\n'))
                    m_lines.back().end = "\r\n";
                m_lines.push_back({value, "\r\n"});
            }
            return true;
        }
        return false;
    }

    QByteArray content() const
    {
        QByteArray out;
        for (const Line& line : m_lines)
            out += line.text + line.end;
        return out;
    }

private:
    struct Line {
        QByteArray text;
        QByteArray end;
    };
    std::vector<Line> m_lines;
    int m_header = 0;
};

// The id a title file carries: the line after its first "DISC ID =", lower-cased.
std::optional<QByteArray> storedId(const std::vector<QByteArray>& lines)
{
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i] == kKeyDiscId)
            return lines[i + 1].toLower();
    }
    return std::nullopt;
}

QString discFilePath(const QString& dataDir, int discNo, const char* extension)
{
    if (!isSlotNumber(discNo))
        return {};
    return dataDir + QStringLiteral("DISC") + QString::number(discNo) + QLatin1String(extension);
}

} // namespace

QString titleFilePath(const QString& dataDir, int discNo)
{
    return discFilePath(dataDir, discNo, ".txt");
}

QString setAsideFilePath(const QString& dataDir, int discNo)
{
    return discFilePath(dataDir, discNo, ".tmp");
}

QString stashFilePath(const QString& dataDir, const QByteArray& idText)
{
    if (!isDiscIdText(idText))
        return {};
    return dataDir + QLatin1Char('t') + QString::fromLatin1(idText.toLower()) + QStringLiteral("._xt");
}

QByteArray titleFileContent(const DiscTitleFile& file, NumberForm form)
{
    LineWriter out;
    auto number = [&out, form](int n) { form == NumberForm::Printed ? out.number(n) : out.plain(n); };
    out.line(kKeyDiscId);
    out.line(file.discId);
    out.line(kKeyDiscNo);
    out.plain(file.discNo);
    if (file.dvd) {
        out.line(kKeyMaxDir);
        number(file.titleCount);
    } else {
        out.line(kKeyMinTno);
        number(file.minTno);
        out.line(kKeyMaxTno);
        number(file.maxTno);
    }
    out.line(kKeyDiscTitle);
    out.line(file.discTitle);
    out.line(file.dvd ? kKeyTitleTitle : kKeyTrackTitle);
    for (const QByteArray& title : file.titles)
        out.line(title);
    out.line(kKeyArtist);
    out.line(file.artist);
    return out.content();
}

int Check_DISC_File_ID(const QString& path, const DiscIdRecord& id)
{
    if (!QFileInfo::exists(path))
        return 1;
    const auto lines = readLines(path);
    if (!lines)
        return 0;
    const QByteArray t = discIdTextLower(id);
    for (size_t i = 0; i < lines->size(); ++i) {
        if ((*lines)[i] != kKeyDiscId)
            continue;
        if (i + 1 < lines->size() && (*lines)[i + 1].toLower() == t)
            return 5;
        // The id may stand one line further down, as written.
        if (i + 2 < lines->size() && (*lines)[i + 2] == t)
            return 5;
        return 0;
    }
    return 0;
}

bool holdsOtherDiscTitles(const QString& path, const DiscIdRecord& id)
{
    if (Check_DISC_File_ID(path, id) == 5)
        return false;
    const auto lines = readLines(path);
    return lines && storedId(*lines).has_value();
}

bool Stash_DISC_File(const QString& dataDir, const QString& path, QString* error)
{
    if (!QFileInfo::exists(path))
        return true;
    const auto lines = readLines(path, error);
    if (!lines)
        return false;
    QString target = stashFilePath(dataDir, storedId(*lines).value_or(QByteArray()));
    if (target.isEmpty()) {
        // No usable id: keep the titles under a name of their own that no id can have.
        for (int k = 1; target.isEmpty() || QFileInfo::exists(target); ++k)
            target = dataDir + QStringLiteral("tnoid%1._xt").arg(k);
    }
    return moveFile(path, target, error);
}

int Restore_DISC_File(const QString& dataDir, const DiscIdRecord& id, QString* error)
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
    const auto content = readFile(stash, error);
    if (!content)
        return 255;
    // The slot may hold the titles of another disc: they go to their own stash first.
    if (Check_DISC_File_ID(target, id) == 0 && !Stash_DISC_File(dataDir, target, error))
        return 255;

    RawLines lines(*content);
    lines.setValue(kKeyDiscNo, plainNumber(discNo));
    if (!writeFileAtomic(target, lines.content(), error))
        return 255;
    // The titles are back; a stash left behind would only be restored again.
    removeFile(stash, error);
    return 0;
}

bool Convert_DISC_File(const QString& dataDir, const QString& path, const DiscIdRecord& id, int minTno,
                       int maxTno, QString* error)
{
    if (!QFileInfo::exists(path))
        return true;
    const QString target = titleFilePath(dataDir, id.value(1));
    if (target.isEmpty() || !hasValidDiscId(id)) {
        setFileError(error, "Cannot convert", path, QStringLiteral("no valid slot number and disc id"));
        return false;
    }
    const auto content = readFile(path, error);
    if (!content)
        return false;
    RawLines lines(*content);
    lines.setValue(kKeyDiscId, discIdTextLower(id));
    lines.setValue(kKeyMinTno, plainNumber(minTno));
    lines.setValue(kKeyMaxTno, plainNumber(maxTno));
    return writeFileAtomic(target, lines.content(), error) && removeFile(path, error);
}

bool keepsOwnTitles(const QString& dataDir, const DiscIdRecord& id)
{
    const QString path = titleFilePath(dataDir, id.value(1));
    if (path.isEmpty() || !hasValidDiscId(id))
        return false;
    return Check_DISC_File_ID(path, id) == 5 || Restore_DISC_File(dataDir, id) == 0;
}

std::optional<QByteArray> titleFileDiscTitle(const QString& dataDir, int discNo)
{
    const QString path = titleFilePath(dataDir, discNo);
    if (path.isEmpty() || !QFileInfo::exists(path))
        return std::nullopt;
    const auto lines = readLines(path);
    if (!lines)
        return std::nullopt;
    return titleFileDiscTitle(*lines);
}

} // namespace tarvex
