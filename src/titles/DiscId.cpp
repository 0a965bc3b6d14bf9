#include "titles/DiscId.h"

#include "platform/SharedProcs.h"


namespace tarvex {

namespace {

int secondsOf(const TocRow& row)
{
    return row.minutes * 60 + row.seconds;
}

int digitSum(int x)
{
    int sum = 0;
    for (; x > 0; x /= 10)
        sum += x % 10;
    return sum;
}

bool isByte(int v)
{
    return v >= 0 && v <= 255;
}

} // namespace

bool Make_DISC_ID(const TocTable& toc, DiscIdRecord& id, int mediaKind)
{
    if (!isAudioCd(mediaKind)) {
        for (int i = 0; i < 4; ++i)
            id.value(i + 2) = toc.idNumbers[static_cast<size_t>(i)];
        return true;
    }

    // The row count goes into the id as it is (tracks plus the lead-out): stored ids
    // were made this way and are only ever compared with ids made the same way.
    const int rows = toc.rowCount();
    if (rows < 2 || !isByte(rows))
        return false;
    const int t = secondsOf(toc.row(1)) - secondsOf(toc.row(2));
    if (t < 0)
        return false;
    int s = 0;
    for (int r = 2; r <= rows; ++r)
        s += digitSum(secondsOf(toc.row(r)));

    id.value(2) = static_cast<int16_t>(s % 255);
    id.value(3) = static_cast<int16_t>(t / 256);
    id.value(4) = static_cast<int16_t>(t % 256);
    id.value(5) = static_cast<int16_t>(rows);
    return true;
}

QByteArray Make_TOC_String(const DiscIdRecord&, const TocTable& toc, int, int maxTno)
{
    if (maxTno < 1 || toc.rowCount() < maxTno + 1)
        return {};
    auto framePosition = [&toc](int r) {
        const TocRow& row = toc.row(r);
        return QByteArray::number(qint32(secondsOf(row)) * 75 + row.frames);
    };
    QByteArray text;
    for (int r = 2; r <= maxTno + 1; ++r)
        text += framePosition(r) + ' ';
    return text + framePosition(1);
}

} // namespace tarvex
