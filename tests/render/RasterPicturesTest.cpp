// The pictures of a raster: cells without data show the background in every picture and are
// never swept, the sweeps cover the raster's own span, and the relief follows the ground's scale.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

#include "fakes/RecordingWindow.h"
#include "render/ElevationBands.h"
#include "render/ElevationRendering.h"
#include "render/Hillshade.h"
#include "render/RampColor.h"

namespace {

using platform::Color;

class RasterPictures : public testing::Test {
  protected:
    // Elevation x + y - 500 everywhere (-500 to 553), a diagonal ramp; the cells of column
    // kVoidColumn, and of the block at kVoid, hold no data.
    RasterPictures() {
        for (int x = 0; x < data::GridColumns; ++x) {
            for (int y = 0; y < data::GridRows; ++y) {
                state->ElevationGrid.Set(x, y, x + y - 500);
            }
        }
        for (int y = 0; y < data::GridRows; ++y) {
            state->ElevationGrid.SetNoData(kVoidColumn, y);
        }
        state->ElevationGrid.SetNoData(kVoid.x, kVoid.y);
        state->Scale = data::SpanScale(-500, 553);
        state->RangeMin = -500;
        state->RangeMax = 553;
    }
    bool Void(int x, int y) const { return !state->ElevationGrid.HasData(x, y); }
    // Every pixel that holds no data shows the background, and only those.
    void ExpectBackgroundExactlyOverVoids(bool ring = true) const {
        for (int x = 0; x < data::GridColumns; ++x) {
            for (int y = 0; y < data::GridRows; ++y) {
                const bool onRing =
                    x == 0 || y == 0 || x == data::GridColumns - 1 || y == data::GridRows - 1;
                if (!ring && onRing) {
                    continue;
                }
                ASSERT_EQ(window.map.image.Pixel(x, y) == platform::Background, Void(x, y))
                    << x << "," << y;
            }
        }
    }

    static constexpr int kVoidColumn = 300;
    static constexpr struct { int x, y; } kVoid{100, 100};
    std::unique_ptr<data::ElevationState> state = std::make_unique<data::ElevationState>();
    fakes::RecordingWindow window;
    platform::SweepControls sweep = window.Sweep();
};

TEST_F(RasterPictures, CellsWithoutDataShowTheBackgroundInEveryPicture) {
    const std::map<std::string, std::function<void()>> pictures = {
        {"colour", [&] { render::RenderElevation(*state, window.map, window.progress); }},
        {"gray",
         [&] {
             state->GrayMode = true;
             render::RenderElevation(*state, window.map, window.progress);
             state->GrayMode = false;
         }},
        {"contour band",
         [&] {
             state->CurrentElevation = 0;  // the void cells hold 0: inside the band, not painted
             render::ShowContourBand(*state, window.map, window.progress, window.events);
         }},
    };
    for (const auto& [name, draw] : pictures) {
        SCOPED_TRACE(name);
        draw();
        ExpectBackgroundExactlyOverVoids();
    }
    for (const render::SunDirection sun :
         {render::SunDirection::UpperLeft, render::SunDirection::UpperRight}) {
        render::RenderHillshade(*state, window.map, sun);
        ExpectBackgroundExactlyOverVoids(false);
    }
}

// A cell beside a void takes its own elevation for the neighbour it lacks: on the ramp a cell
// whose lower-right neighbour is void sees a rise of 2 instead of 4.
TEST_F(RasterPictures, HillshadeTakesTheCellsOwnElevationForAMissingNeighbour) {
    render::RenderHillshade(*state, window.map, render::SunDirection::UpperLeft);
    const render::RampPalette gray(render::ShadeSpan, true);
    EXPECT_EQ(window.map.image.Pixel(50, 50), gray(4 + render::FlatShadeOffset));
    EXPECT_EQ(window.map.image.Pixel(kVoid.x - 1, kVoid.y - 1), gray(2 + render::FlatShadeOffset));
    EXPECT_EQ(window.map.image.Pixel(kVoid.x + 1, kVoid.y + 1), gray(2 + render::FlatShadeOffset));
    EXPECT_EQ(window.map.image.Pixel(kVoidColumn + 1, 50), gray(2 + render::FlatShadeOffset));
}

// Flood and Raze run over the raster's span and paint every cell with data exactly once (the
// map's writes count them), in about as many levels as a grid file's sweep, and leave the
// void cells alone although they hold 0, which lies in the span.
TEST_F(RasterPictures, SweepsPaintEveryCellWithDataOnceAndNoVoid) {
    long dataCells = 0;
    for (int x = 0; x < data::GridColumns; ++x) {
        for (int y = 0; y < data::GridRows; ++y) {
            dataCells += Void(x, y) ? 0 : 1;
        }
    }
    const struct {
        void (*sweep)(data::ElevationState&, const platform::SweepControls&);
        Color color;
    } sweeps[] = {{render::FloodSweep, platform::Blue}, {render::RazeSweep, platform::Red}};
    for (const auto& [run, color] : sweeps) {
        window.map = {};
        window.events.pumps = 0;
        run(*state, sweep);
        EXPECT_EQ(window.map.writes, dataCells);
        for (int x = 0; x < data::GridColumns; ++x) {
            for (int y = 0; y < data::GridRows; ++y) {
                ASSERT_EQ(window.map.image.Pixel(x, y) == color, !Void(x, y)) << x << "," << y;
            }
        }
        EXPECT_GE(window.events.pumps, 500);
        EXPECT_LE(window.events.pumps, 760);
        EXPECT_EQ(window.progress.position, 0);
        EXPECT_EQ(window.progress.max, data::ProgressMaximumAtRest);
    }
    EXPECT_EQ(state->CurrentElevation, state->Scale.sweepBottom);
}

// Ground three times as coarse rises three times as much from cell to cell: scaled by a third
// it shades as the fine ground does.
TEST(ReliefScale, ScaledRiseShadesAsTheSameSlopeAtAnotherCellSize) {
    auto fine = std::make_unique<data::ElevationState>();
    auto coarse = std::make_unique<data::ElevationState>();
    for (int x = 0; x < data::GridColumns; ++x) {
        for (int y = 0; y < data::GridRows; ++y) {
            fine->ElevationGrid.Set(x, y, 7 * x + 5 * y);
            coarse->ElevationGrid.Set(x, y, 3 * (7 * x + 5 * y));
        }
    }
    for (const render::SunDirection sun :
         {render::SunDirection::UpperLeft, render::SunDirection::UpperRight}) {
        fakes::RecordingMap fineMap;
        fakes::RecordingMap coarseMap;
        render::RenderHillshade(*fine, fineMap, sun);
        render::RenderHillshade(*coarse, coarseMap, sun, 1.0 / 3);
        EXPECT_EQ(coarseMap.image.Pixel(10, 10), fineMap.image.Pixel(10, 10));
        EXPECT_NE(coarseMap.image.Pixel(10, 10), fineMap.image.Pixel(0, 0));
        render::RenderHillshade(*coarse, coarseMap, sun);
        EXPECT_NE(coarseMap.image.Pixel(10, 10), fineMap.image.Pixel(10, 10)) << "unscaled";
    }
}

}  // namespace
