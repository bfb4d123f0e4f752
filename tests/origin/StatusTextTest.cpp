// What the status line says of a cell's size and of a pixel's elevation.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "origin/StatusText.h"

namespace {

const exchange::Unit kMetre{1, "metre"};
const exchange::Unit kDegree{111320, "degree"};

origin::GridOrigin Opened(const origin::GeoTransform& transform, bool geographic,
                          std::optional<exchange::Unit> groundUnit, const origin::View& view) {
    origin::GridOrigin opened;
    opened.raster = origin::RasterFacts{};
    opened.raster->width = opened.raster->height = 3601;
    opened.raster->transform = transform;
    opened.raster->geographic = geographic;
    opened.raster->groundUnit = groundUnit;
    opened.view = view;
    return opened;
}

// The cell's size on the ground where the unit is known, the cells a pixel fills while
// pixels are enlarged, and the pixels a cell covers otherwise.
TEST(StatusText, CellSizeIsTheCellOnTheGroundOrItsPixels) {
    const origin::GeoTransform utm{500000, 30, 0, 4e6, 0, -30};
    const origin::GeoTransform unplaced{0, 1, 0, 0, 0, -1};
    constexpr double kSecond = 1 / 3600.0;
    const origin::GeoTransform at60{10, kSecond, 0, 60 + 281.5 * kSecond, 0, -kSecond};
    const struct {
        const char* name;
        origin::GridOrigin opened;
        std::string expected;
    } cases[] = {
        {"30 m at 1:6.1", Opened(utm, false, kMetre, {0, 0, 6.1, 6.1, 492, 492}), "1 cell = 183 m"},
        {"30 m at 1:1", Opened(utm, false, kMetre, {0, 0, 1, 1, 492, 563}), "1 cell = 30 m"},
        {"30 m enlarged 8 times", Opened(utm, false, kMetre, {0, 0, 0.125, 0.125, 492, 563}),
         "1 pixel = 8 cells"},
        {"1 m at 1:2.5", Opened({0, 1, 0, 0, 0, -1}, false, kMetre, {0, 0, 2.5, 2.5, 492, 563}),
         "1 cell = 2.5 m"},
        {"no unit at 1:4", Opened(unplaced, false, std::nullopt, {0, 0, 4, 4, 492, 563}),
         "1 cell = 4 pixels"},
        {"no unit at 1:1", Opened(unplaced, false, std::nullopt, {0, 0, 1, 1, 492, 563}),
         "1 cell = 1 pixel"},
        // A pixel of latitude is 30.9 m, one of longitude at 60 N half that: at 1:1 a cell is
        // one pixel wide and half a pixel high.
        {"arc-seconds at 60 N", Opened(at60, true, kDegree, {0, 0, 1, 0.5, 492, 563}),
         "1 cell = 15 m"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(origin::CellSize(c.opened), c.expected) << c.name;
    }
}

// As short as the number reads back: a value held in single precision is not shown with the
// digits of its widening to double.
TEST(StatusText, ElevationNumberIsAsShortAsItReadsBack) {
    const struct {
        double value;
        const char* expected;
    } cases[] = {
        {626, "626"},
        {static_cast<double>(626.37f), "626.37"},
        {626.37, "626.37"},
        {-32767.5, "-32767.5"},
        {16777217, "16777217"},  // beyond single precision's whole numbers
        {1 / 3.0, "0.3333333333333333"},
        {8848.86, "8848.86"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(origin::ElevationNumber(c.value), c.expected) << c.value;
    }
}

// The elevation named is the pixel's own, left out until it is known.
TEST(StatusText, CellStatusTellsThePixelsOwnElevation) {
    origin::GridOrigin opened =
        Opened({500000, 30, 0, 4e6, 0, -30}, false, kMetre, {100, 200, 4, 4, 492, 563});
    opened.raster->elevationUnit = exchange::Unit{1, "m"};
    EXPECT_EQ(origin::CellStatus(opened, 2, 3, std::nullopt, std::nullopt),
              "Cell 2, 3   Pixel 110, 214   X 503300.00 m  Y 3993580.00 m   1 cell = 120 m");
    EXPECT_EQ(origin::CellStatus(opened, 2, 3, std::nullopt, origin::PixelElevation{1234.5}),
              "Cell 2, 3   Pixel 110, 214   X 503300.00 m  Y 3993580.00 m   1234.5 m   "
              "1 cell = 120 m");
    EXPECT_EQ(origin::CellStatus(opened, 2, 3, std::nullopt, origin::PixelElevation{}),
              "Cell 2, 3   Pixel 110, 214   X 503300.00 m  Y 3993580.00 m   no data   "
              "1 cell = 120 m");
}

}  // namespace
