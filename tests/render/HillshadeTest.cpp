#include "render/Hillshade.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "fakes/RecordingWindow.h"

namespace {

using platform::MakeColor;
using render::SunDirection;

platform::Color Gray(int level) {
    const auto l = static_cast<std::uint8_t>(level);
    return MakeColor(l, l, l);
}

class Hillshade : public testing::Test {
  protected:
    void Shade(SunDirection direction) { render::RenderHillshade(*state, window.map, direction); }
    static bool OnRing(int x, int y) {
        return x == 0 || y == 0 || x == data::GridColumns - 1 || y == data::GridRows - 1;
    }
    // Checks every pixel: the ring untouched, the rest as `inner` says.
    template <class Inner>
    void ExpectPicture(Inner inner) const {
        for (int x = 0; x < data::GridColumns; ++x) {
            for (int y = 0; y < data::GridRows; ++y) {
                const platform::Color want = OnRing(x, y) ? fakes::kUnpainted : inner(x, y);
                ASSERT_EQ(window.map.image.Pixel(x, y), want) << x << "," << y;
            }
        }
    }

    std::unique_ptr<data::ElevationState> state = std::make_unique<data::ElevationState>();
    fakes::RecordingWindow window;
};

TEST_F(Hillshade, FlatGroundIsOneGrayAndTheRingIsLeftAlone) {
    auto cells = state->ElevationGrid.Overwrite();
    std::fill(cells.begin(), cells.end(), 700);
    for (const SunDirection sun : {SunDirection::UpperLeft, SunDirection::UpperRight}) {
        Shade(sun);
        ExpectPicture([](int, int) { return Gray(89); });
        EXPECT_FALSE(state->GrayMode);
    }
}

// A ridge one cell wide: the side facing away from the sun rises towards it and is lit; the
// other side falls away and is black. The light's direction is data: a sun straight above the
// map, or at its left, shades by its own axis alone.
TEST_F(Hillshade, RidgeIsLitOnTheSideItRisesAwayFromTheSun) {
    const struct {
        const char* name;
        SunDirection sun;
        bool ridgeAlongAColumn;  // column 100, or else row 100
        int litSide;             // the lit pixels beside the ridge: -1 before it, 1 after it
    } cases[] = {
        {"upper left", SunDirection::UpperLeft, true, -1},
        {"upper right", SunDirection::UpperRight, true, 1},
        {"above", SunDirection{0, 1}, false, -1},
        {"left", SunDirection{1, 0}, true, -1},
        {"above, ridge along a column", SunDirection{0, 1}, true, 0},
    };
    const platform::Color lit = Gray(102);  // d = 50: s = 80 * 1792 / 200 = 716, (0, 255, 51)
    for (const auto& c : cases) {
        state = std::make_unique<data::ElevationState>();
        for (int k = 0; k < std::max(data::GridColumns, data::GridRows); ++k) {
            if (c.ridgeAlongAColumn && k < data::GridRows) {
                state->ElevationGrid.Set(100, k, 50);
            } else if (!c.ridgeAlongAColumn && k < data::GridColumns) {
                state->ElevationGrid.Set(k, 100, 50);
            }
        }
        Shade(c.sun);
        SCOPED_TRACE(c.name);
        ExpectPicture([&](int x, int y) {
            const int across = (c.ridgeAlongAColumn ? x : y) - 100;
            if (c.litSide == 0 || (across != -1 && across != 1)) {
                return Gray(89);
            }
            return across == c.litSide ? lit : Gray(0);
        });
    }
}

TEST_F(Hillshade, GrayLevelFollowsTheRiseAwayFromTheSun) {
    const struct {
        std::int32_t rise;
        int gray;
    } table[] = {{-100, 0}, {-30, 0},  {0, 89},    {27, 169},       {56, 85},
                 {84, 169}, {113, 85}, {170, 255}, {INT32_MAX, 255}};
    // Each case at its own pixel: (x0, 20) sees cell (x0 + 1, 21) minus cell (x0 - 1, 19).
    for (std::size_t i = 0; i < std::size(table); ++i) {
        const int x0 = 10 + 10 * static_cast<int>(i);
        state->ElevationGrid.Set(x0 + 1, 21, table[i].rise);
        state->ElevationGrid.Set(x0 - 1, 19, 0);
    }
    state->ElevationGrid.Set(5, 5, INT32_MIN);  // (4, 4) sees INT32_MIN - 0 below: black
    Shade(SunDirection::UpperLeft);
    for (std::size_t i = 0; i < std::size(table); ++i) {
        EXPECT_EQ(window.map.image.Pixel(10 + 10 * static_cast<int>(i), 20), Gray(table[i].gray))
            << "rise " << table[i].rise;
    }
    EXPECT_EQ(window.map.image.Pixel(4, 4), Gray(0));
    EXPECT_EQ(window.map.image.Pixel(6, 6), Gray(255));  // 0 - INT32_MIN, beyond 32 bits
}

}  // namespace
