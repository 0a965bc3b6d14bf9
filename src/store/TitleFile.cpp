/*
 * Builds the paths of each disc's files in the data folder, and parses, writes and edits title
 * files. TitleFileParse keeps the file's lines and finds the line of each key. It first tries
 * placing every key by its position in the whole form the writers write; otherwise it takes the
 * first line equal to each key. A key's values run from the next line up to the next key line. The
 * writer builds content from a DiscTitleFile, and titleFileReadsBack checks that this content
 * parses back to the same values. TitleFileRewrite changes header values in place, and the readers
 * turn a parse into the shapes the edit, upload, list and program paths use.
 */
#include "store/TitleFile.h"

#include "platform/LineFile.h"

#include <QFileInfo>

#include <algorithm>
#include <cstring>

namespace tarvex {

namespace {

// An empty path means discNo is not a slot number, and callers test for that with isEmpty. For
// disc 12 with ".txt", "DISC12.txt" is appended to dataDir.
QString discFilePath(const DataFolder& dataDir, int discNo, const char* extension)
{
    if (!isSlotNumber(discNo))
        return {};
    return dataDir + QStringLiteral("DISC") + QString::number(discNo) + QLatin1String(extension);
}

// The position of each key here is its index into TitleFileParse's key slots: placeKeys fills
// slots 0 to 5, slot 6 or 7 for the track or title key, and slot 8 for the artist, so this order
// must not change.
constexpr const char* kKeys[] = {kKeyDiscId, kKeyDiscNo,     kKeyMinTno,     kKeyMaxTno, kKeyMaxDir,
                                 kKeyDiscTitle, kKeyTrackTitle, kKeyTitleTitle, kKeyArtist, kKeyMedia};

std::optional<int> numberValue(const TitleFileParse& file, const char* key)
{
    const auto value = file.value(key);
    return value ? parseNumber(*value) : std::nullopt;
}

} // namespace

// ---- Names ---------------------------------------------------------------------------

QString titleFilePath(const DataFolder& dataDir, int discNo)
{
    return discFilePath(dataDir, discNo, ".txt");
}

QString setAsideFilePath(const DataFolder& dataDir, int discNo)
{
    return discFilePath(dataDir, discNo, ".tmp");
}

// For the id text "00A1FF3C" this gives dataDir + "t00a1ff3c._xt". Any text that is not exactly 8
// hex digits gives an empty path.
QString stashFilePath(const DataFolder& dataDir, const QByteArray& idText)
{
    if (!isDiscIdText(idText))
        return {};
    return dataDir + QLatin1Char('t') + QString::fromLatin1(idText.toLower()) + QStringLiteral("._xt");
}

// An empty sig falls back to the plain stash name. Otherwise both texts must be 8 hex digits, and
// both are lower-cased into "t<id>_<sig>._xt".
QString stashFilePath(const DataFolder& dataDir, const QByteArray& idText, const QByteArray& sig)
{
    if (sig.isEmpty())
        return stashFilePath(dataDir, idText);
    if (!isDiscIdText(idText) || !isDiscIdText(sig))
        return {};
    return dataDir + QLatin1Char('t') + QString::fromLatin1(idText.toLower()) + QLatin1Char('_')
           + QString::fromLatin1(sig.toLower()) + QStringLiteral("._xt");
}

// Everything after the last dot is replaced, so "DISC12.txt" becomes "DISC12.tmp". A path with no
// dot gives just "tmp".
QString setAsideFilePathOf(const QString& titlePath)
{
    return titlePath.left(titlePath.lastIndexOf(QLatin1Char('.')) + 1) + QStringLiteral("tmp");
}

QString setAsideHolderPath(const DataFolder& dataDir, int discNo)
{
    return discFilePath(dataDir, discNo, ".held");
}

QString setAsideHolderPathOf(const QString& titlePath)
{
    return titlePath.left(titlePath.lastIndexOf(QLatin1Char('.')) + 1) + QStringLiteral("held");
}

// ---- Keys and the parse ---------------------------------------------------------------

bool isTitleFileKey(QByteArrayView line)
{
    // A line longer than the longest key ("Track Title =") is none, without a compare.
    constexpr qsizetype kLongestKey = 13;
    // The match is case-insensitive over the whole line, so "artist =" counts as a key here. The
    // parse's own placement in the constructor and in placeKeys compares exactly.
    return line.size() <= kLongestKey && std::any_of(std::begin(kKeys), std::end(kKeys), [line](const char* key) {
               return line.compare(QByteArrayView(key), Qt::CaseInsensitive) == 0;
           });
}

// When placement fails, each key slot takes the first line that equals its key exactly, and later
// copies are ignored. m_byPlace stays unset, so isKeyAt then falls back to the case-insensitive
// key rule.
TitleFileParse::TitleFileParse(std::vector<QByteArray> lines) : m_lines(std::move(lines))
{
    if (placeKeys())
        return;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        for (size_t k = 0; k < m_keyAt.size(); ++k) {
            if (!m_keyAt[k] && m_lines[i] == kKeys[k])
                m_keyAt[k] = i;
        }
    }
}

