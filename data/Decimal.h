#pragma once

#include <cstdint>
#include <string>

namespace data {

// A plain decimal integer: a minus sign when negative, no grouping, whatever the locale.
inline std::string ToDecimal(std::int64_t value) {
    const bool negative = value < 0;
    // Work on the magnitude as unsigned so that the most negative value has one too.
    std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    char digits[24];
    char* end = digits + sizeof digits;
    char* begin = end;
    do {
        *--begin = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (negative) {
        *--begin = '-';
    }
    return std::string(begin, end);
}

}  // namespace data
