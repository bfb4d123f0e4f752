// The ramp computed from its segments must give, cell for cell, the colour the ramp's own
// function gives, in every span, mode and pixel store it accepts, on the vector path and on the
// cells around it; and it must refuse what it cannot compute exactly.

#include "render/RampColours.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <limits>
#include <memory>
#include <vector>

#include "render/RampColor.h"

namespace {

// A store as a window's picture keeps a colour: opaque, red in the third byte, blue in the first.
std::uint32_t StoreAsArgb(platform::Color colour) {
    return 0xff000000U | (std::uint32_t{platform::RedOf(colour)} << 16) |
           (std::uint32_t{platform::GreenOf(colour)} << 8) | platform::BlueOf(colour);
}

// A store that is not linear in the components: no arithmetic can follow it.
std::uint32_t StoreSquared(platform::Color colour) {
    const std::uint32_t red = platform::RedOf(colour);
    return red * red;
}

constexpr std::uint32_t kBackground = 0x00123456;

std::uint32_t Expected(std::int32_t lowest, std::int64_t span, bool gray,
                       platform::PixelStore store, std::int64_t elevation) {
    return store(render::RampColor(span, elevation - lowest, gray));
}

// Spans small and large, those that divide the ramp's 1792 steps and those that do not.
const std::int64_t kSpans[] = {1,    2,    3,    7,    255,   256,   1000, 1791,
                               1792, 1793, 3500, 4097, 12345, 65535, 65536};

TEST(RampArithmetic, EveryOffsetOfEveryAcceptedSpanAgreesWithTheRamp) {
    int accepted = 0;
    for (const std::int64_t span : kSpans) {
        for (const bool gray : {false, true}) {
            for (const platform::PixelStore store : {platform::StoreAsIs, StoreAsArgb}) {
                const std::int32_t lowest = -400;
                const auto ramp = render::MakeRampArithmetic(lowest, span, gray, store, 0);
                if (!ramp) {
                    continue;
                }
                ++accepted;
                for (std::int64_t elevation = lowest - 3; elevation <= lowest + span + 3;
                     ++elevation) {
                    ASSERT_EQ(ramp->Colour(static_cast<std::int32_t>(elevation)),
                              Expected(lowest, span, gray, store, elevation))
                        << "span " << span << ", gray " << gray << ", elevation " << elevation;
                }
            }
        }
    }
    // Every span up to 65536 takes the arithmetic.
    EXPECT_EQ(accepted, 4 * static_cast<int>(std::size(kSpans)));
    EXPECT_TRUE(render::MakeRampArithmetic(0, 3500, false, StoreAsArgb, 0));
    EXPECT_TRUE(render::MakeRampArithmetic(0, 8848, true, StoreAsArgb, 0));
}

TEST(RampArithmetic, RefusesWhatItCannotComputeExactly) {
    const std::int32_t most = std::numeric_limits<std::int32_t>::max();
    EXPECT_FALSE(render::MakeRampArithmetic(0, 0, false, platform::StoreAsIs, 0));
    EXPECT_FALSE(render::MakeRampArithmetic(0, -5, false, platform::StoreAsIs, 0));
    EXPECT_FALSE(render::MakeRampArithmetic(0, 65537, false, platform::StoreAsIs, 0));
    EXPECT_FALSE(render::MakeRampArithmetic(most - 10, 11, false, platform::StoreAsIs, 0));
    EXPECT_FALSE(render::MakeRampArithmetic(0, 1000, false, StoreSquared, 0));
    EXPECT_FALSE(render::MakeRampArithmetic(0, 1000, true, StoreSquared, 0));
}

// A whole grid: every cell through the ramp or the background, the extreme elevations
// clamped, the blocks of the vector code and the columns and rows beyond them alike; for a span
// whose scale fits 32-bit products and one whose scale is split.
TEST(DrawRampColours, EveryCellOfTheGridAsTheRampOrTheBackground) {
    const std::int32_t lowest = 120;
    for (const std::int64_t span : {3500, 4097}) {
        auto grid = std::make_unique<data::ElevationGridCells>();
        for (int x = 0; x < data::GridColumns; ++x) {
            for (int y = 0; y < data::GridRows; ++y) {
                grid->Set(x, y, lowest - 60 + (x * 37 + y * 11) % (span + 120));
            }
        }
        grid->Set(3, 5, std::numeric_limits<std::int32_t>::min());
        grid->Set(490, 561, std::numeric_limits<std::int32_t>::max());
        grid->Set(7, 562, std::numeric_limits<std::int32_t>::max());
        for (const bool withVoids : {false, true}) {
            if (withVoids) {
                for (int x = 0; x < data::GridColumns; x += 3) {
                    grid->SetNoData(x, (x * 5) % data::GridRows);
                    grid->SetNoData(x, data::GridRows - 1);
                }
                grid->SetNoData(data::GridColumns - 1, 100);
            }
            for (const bool gray : {false, true}) {
                const auto ramp =
                    render::MakeRampArithmetic(lowest, span, gray, StoreAsArgb, kBackground);
                ASSERT_TRUE(ramp);
                EXPECT_EQ(ramp->splitScale, span == 4097);
                std::vector<std::uint32_t> picture(data::GridCellCount, 0xdeadbeef);
                render::DrawRampColours(*grid, *ramp,
                                        {picture.data(), data::GridColumns, StoreAsArgb});
                for (int y = 0; y < data::GridRows; ++y) {
                    for (int x = 0; x < data::GridColumns; ++x) {
                        const std::uint32_t expected =
                            grid->HasData(x, y)
                                ? Expected(lowest, span, gray, StoreAsArgb, (*grid)(x, y))
                                : kBackground;
                        ASSERT_EQ(picture[static_cast<std::size_t>(y) * data::GridColumns + x],
                                  expected)
                            << "span " << span << ", cell " << x << "," << y << ", gray " << gray
                            << ", voids " << withVoids;
                    }
                }
            }
        }
    }
}

}  // namespace
