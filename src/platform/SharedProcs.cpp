/*
 * Small formatting and bit helpers with no shared state: a bracketed number tag, zero-led
 * hexadecimal, BCD conversion and highest-bit position.
 */
#include "platform/SharedProcs.h"

namespace tarvex {

QByteArray Bracket_Number(int16_t n)
{
    const QByteArray digits = QByteArray::number(n);
    const char* open = n < 10 ? "[  " : n < 100 ? "[ " : "[";
    return open + digits + "] ";
}

QByteArray Hex2(int16_t n)
{
    const QByteArray digits = QByteArray::number(static_cast<uint16_t>(n), 16).toUpper();
    return n < 16 ? '0' + digits : digits;
}

int16_t BCD_to_Decimal(int v)
{
    const int b = v & 0xFF;
    return static_cast<int16_t>((b & 0x0F) + 10 * (b >> 4));
}

int16_t Top_Bit_Number(uint8_t b)
{
    int16_t count = 8;
    // 0x05 reaches bit 7 after five shifts, giving 8 - 5 = 3; 0 runs down to 0.
    while (count >= 1 && !(b & 0x80)) {
        b = static_cast<uint8_t>(b << 1);
        --count;
    }
    return count;
}

} // namespace tarvex
