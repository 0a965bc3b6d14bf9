/*
 * Encodes the changer's frames, checks their checksums and can break one on purpose, and cuts the
 * PC's byte stream into units. Every frame keeps one rule: the bytes after STX sum to 0 modulo
 * 256. UnitSplitter::feed keeps unfinished input in pending_ between calls, so bytes may arrive in
 * any chunks.
 */
#include "sim/SimFrames.h"

namespace tarvex::sim {

QByteArray makeFrame(uint8_t type, const QByteArray& data)
{
    const int len = int(data.size());
    QByteArray f;
    f.append(char(kSTX));
    f.append(char(type));
    f.append(char(len & 0xFF));
    f.append(char((len >> 8) & 0xFF));
    f.append(data);
    unsigned sum = 0;
    // The sum starts at the type byte and skips STX. Example: type 01h and data {02h} give
    // 01+01+00+02 = 4, so the checksum is FCh.
    for (int i = 1; i < f.size(); ++i)
        sum += uint8_t(f.at(i));
    f.append(char((256 - sum % 256) % 256));
    return f;
}

bool frameChecksumOk(const QByteArray& frame)
{
    unsigned sum = 0;
    for (int i = 1; i < frame.size(); ++i)
        sum += uint8_t(frame.at(i));
    return sum % 256 == 0;
}

QByteArray spoilChecksum(const QByteArray& frame)
{
    QByteArray f = frame;
    // Adding 1 to the checksum (FFh wraps to 00h) puts the sum off by one, so frameChecksumOk
    // rejects the frame.
    if (!f.isEmpty())
        f[f.size() - 1] = char(uint8_t(f.back()) + 1);
    return f;
}

QString hexOf(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

QByteArray bytesOfHex(const QString& hex)
{
    return QByteArray::fromHex(hex.toLatin1());
}

std::vector<QByteArray> UnitSplitter::feed(const QByteArray& bytes)
{
    pending_ += bytes;
    std::vector<QByteArray> units;
    for (;;) {
        while (!pending_.isEmpty() && !isControl(uint8_t(pending_.at(0))) && uint8_t(pending_.at(0)) != kSTX)
            pending_.remove(0, 1);
        if (pending_.isEmpty())
            break;
        if (isControl(uint8_t(pending_.at(0)))) {
            units.push_back(pending_.left(1));
            pending_.remove(0, 1);
            continue;
        }
        if (pending_.size() < 4)
            break;
        // LEN sits little-endian in bytes 3 and 4. The 5 extra bytes are STX, type, two LEN bytes
        // and the checksum, so LEN 3 gives an 8-byte unit. A shorter tail waits in pending_, and
        // the checksum is not checked here.
        const int total = byteAt(pending_, 3) + 256 * byteAt(pending_, 4) + 5;
        if (pending_.size() < total)
            break;
        units.push_back(pending_.left(total));
        pending_.remove(0, total);
    }
    return units;
}

} // namespace tarvex::sim
