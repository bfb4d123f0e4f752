// The walk of a line through cells, a grid file's profile from its 30 m cells, what the window
// says of a profile and the profile as comma-separated text.

#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "origin/LineCells.h"
#include "origin/Profile.h"
#include "origin/ProfileCsv.h"

namespace {

using namespace origin;

std::vector<std::array<int, 2>> CellsOf(const std::vector<PixelPoint>& vertices) {
    std::vector<std::array<int, 2>> cells;
    for (const CrossedCell& cell : CellsCrossed(vertices)) {
        cells.push_back({cell.column, cell.row});
    }
    return cells;
}

// Corners, vertices inside a cell, lines running backwards and beyond 0.
TEST(LineCells, CrossesEachCellOnceInOrder) {
    const struct {
        const char* name;
        std::vector<PixelPoint> vertices;
        std::vector<std::array<int, 2>> cells;
    } cases[] = {
        {"along a row", {{0.5, 0.5}, {3.2, 0.7}}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
        {"through corners", {{0.5, 0.5}, {2.5, 2.5}}, {{0, 0}, {1, 1}, {2, 2}}},
        {"backwards below 0", {{1.5, -0.5}, {-1.5, -0.5}}, {{1, -1}, {0, -1}, {-1, -1}, {-2, -1}}},
        {"steep", {{0.2, 0.1}, {0.9, 2.9}}, {{0, 0}, {0, 1}, {0, 2}}},
        {"a bend inside a cell",
         {{0.5, 0.5}, {1.5, 0.5}, {1.5, 2.5}},
         {{0, 0}, {1, 0}, {1, 1}, {1, 2}}},
        {"one cell", {{4.1, 4.1}, {4.9, 4.8}}, {{4, 4}}},
        {"a point", {{4.1, 4.1}, {4.1, 4.1}}, {}},
        {"diagonal", {{0.3, 0.6}, {2.7, 1.4}}, {{0, 0}, {1, 0}, {1, 1}, {2, 1}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CellsOf(c.vertices), c.cells) << c.name;
        EXPECT_LE(static_cast<double>(c.cells.size()), MostCellsCrossed(c.vertices)) << c.name;
    }
    // Each middle lies on its line inside its own cell.
    for (const CrossedCell& cell : CellsCrossed({{0.3, 0.6}, {7.7, 3.1}})) {
        EXPECT_EQ(std::floor(cell.middle[0]), cell.column);
        EXPECT_EQ(std::floor(cell.middle[1]), cell.row);
        EXPECT_NEAR((cell.middle[1] - 0.6) / (cell.middle[0] - 0.3), 2.5 / 7.4, 1e-12);
    }
}

// A grid whose cell (x, y) holds 1000 + 7 x - 3 y.
const data::ElevationGridCells& Grid() {
    static const auto grid = [] {
        auto cells = std::make_unique<data::ElevationGridCells>();
        for (int x = 0; x < data::GridColumns; ++x) {
            for (int y = 0; y < data::GridRows; ++y) {
                cells->Set(x, y, 1000 + 7 * x - 3 * y);
            }
        }
        return cells;
    }();
    return *grid;
}

// A grid file's samples are its cells as 30 m squares, the length the line's in metres, and
// beyond the grid there is no data.
TEST(GridFileProfile, SamplesCellsAsThirtyMetreSquares) {
    const Profile slanted = GridFileProfile(Grid(), {{10.5, 10.5}, {40.5, 50.5}});
    EXPECT_DOUBLE_EQ(slanted.begins.length, 50 * 30);
    EXPECT_FALSE(slanted.begins.geodesic);
    ASSERT_EQ(slanted.samples.size(), 71U);  // 30 across and 40 down, and the first
    ASSERT_EQ(slanted.begins.count, 71);
    double before = -1;
    for (const auto& sample : slanted.samples) {
        const int x = static_cast<int>(std::floor(sample.column));
        const int y = static_cast<int>(std::floor(sample.row));
        EXPECT_EQ(sample.value, 1000 + 7 * x - 3 * y);
        // Straight from the start, 30 m a cell.
        EXPECT_NEAR(sample.distance, 30 * std::hypot(sample.column - 10.5, sample.row - 10.5),
                    1e-9);
        EXPECT_DOUBLE_EQ(sample.ground.x, sample.column * 30);
        EXPECT_DOUBLE_EQ(sample.ground.y, (data::GridRows - sample.row) * 30);
        EXPECT_GT(sample.distance, before);
        before = sample.distance;
    }

    const Profile bent = GridFileProfile(Grid(), {{-2.5, 3.5}, {2.5, 3.5}, {2.5, 7.5}});
    EXPECT_DOUBLE_EQ(bent.begins.length, 9 * 30);
    ASSERT_EQ(bent.samples.size(), 10U);  // 6 along the row, then 4 more down
    for (const auto& sample : bent.samples) {
        EXPECT_EQ(sample.value.has_value(), sample.column >= 0) << sample.column;
    }
    // Past the bend, the distance runs round it.
    EXPECT_DOUBLE_EQ(bent.samples.back().distance, 30 * (5 + 3.75));
}

Profile MadeProfile(const std::vector<std::optional<double>>& values, double step) {
    Profile profile;
    double distance = 0;
    for (const auto& value : values) {
        profile.samples.push_back(
            {distance, distance, 0, {distance, 2 * distance}, value, std::nullopt});
        distance += step;
    }
    profile.begins = {static_cast<int>(values.size()), 1, distance - step, true};
    return profile;
}

// Lowest, highest, ascent and descent over the samples with data; a gap breaks the rises; the
// steepest slope in the ground's metres, where it is: 10 apart, six samples run 50, and a
// slope runs over 2 * 50 / 6, two samples here, with data all the way (15 to 4).
TEST(ProfileSummary, CountsRisesBetweenNeighboursWithData) {
    Profile profile = MadeProfile({10, 20, std::nullopt, 15, 3, 4}, 10);
    ProfileSummary summary = Summarise(profile);
    ASSERT_TRUE(summary.lowest && summary.highest && summary.steepest);
    EXPECT_EQ(summary.lowest->value, 3);
    EXPECT_EQ(summary.lowest->distance, 40);
    EXPECT_EQ(summary.highest->value, 20);
    EXPECT_EQ(summary.highest->distance, 10);
    EXPECT_EQ(summary.ascent, 10 + 1);
    EXPECT_EQ(summary.descent, 12);
    EXPECT_DOUBLE_EQ(*summary.steepest, -11.0 / 20);
    EXPECT_EQ(summary.steepestAt, 40);

    profile.elevationMetres = 0.3048;
    profile.distanceMetres = 2;
    EXPECT_DOUBLE_EQ(*Summarise(profile).steepest, -11 * 0.3048 / 40);
    profile.distanceMetres = std::nullopt;
    EXPECT_FALSE(Summarise(profile).steepest);
    EXPECT_FALSE(Summarise(MadeProfile({std::nullopt, std::nullopt}, 5)).lowest);
}

// Samples a fraction of a pixel apart are not a cliff: the slope runs over about a pixel
// (twice the length over the samples), never across a gap.
TEST(ProfileSummary, SlopesRunOverAboutAPixel) {
    Profile profile = MadeProfile({0, 5, 6, 7}, 1);
    const double distances[] = {0, 1, 10, 20};
    for (std::size_t i = 0; i < 4; ++i) {
        profile.samples[i].distance = distances[i];
    }
    profile.begins.length = 20;  // a slope runs over 10 at least
    ProfileSummary summary = Summarise(profile);
    ASSERT_TRUE(summary.steepest);
    EXPECT_DOUBLE_EQ(*summary.steepest, 0.6);
    EXPECT_DOUBLE_EQ(summary.steepestAt, 5);
    profile.samples[2].value.reset();
    summary = Summarise(profile);
    EXPECT_FALSE(summary.steepest);
}

TEST(ProfileSummary, FindsTheSampleNearADistanceAndAPlace) {
    const Profile profile = MadeProfile({1, 2, 3, 4}, 10);
    EXPECT_EQ(NearestSample(profile, -5), 0U);
    EXPECT_EQ(NearestSample(profile, 14.9), 1U);
    EXPECT_EQ(NearestSample(profile, 15.1), 2U);
    EXPECT_EQ(NearestSample(profile, 99), 3U);
    EXPECT_FALSE(NearestSample(Profile{}, 3));
    const GridOrigin grid;  // a grid file: map points are cells
    EXPECT_EQ(SampleNear(profile, grid, {19, 1}, 2), 2U);
    EXPECT_FALSE(SampleNear(profile, grid, {15, 3}, 2));
}

TEST(ProfileSummary, MapPointsAndRasterPixelsAreTheViewsOwn) {
    GridOrigin origin;
    origin.raster = RasterFacts{};
    origin.view = {100.25, 40, 2.5, 0.5, 492, 563};
    const PixelPoint pixel = PixelOfMapPoint(origin, {10.5, 20.5});
    EXPECT_DOUBLE_EQ(pixel[0], 100.25 + 10.5 * 2.5);
    EXPECT_DOUBLE_EQ(pixel[1], 40 + 20.5 * 0.5);
    const PixelPoint back = MapPointOfPixel(origin, pixel);
    EXPECT_DOUBLE_EQ(back[0], 10.5);
    EXPECT_DOUBLE_EQ(back[1], 20.5);
}

// Read back, the text gives the same numbers to the last bit, with '.' decimals under a locale
// that writes ','; a field without a value is empty.
TEST(ProfileCsv, ReadsBackAsTheSamplesWithUnitsInItsHeader) {
    Profile profile = MadeProfile({1 / 3.0, std::nullopt, -12.75}, 1234.5678);
    profile.samples[0].lonLat = std::array{-119.123456789, 36.6 + 1e-11};
    profile.elevationUnit = "ft";
    const char* const before = std::setlocale(LC_ALL, nullptr);
    const std::string saved = before != nullptr ? before : "C";
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    const std::string csv = ProfileCsv(profile);
    std::setlocale(LC_ALL, saved.c_str());

    std::istringstream lines(csv);
    std::string header;
    std::getline(lines, header);
    EXPECT_EQ(header,
              "distance (m),x (m),y (m),longitude (degrees),latitude (degrees),elevation (ft)");
    for (const auto& sample : profile.samples) {
        std::string line;
        ASSERT_TRUE(std::getline(lines, line));
        std::vector<std::optional<double>> fields;
        std::istringstream row(line);
        for (std::string field; std::getline(row, field, ',');) {
            double value = 0;
            const auto [end, error] =
                std::from_chars(field.data(), field.data() + field.size(), value);
            fields.push_back(field.empty() ? std::nullopt : std::optional(value));
            EXPECT_TRUE(field.empty() ||
                        (error == std::errc() && end == field.data() + field.size()))
                << field;
        }
        if (line.back() == ',') {
            fields.push_back(std::nullopt);
        }
        ASSERT_EQ(fields.size(), 6U) << line;
        EXPECT_EQ(fields[0], sample.distance);
        EXPECT_EQ(fields[1], sample.ground.x);
        EXPECT_EQ(fields[2], sample.ground.y);
        EXPECT_EQ(fields[3], sample.lonLat ? std::optional((*sample.lonLat)[0]) : std::nullopt);
        EXPECT_EQ(fields[4], sample.lonLat ? std::optional((*sample.lonLat)[1]) : std::nullopt);
        EXPECT_EQ(fields[5], sample.value);
    }
    std::string rest;
    EXPECT_FALSE(std::getline(lines, rest));
}

}  // namespace
