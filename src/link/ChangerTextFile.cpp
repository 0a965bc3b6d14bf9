#include "link/ChangerTextFile.h"

#include "platform/LineFile.h"

#include <QFile>

namespace tarvex {

namespace {

// A header line: its marks and the number after them, digits only.
std::optional<ChangerText::Record> header(const QByteArray& line)
{
    int marks = 0;
    while (marks < line.size() && marks < 3 && line.at(marks) == '#')
        ++marks;
    if (marks == 0 || marks == line.size() || line.size() - marks > 5)
        return std::nullopt;
    for (int i = marks; i < line.size(); ++i) {
        if (line.at(i) < '0' || line.at(i) > '9')
            return std::nullopt;
    }
    const ChangerText::Kind kind = marks == 1 ? ChangerText::Kind::Track
        : marks == 2                          ? ChangerText::Kind::DiscTitle
                                              : ChangerText::Kind::Artist;
    return ChangerText::Record{kind, line.mid(marks).toInt(), {}};
}

} // namespace

std::optional<QByteArray> ChangerText::find(Kind kind, int number) const
{
    for (const Record& r : records) {
        if (r.kind == kind && (number < 0 || r.number == number))
            return r.text;
    }
    return std::nullopt;
}

std::vector<std::pair<int, QByteArray>> ChangerText::tracksInTurn(int first) const
{
    std::vector<std::pair<int, QByteArray>> tracks;
    int t = first;
    for (const Record& r : records) {
        if (r.kind == Kind::Track && r.number == t) {
            tracks.emplace_back(t, r.text);
            ++t;
        }
    }
    return tracks;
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
    // A header takes the line after it as its text, so a title never reads as a header.
    for (size_t i = 0; i + 1 < lines->size(); ++i) {
        if (auto record = header((*lines)[i])) {
            record->text = (*lines)[i + 1];
            text.records.push_back(std::move(*record));
            ++i;
        }
    }
    return text;
}

} // namespace tarvex
