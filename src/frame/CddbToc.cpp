/*
 * Reads a table of contents string of frame offsets, the last of them being the lead-out, and
 * builds the disc ID and a record with one empty title per track.
 */
#include "frame/CddbClient.h"

#include <QList>

namespace tarvex {

namespace {
constexpr int kFramesPerSecond = 75;
constexpr int kMaxFrame = 100 * 60 * kFramesPerSecond; // no disc plays 100 minutes
constexpr std::size_t kMaxTracks = 99;

int digitSum(int n)
{
    int sum = 0;
    for (; n > 0; n /= 10)
        sum += n % 10;
    return sum;
}
} // namespace

std::vector<int> parseTocString(const QByteArray& tocString)
{
    std::vector<int> frames;
    for (const QByteArray& part : tocString.split(' ')) {
        bool ok = false;
        const int frame = part.toInt(&ok);
        // Each offset must be a number from 0 to 450000 and above the one before. A doubled space
        // yields an empty part, which rejects the whole string.
        if (!ok || frame < 0 || frame > kMaxFrame || (!frames.empty() && frame <= frames.back()))
            return {};
        frames.push_back(frame);
    }
    if (frames.size() < 2 || frames.size() > kMaxTracks + 1)
        return {};
    return frames;
}

CddbDiscRecord cddbRecordForToc(const QByteArray& tocString)
{
    CddbDiscRecord record;
    std::vector<int> frames = parseTocString(tocString);
    if (frames.empty())
        return record;
    const int leadOut = frames.back();
    frames.pop_back();
    int sum = 0;
    for (int frame : frames)
        sum += digitSum(frame / kFramesPerSecond);
    const int seconds = leadOut / kFramesPerSecond - frames.front() / kFramesPerSecond;
    // For "150 20000 40000" the seconds 2 and 266 give digit sums 2+14=16, the span is 533-2=531
    // seconds, and there are 2 tracks, so the ID is 0x10021302.
    const quint32 id = (quint32(sum % 255) << 24) | (quint32(seconds & 0xffff) << 8) | quint32(frames.size());
    record.discId = QByteArray::number(id, 16).rightJustified(8, '0');
    record.frameOffsets = frames;
    record.lengthSeconds = leadOut / kFramesPerSecond;
    record.trackTitles.resize(frames.size());
    return record;
}

} // namespace tarvex
