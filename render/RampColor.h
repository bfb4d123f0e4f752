#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/Color.h"

namespace render {

// The colour at `offset` along a ramp stretched over `span`: black, blue, cyan, green, yellow,
// red, magenta, white, in seven segments of 256 steps. A span of 0 counts as 1; the offset is
// clamped to 0..span, so a negative span gives white everywhere. In gray mode the three
// components are replaced by their mean, which zig-zags rather than rising steadily.
// Arguments are 64-bit so that differences of 32-bit elevations fit; |span| < 2^52.
platform::Color RampColor(std::int64_t span, std::int64_t offset, bool grayMode);

// RampColor for one span and mode, with the colour of every clamped offset computed once when
// the span is small enough for a table (as every real elevation range is).
class RampPalette {
  public:
    RampPalette(std::int64_t span, bool grayMode);

    platform::Color operator()(std::int64_t offset) const {
        if (table_.empty()) {
            return RampColor(span_, offset, grayMode_);
        }
        return table_[static_cast<std::size_t>(std::clamp<std::int64_t>(offset, 0, lastIndex_))];
    }

  private:
    std::int64_t span_;
    bool grayMode_;
    std::int64_t lastIndex_ = 0;
    std::vector<platform::Color> table_;
};

}  // namespace render
