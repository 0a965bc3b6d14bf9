#include "platform/SharedProcs.h"

#include <gtest/gtest.h>

using namespace tarvex;

TEST(SharedProcs, BracketNumberRightAlignsInThreeColumns)
{
    // Numbers of up to three digits fill three right-aligned columns, while 1000 and negative
    // numbers widen the brackets instead of being cut.
    const std::pair<int16_t, const char*> cases[] = {
        {0, "[  0] "},    {7, "[  7] "},     {9, "[  9] "},      {10, "[ 10] "},
        {99, "[ 99] "},   {100, "[100] "},   {400, "[400] "},    {1000, "[1000] "},
        {-1, "[  -1] "},  {-32768, "[  -32768] "},
    };
    for (const auto& [n, tag] : cases)
        EXPECT_EQ(Bracket_Number(n), QByteArray(tag)) << n;
}

TEST(SharedProcs, Hex2PadsOnlyBelowSixteen)
{
    const std::pair<int16_t, const char*> cases[] = {
        {0, "00"},    {10, "0A"},    {15, "0F"},     {16, "10"},        {255, "FF"},
        {256, "100"}, {-1, "0FFFF"}, {32767, "7FFF"}, {-32768, "08000"},
    };
    for (const auto& [n, hex] : cases)
        EXPECT_EQ(Hex2(n), QByteArray(hex)) << n;
}

TEST(SharedProcs, BcdToDecimalUsesLowByteOnly)
{
    // Only the low byte counts, and each nibble is taken as a digit even above 9: 0x1A gives
    // 1*10+10 = 20, and -1 as FF gives 15*10+15 = 165.
    const std::pair<int, int16_t> cases[] = {
        {0x00, 0},  {0x09, 9},    {0x10, 10},   {0x59, 59}, {0x99, 99},
        {0x1A, 20}, {0xFF, 165},  {0x159, 59},  {-1, 165},
    };
    for (const auto& [b, value] : cases)
        EXPECT_EQ(BCD_to_Decimal(b), value) << std::hex << b;
}

TEST(SharedProcs, TopBitNumberCountsFromOne)
{
    // The result is the highest set bit counted from 1, or 0 when no bit is set, so 0x10 gives 5.
    const std::pair<uint8_t, int16_t> cases[] = {
        {0x00, 0}, {0x01, 1}, {0x02, 2}, {0x03, 2}, {0x10, 5}, {0x40, 7}, {0x80, 8}, {0xFF, 8},
    };
    for (const auto& [b, bit] : cases)
        EXPECT_EQ(Top_Bit_Number(b), bit) << int(b);
}
