#include "store/DiscList.h"

#include "platform/SharedProcs.h"
#include "store/TitleFile.h"

#include <algorithm>

namespace tarvex {

namespace {
constexpr qsizetype kTagLength = 6;
} // namespace

QByteArray discListLine1(int discNo, QByteArrayView title)
{
    return Bracket_Number(int16_t(discNo)).append(title.first(std::min(title.size(), kListTitleBytes)));
}

QByteArray cutDiscListLine1(const QByteArray& line1)
{
    return line1.left(kTagLength + kListTitleBytes);
}

bool isDiscListTag(QByteArrayView line)
{
    if (line.size() < 5 || line[0] != '[' || line[4] != ']')
        return false;
    // A control byte counts as the blank a rewrite makes of it, so a line is a record's
    // first line before and after a rewrite alike.
    bool digit = false;
    for (const char c : line.sliced(1, 3)) {
        if (c >= '0' && c <= '9')
            digit = true;
        else if ((c != ' ' && uint8_t(c) >= 0x20) || digit)
            return false;
    }
    return digit;
}

DiscListRecord unknownDiscRecord(int discNo)
{
    DiscListRecord record;
    record.line1 = discListLine1(discNo, "Unknown DISC");
    return record;
}

QByteArray discListContent(const std::vector<DiscListRecord>& records)
{
    LineWriter out;
    for (const DiscListRecord& r : records) {
        for (const QByteArray* line : {&r.line1, &r.mediaKind, &r.userFile, &r.musicType, &r.groups, &r.minTno,
                                       &r.maxTno})
            out.line(*line);
    }
    return out.content();
}

std::optional<std::vector<DiscListRecord>> readDiscList(const QString& path, QString* error)
{
    const auto content = readLineContent(path, error);
    if (!content)
        return std::nullopt;
    std::vector<DiscListRecord> records;
    forEachDiscListRecord(*content, [&records](const auto& lines, size_t count) {
        DiscListRecord& r = records.emplace_back();
        // A line the file lacks keeps the record's default.
        QByteArray* fields[] = {&r.line1, &r.mediaKind, &r.userFile, &r.musicType, &r.groups, &r.minTno, &r.maxTno};
        for (size_t j = 0; j < count; ++j)
            *fields[j] = lines[j].toByteArray();
    });
    return records;
}

std::optional<QByteArray> discListWithTitle(QByteArrayView content, int discNo, QByteArrayView title)
{
    const QByteArray tag = Bracket_Number(int16_t(discNo));
    LineWriter line1;
    line1.line(discListLine1(discNo, title));
    QByteArray out;
    qsizetype copied = 0; // content before this is in out
    forEachDiscListRecord(content, [&](const auto& lines, size_t) {
        const QByteArrayView first = lines[0];
        if (!first.startsWith('[') || first.sliced(1).first(std::min<qsizetype>(3, first.size() - 1))
                                          != QByteArrayView(tag).sliced(1, 3))
            return;
        const qsizetype at = first.data() - content.data();
        qsizetype next = at + first.size();
        while (next < content.size() && content[next] != '\n')
            ++next;
        next = std::min(next + 1, content.size());
        if (out.isNull())
            out.reserve(content.size() + line1.content().size());
        out.append(content.sliced(copied, at - copied)).append(line1.content());
        copied = next;
    });
    if (out.isNull())
        return std::nullopt;
    out.append(content.sliced(copied));
    return out;
}

} // namespace tarvex
