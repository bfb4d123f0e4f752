#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/Color.h"

namespace platform {

// How a surface stores a colour in its own memory.
using PixelStore = std::uint32_t (*)(Color);

constexpr std::uint32_t StoreAsIs(Color color) {
    return color;
}

// A rectangle of a surface's own pixels, to be drawn straight into: row y of the rectangle
// starts at `first + y * stride`, and each pixel holds `store(colour)`. Valid only while the
// surface hands it out.
struct PixelRows {
    std::uint32_t* first;
    std::ptrdiff_t stride;
    PixelStore store;

    std::uint32_t* Row(int y) const { return first + static_cast<std::ptrdiff_t>(y) * stride; }
};

}  // namespace platform
