#include "store/TitleFile.h"

#include "platform/LineFile.h"

#include <QFileInfo>

#include <algorithm>

namespace tarvex {

namespace {

QString discFilePath(const QString& dataDir, int discNo, const char* extension)
{
    if (!isSlotNumber(discNo))
        return {};
    return dataDir + QStringLiteral("DISC") + QString::number(discNo) + QLatin1String(extension);
}

// The value line after key, unless it is missing or is a key line (no value then).
std::optional<QByteArray> ownValue(const std::vector<QByteArray>& lines, const char* key)
{
    const auto at = titleFileKeyLine(lines, key);
    if (!at || *at + 1 >= lines.size() || isTitleFileKey(lines[*at + 1]))
        return std::nullopt;
    return lines[*at + 1];
}

std::optional<int> numberValue(const std::vector<QByteArray>& lines, const char* key)
{
    const auto value = titleFileValue(lines, key);
    return value ? parseNumber(*value) : std::nullopt;
}

bool hasKey(const std::vector<QByteArray>& lines, const char* key)
{
    return titleFileKeyLine(lines, key).has_value();
}

} // namespace

// ---- Names ---------------------------------------------------------------------------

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

QString setAsideFilePathOf(const QString& titlePath)
{
    return titlePath.left(titlePath.lastIndexOf(QLatin1Char('.')) + 1) + QStringLiteral("tmp");
}

// ---- Keys ----------------------------------------------------------------------------

std::optional<size_t> titleFileKeyLine(const std::vector<QByteArray>& lines, const char* key)
{
    const auto it = std::find(lines.begin(), lines.end(), QByteArray(key));
    if (it == lines.end())
        return std::nullopt;
    return size_t(it - lines.begin());
}

bool isTitleFileKey(const QByteArray& line)
{
    static constexpr const char* keys[] = {kKeyDiscId,    kKeyDiscNo,     kKeyMinTno,     kKeyMaxTno,
                                           kKeyMaxDir,    kKeyDiscTitle,  kKeyTrackTitle, kKeyTitleTitle,
                                           kKeyArtist,    kKeyMedia};
    return std::any_of(std::begin(keys), std::end(keys),
                       [&line](const char* key) { return line.compare(key, Qt::CaseInsensitive) == 0; });
}

std::optional<QByteArray> titleFileValue(const std::vector<QByteArray>& lines, const char* key)
{
    const auto at = titleFileKeyLine(lines, key);
    if (!at || *at + 1 >= lines.size())
        return std::nullopt;
    const QByteArray& value = lines[*at + 1];
    return isTitleFileKey(value) ? QByteArray() : value;
}

std::vector<QByteArray> titleFileValues(const std::vector<QByteArray>& lines, const char* key)
{
    std::vector<QByteArray> values;
    if (const auto at = titleFileKeyLine(lines, key)) {
        for (size_t i = *at + 1; i < lines.size() && !isTitleFileKey(lines[i]); ++i)
            values.push_back(lines[i]);
    }
    return values;
}

std::optional<QByteArray> titleFileDiscTitle(const std::vector<QByteArray>& lines)
{
    if (!hasKey(lines, kKeyDiscTitle))
        return std::nullopt;
    return titleFileValue(lines, kKeyDiscTitle).value_or(QByteArray());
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

std::optional<QByteArray> titleFileId(const std::vector<QByteArray>& lines)
{
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i] == kKeyDiscId)
            return lines[i + 1].toLower();
    }
    return std::nullopt;
}

bool titleFileCarriesId(const std::vector<QByteArray>& lines, const QByteArray& idLower)
{
    const auto at = titleFileKeyLine(lines, kKeyDiscId);
    if (!at)
        return false;
    const size_t i = *at;
    if (i + 1 < lines.size() && lines[i + 1].toLower() == idLower)
        return true;
    // The id may stand one line further down, as written.
    return i + 2 < lines.size() && lines[i + 2] == idLower;
}

// ---- Writer --------------------------------------------------------------------------

std::vector<QByteArray> titleFileHeader(const DiscTitleFile& file, NumberForm form)
{
    const auto number = [form](int n) { return form == NumberForm::Printed ? printedNumber(n) : plainNumber(n); };
    std::vector<QByteArray> lines{kKeyDiscId, file.discId, kKeyDiscNo, plainNumber(file.discNo)};
    if (file.dvd)
        lines.insert(lines.end(), {kKeyMaxDir, number(file.titleCount)});
    else
        lines.insert(lines.end(), {kKeyMinTno, number(file.minTno), kKeyMaxTno, number(file.maxTno)});
    return lines;
}

const char* titleFileTrackKey(bool dvd)
{
    return dvd ? kKeyTitleTitle : kKeyTrackTitle;
}

