/*
 * Maps an offset along a span to a step of the seven-segment colour ramp, averaged to gray when
 * asked, and lets RampPalette keep a span's stored colours in a table. RampColor clamps the offset
 * and scales it to a step from 0 to 1792; RampPalette fills its table from RampColor unless the
 * span exceeds kLargestTabledSpan.
 */
#include "render/RampColor.h"

#include <algorithm>

namespace render {
namespace {

constexpr std::int64_t kSegment = 256;
constexpr std::int64_t kRampTop = 7 * kSegment;  // 1792, white

// Larger spans are rare enough (only grids with absurd values) to be computed cell by cell.
constexpr std::int64_t kLargestTabledSpan = 1 << 16;

std::uint8_t Component(std::int64_t value) {
    return static_cast<std::uint8_t>(value);
}

platform::Color ScaledColor(std::int64_t s) {
    using platform::MakeColor;
    // Each segment of 256 steps moves one component; step 600, for example, is segment 2, which
    // gives green 255 and blue 767 - 600 = 167.
    switch (s / kSegment) {
        case 0:
            return MakeColor(0, 0, Component(s));
        case 1:
            return MakeColor(0, Component(s - 256), 255);
        case 2:
            return MakeColor(0, 255, Component(767 - s));
        case 3:
            return MakeColor(Component(s - 768), 255, 0);
        case 4:
            return MakeColor(255, Component(1279 - s), 0);
        case 5:
            return MakeColor(255, 0, Component(s - 1280));
        default:
            // Only step 1792 reaches here beyond 1791, and the min keeps its green at 255, white.
            return MakeColor(255, Component(std::min<std::int64_t>(s - 1536, 255)), 255);
    }
}

platform::Color ToGray(platform::Color color) {
    const auto level = static_cast<std::uint8_t>(
        (platform::RedOf(color) + platform::GreenOf(color) + platform::BlueOf(color)) / 3);
    return platform::MakeColor(level, level, level);
}

}  // namespace

platform::Color RampColor(std::int64_t span, std::int64_t offset, bool grayMode) {
    if (span == 0) {
        span = 1;
    }
    if (offset < 0) {
        offset = 0;
    }
    if (offset > span) {
        offset = span;
    }
    // The offset is scaled to a step as offset * 1792 / span: offset 50 of span 100 gives step
    // 896, which is segment 3.
    const platform::Color color = ScaledColor(offset * kRampTop / span);
    return grayMode ? ToGray(color) : color;
}

RampPalette::RampPalette(std::int64_t span, bool grayMode, platform::PixelStore store)
    : span_(span == 0 ? 1 : span), grayMode_(grayMode), store_(store) {
    if (span_ > kLargestTabledSpan) {
        return;
    }
    // Every offset clamps into 0..lastIndex_; a span of 0 or below has a single colour there.
    lastIndex_ = std::max<std::int64_t>(span_, 0);
    table_.resize(static_cast<std::size_t>(lastIndex_ + 1));
    for (std::int64_t offset = 0; offset <= lastIndex_; ++offset) {
        table_[static_cast<std::size_t>(offset)] = store_(RampColor(span_, offset, grayMode_));
    }
}

}  // namespace render
