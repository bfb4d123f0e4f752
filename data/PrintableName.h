#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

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

// The code point of the valid UTF-8 sequence that `sequence` is.
inline char32_t CodePoint(std::string_view sequence) {
    const auto byte = [&sequence](std::size_t i) {
        return static_cast<char32_t>(static_cast<unsigned char>(sequence[i]));
    };
    if (sequence.size() == 1) {
        return byte(0);
    }
    char32_t code = byte(0) & (0xFFu >> (sequence.size() + 1));
    for (std::size_t i = 1; i < sequence.size(); ++i) {
        code = (code << 6) | (byte(i) & 0x3Fu);
    }
    return code;
}

// Valid characters that a message still shows as their bytes: the C1 control characters, the
// line and paragraph separators (each a line break of its own), and the controls of
// bidirectional text, which reorder what follows them (a right-to-left override shows
// "exe.png" as "gnp.exe").
inline bool ShownAsBytes(char32_t code) {
    return (code >= 0x80 && code <= 0x9F) || code == 0x061C || code == 0x200E || code == 0x200F ||
           (code >= 0x2028 && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

// A file name as a one-line message shows it: control bytes (a newline, a tab, ESC, DEL)
// escaped, so that a name cannot add lines of its own to a message, and so is a byte outside
// valid UTF-8 (a Latin-1 name), which no screen would show as it is, and each byte of the
// characters above; every other character as it is, so that names in any script stay
// readable. Any text from a file or from GDAL that a line shows goes through here too.
inline std::string PrintableName(std::string_view name) {
    std::string printable;
    printable.reserve(name.size());
    while (!name.empty()) {
        const std::size_t length = Utf8SequenceLength(name);
        const auto byte = static_cast<unsigned char>(name.front());
        if (length == 0 || byte < 0x20 || byte == 0x7F) {
            AppendEscapedByte(printable, byte);
            name.remove_prefix(1);
            continue;
        }
        const std::string_view character = name.substr(0, length);
        if (ShownAsBytes(CodePoint(character))) {
            for (const char part : character) {
                AppendEscapedByte(printable, static_cast<unsigned char>(part));
            }
        } else {
            printable.append(character);
        }
        name.remove_prefix(length);
    }
    return printable;
}

// How much of a long name a message keeps, in characters: its start (the folders it lies in)
// and its end (the file's own name), around an ellipsis. A path thousands of characters long
// would otherwise make a box taller than the screen.
constexpr std::size_t MessageNameHead = 50;
constexpr std::size_t MessageNameTail = 70;

// A file name as a message names it: printable, and a name longer than MessageNameHead +
// MessageNameTail + 1 characters (a character: a valid UTF-8 sequence, or a byte outside one)
// cut in the middle, "…" in place of what is left out.
inline std::string MessageName(std::string_view name) {
    std::vector<std::size_t> starts;  // where each character starts
    for (std::size_t at = 0; at < name.size();
         at += std::max<std::size_t>(Utf8SequenceLength(name.substr(at)), 1)) {
        starts.push_back(at);
    }
    if (starts.size() <= MessageNameHead + MessageNameTail + 1) {
        return PrintableName(name);
    }
    return PrintableName(name.substr(0, starts[MessageNameHead])) + "\u2026" +
           PrintableName(name.substr(starts[starts.size() - MessageNameTail]));
}

}  // namespace data
