#pragma once

#include <cstddef>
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

// The length of the valid UTF-8 sequence that `bytes` starts with, or 0 when it starts with a
// byte that begins none: a stray continuation byte, an overlong form, a surrogate, a code
// beyond U+10FFFF, a sequence cut short.
inline std::size_t Utf8SequenceLength(std::string_view bytes) {
    if (bytes.empty()) {
        return 0;
    }
    const auto byte = [&bytes](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    unsigned char low = 0x80;  // the range of the second byte, narrower after some leads
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (bytes.size() < length || byte(1) < low || byte(1) > high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) {
            return 0;
        }
    }
    return length;
}

// The length of the longest valid UTF-8 text that `bytes` starts with.
inline std::size_t ValidUtf8Length(std::string_view bytes) {
    std::size_t valid = 0;
    while (const std::size_t length = Utf8SequenceLength(bytes.substr(valid))) {
        valid += length;
    }
    return valid;
}

// A file name as a one-line message shows it: control bytes (a newline, a tab, ESC, DEL)
// escaped, so that a name cannot add lines of its own to a message, and so is a byte outside
// valid UTF-8 (a Latin-1 name), which no screen would show as it is; every other character
// as it is, so that names in any script stay readable.
inline std::string PrintableName(std::string_view name) {
    std::string printable;
    printable.reserve(name.size());
    while (!name.empty()) {
        const std::size_t length = Utf8SequenceLength(name);
        const auto byte = static_cast<unsigned char>(name.front());
        if (length == 0 || byte < 0x20 || byte == 0x7F) {
            AppendEscapedByte(printable, byte);
            name.remove_prefix(1);
        } else {
            printable.append(name.substr(0, length));
            name.remove_prefix(length);
        }
    }
    return printable;
}

}  // namespace data
