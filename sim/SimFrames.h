#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

// The changer's side of the wire: its own frame codec, independent of the PC's.
namespace tarvex::sim {

inline constexpr uint8_t kSTX = 0x02;
inline constexpr uint8_t kEOT = 0x04;
inline constexpr uint8_t kENQ = 0x05;
inline constexpr uint8_t kACK = 0x06;
inline constexpr uint8_t kNAK = 0x15;

inline bool isControl(uint8_t b)
{
    return b == kEOT || b == kENQ || b == kACK || b == kNAK;
}

// Byte n of a unit counted from 1; 0 past the end.
inline uint8_t byteAt(const QByteArray& unit, int n)
{
    return n >= 1 && n <= unit.size() ? uint8_t(unit.at(n - 1)) : 0;
}

inline QByteArray control(uint8_t b)
{
    return QByteArray(1, char(b));
}

// STX, type, LEN (low, high), data, and the checksum that makes the bytes after STX sum
// to 0 modulo 256.
QByteArray makeFrame(uint8_t type, const QByteArray& data);
bool frameChecksumOk(const QByteArray& frame);
// The same frame with its checksum made wrong.
QByteArray spoilChecksum(const QByteArray& frame);

// "05", "02 0A 03 00 01 0C 13 D3".
QString hexOf(const QByteArray& bytes);
// The reverse, blanks ignored.
QByteArray bytesOfHex(const QString& hex);

// Cuts the PC's byte stream into units: a control byte, or a whole frame. Bytes that
// start neither are skipped.
class UnitSplitter {
public:
    std::vector<QByteArray> feed(const QByteArray& bytes);
    void clear() { pending_.clear(); }

private:
    QByteArray pending_;
};

} // namespace tarvex::sim
