#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/Color.h"
#include "platform/PixelRows.h"

namespace render {

// The colour at `offset` along a ramp stretched over `span`: black, blue, cyan, green, yellow,
// red, magenta, white, in seven segments of 256 steps. A span of 0 counts as 1; the offset is
// clamped to 0..span, so a negative span gives white everywhere. In gray mode the three
// components are replaced by their mean, which zig-zags rather than rising steadily.
// Arguments are 64-bit so that differences of 32-bit elevations fit; |span| < 2^52.
platform::Color RampColor(std::int64_t span, std::int64_t offset, bool grayMode);

// RampColor for one span and mode, with the colour of every clamped offset computed once when
// the span is small enough for a table (as every real elevation range is). Each colour comes as
// `store` keeps it in a surface's memory, so that a picture drawn in place converts nothing.
class RampPalette {
  public:
    RampPalette(std::int64_t span, bool grayMode, platform::PixelStore store = platform::StoreAsIs);

    std::uint32_t operator()(std::int64_t offset) const {
        if (table_.empty()) {
            return store_(RampColor(span_, offset, grayMode_));
        }
        return table_[static_cast<std::size_t>(std::clamp<std::int64_t>(offset, 0, lastIndex_))];
    }
    // The colour of every offset from 0, the last standing for all above it; empty when the
    // span is too large for a table.
    std::span<const std::uint32_t> Table() const { return table_; }

  private:
    std::int64_t span_;
    bool grayMode_;
    platform::PixelStore store_;
    std::int64_t lastIndex_ = 0;
    std::vector<std::uint32_t> table_;
};

}  // namespace render
