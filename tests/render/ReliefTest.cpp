// The relief of a lattice of elevations against gdaldem run on the same elevations: hillshade,
// light from all sides and slope, at the raster's edges, next to voids and inside a larger
// raster whose cells around the lattice are known.

#include "render/Relief.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Hills, a ridge and a few steep steps: every way a slope can face, gentle and steep.
double Terrain(int x, int y) {
    return 800 + 300 * std::sin(x * 0.21) * std::cos(y * 0.17) + 12.5 * x - 7.25 * y +
           (((x * 7 + y * 13) % 11 == 0) ? 90 : 0) + 40 * std::sin((x + y) * 0.9);
}

struct Raster {
    int width;
    int height;
    double cellWidth;
    double cellHeight;
    std::function<bool(int, int)> isVoid;
};

constexpr double kNoData = -9999;

class Gdaldem {
  public:
    Gdaldem() : folder_(fs::temp_directory_path() / ("relief-test-" + std::to_string(::getpid()))) {
        fs::create_directories(folder_);
    }
    ~Gdaldem() { fs::remove_all(folder_); }
    Gdaldem(const Gdaldem&) = delete;
    Gdaldem& operator=(const Gdaldem&) = delete;

    // gdaldem MODE with ARGUMENTS on the raster, written as an ESRI ASCII grid in metres, read
    // back row by row; nothing where gdaldem writes its no-data value.
    std::vector<std::optional<double>> Run(const Raster& raster, const std::string& mode,
                                           const std::string& arguments) const {
        const fs::path source = folder_ / "source.asc";
        const fs::path result = folder_ / "result.asc";
        WriteGrid(raster, source);
        const std::string command = "gdaldem " + mode + " -q -of AAIGrid -compute_edges " +
                                    arguments + " " + source.string() + " " + result.string();
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return ReadGrid(result, raster.width * raster.height);
    }

  private:
    static void WriteGrid(const Raster& raster, const fs::path& path) {
        std::ofstream out(path);
        out.precision(17);
        out << "ncols " << raster.width << "\nnrows " << raster.height
            << "\nxllcorner 500000\nyllcorner 4600000\ndx " << raster.cellWidth << "\ndy "
            << raster.cellHeight << "\nNODATA_value " << kNoData << "\n";
        for (int y = 0; y < raster.height; ++y) {
            for (int x = 0; x < raster.width; ++x) {
                out << (raster.isVoid(x, y) ? kNoData : Terrain(x, y)) << ' ';
            }
            out << '\n';
        }
    }
    static std::vector<std::optional<double>> ReadGrid(const fs::path& path, int cells) {
        std::ifstream in(path);
        // The header's lines up to the no-data value, which gdaldem always sets.
        std::string key;
        double noData = 0;
        while (key != "NODATA_value" && in >> key >> noData) {
        }
        EXPECT_EQ(key, "NODATA_value");
        std::vector<std::optional<double>> values;
        for (double value = 0; static_cast<int>(values.size()) < cells && in >> value;) {
            values.push_back(value == noData ? std::nullopt : std::optional(value));
        }
        EXPECT_EQ(static_cast<int>(values.size()), cells);
        return values;
    }

    fs::path folder_;
};

// The lattice of `columns` x `rows` cells from (left, top) of the raster, with the ring around
// it taken from the raster where it lies inside.
render::ReliefGround Lattice(const Raster& raster, int left, int top, int columns, int rows) {
    render::ReliefGround ground(columns, rows, raster.cellWidth, raster.cellHeight);
    for (int y = -1; y <= rows; ++y) {
        for (int x = -1; x <= columns; ++x) {
            const int rx = left + x;
            const int ry = top + y;
            if (rx < 0 || ry < 0 || rx >= raster.width || ry >= raster.height) {
                continue;  // beyond, as every cell starts
            }
            if (raster.isVoid(rx, ry)) {
                ground.SetNoData(x, y);
            } else {
                ground.Set(x, y, Terrain(rx, ry));
            }
        }
    }
    return ground;
}

