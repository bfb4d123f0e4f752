#pragma once

#include <cstdint>

namespace platform {

// A 24-bit colour as the window operations take it: red in the lowest byte, then green, then
// blue; the top byte is 0, except in Background.
using Color = std::uint32_t;

constexpr Color MakeColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return Color{red} | (Color{green} << 8) | (Color{blue} << 16);
}
constexpr std::uint8_t RedOf(Color c) {
    return static_cast<std::uint8_t>(c);
}
constexpr std::uint8_t GreenOf(Color c) {
    return static_cast<std::uint8_t>(c >> 8);
}
constexpr std::uint8_t BlueOf(Color c) {
    return static_cast<std::uint8_t>(c >> 16);
}

inline constexpr Color Black = MakeColor(0, 0, 0);
inline constexpr Color White = MakeColor(255, 255, 255);
inline constexpr Color Yellow = MakeColor(255, 255, 0);
inline constexpr Color Blue = MakeColor(0, 0, 255);
inline constexpr Color Red = MakeColor(255, 0, 0);
// No colour: the pixel shows the surface's own background, as if nothing were drawn there (a
// cell without data). A saved picture makes it transparent.
inline constexpr Color Background = 0x01000000u;

}  // namespace platform
