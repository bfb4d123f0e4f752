// Views of a raster: the whole raster as Open shows it, zoom steps and their limits, the
// ground under the pointer kept up to the corners, the edges, panning, and where the cells lie.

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

// A 1 arc-second tile whose middle lies at 36.6 N: its cells are higher than wide on the ground.
origin::RasterFacts TileInDegrees() {
    origin::RasterFacts tile;
    tile.width = tile.height = 3601;
    tile.transform = origin::GeoTransform{10, 1 / 3600.0, 0, 37.1, 0, -1 / 3600.0};
    tile.geographic = true;
    return tile;
}

// The view reaches at most half its length beyond the raster's edges and fills no more than
// the map.
void ExpectWithinHalfAView(const origin::RasterFacts& raster, const View& view) {
    const double width = view.columns * view.across;
    const double height = view.rows * view.down;
    EXPECT_GE(view.left, -width / 2 - 1e-6);
    EXPECT_GE(view.top, -height / 2 - 1e-6);
    EXPECT_LE(view.left + width, raster.width + width / 2 + 1e-6);
    EXPECT_LE(view.top + height, raster.height + height / 2 + 1e-6);
    EXPECT_LE(view.columns, data::GridColumns);
    EXPECT_LE(view.rows, data::GridRows);
}

// The raster position at the centre of cell (x, y), and whether cell (x, y) covers `at`.
struct Position {
    double x, y;
};
Position CentreOf(const View& view, int x, int y) {
    return {view.left + (x + 0.5) * view.across, view.top + (y + 0.5) * view.down};
}
bool Covers(const View& view, int x, int y, Position at) {
    const double left = view.left + x * view.across;
    const double top = view.top + y * view.down;
    return at.x >= left - 1e-9 && at.x < left + view.across + 1e-9 && at.y >= top - 1e-9 &&
           at.y < top + view.down + 1e-9;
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

// In by powers of two below the scale, never a last small step (1:1.05 to 1:1), out by powers
// of two above it until the whole raster.
TEST(RasterView, ZoomStepsGoByPowersOfTwoStopAtFullResolutionThenEnlargeUpToEight) {
    const struct {
        int width, height;
        std::vector<double> in, out;
    } cases[] = {
        {3601, 3601, {4, 2, 1, 0.5, 0.25, 0.125, 0.125}, {0.25, 0.5, 1, 2, 4}},  // whole 1:7.3
        {3001, 3001, {4, 2, 1, 0.5}, {1, 2, 4}},                                 // whole 1:6.1
        {1968, 1968, {2, 1}, {2}},                                               // whole 1:4
        {517, 517, {1, 0.5}, {1}},                                               // whole 1:1.05
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const auto raster = Raster(c.width, c.height);
        View view = origin::WholeView(raster);
        for (const double expected : c.in) {
            view = origin::ZoomedIn(raster, view, 100, 300);
            EXPECT_DOUBLE_EQ(origin::PixelsPerCell(view), expected);
            ExpectWithinHalfAView(raster, view);
        }
        for (const double expected : c.out) {
            view = origin::ZoomedOut(raster, view, 100, 300);
            EXPECT_DOUBLE_EQ(origin::PixelsPerCell(view), expected);
        }
        EXPECT_EQ(origin::ZoomedOut(raster, view, 100, 300), origin::WholeView(raster));
    }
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
        } else {  // shrunk: moved onto whole windows by less than half a cell
            EXPECT_NEAR(atAfter, atBefore, view.across / 2 + 1e-9) << "step " << step;
            EXPECT_TRUE(Covers(view, pointerX, pointerY, CentreOf(before, pointerX, pointerY)))
                << "step " << step;
        }
    }
}