QByteArray titleFileContent(const DiscTitleFile& file, NumberForm form)
{
    LineWriter out;
    for (const QByteArray& line : titleFileHeader(file, form))
        out.line(line);
    out.line(kKeyDiscTitle);
    out.line(file.discTitle);
    out.line(titleFileTrackKey(file.dvd));
    for (const QByteArray& title : file.titles)
        out.line(title);
    out.line(kKeyArtist);
    out.line(file.artist);
    return out.content();
}

TitleFileRewrite::TitleFileRewrite(const QByteArray& content)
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

bool TitleFileRewrite::setValue(const char* key, const QByteArray& value)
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

QByteArray TitleFileRewrite::content() const
{
    QByteArray out;
    for (const Line& line : m_lines)
        out += line.text + line.end;
    return out;
}

// ---- Readers -------------------------------------------------------------------------

TitleFileForEdit titleFileForEdit(const std::vector<QByteArray>& lines)
{
    // Within 0 to 99 like every track number of the program.
    const auto trackValue = [](const std::optional<QByteArray>& line) {
        constexpr int kHighestTrackNo = 99;
        return line ? int16_t(std::clamp(parseNumber(*line).value_or(0), 0, kHighestTrackNo)) : int16_t(0);
    };
    TitleFileForEdit f;
    f.dvd = !hasKey(lines, kKeyMinTno) && hasKey(lines, kKeyMaxDir);
    if (f.dvd) {
        f.minTno = 1;
        f.maxTno = trackValue(ownValue(lines, kKeyMaxDir));
    } else {
        f.minTno = trackValue(ownValue(lines, kKeyMinTno));
        f.maxTno = trackValue(ownValue(lines, kKeyMaxTno));
    }
    // A range that ends before it starts still gives its first track a row.
    f.maxTno = std::max(f.maxTno, f.minTno);
    f.discTitle = ownValue(lines, kKeyDiscTitle);
    f.titles = titleFileValues(lines, titleFileTrackKey(f.dvd));
    f.artist = ownValue(lines, kKeyArtist);
    return f;
}

TitleFileForUpload titleFileForUpload(const std::vector<QByteArray>& lines)
{
    TitleFileForUpload t;
    t.discNo = numberValue(lines, kKeyDiscNo);
    t.media = numberValue(lines, kKeyMedia);
    t.dvd = !hasKey(lines, kKeyTrackTitle) && hasKey(lines, kKeyTitleTitle);
    if (t.dvd) {
        t.lastItem = std::clamp(numberValue(lines, kKeyMaxDir).value_or(0), 0, 0x7FFF);
    } else {
        t.firstItem = std::clamp(numberValue(lines, kKeyMinTno).value_or(1), 1, 0x7FFF);
        t.lastItem = std::clamp(numberValue(lines, kKeyMaxTno).value_or(0), 0, 0x7FFF);
    }
    t.discTitle = titleFileValue(lines, kKeyDiscTitle);
    t.tracks = titleFileValues(lines, titleFileTrackKey(t.dvd));
    t.artist = titleFileValue(lines, kKeyArtist).value_or(QByteArray());
    return t;
}

TitleFileForLists titleFileForLists(const std::vector<QByteArray>& lines, int highestTrackNo)
{
    // A key on the last line gives an empty value, which is no number.
    const auto trackNumber = [&](const char* key) {
        const auto at = titleFileKeyLine(lines, key);
        const std::optional<int> n =
            at ? parseNumber(*at + 1 < lines.size() ? lines[*at + 1] : QByteArray()) : std::nullopt;
        return n && *n >= 0 && *n <= highestTrackNo ? int16_t(*n) : int16_t(1);
    };
    TitleFileForLists f;
    f.minTno = trackNumber(kKeyMinTno);
    f.maxTno = trackNumber(kKeyMaxTno);
    f.discTitle = titleFileDiscTitle(lines);
    f.titles = titleFileValues(lines, kKeyTrackTitle);
    f.artist = titleFileValue(lines, kKeyArtist);
    return f;
}

TitleFileForProgram titleFileForProgram(const std::vector<QByteArray>& lines)
{
    TitleFileForProgram f;
    size_t at = 0;
    const auto next = [&](QByteArray& line) {
        if (at >= lines.size())
            return false;
        line = lines[at++];
        return true;
    };
    QByteArray first, second;
    bool titlesFollow = false;
    while (!titlesFollow && next(first)) {
        if (first == kKeyMaxTno) {
            QByteArray value;
            if (next(value))
                if (const std::optional<int> n = parseNumber(value))
                    f.maxTno = int16_t(std::clamp(*n, -32768, 32767));
        }
        if (!next(second))
            break;
        titlesFollow = second == kKeyTrackTitle;
    }
    if (!titlesFollow)
        return f;
    std::vector<QByteArray> titles;
    // A key line ends the titles: it is never one.
    for (QByteArray title; next(title) && !isTitleFileKey(title);)
        titles.push_back(title);
    f.titles = std::move(titles);
    return f;
}

} // namespace tarvex
