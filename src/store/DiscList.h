#pragma once

#include "platform/LineFile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

namespace tarvex {

// The disc list file "tempdisc.txt" of the data folder: seven lines per slot, in slot
// order, as the writer below always writes them (a value line never holds a line end).
// Readers take a record seven lines at a time, and a tag line always begins a new one.
inline constexpr size_t DiscListLinesPerRecord = 7;
struct DiscListRecord {
    QByteArray line1;          // the disc tag of the slot followed by the disc title
    // Literals: a record made costs no allocation for its defaults.
    QByteArray mediaKind = QByteArrayLiteral("32");
    QByteArray userFile = QByteArrayLiteral("0");
    QByteArray musicType = QByteArrayLiteral("0");
    QByteArray groups = QByteArrayLiteral("1");
    QByteArray minTno = QByteArrayLiteral("1");
    QByteArray maxTno = QByteArrayLiteral("99");

    friend bool operator==(const DiscListRecord&, const DiscListRecord&) = default;
};

// The first line of a slot's record: its 6-character tag and the title, cut to the longest
// title a frame of the changer carries, which is all any list shows.
QByteArray discListLine1(int discNo, QByteArrayView title);
// The same line with its title cut so, as a line read from an older file may stand.
QByteArray cutDiscListLine1(const QByteArray& line1);

// The record of a slot the changer has told nothing about.
DiscListRecord unknownDiscRecord(int discNo);

// The file's content: CR LF after every line, control bytes inside a value turned to
// blanks, so every record keeps its seven lines whatever a title holds.
QByteArray discListContent(const std::vector<DiscListRecord>& records);

// Whether a line is a record's first: "[", the slot number in three columns, "]".
bool isDiscListTag(QByteArrayView line);

// The records by position, seven lines each; a record short of lines (a file cut, or a
// line lost in an edit) ends at the next record's first line, so no record after it
// shifts, and takes the defaults for its missing lines. nullopt (with *error) when the file is missing or unreadable.
std::optional<std::vector<DiscListRecord>> readDiscList(const QString& path, QString* error = nullptr);

// The records of the file's content by position, as views into it, without a copy:
// f(lines, count) for each, count being how many of its seven lines the content holds
// (fewer only for a short record).
template <typename F>
void forEachDiscListRecord(QByteArrayView content, F&& f)
{
    std::array<QByteArrayView, DiscListLinesPerRecord> lines;
    size_t count = 0;
    forEachLine(content, [&](QByteArrayView line) {
        if (count > 0 && isDiscListTag(line)) {
            f(std::as_const(lines), count);
            count = 0;
        }
        lines[count++] = line;
        if (count == lines.size()) {
            f(std::as_const(lines), count);
            count = 0;
        }
    });
    if (count > 0)
        f(std::as_const(lines), count);
}

// The content with the first line of each record of slot discNo set to its tag and title
// (cut as discListLine1 cuts it); every other byte is kept. One pass and one copy; nullopt
// when the file holds no record of the slot.
std::optional<QByteArray> discListWithTitle(QByteArrayView content, int discNo, QByteArrayView title);

// Characters 2 to 4 of a disc list line or tag: the slot number in three columns.
inline QByteArray slotColumns(const QByteArray& line)
{
    return line.mid(1, 3);
}

} // namespace tarvex