struct Case {
    const char* name;
    Raster raster;
    // The lattice's window of the raster.
    int left;
    int top;
    int columns;
    int rows;
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

bool NoVoid(int, int) {
    return false;
}

const Case kCases[] = {
    {"whole raster of square cells", {61, 47, 30, 30, NoVoid}, 0, 0, 61, 47},
    {"whole raster of cells wider than high", {50, 40, 27.5, 41, NoVoid}, 0, 0, 50, 40},
    {"whole raster with voids and a void at its edge",
     {57, 43, 30, 30,
      [](int x, int y) { return (x > 20 && x < 26 && y > 10 && y < 14) || (x == 0 && y == 5); }},
     0,
     0,
     57,
     43},
    {"inside a larger raster", {70, 60, 30, 30, NoVoid}, 9, 7, 40, 33},
    {"touching the raster's north-east corner only", {70, 60, 25, 35, NoVoid}, 30, 0, 40, 30},
    {"inside a raster with voids beside the window",
     {70, 60, 30, 30, [](int x, int y) { return x == 8 || y == 40; }},
     9,
     7,
     40,
     33},
};

class Relief : public testing::TestWithParam<Case> {
  protected:
    // Every cell of the lattice against gdaldem's on the whole raster: the count that differs
    // by more than `tolerance`, and that the same cells have no data.
    template <class Ours>
    void ExpectNearGdaldem(const Ours& ours, const std::string& mode, const std::string& arguments,
                           double tolerance) const {
        const Case& c = GetParam();
        const auto theirs = gdaldem.Run(c.raster, mode, arguments);
        int differing = 0;
        for (int y = 0; y < c.rows; ++y) {
            for (int x = 0; x < c.columns; ++x) {
                const auto their =
                    theirs[static_cast<std::size_t>((c.top + y) * c.raster.width + c.left + x)];
                const auto our = ours(x, y);
                ASSERT_EQ(our.has_value(), their.has_value()) << x << "," << y;
                if (our && std::abs(*our - *their) > tolerance) {
                    ADD_FAILURE() << mode << " " << arguments << " at " << x << "," << y << ": "
                                  << *our << " against " << *their;
                    ++differing;
                }
            }
        }
        EXPECT_EQ(differing, 0);
    }
    static std::function<std::optional<double>(int, int)> Levels(
        const std::vector<std::uint8_t>& levels, int columns) {
        return [&levels, columns](int x, int y) -> std::optional<double> {
            const std::uint8_t level = levels[static_cast<std::size_t>(y * columns + x)];
            return level == 0 ? std::nullopt : std::optional<double>(level);
        };
    }
    render::ReliefGround Ground() const {
        const Case& c = GetParam();
        return Lattice(c.raster, c.left, c.top, c.columns, c.rows);
    }

    Gdaldem gdaldem;
};

TEST_P(Relief, HillshadeIsGdaldemsWithinOneLevel) {
    const render::ReliefGround ground = Ground();
    for (const render::Light& light :
         {render::Light{315, 45, 1}, render::Light{45, 45, 1}, render::Light{200, 30, 2.5}}) {
        const auto levels = render::HillshadeLevels(ground, light);
        ExpectNearGdaldem(Levels(levels, ground.Columns()), "hillshade",
                          "-az " + std::to_string(light.azimuth) + " -alt " +
                              std::to_string(light.altitude) + " -z " +
                              std::to_string(light.exaggeration),
                          1);
    }
}

TEST_P(Relief, LightFromAllSidesIsGdaldemsWithinOneLevel) {
    const render::ReliefGround ground = Ground();
    for (const render::Light& light : {render::Light{315, 45, 1}, render::Light{0, 60, 3}}) {
        const auto levels = render::AllSidesLevels(ground, light);
        ExpectNearGdaldem(Levels(levels, ground.Columns()), "hillshade",
                          "-multidirectional -alt " + std::to_string(light.altitude) + " -z " +
                              std::to_string(light.exaggeration),
                          1);
    }
}

TEST_P(Relief, SlopeIsGdaldemsWithinAHundredthOfADegree) {
    const render::ReliefGround ground = Ground();
    const auto slopes = render::SlopeDegrees(ground, 1);
    ExpectNearGdaldem(
        [&](int x, int y) -> std::optional<double> {
            return slopes[static_cast<std::size_t>(y * ground.Columns() + x)];
        },
        "slope", "", 0.01);
}

// The aspect against gdaldem's, and the slope of one cell as the lattice's.
TEST_P(Relief, SlopeAtOneCellFacesAsGdaldemsAspect) {
    const render::ReliefGround ground = Ground();
    const auto slopes = render::SlopeDegrees(ground, 1);
    const Case& c = GetParam();
    if (c.raster.cellWidth != c.raster.cellHeight) {
        GTEST_SKIP() << "gdaldem's aspect ignores the cells' proportions";
    }
    ExpectNearGdaldem(
        [&](int x, int y) -> std::optional<double> {
            const auto at = render::SlopeAt(ground, x, y);
            if (at) {
                EXPECT_FLOAT_EQ(static_cast<float>(at->slope),
                                *slopes[static_cast<std::size_t>(y * ground.Columns() + x)]);
            }
            // gdaldem writes -9999 on flat ground, which the ASCII grid reads as no data.
            return at && at->aspect ? at->aspect : std::nullopt;
        },
        "aspect", "", 0.01);
}

INSTANTIATE_TEST_SUITE_P(Lattices, Relief, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& param) {
                             std::string name = param.param.name;
                             for (char& c : name) {
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

TEST(CompassWord, NamesTheNearestOfEightDirections) {
    const struct {
        double aspect;
        const char* word;
    } kWords[] = {{0, "N"},    {22, "N"},  {23, "NE"},  {90, "E"},   {135, "SE"}, {180, "S"},
                  {225, "SW"}, {270, "W"}, {315, "NW"}, {337, "NW"}, {338, "N"},  {359.9, "N"}};
    for (const auto& [aspect, word] : kWords) {
        EXPECT_STREQ(render::CompassWord(aspect), word) << aspect;
    }
}

}  // namespace