// Example CD file: the disc id key at 0, the disc number key at 2, the min key at 4 with value
// "1", the max key at 6 with value "3", and the disc title key at 8. The track key is then at 10,
// three titles follow, the artist key is at 14 and the artist value at 15. That gives n = 16 and
// 16-2-10-1 = 3, which matches the count, so placement succeeds.
bool TitleFileParse::placeKeys()
{
    const std::vector<QByteArray>& l = m_lines;
    const size_t n = l.size();
    const auto is = [&](size_t i, const char* key) { return i < n && l[i] == key; };
    const auto number = [&](size_t i) { return i < n ? parseNumber(l[i]) : std::nullopt; };
    if (!is(0, kKeyDiscId) || !is(2, kKeyDiscNo))
        return false;
    std::array<std::optional<size_t>, 10> at{};
    at[0] = 0;
    at[1] = 2;
    bool dvd = false;
    std::optional<int> count;
    size_t head = 0; // the line of "Disc Title ="
    if (is(4, kKeyMinTno) && is(6, kKeyMaxTno)) {
        const auto first = number(5);
        const auto last = number(7);
        if (first && last)
            count = *last - *first + 1;
        at[2] = 4;
        at[3] = 6;
        head = 8;
    } else if (is(4, kKeyMaxDir)) {
        dvd = true;
        count = number(5);
        at[4] = 4;
        head = 6;
    }
    // A count that does not parse, or that is negative (min 5 and max 3 give -1), rejects
    // placement.
    if (!count || *count < 0 || !is(head, kKeyDiscTitle))
        return false;
    at[5] = head;
    // Only the whole form, which the Edit tab and a lookup write and every other writer
    // turns to when a value reads like a key: a form that leaves a value out reads the
    // same by the key rule, and a file cut short is never taken for one.
    const char* titleKey = titleFileTrackKey(dvd);
    const size_t keyAt = head + 2;
    // The check n < keyAt+3 needs the track key, the artist key and the artist value at the least.
    // It also keeps the unsigned subtraction after it from wrapping. The artist key must be the
    // second-to-last line, so the artist value is always the last line.
    if (!is(keyAt, titleKey) || n < keyAt + 3 || n - 2 - keyAt - 1 != size_t(*count) || !is(n - 2, kKeyArtist))
        return false;
    m_keyAt = at;
    m_keyAt[dvd ? 7 : 6] = keyAt;
    m_keyAt[8] = n - 2;
    // From now on, isKeyAt accepts only the placed lines, so a title that reads like "Artist ="
    // stays a value. The media slot and the other form's track key stay empty.
    m_byPlace = true;
    return true;
}

bool TitleFileParse::isKeyAt(size_t i) const
{
    if (!m_byPlace)
        return isTitleFileKey(m_lines[i]);
    return std::find(m_keyAt.begin(), m_keyAt.end(), std::optional<size_t>(i)) != m_keyAt.end();
}

// Keys are matched by their text with strcmp, not by pointer. A key that is not in kKeys gives
// nullopt.
std::optional<size_t> TitleFileParse::keyLine(const char* key) const
{
    for (size_t k = 0; k < m_keyAt.size(); ++k) {
        if (std::strcmp(kKeys[k], key) == 0)
            return m_keyAt[k];
    }
    return std::nullopt;
}

// A key that is directly followed by another key gives an empty value here, and ownValue gives
// nullopt for that case. Both give nullopt when the key is absent or stands on the last line.
std::optional<QByteArray> TitleFileParse::value(const char* key) const
{
    const auto at = keyLine(key);
    if (!at || *at + 1 >= m_lines.size())
        return std::nullopt;
    return isKeyAt(*at + 1) ? QByteArray() : m_lines[*at + 1];
}

