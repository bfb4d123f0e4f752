#pragma once

#include <string>

namespace data {

// printf's formatting into a string, for the short lines that the programs write about a grid
// (at most 511 bytes; anything longer is cut). Numbers are written in the C locale's way
// unless the program set another.
std::string Formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace data
