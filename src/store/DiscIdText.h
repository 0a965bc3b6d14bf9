#pragma once

#include <QByteArray>

#include <array>
#include <cstddef>
#include <cstdint>

namespace tarvex {

// Value 1 is the disc (slot) number, set by the caller; 0 marks a disc data block that
// was found incomplete. Values 2 to 5 are the disc id, each 0 to 255 when valid.
struct DiscIdRecord {
    std::array<int16_t, 5> values{};

    int16_t& value(int n) { return values.at(static_cast<std::size_t>(n - 1)); }
    int16_t value(int n) const { return values.at(static_cast<std::size_t>(n - 1)); }

    friend bool operator==(const DiscIdRecord&, const DiscIdRecord&) = default;
};

// True when values 2 to 5 are each 0 to 255, so that the id text has exactly 8 digits.
bool hasValidDiscId(const DiscIdRecord& id);

// The hexadecimal digits of values 2 to 5 with upper-case letters, as the Edit tab's save
// writes them into a title file.
QByteArray discIdText(const DiscIdRecord& id);
// The same in lower case: what every other writer stores, and what comparisons use.
QByteArray discIdTextLower(const DiscIdRecord& id);

// Exactly 8 hexadecimal digits, in either case.
bool isDiscIdText(const QByteArray& text);

} // namespace tarvex
