/*
 * Pins down RampColor's mapping of an offset within a span to a colour or a gray level, and checks
 * RampPalette against it. RampTable runs a list of span and offset cases through RampColor in both
 * modes. The cases cover the clamped ends, degenerate spans, both ends of every segment of the
 * 1792-step ramp, and the span of the full 32-bit range. A RampPalette is built for one span and
 * mode, and it must return the same colour as RampColor for every offset tried.
 */
#include "render/RampColor.h"

#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

using platform::MakeColor;

// One expectation: the offset is measured from the range's bottom, and both fields are 64-bit so
// that spans up to kWidestSpan fit; color is the result in colour mode and gray the result in gray
// mode.
struct RampCase {
    std::int64_t span;
    std::int64_t offset;
    platform::Color color;
    platform::Color gray;
};

// Test listings show the span and offset rather than the case's bytes.
void PrintTo(const RampCase& c, std::ostream* out) {
    *out << "span " << c.span << ", offset " << c.offset;
}

class RampTable : public testing::TestWithParam<RampCase> {};

TEST_P(RampTable, ColourAndGray) {
    const RampCase& c = GetParam();
    EXPECT_EQ(render::RampColor(c.span, c.offset, false), c.color);
    EXPECT_EQ(render::RampColor(c.span, c.offset, true), c.gray);
}

// The largest 32-bit value minus the smallest, 4294967295, which needs 64 bits.
constexpr std::int64_t kWidestSpan = std::int64_t{INT32_MAX} - INT32_MIN;

// With span 100, offset 50 reaches step 50 * 1792 / 100 = 896, which is 128 into the segment
// starting at 768, hence (128,255,0). With span 200, offset 30 reaches step 268, which is 12 past
// the boundary at 256, hence (0,12,255). The offsets -5 and 150 clamp to black and white.
INSTANTIATE_TEST_SUITE_P(
    SpansAndOffsets, RampTable,
    testing::Values(RampCase{100, 0, MakeColor(0, 0, 0), MakeColor(0, 0, 0)},
                    RampCase{100, 50, MakeColor(128, 255, 0), MakeColor(127, 127, 127)},
                    RampCase{100, 100, MakeColor(255, 255, 255), MakeColor(255, 255, 255)},
                    RampCase{200, 30, MakeColor(0, 12, 255), MakeColor(89, 89, 89)},
                    RampCase{100, -5, MakeColor(0, 0, 0), MakeColor(0, 0, 0)},
                    RampCase{100, 150, MakeColor(255, 255, 255), MakeColor(255, 255, 255)},
                    // A span of 0 counts as 1; a negative span puts every offset at the top.
                    RampCase{0, 0, MakeColor(0, 0, 0), MakeColor(0, 0, 0)},
                    RampCase{0, 1, MakeColor(255, 255, 255), MakeColor(255, 255, 255)},
                    RampCase{-5, -10, MakeColor(255, 255, 255), MakeColor(255, 255, 255)},
                    RampCase{-2000, 0, MakeColor(255, 255, 255), MakeColor(255, 255, 255)},
                    // Both ends of every segment, with span 1792 so that the offset is the
                    // ramp position: a boundary moved by one shows at one end or the other.
                    RampCase{1792, 0, MakeColor(0, 0, 0), MakeColor(0, 0, 0)},
                    RampCase{1792, 255, MakeColor(0, 0, 255), MakeColor(85, 85, 85)},
                    RampCase{1792, 256, MakeColor(0, 0, 255), MakeColor(85, 85, 85)},
                    RampCase{1792, 511, MakeColor(0, 255, 255), MakeColor(170, 170, 170)},
                    RampCase{1792, 512, MakeColor(0, 255, 255), MakeColor(170, 170, 170)},
                    RampCase{1792, 767, MakeColor(0, 255, 0), MakeColor(85, 85, 85)},
                    RampCase{1792, 768, MakeColor(0, 255, 0), MakeColor(85, 85, 85)},
                    RampCase{1792, 1023, MakeColor(255, 255, 0), MakeColor(170, 170, 170)},
                    RampCase{1792, 1024, MakeColor(255, 255, 0), MakeColor(170, 170, 170)},
                    RampCase{1792, 1279, MakeColor(255, 0, 0), MakeColor(85, 85, 85)},
                    RampCase{1792, 1280, MakeColor(255, 0, 0), MakeColor(85, 85, 85)},
                    RampCase{1792, 1535, MakeColor(255, 0, 255), MakeColor(170, 170, 170)},
                    RampCase{1792, 1536, MakeColor(255, 0, 255), MakeColor(170, 170, 170)},
                    RampCase{1792, 1791, MakeColor(255, 255, 255), MakeColor(255, 255, 255)},
                    RampCase{1792, 1792, MakeColor(255, 255, 255), MakeColor(255, 255, 255)},
                    // One step into each segment: the rising or falling component moved by one.
                    RampCase{1792, 1, MakeColor(0, 0, 1), MakeColor(0, 0, 0)},
                    RampCase{1792, 257, MakeColor(0, 1, 255), MakeColor(85, 85, 85)},
                    RampCase{1792, 513, MakeColor(0, 255, 254), MakeColor(169, 169, 169)},
                    RampCase{1792, 769, MakeColor(1, 255, 0), MakeColor(85, 85, 85)},
                    RampCase{1792, 1025, MakeColor(255, 254, 0), MakeColor(169, 169, 169)},
                    RampCase{1792, 1281, MakeColor(255, 0, 1), MakeColor(85, 85, 85)},
                    RampCase{1792, 1537, MakeColor(255, 1, 255), MakeColor(170, 170, 170)},
                    // Differences of 32-bit elevations stay exact.
                    RampCase{kWidestSpan, kWidestSpan / 2 + 1, MakeColor(128, 255, 0),
                             MakeColor(127, 127, 127)},
                    RampCase{kWidestSpan, kWidestSpan, MakeColor(255, 255, 255),
                             MakeColor(255, 255, 255)}),
    [](const auto& param) {
        const RampCase& c = param.param;
        // For span -5 and offset -10, the replacement below turns this name into Spanm5Offsetm10.
        std::string name = "Span" + std::to_string(c.span) + "Offset" + std::to_string(c.offset);
        std::replace(name.begin(), name.end(), '-', 'm');  // test names take no minus sign
        return name;
    });

// The spans include a negative one, zero, one, small and large spans and the widest span; offsets
// -5..3600 pass both ends of the smaller spans.
TEST(RampPalette, AgreesWithRampColorEverywhere) {
    for (const std::int64_t span :
         {std::int64_t{-3}, std::int64_t{0}, std::int64_t{1}, std::int64_t{200}, std::int64_t{3500},
          std::int64_t{70000}, kWidestSpan}) {
        for (const bool gray : {false, true}) {
            // Built once per span and mode and then queried for every offset, so any precomputed
            // values inside it must agree with RampColor at each offset.
            const render::RampPalette palette(span, gray);
            for (std::int64_t offset = -5; offset <= 3600; offset += 1) {
                ASSERT_EQ(palette(offset), render::RampColor(span, offset, gray))
                    << span << " " << offset;
            }
            // One offset 7 past the span's own top, so the large spans are also checked above
            // their end and not only inside it.
            ASSERT_EQ(palette(span + 7), render::RampColor(span, span + 7, gray));
        }
    }
}

}  // namespace