std::optional<QByteArray> TitleFileParse::ownValue(const char* key) const
{
    const auto at = keyLine(key);
    if (!at || *at + 1 >= m_lines.size() || isKeyAt(*at + 1))
        return std::nullopt;
    return m_lines[*at + 1];
}

// The result is empty when the key is absent, or when a key line follows it at once.
std::vector<QByteArray> TitleFileParse::values(const char* key) const
{
    std::vector<QByteArray> values;
    if (const auto at = keyLine(key)) {
        for (size_t i = *at + 1; i < m_lines.size() && !isKeyAt(i); ++i)
            values.push_back(m_lines[i]);
    }
    return values;
}

bool TitleFileParse::dvd() const
{
    // If both title keys are present, the track key wins and the file is not a DVD. If neither is
    // present, a max-dir key with no min key means a DVD.
    if (has(kKeyTrackTitle) || has(kKeyTitleTitle))
        return !has(kKeyTrackTitle);
    return has(kKeyMaxDir) && !has(kKeyMinTno);
}

std::optional<TitleFileParse> readTitleFile(const QString& path, QString* error)
{
    // kTitleFileMaxLine is the same limit that titleFileReadsBack checks each written value
    // against.
    auto lines = readLines(path, error, kTitleFileMaxLine);
    if (!lines)
        return std::nullopt;
    return TitleFileParse(std::move(*lines));
}

std::optional<QByteArray> titleFileDiscTitle(const TitleFileParse& file)
{
    if (!file.has(kKeyDiscTitle))
        return std::nullopt;
    // A disc title key with no value gives an empty title, not nullopt. The title is cut to the
    // same length as the disc list's title.
    return file.value(kKeyDiscTitle).value_or(QByteArray()).left(kListTitleBytes);
}

std::optional<QByteArray> titleFileDiscTitle(const DataFolder& dataDir, int discNo)
{
    const QString path = titleFilePath(dataDir, discNo);
    // A missing file, or a disc number that is not a slot, gives nullopt without trying a read.
    // Read errors are not passed on.
    if (path.isEmpty() || !QFileInfo::exists(path))
        return std::nullopt;
    const auto file = readTitleFile(path);
    if (!file)
        return std::nullopt;
    return titleFileDiscTitle(*file);
}

std::optional<QByteArray> titleFileId(const TitleFileParse& file)
{
    const auto at = file.keyLine(kKeyDiscId);
    if (!at || *at + 1 >= file.lines().size())
        return std::nullopt;
    // The line after the key is taken even when it is empty or is itself a key line.
    return file.lines()[*at + 1].toLower();
}

bool titleFileCarriesId(const TitleFileParse& file, const QByteArray& idLower)
{
    const auto at = file.keyLine(kKeyDiscId);
    if (!at)
        return false;
    const std::vector<QByteArray>& lines = file.lines();
    const size_t i = *at;
    // The line after the key is lower-cased before the compare, so an id written in upper case by
    // the Edit tab still matches.
    if (i + 1 < lines.size() && lines[i + 1].toLower() == idLower)
        return true;
    // Else the line after that counts when it is the id just as it stands (not lower-cased),
    // as the old reader took it.
    return i + 2 < lines.size() && lines[i + 2] == idLower;
}

// ---- Writer --------------------------------------------------------------------------

