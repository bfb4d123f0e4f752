#pragma once

#include <string>
#include <string_view>

namespace data {

// Appends a byte as a message shows one it cannot show as it is: \xHH.
inline void AppendEscapedByte(std::string& text, unsigned char byte) {
    constexpr char kHex[] = "0123456789ABCDEF";
    text += "\\x";
    text += kHex[byte >> 4];
    text += kHex[byte & 0xF];
}

// A file name as a one-line message shows it: control bytes (a newline, a tab, ESC, DEL)
// escaped, so that a name cannot add lines of its own to a message; every other byte as it
// is, so that names in any script stay readable.
inline std::string PrintableName(std::string_view name) {
    std::string printable;
    printable.reserve(name.size());
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            AppendEscapedByte(printable, byte);
        } else {
            printable += c;
        }
    }
    return printable;
}

}  // namespace data
