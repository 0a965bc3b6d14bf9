#include "platform/Codec.h"

#include <algorithm>
#include <iterator>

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

} // namespace

QString fromCp1252(const QByteArray& bytes)
{
    QString text;
    text.resize(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        text[i] = QChar(b >= 0x80 && b < 0xA0 ? kHighHalf[b - 0x80] : char16_t(b));
    }
    return text;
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