// A view that shrinks the raster by a whole factor k (a power of two) has its corner on
// multiples of k, wherever the wheel or a drag puts it, so every cell averages a window of
// pixels aligned like the windows of a large raster's kept sums; it still keeps the ground
// under the pointer within its cell and, unless the pointer is at a corner, reaches at most
// half a view beyond the raster. A step
// that is no whole number (a raster in degrees, down its rows) keeps its corner on whole pixels.
TEST(RasterView, ShrunkViewsLieOnWholeWindows) {
    const origin::RasterFacts geographic = TileInDegrees();
    const struct {
        const char* name;
        origin::RasterFacts raster;
    } rasters[] = {
        {"40000 x 30000", Raster(40000, 30000)},
        {"20001 x 7777", Raster(20001, 7777)},
        {"degrees at 36.6 N", geographic},
    };
    const auto onWindows = [](double corner, double step) {
        const double k = std::round(step);
        return std::abs(step - k) > 1e-9 ? corner == std::floor(corner) : std::fmod(corner, k) == 0;
    };
    for (const auto& r : rasters) {
        const View whole = origin::WholeView(r.raster);
        for (const auto& pointer : {std::pair{0, 0}, std::pair{whole.columns - 1, whole.rows - 1},
                                    std::pair{whole.columns / 3, whole.rows / 2}}) {
            const auto [x, y] = pointer;
            SCOPED_TRACE(std::string(r.name) + ", cell " + std::to_string(x) + ", " +
                         std::to_string(y));
            View view = whole;
            std::vector<View> shrunk;
            for (int step = 0; step < 12; ++step) {
                const View before = view;
                view = step < 6 ? origin::ZoomedIn(r.raster, view, x, y)
                                : origin::ZoomedOut(r.raster, view, x, y);
                const Position at = CentreOf(before, x, y);
                const bool onRaster =
                    at.x >= 0 && at.y >= 0 && at.x < r.raster.width && at.y < r.raster.height;
                if (step == 3) {
                    view = origin::Panned(r.raster, view, 77, -41);
                } else if (onRaster && view != whole) {
                    EXPECT_TRUE(Covers(view, x, y, at)) << "step " << step;
                }
                if (step == 3 || (x != 0 && x != whole.columns - 1)) {  // no pointer at a corner
                    ExpectWithinHalfAView(r.raster, view);
                }
                if (origin::PixelsPerCell(view) > 1 && view != whole) {
                    shrunk.push_back(view);
                }
            }
            ASSERT_GE(shrunk.size(), 4U);
            for (const View& v : shrunk) {
                EXPECT_TRUE(onWindows(v.left, v.across)) << v.left << " at " << v.across;
                EXPECT_TRUE(onWindows(v.top, v.down)) << v.top << " at " << v.down;
            }
        }
    }
}

// A drag moves the view past the raster's edges, by up to half the view, and no further.
TEST(RasterView, PanningReachesHalfAViewBeyondTheEdgesAndMovesByWholeCells) {
    const auto raster = Raster(2000, 1500);
    View view = origin::WholeView(raster);
    for (int step = 0; step < 8 && origin::PixelsPerCell(view) > 1; ++step) {
        view = origin::ZoomedIn(raster, view, 0, 0);
    }
    view = origin::Panned(raster, view, 100000, 100000);  // dragged far to the lower right
    EXPECT_EQ(view.left, -data::GridColumns / 2);         // the raster's corner at the middle
    EXPECT_EQ(view.top, -(data::GridRows / 2));           // on whole pixels, within half

    const View panned = origin::Panned(raster, view, -40, -30);  // dragged left and up
    EXPECT_EQ(panned.left, view.left + 40);
    EXPECT_EQ(panned.top, view.top + 30);
    EXPECT_EQ(origin::Panned(raster, panned, 40, 30), view);

    const View far = origin::Panned(raster, view, -100000, -100000);
    EXPECT_EQ(far.left, 2000 - data::GridColumns / 2);
    EXPECT_EQ(far.top, std::floor(1500 - data::GridRows / 2.0));
    ExpectWithinHalfAView(raster, far);

    const View enlarged = origin::ZoomedIn(raster, view, 0, 0);  // 2 cells a pixel
    EXPECT_DOUBLE_EQ(origin::Panned(raster, enlarged, -3, 0).left,
                     enlarged.left + 1.5);  // on whole cells: half pixels
}

// At 1:1 a raster in degrees shows every pixel in at least one cell both ways: the cell is as
// wide as a pixel and as high as a pixel is wide on the ground, so no two columns are merged.
TEST(RasterView, GeographicFullResolutionMergesNoPixels) {
    for (const double latitude : {36.6, 60.5}) {
        SCOPED_TRACE(latitude);
        origin::RasterFacts raster;
        raster.width = raster.height = 3601;
        raster.transform = origin::GeoTransform{10, 1 / 3600.0, 0, latitude + 0.5, 0, -1 / 3600.0};
        raster.geographic = true;
        View view = origin::WholeView(raster);
        for (int step = 0; step < 8 && origin::PixelsPerCell(view) > 1; ++step) {
            view = origin::ZoomedIn(raster, view, 200, 200);
        }
        EXPECT_DOUBLE_EQ(origin::PixelsPerCell(view), 1);
        EXPECT_DOUBLE_EQ(view.across, 1);
        EXPECT_NEAR(view.down, std::cos(latitude * M_PI / 180), 0.01);
        for (int x = 1; x < view.columns; ++x) {
            ASSERT_EQ(origin::PixelOfCell(view, x, 0).x - origin::PixelOfCell(view, x - 1, 0).x, 1)
                << "column " << x;
        }
        for (int y = 1; y < view.rows; ++y) {
            const long long rise =
                origin::PixelOfCell(view, 0, y).y - origin::PixelOfCell(view, 0, y - 1).y;
            ASSERT_TRUE(rise == 0 || rise == 1) << "row " << y;
        }
    }
}

