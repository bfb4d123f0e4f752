#pragma once

#include <charconv>
#include <cstdint>
#include <string>

namespace data {

// A plain decimal integer: a minus sign when negative, no grouping. std::to_chars does not
// look at the locale.
inline std::string ToDecimal(std::int64_t value) {
    char digits[24];
    return std::string(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

}  // namespace data