std::vector<QByteArray> titleFileHeader(const DiscTitleFile& file, NumberForm form)
{
    // Only the track range numbers follow form; the disc number is always written in plain form.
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

namespace {

QByteArray writtenContent(const DiscTitleFile& file, NumberForm form)
{
    using Ending = DiscTitleFile::Ending;
    LineWriter out;
    for (const QByteArray& line : titleFileHeader(file, form))
        out.line(line);
    out.line(kKeyDiscTitle);
    if (file.hasDiscTitle)
        out.line(file.discTitle);
    out.line(titleFileTrackKey(file.dvd));
    for (const QByteArray& title : file.titles)
        out.line(title);
    // KeyOnly writes the artist key without a value, None writes no artist key, and Skeleton
    // writes kSkeletonArtistKey in its place.
    switch (file.ending) {
    case Ending::Whole:
        out.line(kKeyArtist);
        out.line(file.artist);
        break;
    case Ending::KeyOnly:
        out.line(kKeyArtist);
        break;
    case Ending::None:
        break;
    case Ending::Skeleton:
        out.line(kSkeletonArtistKey);
        break;
    }
    return out.content();
}

// A value as the file keeps it: a control byte is a blank.
QByteArray cleaned(QByteArray value)
{
    // Bytes 0x00 to 0x1F, including tab, CR and LF, become blanks; 0x7F and above are kept.
    for (char& c : value) {
        if (static_cast<unsigned char>(c) < 0x20)
            c = ' ';
    }
    return value;
}

} // namespace

DiscTitleFile titleFileAsWritten(const DiscTitleFile& file)
{
    // The plain form is used for this check whatever form the caller later writes in.
    if (titleFileReadsBack(file, writtenContent(file, NumberForm::Plain)))
        return file;
    // Otherwise the whole form is written, because placeKeys accepts only that form. For example,
    // a CD with tracks 1 to 3 and two titles is given an empty third title. The line count then
    // matches the range, and a title like "Artist =" is read by place as a value.
    DiscTitleFile whole = file;
    if (!file.hasDiscTitle)
        whole.discTitle.clear();
    if (file.ending != DiscTitleFile::Ending::Whole)
        whole.artist.clear();
    whole.hasDiscTitle = true;
    whole.ending = DiscTitleFile::Ending::Whole;
    // Read by place only with a line for every track of its range: a track that sent no
    // title gets an empty line, which every reader shows as the missing line it stands for.
    const int range = file.dvd ? file.titleCount : file.maxTno - file.minTno + 1;
    // A range of 0 or less adds no lines, and titles beyond the range are kept.
    if (range > 0 && whole.titles.size() < size_t(range))
        whole.titles.resize(size_t(range));
    return whole;
}

QByteArray titleFileContent(const DiscTitleFile& file, NumberForm form)
{
    return writtenContent(titleFileAsWritten(file), form);
}

// Values longer than a line the reader accepts fail before any parse. The expected values are
// cleaned, because that is how the file keeps them.
bool titleFileReadsBack(const DiscTitleFile& file, const QByteArray& content)
{
    using Ending = DiscTitleFile::Ending;
    for (const QByteArray& value : file.titles) {
        if (value.size() > kTitleFileMaxLine)
            return false;
    }
    if (file.discTitle.size() > kTitleFileMaxLine || file.artist.size() > kTitleFileMaxLine)
        return false;
    std::vector<QByteArray> lines;
    forEachLine(content, [&lines](QByteArrayView line) { lines.push_back(line.toByteArray()); });
    const TitleFileParse parse(std::move(lines));
    std::vector<QByteArray> titles;
    titles.reserve(file.titles.size());
    for (const QByteArray& title : file.titles)
        titles.push_back(cleaned(title));
    const std::optional<QByteArray> discTitle =
        file.hasDiscTitle ? std::optional<QByteArray>(cleaned(file.discTitle)) : std::nullopt;
    const std::optional<QByteArray> artist =
        file.ending == Ending::Whole ? std::optional<QByteArray>(cleaned(file.artist)) : std::nullopt;
    // ownValue reads a key with no value of its own as nullopt. This matches hasDiscTitle being
    // false, and an artist ending other than Whole.
    return parse.dvd() == file.dvd && parse.ownValue(kKeyDiscTitle) == discTitle
           && parse.values(titleFileTrackKey(file.dvd)) == titles && parse.ownValue(kKeyArtist) == artist;
}

bool titleFileReadsBack(const DiscTitleFile& file, const QByteArray& content, QString* error)
{
    if (titleFileReadsBack(file, content))
        return true;
    if (error)
        *error = QStringLiteral(
            "The titles cannot be kept as they stand: a title is longer than %1 characters, or a title that reads "
            "like a line of the title file (such as \"Artist =\") stands in a disc whose track count does not match "
            "its titles.")
                     .arg(kTitleFileMaxLine);
    return false;
}

// Each line keeps its own ending, so unchanged lines come back byte for byte. For example,
// "A\r\nB" gives {"A","\r\n"} and {"B",""}.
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
    // The header ends at the first line that is exactly the disc title key. With no such line,
    // every line counts as header.
    for (int i = 0; i < m_header; ++i) {
        if (m_lines[static_cast<size_t>(i)].text == kKeyDiscTitle)
            m_header = i;
    }
}

