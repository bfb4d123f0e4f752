#pragma once

#include <string>
#include <string_view>

namespace data {

// A file name as a one-line message shows it: control bytes (a newline, a tab, ESC, DEL) as
// \xHH, so that a name cannot add lines of its own to a message; every other byte as it is, so
// that names in any script stay readable.
inline std::string PrintableName(std::string_view name) {
    constexpr char kHex[] = "0123456789ABCDEF";
    std::string printable;
    printable.reserve(name.size());
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            printable += "\\x";
            printable += kHex[byte >> 4];
            printable += kHex[byte & 0xF];
        } else {
            printable += c;
        }
    }
    return printable;
}

}  // namespace data
