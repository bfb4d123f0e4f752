// The relief's scale: 30 m over the cells' size on the ground, times the elevations' unit.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <ostream>

#include "origin/GridOrigin.h"

namespace {

struct Ground {
    const char* name;
    origin::GeoTransform transform;
    bool geographic;
    std::optional<exchange::Unit> groundUnit;
    std::optional<exchange::Unit> elevationUnit;
    double expected;
};

// The name alone: the bytes of a Ground hold a pointer, which would change the test's name
// from one run to the next.
void PrintTo(const Ground& ground, std::ostream* out) {
    *out << ground.name;
}

class ReliefScaleTable : public testing::TestWithParam<Ground> {};

// Each raster is read one pixel a cell (across and down 1), so the cell is the pixel.
TEST_P(ReliefScaleTable, ThirtyMetresOverTheCellTimesTheUnit) {
    const Ground& ground = GetParam();
    origin::GridOrigin opened;
    opened.raster = origin::RasterFacts{};
    opened.raster->width = 492;
    opened.raster->height = 563;
    opened.raster->transform = ground.transform;
    opened.raster->geographic = ground.geographic;
    opened.raster->groundUnit = ground.groundUnit;
    opened.raster->elevationUnit = ground.elevationUnit;
    opened.view = {0, 0, 1, 1, 492, 563};
    EXPECT_NEAR(origin::ReliefScale(opened), ground.expected, 1e-9) << ground.name;
}

const exchange::Unit kMetre{1, "metre"};
const exchange::Unit kDegree{111320, "degree"};
const exchange::Unit kFeet{0.3048, "ft"};
constexpr double kArcSecond = 1 / 3600.0;
// One arc-second cells whose middle lies at 60 degrees north: half as wide as they are high.
const double kArcSecondAt60 = 111320 * kArcSecond * (1 + std::cos(std::numbers::pi / 3)) / 2;

INSTANTIATE_TEST_SUITE_P(
    Rasters, ReliefScaleTable,
    testing::Values(
        Ground{"30 m in metres", {0, 30, 0, 0, 0, -30}, false, kMetre, std::nullopt, 1},
        Ground{"90 m", {0, 90, 0, 0, 0, -90}, false, kMetre, std::nullopt, 1.0 / 3},
        Ground{"30 m in feet", {0, 30, 0, 0, 0, -30}, false, kMetre, kFeet, 0.3048},
        Ground{"30 by 90 m", {0, 30, 0, 0, 0, -90}, false, kMetre, std::nullopt, 0.5},
        Ground{"arc-seconds at 60 N",
               {10, kArcSecond, 0, 60 + 563 / 2.0 * kArcSecond, 0, -kArcSecond},
               true,
               kDegree,
               std::nullopt,
               30 / kArcSecondAt60},
        Ground{"no known ground unit", {0, 90, 0, 0, 0, -90}, false, std::nullopt, kFeet, 1}));

TEST(ReliefScale, GridFileKeepsItsFormula) {
    EXPECT_EQ(origin::ReliefScale(origin::GridOrigin{}), 1);
}

}  // namespace