// Only header lines are searched, and the first exact match is used. When the key is not found,
// the result is false and nothing changes.
bool TitleFileRewrite::setValue(const char* key, const QByteArray& value)
{
    for (int i = 0; i < m_header; ++i) {
        if (m_lines[static_cast<size_t>(i)].text != key)
            continue;
        const auto next = static_cast<size_t>(i) + 1;
        if (next < m_lines.size() && !isTitleFileKey(m_lines[next].text)) {
            m_lines[next].text = value;
        } else if (next < m_lines.size()) {
            // When the key is directly followed by another key, the value is inserted after it.
            // m_header then moves up by one so it still points at the disc title key.
            m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(next), {value, "\r\n"});
            ++m_header;
        } else {
            // When the key is the last line and has no LF, it is given "\r\n" first, so the value
            // does not join the key's line.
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

TitleFileForEdit titleFileForEdit(const TitleFileParse& file)
{
    // Within 0 to 99 like every track number of the program.
    const auto trackValue = [](const std::optional<QByteArray>& line) {
        constexpr int kHighestTrackNo = 99;
        // A missing value, or one that does not parse, gives 0. Any number is kept within 0 to 99.
        return line ? int16_t(std::clamp(parseNumber(*line).value_or(0), 0, kHighestTrackNo)) : int16_t(0);
    };
    TitleFileForEdit f;
    f.dvd = file.dvd();
    if (f.dvd) {
        // On a DVD, rows run from 1 to the title count.
        f.minTno = 1;
        f.maxTno = trackValue(file.ownValue(kKeyMaxDir));
    } else {
        f.minTno = trackValue(file.ownValue(kKeyMinTno));
        f.maxTno = trackValue(file.ownValue(kKeyMaxTno));
    }
    // A range that ends before it starts still gives its first track a row.
    f.maxTno = std::max(f.maxTno, f.minTno);
    f.discTitle = file.ownValue(kKeyDiscTitle);
    f.titles = file.values(titleFileTrackKey(f.dvd));
    f.artist = file.ownValue(kKeyArtist);
    return f;
}

TitleFileForUpload titleFileForUpload(const TitleFileParse& file)
{
    TitleFileForUpload t;
    t.discNo = numberValue(file, kKeyDiscNo);
    t.media = numberValue(file, kKeyMedia);
    t.dvd = file.dvd();
    if (t.dvd) {
        // Values are clamped to 0x7FFF, the largest int16. A missing last item gives 0, and a
        // missing first item gives 1.
        t.lastItem = std::clamp(numberValue(file, kKeyMaxDir).value_or(0), 0, 0x7FFF);
    } else {
        t.firstItem = std::clamp(numberValue(file, kKeyMinTno).value_or(1), 1, 0x7FFF);
        t.lastItem = std::clamp(numberValue(file, kKeyMaxTno).value_or(0), 0, 0x7FFF);
    }
    // value() is used here, so a key with no value gives an empty value rather than nullopt.
    t.discTitle = file.value(kKeyDiscTitle);
    t.tracks = file.values(titleFileTrackKey(t.dvd));
    t.artist = file.value(kKeyArtist).value_or(QByteArray());
    return t;
}

TitleFileForLists titleFileForLists(const TitleFileParse& file, int highestTrackNo)
{
    // A key on the last line gives an empty value, which is no number.
    const auto trackNumber = [&](const char* key) {
        const std::optional<int> n = file.has(key) ? parseNumber(file.value(key).value_or(QByteArray())) : std::nullopt;
        // A number that is missing, does not parse, or lies outside 0 to highestTrackNo gives 1.
        // For example, "120" with a limit of 99 gives 1.
        return n && *n >= 0 && *n <= highestTrackNo ? int16_t(*n) : int16_t(1);
    };
    TitleFileForLists f;
    f.minTno = trackNumber(kKeyMinTno);
    f.maxTno = trackNumber(kKeyMaxTno);
    f.discTitle = titleFileDiscTitle(file);
    // Only the track title key is read, so a DVD's titles under the title key give no titles here.
    f.titles = file.values(kKeyTrackTitle);
    f.artist = file.value(kKeyArtist);
    return f;
}

TitleFileForProgram titleFileForProgram(const TitleFileParse& file)
{
    TitleFileForProgram f;
    if (const std::optional<int> n = numberValue(file, kKeyMaxTno))
        f.maxTno = int16_t(std::clamp(*n, -32768, 32767));
    if (file.has(kKeyTrackTitle))
        f.titles = file.values(kKeyTrackTitle);
    return f;
}

} // namespace tarvex
