#include "platform/Codec.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <numeric>

namespace tarvex {

namespace {

// 80h to 9Fh; everything else is Latin-1. The undefined 81h, 8Dh, 8Fh, 90h and
// 9Dh stay as their C1 controls so that no byte is lost on a round trip.
constexpr char16_t kHighHalf[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char encodeUnit(char32_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<char>(c);
    const auto* end = std::end(kHighHalf);
    const auto* it = std::find(std::begin(kHighHalf), end, c);
    return it == end ? '?' : static_cast<char>(0x80 + (it - std::begin(kHighHalf)));
}

char16_t decodeUnit(unsigned char b)
{
    return b >= 0x80 && b < 0xA0 ? kHighHalf[b - 0x80] : char16_t(b);
}

// Each byte's place in the case-insensitive order of single characters; bytes whose
// characters differ only in case share one. Qt compares case-insensitively one UTF-16
// unit at a time (every character here is one unit), so texts compare as these ranks do.
std::array<unsigned char, 256> makeNoCaseRanks()
{
    std::array<QString, 256> chars;
    for (int b = 0; b < 256; ++b)
        chars[size_t(b)] = QString(QChar(decodeUnit(static_cast<unsigned char>(b))));
    std::array<int, 256> order;
    std::iota(order.begin(), order.end(), 0);
    const auto compare = [&chars](int a, int b) {
        return chars[size_t(a)].compare(chars[size_t(b)], Qt::CaseInsensitive);
    };
    std::sort(order.begin(), order.end(), [&compare](int a, int b) { return compare(a, b) < 0; });
    std::array<unsigned char, 256> ranks{};
    int rank = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        if (i > 0 && compare(order[i - 1], order[i]) != 0)
            ++rank;
        ranks[size_t(order[i])] = static_cast<unsigned char>(rank);
    }
    return ranks;
}

} // namespace

QString fromCp1252(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    for (const char c : bytes)
        *out++ = decodeUnit(static_cast<unsigned char>(c));
    return text;
}

int compareCp1252NoCase(QByteArrayView a, QByteArrayView b)
{
    static const std::array<unsigned char, 256> ranks = makeNoCaseRanks();
    const qsizetype common = std::min(a.size(), b.size());
    const auto* pa = reinterpret_cast<const unsigned char*>(a.data());
    const auto* pb = reinterpret_cast<const unsigned char*>(b.data());
    for (qsizetype i = 0; i < common; ++i) {
        if (pa[i] != pb[i] && ranks[pa[i]] != ranks[pb[i]])
            return ranks[pa[i]] < ranks[pb[i]] ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

QByteArray toCp1252(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i; // a character beyond the BMP is one '?', not two
        bytes.append(c.isSurrogate() ? '?' : encodeUnit(c.unicode()));
    }
    return bytes;
}

} // namespace tarvex
