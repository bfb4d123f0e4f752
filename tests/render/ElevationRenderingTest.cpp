/*
 * Checks that RenderElevation paints each grid cell with the RampColor colour for its offset from
 * RangeMin over the span RangeMax minus RangeMin, in colour and gray, and paints the background
 * where a cell has no data. Each test fills the fixture's ElevationState, sets the range and mode,
 * renders into the RecordingWindow's map and compares every pixel with RampColor. The first test
 * also checks the progress reports and the map's write count.
 */
#include "render/ElevationRendering.h"

#include <gtest/gtest.h>

#include <memory>
#include <numeric>
#include <vector>

#include "fakes/RecordingWindow.h"
#include "render/RampColor.h"

namespace {

using platform::MakeColor;

class RenderElevation : public testing::Test {
  protected:
    void Render() { render::RenderElevation(*state, window.map, window.progress); }
    platform::Color At(int x, int y) const { return window.map.image.Pixel(x, y); }

    // Each test changes this state before rendering, and nothing resets it between the cases
    // inside a test.
    std::unique_ptr<data::ElevationState> state = std::make_unique<data::ElevationState>();
    fakes::RecordingWindow window;
};

TEST_F(RenderElevation, EveryCellThroughTheRampColumnByColumn) {
    for (int x = 0; x < data::GridColumns; ++x) {
        for (int y = 0; y < data::GridRows; ++y) {
            // Values run from -50 to 1249, so cells fall below, inside and above the range
            // 100..1100; cell (0,0) holds -50, an offset of -150, which must give the ramp's
            // bottom.
            state->ElevationGrid.Set(x, y, (x * 13 + y * 7) % 1300 - 50);
        }
    }
    state->RangeMin = 100;
    state->RangeMax = 1100;
    for (const bool gray : {false, true}) {
        state->GrayMode = gray;
        // Positions accumulate across renders, so they are cleared to compare the reports of one
        // render alone.
        window.progress.positions.clear();
        Render();
        for (int x = 0; x < data::GridColumns; ++x) {
            for (int y = 0; y < data::GridRows; ++y) {
                ASSERT_EQ(At(x, y), render::RampColor(1000, state->ElevationGrid(x, y) - 100, gray))
                    << x << "," << y;
            }
        }
        std::vector<int> expected(data::GridColumns + 1, 0);
        // All entries but the last count 0, 1, ..., GridColumns - 1, and the last stays 0: one
        // report per column, then a final reset to 0.
        std::iota(expected.begin(), expected.end() - 1, 0);
        EXPECT_EQ(window.progress.positions, expected);
    }
    // Writes are never cleared, so two renders that each write every cell once give twice the cell
    // count.
    EXPECT_EQ(window.map.writes, 2L * data::GridCellCount);
}

TEST_F(RenderElevation, RangeEndsAndDegenerateRanges) {
    state->ElevationGrid.Set(0, 0, 499);
    state->ElevationGrid.Set(0, 1, 500);
    state->ElevationGrid.Set(0, 2, 501);
    // In the widest range these extremes give offsets and spans that do not fit in 32 bits.
    state->ElevationGrid.Set(0, 3, INT32_MIN);
    state->ElevationGrid.Set(0, 4, INT32_MAX);
    const auto black = MakeColor(0, 0, 0);
    const auto white = MakeColor(255, 255, 255);
    struct Case {
        int rangeMin, rangeMax;
        platform::Color cells[5];
    };
    // A span of 0 acts as 1, so 499 and 500 stay black and 501 is past the top; the reversed range
    // 2000..0 makes every cell white; over the whole 32-bit range, 499 to 501 all land on the
    // midpoint colour.
    const Case cases[] = {
        {500, 500, {black, black, white, black, white}},
        {2000, 0, {white, white, white, white, white}},
        {INT32_MIN,
         INT32_MAX,
         {MakeColor(128, 255, 0), MakeColor(128, 255, 0), MakeColor(128, 255, 0), black, white}},
    };
    for (const Case& c : cases) {
        state->RangeMin = c.rangeMin;
        state->RangeMax = c.rangeMax;
        Render();
        for (int y = 0; y < 5; ++y) {
            EXPECT_EQ(At(0, y), c.cells[y]) << c.rangeMin << ".." << c.rangeMax << " row " << y;
        }
    }
}

// Elevations below, inside and above the range, cells without data scattered over every band of
// columns (the narrow last one too), each pixel against the ramp: table-sized spans, a span just
// too large for a table, and a reversed range.
TEST_F(RenderElevation, CellsWithAndWithoutDataAgainstTheRamp) {
    for (int x = 0; x < data::GridColumns; ++x) {
        for (int y = 0; y < data::GridRows; ++y) {
            const bool noData = (x * 7 + y * 3) % 11 == 0 || x == data::GridColumns - 1 || y == 0;
            if (noData) {
                state->ElevationGrid.SetNoData(x, y);
            } else {
                state->ElevationGrid.Set(x, y, (x * 31 + y * 17) % 4000 - 1000);
            }
        }
    }
    state->ElevationGrid.Set(5, 5, INT32_MIN);
    state->ElevationGrid.Set(6, 5, INT32_MAX);
    struct Case {
        std::int32_t rangeMin, rangeMax;
        bool gray;
    };
    const Case cases[] = {
        {100, 900, false},
        {-1000, 2999, true},
        {0, 0, false},
        {-40000, 25536, false},
        {-40000, 25537, true},
        {1500, 200, false},
        {INT32_MAX - 50, INT32_MAX, false},
        {INT32_MIN, INT32_MIN + 70, true},
    };
    for (const Case& c : cases) {
        state->RangeMin = c.rangeMin;
        state->RangeMax = c.rangeMax;
        state->GrayMode = c.gray;
        Render();
        // Span and offsets are taken in 64 bits: with RangeMin INT32_MAX - 50, the offset of the
        // INT32_MIN cell lies far below what int32 holds.
        const std::int64_t span = std::int64_t{c.rangeMax} - c.rangeMin;
        for (int x = 0; x < data::GridColumns; ++x) {
            for (int y = 0; y < data::GridRows; ++y) {
                const platform::Color expected =
                    state->ElevationGrid.HasData(x, y)
                        ? render::RampColor(
                              span, state->ElevationGrid(x, y) - std::int64_t{c.rangeMin}, c.gray)
                        : platform::Background;
                ASSERT_EQ(At(x, y), expected)
                    << c.rangeMin << ".." << c.rangeMax << " at " << x << "," << y;
            }
        }
    }
}

}  // namespace