// Every step in about a cell, at the map's corners too, keeps the ground under it: the cell
// after covers the middle of the cell before, and, once pixels are no longer shrunk, it shows
// the same pixel. Kept inside the raster, or within half a view of it, a view would shift at
// its edges instead (a small raster's view grows in cells as it is enlarged).
TEST(RasterView, ZoomKeepsTheGroundUnderThePointerAtTheCorners) {
    const origin::RasterFacts geographic = TileInDegrees();
    const struct {
        const char* name;
        origin::RasterFacts raster;
    } rasters[] = {
        {"2000 x 1500", Raster(2000, 1500)},
        {"984 x 1126, whole at 1:2", Raster(984, 1126)},
        {"300 x 200, whole at 1:1", Raster(300, 200)},
        {"degrees at 36.6 N", geographic},
    };
    for (const auto& r : rasters) {
        const View whole = origin::WholeView(r.raster);
        const struct {
            int x, y;
        } pointers[] = {{0, 0},
                        {whole.columns - 1, 0},
                        {0, whole.rows - 1},
                        {whole.columns - 1, whole.rows - 1},
                        {whole.columns / 3, whole.rows / 2}};
        for (const auto& p : pointers) {
            SCOPED_TRACE(std::string(r.name) + ", cell " + std::to_string(p.x) + ", " +
                         std::to_string(p.y));
            View view = whole;
            for (int step = 0; step < 12; ++step) {
                const View before = view;
                view = origin::ZoomedIn(r.raster, view, p.x, p.y);
                EXPECT_TRUE(Covers(view, p.x, p.y, CentreOf(before, p.x, p.y))) << "step " << step;
                if (origin::PixelsPerCell(before) <= 1) {
                    EXPECT_EQ(origin::PixelOfCell(view, p.x, p.y).x,
                              origin::PixelOfCell(before, p.x, p.y).x)
                        << "step " << step;
                    EXPECT_EQ(origin::PixelOfCell(view, p.x, p.y).y,
                              origin::PixelOfCell(before, p.x, p.y).y)
                        << "step " << step;
                }
            }
        }
    }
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
        const View start{1200, 1200, 1, 0.5, data::GridColumns, data::GridRows};  // 1:1
        for (const auto& drag : drags) {
            const View view = origin::Panned(raster, start, drag.dx, drag.dy);
            const origin::PixelSides sides =
                origin::PixelSidesAt(raster, view.left + view.columns * view.across / 2,
                                     view.top + view.rows * view.down / 2);
            const double cellSide = std::min(sides.width, sides.height);
            EXPECT_DOUBLE_EQ(origin::PixelsPerCell(view), 1);
            EXPECT_NEAR(view.across, cellSide / sides.width, 1e-4)
                << r.name << ", drag " << drag.dx << ", " << drag.dy;
            EXPECT_NEAR(view.down, cellSide / sides.height, 1e-4)
                << r.name << ", drag " << drag.dx << ", " << drag.dy;
            ExpectWithinHalfAView(raster, view);
        }
    }
}

// A key moves the view a tenth of its cells that way, or one cell with Shift; back again, it
// is where it was.
TEST(RasterView, KeysStepTheViewByATenthOrByOneCell) {
    const auto raster = Raster(4000, 3000);
    View view = origin::WholeView(raster);
    for (int step = 0; step < 8 && origin::PixelsPerCell(view) > 1; ++step) {
        view = origin::ZoomedIn(raster, view, 246, 281);
    }
    const struct {
        int towardsX, towardsY;
        bool oneCell;
        double right, down;  // in cells
    } cases[] = {
        {1, 0, false, data::GridColumns / 10, 0},
        {-1, 0, false, -data::GridColumns / 10, 0},
        {0, 1, false, 0, data::GridRows / 10},
        {0, -1, false, 0, -data::GridRows / 10},
        {1, 0, true, 1, 0},
        {0, -1, true, 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.towardsX) + ", " + std::to_string(c.towardsY) +
                     (c.oneCell ? " by one cell" : " by a tenth"));
        const View moved = origin::Stepped(raster, view, c.towardsX, c.towardsY, c.oneCell);
        EXPECT_EQ(moved.left, view.left + c.right * view.across);
        EXPECT_EQ(moved.top, view.top + c.down * view.down);
        EXPECT_EQ(origin::Stepped(raster, moved, -c.towardsX, -c.towardsY, c.oneCell), view);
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
