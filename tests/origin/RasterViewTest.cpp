// Views of a raster: the whole raster as Open shows it, zoom steps and their limits, the
// ground under the pointer kept, the edges, panning, and where the cells lie.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "data/ElevationState.h"
#include "origin/RasterView.h"

namespace {

using origin::View;

origin::RasterFacts Raster(int width, int height) {
    origin::RasterFacts raster;
    raster.width = width;
    raster.height = height;
    raster.transform = origin::GeoTransform{500000, 30, 0, 4000000, 0, -30};
    return raster;
}

// The view lies inside the raster and fills no more than the map.
void ExpectInside(const origin::RasterFacts& raster, const View& view) {
    EXPECT_GE(view.left, 0);
    EXPECT_GE(view.top, 0);
    EXPECT_LE(view.left + view.columns * view.across, raster.width + 1e-6);
    EXPECT_LE(view.top + view.rows * view.down, raster.height + 1e-6);
    EXPECT_LE(view.columns, data::GridColumns);
    EXPECT_LE(view.rows, data::GridRows);
}

TEST(RasterView, WholeViewShrinksLargeRastersAndEnlargesSmallOnesByWholeFactors) {
    struct Case {
        int width, height;
        int columns, rows;
        double across;
    };
    const Case cases[] = {
        {3601, 3601, 492, 492, 3601 / 492.0},  // shrunk, square
        {8000, 2000, 492, 123, 8000 / 492.0},  // shrunk, wide
        {600, 400, 492, 328, 600 / 492.0},     // wider than the map only: shrunk
        {4, 3, 32, 24, 1 / 8.0},               // the factor stops at 8
        {100, 100, 400, 400, 1 / 4.0},         // the largest factor that fits
        {300, 200, 300, 200, 1},               // no whole factor fits: as it is
    };
    for (const Case& c : cases) {
        const View view = origin::WholeView(Raster(c.width, c.height));
        EXPECT_EQ(view.columns, c.columns) << c.width << " x " << c.height;
        EXPECT_EQ(view.rows, c.rows) << c.width << " x " << c.height;
        EXPECT_DOUBLE_EQ(view.across, c.across) << c.width << " x " << c.height;
        EXPECT_EQ(view.left, 0);
        EXPECT_EQ(view.top, 0);
    }
}

TEST(RasterView, ZoomStepsHalveTheScaleStopAtFullResolutionThenEnlargeUpToEight) {
    const auto raster = Raster(3601, 3601);
    View view = origin::WholeView(raster);
    const double whole = origin::PixelsPerCell(view);
    const std::vector<double> steps = {whole / 2, whole / 4, 1, 0.5, 0.25, 0.125, 0.125};
    for (const double expected : steps) {
        view = origin::ZoomedIn(raster, view, 100, 300);
        EXPECT_DOUBLE_EQ(origin::PixelsPerCell(view), expected);
        ExpectInside(raster, view);
    }
    const std::vector<double> back = {0.25, 0.5, 1, 2, 4};
    for (const double expected : back) {
        view = origin::ZoomedOut(raster, view, 100, 300);
        EXPECT_DOUBLE_EQ(origin::PixelsPerCell(view), expected);
    }
    EXPECT_EQ(origin::ZoomedOut(raster, view, 100, 300), origin::WholeView(raster));
}

TEST(RasterView, SmallRasterZoomsToTheNextPowerOfTwoAndBackToItsWholeView) {
    const auto raster = Raster(100, 100);  // whole view: 4 cells a pixel
    const View whole = origin::WholeView(raster);
    const View closer = origin::ZoomedIn(raster, whole, 10, 10);
    EXPECT_DOUBLE_EQ(closer.across, 1 / 8.0);
    EXPECT_EQ(origin::ZoomedIn(raster, closer, 10, 10), closer);
    EXPECT_EQ(origin::ZoomedOut(raster, closer, 10, 10), whole);
    EXPECT_EQ(origin::ZoomedOut(raster, whole, 10, 10), whole);
}

// Away from the edges the pixel under the pointer stays under it: exactly once a pixel is a
// cell or larger, within a pixel of the same ground while pixels are shrunk.
TEST(RasterView, ZoomKeepsTheGroundUnderThePointer) {
    const auto raster = Raster(20000, 20000);
    View view = origin::WholeView(raster);
    const int pointerX = 201;
    const int pointerY = 333;
    for (int step = 0; step < 9; ++step) {
        const View before = view;
        view = origin::ZoomedIn(raster, view, pointerX, pointerY);
        const double atBefore = before.left + (pointerX + 0.5) * before.across;
        const double atAfter = view.left + (pointerX + 0.5) * view.across;
        if (origin::PixelsPerCell(view) <= 1) {
            EXPECT_EQ(origin::PixelOfCell(view, pointerX, pointerY).x,
                      origin::PixelOfCell(before, pointerX, pointerY).x)
                << "step " << step;
            EXPECT_EQ(origin::PixelOfCell(view, pointerX, pointerY).y,
                      origin::PixelOfCell(before, pointerX, pointerY).y)
                << "step " << step;
        } else {
            EXPECT_NEAR(atAfter, atBefore, 1.0) << "step " << step;
        }
    }
}

TEST(RasterView, EdgesHoldTheViewInsideAndPanningMovesByWholeCells) {
    const auto raster = Raster(2000, 1500);
    View view = origin::WholeView(raster);
    while (origin::PixelsPerCell(view) > 1) {
        view = origin::ZoomedIn(raster, view, 0, 0);
    }
    view = origin::Panned(raster, view, 100000, 100000);  // dragged far to the lower right
    EXPECT_EQ(view.left, 0);                              // held at the top-left corner
    EXPECT_EQ(view.top, 0);

    const View panned = origin::Panned(raster, view, -40, -30);  // dragged left and up
    EXPECT_EQ(panned.left, 40);
    EXPECT_EQ(panned.top, 30);
    EXPECT_EQ(origin::Panned(raster, panned, 40, 30), view);

    const View far = origin::Panned(raster, view, -100000, -100000);
    EXPECT_EQ(far.left, 2000 - data::GridColumns);
    EXPECT_EQ(far.top, 1500 - data::GridRows);
    ExpectInside(raster, far);

    const View enlarged = origin::ZoomedIn(raster, view, 0, 0);  // 2 cells a pixel
    EXPECT_DOUBLE_EQ(origin::Panned(raster, enlarged, -3, 0).left,
                     enlarged.left + 1.5);  // on whole cells: half pixels
}

TEST(RasterView, GeographicCellsAreSquareOnTheGroundAtTheViewsLatitude) {
    // One arc-second pixels at 60 degrees north: a pixel is half as wide as it is high.
    origin::RasterFacts raster;
    raster.width = raster.height = 3601;
    raster.transform = origin::GeoTransform{10, 1 / 3600.0, 0, 60.5, 0, -1 / 3600.0};
    raster.geographic = true;
    View view = origin::WholeView(raster);
    while (origin::PixelsPerCell(view) > 1) {
        view = origin::ZoomedIn(raster, view, 200, 200);
    }
    EXPECT_DOUBLE_EQ(view.down, 1);
    EXPECT_NEAR(view.across, 1 / std::cos(60 * M_PI / 180), 0.02);
}

// Panned at full resolution, a raster in degrees is measured again where the view's middle
// now lies: its cells stay square on the ground there, also when the raster is turned and the
// latitude changes along its rows.
TEST(RasterView, PanningMeasuresTheCellsAtTheMiddleOfTheView) {
    constexpr double kSecond = 1 / 3600.0;
    const double sin30 = 0.5;
    const double cos30 = std::sqrt(3) / 2;
    const struct {
        const char* name;
        origin::GeoTransform transform;
    } rasters[] = {
        {"north up", {10, kSecond, 0, 60.5, 0, -kSecond}},
        {"turned 30 degrees",
         {10, kSecond * cos30, kSecond * sin30, 60.5, kSecond * sin30, -kSecond * cos30}},
    };
    const struct { int dx, dy; } drags[] = {{-300, 0}, {0, -400}, {250, 300}};
    for (const auto& r : rasters) {
        origin::RasterFacts raster;
        raster.width = raster.height = 3601;
        raster.transform = r.transform;
        raster.geographic = true;
        const View start{1200, 1200, 2, 1, data::GridColumns, data::GridRows};
        for (const auto& drag : drags) {
            const View view = origin::Panned(raster, start, drag.dx, drag.dy);
            const origin::PixelSides sides =
                origin::PixelSidesAt(raster, view.left + view.columns * view.across / 2,
                                     view.top + view.rows * view.down / 2);
            const double cellSide = std::max(sides.width, sides.height);
            EXPECT_NEAR(view.across, cellSide / sides.width, 1e-4)
                << r.name << ", drag " << drag.dx << ", " << drag.dy;
            EXPECT_NEAR(view.down, cellSide / sides.height, 1e-4)
                << r.name << ", drag " << drag.dx << ", " << drag.dy;
            ExpectInside(raster, view);
        }
    }
}

TEST(RasterView, CellsTransformFollowsTheView) {
    const auto raster = Raster(2000, 1500);
    const View view{100, 50, 2, 2, 492, 563};
    const auto transform = origin::CellTransform(raster, view);
    ASSERT_TRUE(transform);
    const origin::GeoTransform expected{500000 + 100 * 30, 60, 0, 4000000 - 50 * 30, 0, -60};
    EXPECT_EQ(*transform, expected);
    origin::RasterFacts unplaced;
    unplaced.width = unplaced.height = 10;
    EXPECT_FALSE(origin::CellTransform(unplaced, view));
}

}  // namespace
