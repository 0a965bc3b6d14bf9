/*
 * Finds the keys of a title file's lines and reads the values that follow them. The value readers
 * each locate their key through titleFileKeyLine, and each stops a value at any line
 * isTitleFileKey accepts.
 */
#include "link/TitleFileKeys.h"

#include <algorithm>

namespace tarvex {

std::optional<size_t> titleFileKeyLine(const std::vector<QByteArray>& lines, const char* key)
{
    // An exact match with case, so "artist =" is not found here, though isTitleFileKey treats it
    // as a key line.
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
    // With the key on the last line (index 4 of 5 lines, 4 + 1 >= 5), no value line exists.
    if (!at || *at + 1 >= lines.size())
        return std::nullopt;
    const QByteArray& value = lines[*at + 1];
    return isTitleFileKey(value) ? QByteArray() : value;
}

std::vector<QByteArray> titleFileValues(const std::vector<QByteArray>& lines, const char* key)
{
    std::vector<QByteArray> values;
    if (const auto at = titleFileKeyLine(lines, key)) {
        // Collection stops at the next key line, so a key followed directly by another key yields
        // an empty vector.
        for (size_t i = *at + 1; i < lines.size() && !isTitleFileKey(lines[i]); ++i)
            values.push_back(lines[i]);
    }
    return values;
}

std::optional<QByteArray> titleFileDiscTitle(const std::vector<QByteArray>& lines)
{
    // Checked apart from the value so a missing key gives nullopt, while a key on the last line
    // gives an empty title.
    if (!titleFileKeyLine(lines, kKeyDiscTitle))
        return std::nullopt;
    return titleFileValue(lines, kKeyDiscTitle).value_or(QByteArray());
}

} // namespace tarvex
