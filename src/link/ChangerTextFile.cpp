#include "link/ChangerTextFile.h"

#include "platform/LineFile.h"

#include <QFile>

#include <algorithm>
#include <map>

namespace tarvex {

namespace {

// A header, its text and the three attributes.
constexpr size_t kLinesPerRecord = 5;
constexpr int kMostDigits = 5;

QByteArray marksOf(ChangerText::Kind kind)
{
    switch (kind) {
    case ChangerText::Kind::Track:
        return "#";
    case ChangerText::Kind::DiscTitle:
        return "##";
    case ChangerText::Kind::Artist:
        return "###";
    }
    return {};
}

// A header line: its marks and the number after them, digits only.
std::optional<ChangerText::Entry> header(const QByteArray& line)
{
    int marks = 0;
    while (marks < line.size() && marks < 3 && line.at(marks) == '#')
        ++marks;
    if (marks == 0 || marks == line.size() || line.size() - marks > kMostDigits)
        return std::nullopt;
    for (int i = marks; i < line.size(); ++i) {
        if (line.at(i) < '0' || line.at(i) > '9')
            return std::nullopt;
    }
    const ChangerText::Kind kind = marks == 1 ? ChangerText::Kind::Track
        : marks == 2                          ? ChangerText::Kind::DiscTitle
                                              : ChangerText::Kind::Artist;
    return ChangerText::Entry{kind, line.mid(marks).toInt(), {}};
}

} // namespace

QByteArray ChangerText::content(const std::vector<FileRecord>& records)
{
    LineWriter out;
    for (const FileRecord& r : records) {
        if (r.kind)
            out.line(marksOf(*r.kind) + QByteArray::number(r.number));
        // A title of no kind that reads like a header ("##3") would be taken for another
        // item's record by every reader: a blank in front keeps it a text.
        out.line(!r.kind && header(r.text) ? ' ' + r.text : r.text);
        out.plain(r.media);
        out.plain(r.userFile);
        out.plain(r.musicType);
    }
    return out.content();
}

std::vector<ChangerText::Entry> ChangerText::entries(const std::vector<QByteArray>& lines)
{
    std::vector<Entry> entries;
    for (size_t i = 0; i < lines.size();) {
        auto entry = header(lines[i]);
        if (!entry) {
            ++i;
            continue;
        }
        const size_t end = std::min(lines.size(), i + kLinesPerRecord);
        entry->lines.assign(lines.begin() + std::ptrdiff_t(i + 1), lines.begin() + std::ptrdiff_t(end));
        entries.push_back(std::move(*entry));
        // The search goes on after the text: a record without a header (a title of no kind)
        // has only four lines, and the next header may follow it.
        i += 2;
    }
    return entries;
}

std::optional<QByteArray> ChangerText::find(Kind kind, int number) const
{
    for (const Record& r : records) {
        if (r.kind == kind && (number < 0 || r.number == number))
            return r.text;
    }
    return std::nullopt;
}

std::vector<std::pair<int, QByteArray>> ChangerText::tracks(int first) const
{
    std::map<int, QByteArray> byTrack;
    for (const Record& r : records) {
        if (r.kind == Kind::Track && r.number >= first)
            byTrack.insert_or_assign(r.number, r.text);
    }
    return {byTrack.begin(), byTrack.end()};
}

ChangerTextFile::ChangerTextFile(QString path) : m_path(std::move(path))
{
    QFile::remove(m_path);
}

ChangerTextFile::~ChangerTextFile()
{
    QFile::remove(m_path);
}

std::optional<ChangerText> ChangerTextFile::take()
{
    return takeFile(m_path);
}

std::optional<ChangerText> ChangerTextFile::takeFile(const QString& path)
{
    if (!QFile::exists(path))
        return std::nullopt;
    const auto lines = readLines(path);
    QFile::remove(path);
    if (!lines)
        return std::nullopt;
    ChangerText text;
    for (ChangerText::Entry& entry : ChangerText::entries(*lines)) {
        if (!entry.lines.empty())
            text.records.push_back({entry.kind, entry.number, std::move(entry.lines.front())});
    }
    return text;
}

} // namespace tarvex
