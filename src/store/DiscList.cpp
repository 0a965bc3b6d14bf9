#include "store/DiscList.h"

#include "platform/SharedProcs.h"
#include "store/TitleFile.h"

#include <algorithm>
#include <cstring>
#include <vector>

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
    const QByteArrayView columns = QByteArrayView(tag).first(4); // "[ 12": a first line of the slot begins so
    // Where each line that replaces stands: its first byte and the first byte after its LF.
    std::vector<std::pair<qsizetype, qsizetype>> spans;
    const auto lineAt = [&content](qsizetype at) {
        const void* lf = std::memchr(content.data() + at, '\n', size_t(content.size() - at));
        return lf ? static_cast<const char*>(lf) - content.data() + 1 : content.size();
    };
    // A tag line is a record's first line wherever it stands: while every line that begins
    // as the slot's does is a tag line, the lines that begin with "[" (found as fast as the
    // C library finds a byte) are all that is looked at. Any other such line is a first line
    // or not by its place, and the records are walked.
    bool walk = false;
    const char* const base = content.data();
    for (qsizetype from = 0; from < content.size() && !walk;) {
        const void* hit = std::memchr(base + from, '[', size_t(content.size() - from));
        if (!hit)
            break;
        const qsizetype at = static_cast<const char*>(hit) - base;
        from = at + 1;
        if ((at > 0 && base[at - 1] != '\n') || !content.sliced(at).startsWith(columns))
            continue;
        const qsizetype next = lineAt(at);
        QByteArrayView line = content.sliced(at, next - at);
        if (line.endsWith('\n'))
            line.chop(1);
        if (line.endsWith('\r'))
            line.chop(1);
        walk = !isDiscListTag(line);
        spans.emplace_back(at, next);
        from = next;
    }
    if (walk) {
        spans.clear();
        forEachDiscListRecord(content, [&](const auto& lines, size_t) {
            const QByteArrayView first = lines[0];
            if (first.startsWith(columns))
                spans.emplace_back(first.data() - base, lineAt(first.data() - base));
        });
    }
    if (spans.empty())
        return std::nullopt;
    LineWriter line1;
    line1.line(discListLine1(discNo, title));
    QByteArray out;
    out.reserve(content.size() + qsizetype(spans.size()) * line1.content().size());
    qsizetype copied = 0; // content before this is in out
    for (const auto& [at, next] : spans) {
        out.append(content.sliced(copied, at - copied)).append(line1.content());
        copied = next;
    }
    out.append(content.sliced(copied));
    return out;
}

} // namespace tarvex
