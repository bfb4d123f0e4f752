// The raster's range as the viewer's child reads it: over every pixel at full resolution, so a
// lone peak that a view's averaged cells hide still sets it, with no data, values that are not
// numbers and masked pixels left out. Checked against GDAL's own exact minimum and maximum.

#include <gdal.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "CommandOutput.h"
#include "converter/ChildIdle.h"
#include "data/ElevationState.h"
#include "exchange/ViewerExchange.h"

namespace {

namespace fs = std::filesystem;

const std::string kProgram = CONVERTER_PROGRAM;

using testsupport::Output;

struct RangeCase {
    const char* name;
    GDALDataType type;
    std::function<double(int, int)> value;
    std::optional<double> noData;
    double scale = 1;                           // the band's own scale
    std::function<bool(int, int)> masked = {};  // pixels an internal mask leaves out, when set
};

constexpr int kWidth = 300;
constexpr int kHeight = 200;

// A raster the child reads in several strips of rows (about a million pixels each).
constexpr int kTallWidth = 1024;
constexpr int kTallHeight = 4096;

void MakeRaster(const std::string& path, const RangeCase& c, int width = kWidth,
                int height = kHeight) {
    GDALAllRegister();
    GDALDatasetH raster =
        GDALCreate(GDALGetDriverByName("GTiff"), path.c_str(), width, height, 1, c.type, nullptr);
    ASSERT_NE(raster, nullptr);
    double transform[6] = {500000, 30, 0, 4000000, 0, -30};
    GDALSetGeoTransform(raster, transform);
    GDALRasterBandH band = GDALGetRasterBand(raster, 1);
    if (c.noData) {
        GDALSetRasterNoDataValue(band, *c.noData);
    }
    GDALSetRasterScale(band, c.scale);
    std::vector<double> row(static_cast<std::size_t>(width));
    std::vector<GByte> maskRow(static_cast<std::size_t>(width));
    if (c.masked) {
        ASSERT_EQ(GDALCreateMaskBand(band, GMF_PER_DATASET), CE_None);
    }
    for (int r = 0; r < height; ++r) {
        for (int x = 0; x < width; ++x) {
            row[static_cast<std::size_t>(x)] = c.value(x, r);
            maskRow[static_cast<std::size_t>(x)] = c.masked && c.masked(x, r) ? 0 : 255;
        }
        ASSERT_EQ(
            GDALRasterIO(band, GF_Write, 0, r, width, 1, row.data(), width, 1, GDT_Float64, 0, 0),
            CE_None);
        if (c.masked) {
            ASSERT_EQ(GDALRasterIO(GDALGetMaskBand(band), GF_Write, 0, r, width, 1, maskRow.data(),
                                   width, 1, GDT_Byte, 0, 0),
                      CE_None);
        }
    }
    GDALClose(raster);
}

// GDAL's exact range over the pixels it takes for data, with the band's scale; where a mask
// leaves pixels out, which GDAL's minimum and maximum do not see, the fixture's own values
// over the pixels it leaves in.
std::optional<exchange::ValueRange> Reference(const std::string& path, const RangeCase& c) {
    if (c.masked) {
        double lowest = std::numeric_limits<double>::infinity();
        double highest = -lowest;
        for (int r = 0; r < kHeight; ++r) {
            for (int x = 0; x < kWidth; ++x) {
                if (!c.masked(x, r)) {
                    lowest = std::min(lowest, c.value(x, r) * c.scale);
                    highest = std::max(highest, c.value(x, r) * c.scale);
                }
            }
        }
        return exchange::ValueRange{lowest, highest};
    }
    GDALDatasetH raster = GDALOpen(path.c_str(), GA_ReadOnly);
    double minMax[2] = {0, 0};
    CPLPushErrorHandler(CPLQuietErrorHandler);
    const CPLErr error = GDALComputeRasterMinMax(GDALGetRasterBand(raster, 1), FALSE, minMax);
    CPLPopErrorHandler();
    GDALClose(raster);
    if (error != CE_None) {
        return std::nullopt;  // GDAL found no pixel with data
    }
    return exchange::ValueRange{minMax[0] * c.scale, minMax[1] * c.scale};
}

struct Asked {
    std::vector<exchange::ChildLine> lines;
    double viewHighest = -std::numeric_limits<double>::infinity();  // of the averaged cells
};

// The child asked `lines`, all there before it reads the first: what it says, in order, and the
// highest cell of the last view.
Asked Ask(const std::string& source, const fs::path& folder,
          const std::vector<std::string>& lines) {
    const std::string requests = (folder / "requests").string();
    {
        std::ofstream file(requests);
        for (const std::string& line : lines) {
            file << line << '\n';
        }
    }
    const int shared = ::memfd_create("cells", 0);  // inherited by the child
    const auto bytes = static_cast<std::size_t>(exchange::SharedBytes(data::GridCellCount));
    EXPECT_EQ(::ftruncate(shared, static_cast<off_t>(bytes)), 0);
    const std::string said =
        Output("timeout 120 " + kProgram + " --cells-fd " + std::to_string(shared) +
               " --for-viewer " + source + " < " + requests + " 2>&1");
    Asked asked;
    void* memory = ::mmap(nullptr, bytes, PROT_READ, MAP_SHARED, shared, 0);
    const auto* cells = static_cast<const std::int32_t*>(memory);
    const auto* flags = reinterpret_cast<const std::uint8_t*>(cells + data::GridCellCount);
    for (int i = 0; i < data::GridCellCount; ++i) {
        if (flags[i] == exchange::DataFlag) {
            asked.viewHighest = std::max(asked.viewHighest, static_cast<double>(cells[i]));
        }
    }
    ::munmap(memory, bytes);
    ::close(shared);
    std::istringstream saidLines(said);
    for (std::string line; std::getline(saidLines, line);) {
        if (const auto parsed = exchange::ParseChildLine(line)) {
            asked.lines.push_back(*parsed);
        }
    }
    return asked;
}

// The child asked for the whole raster's view averaged 8 pixels a cell, then its range, then a
// pixel.
Asked AskRange(const std::string& source, const fs::path& folder) {
    return Ask(source, folder,
               {exchange::ViewRequestLine({0, 0, 8, 8, kWidth / 8 + 1, kHeight / 8 + 1}),
                exchange::RangeRequestLine(), exchange::PixelRequestLine({1, 1})});
}

// Where the first line of type `Line` stands among the lines said; the count of lines when none
// is there.
template <class Line>
std::size_t FirstOf(const Asked& asked) {
    const auto at = std::find_if(asked.lines.begin(), asked.lines.end(), [](const auto& line) {
        return std::holds_alternative<Line>(line);
    });
    return static_cast<std::size_t>(at - asked.lines.begin());
}

template <class Line>
std::vector<Line> LinesOf(const Asked& asked) {
    std::vector<Line> found;
    for (const auto& line : asked.lines) {
        if (const auto* wanted = std::get_if<Line>(&line)) {
            found.push_back(*wanted);
        }
    }
    return found;
}

double Slope(int x, int y) {
    return 3000 + 2 * x + 3 * y;
}

bool Peak(int x, int y) {
    return x == 137 && y == 71;
}

bool Pit(int x, int y) {
    return x == 211 && y == 150;
}

TEST(RasterRange, EqualsGdalsExactRangeOverThePixelsWithData) {
    const RangeCase cases[] = {
        {"lone peak", GDT_Int16, [](int x, int y) { return Peak(x, y) ? 8500 : Slope(x, y); },
         std::nullopt},
        {"no-data pit", GDT_Int16,
         [](int x, int y) { return Peak(x, y)  ? 9999
                                   : Pit(x, y) ? -9999
                                               : Slope(x, y); }, -9999},
        {"not a number and a float peak", GDT_Float32,
         [](int x, int y) {
             return Peak(x, y) ? 8500.25 : Pit(x, y) ? std::nan("") : Slope(x, y) + 0.5;
         },
         -32768},
        {"decimetres", GDT_Int16,
         [](int x, int y) { return Peak(x, y)  ? 20000
                                   : Pit(x, y) ? -500
                                               : Slope(x, y); },
         std::nullopt, 0.1},
        {"masked peak", GDT_Int16,
         [](int x, int y) { return Peak(x, y)  ? 9000
                                   : Pit(x, y) ? 100
                                               : Slope(x, y); },
         std::nullopt, 1, [](int x, int y) { return Peak(x, y); }},
        {"no pixel with data", GDT_Int16, [](int, int) { return -1; }, -1},
    };
    const fs::path folder = fs::temp_directory_path() / ("range-test-" + std::to_string(getpid()));
    fs::create_directories(folder);
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = (folder / "raster.tif").string();
        fs::remove(source);
        fs::remove(source + ".msk");
        MakeRaster(source, c);
        const Asked asked = AskRange(source, folder);
        const auto answers = LinesOf<exchange::RangeAnswer>(asked);
        ASSERT_EQ(answers.size(), 1u);
        const auto expected = Reference(source, c);
        EXPECT_EQ(answers[0].range, expected);
        // The averaged view hides the extremes that the range keeps.
        if (expected) {
            EXPECT_LT(asked.viewHighest, expected->highest);
        }
        const auto progress = LinesOf<exchange::RangeProgress>(asked);
        ASSERT_FALSE(progress.empty());
        EXPECT_EQ(progress.back().permille, exchange::ProgressScale);
        // The range is read between requests: the pixel asked after it is answered first.
        EXPECT_TRUE(std::holds_alternative<exchange::RangeAnswer>(asked.lines.back()));
        EXPECT_LT(FirstOf<exchange::PixelValue>(asked), FirstOf<exchange::RangeAnswer>(asked));
    }
    fs::remove_all(folder);
}

// gdalinfo -mm, the tool a user would check with, agrees on the lone peak.
TEST(RasterRange, LonePeakAgreesWithGdalinfo) {
    const RangeCase peak{"lone peak", GDT_Int16,
                         [](int x, int y) { return Peak(x, y) ? 8500 : Slope(x, y); },
                         std::nullopt};
    const fs::path folder =
        fs::temp_directory_path() / ("range-info-test-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const std::string source = (folder / "raster.tif").string();
    MakeRaster(source, peak);
    const auto answers = LinesOf<exchange::RangeAnswer>(AskRange(source, folder));
    const std::string info = Output("gdalinfo -mm " + source);
    const auto at = info.find("Computed Min/Max=");
    ASSERT_NE(at, std::string::npos) << info;
    double lowest = 0;
    double highest = 0;
    ASSERT_EQ(std::sscanf(info.c_str() + at, "Computed Min/Max=%lf,%lf", &lowest, &highest), 2);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].range, (exchange::ValueRange{lowest, highest}));
    fs::remove_all(folder);
}

// A raster read in several strips: the requests that wait while its range is read are answered
// between the strips, before the range, which stays exact.
TEST(RasterRange, RequestsWaitingDuringTheRangeAreAnsweredBeforeIt) {
    const RangeCase peak{"lone peak", GDT_Int16,
                         [](int x, int y) { return x == 900 && y == 3900 ? 8500 : Slope(x, y); },
                         std::nullopt};
    const fs::path folder =
        fs::temp_directory_path() / ("range-between-test-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const std::string source = (folder / "raster.tif").string();
    MakeRaster(source, peak, kTallWidth, kTallHeight);
    const Asked asked = Ask(
        source, folder,
        {exchange::RangeRequestLine(), exchange::ViewRequestLine({0, 0, 8, 8, kTallWidth / 8, 500}),
         exchange::ProfileRequestLine({{{0.5, 0.5}, {20.5, 10.5}}}),
         exchange::PixelRequestLine({900, 3900})});
    const std::size_t range = FirstOf<exchange::RangeAnswer>(asked);
    ASSERT_LT(range, asked.lines.size());
    EXPECT_LT(FirstOf<exchange::CellsFollow>(asked), range);
    EXPECT_LT(FirstOf<exchange::ProfileBegins>(asked), range);
    EXPECT_LT(FirstOf<exchange::PixelValue>(asked), range);
    const auto pixels = LinesOf<exchange::PixelValue>(asked);
    ASSERT_EQ(pixels.size(), 1u);
    EXPECT_EQ(pixels[0].value, 8500);
    // Read in steps, each told, and exact at the end.
    EXPECT_GT(LinesOf<exchange::RangeProgress>(asked).size(), 1u);
    const auto answers = LinesOf<exchange::RangeAnswer>(asked);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].range, Reference(source, peak));
    fs::remove_all(folder);
}

// What the child says, parsed, from a stream written so far.
std::vector<exchange::ChildLine> SaidIn(std::FILE* said) {
    std::rewind(said);
    std::vector<exchange::ChildLine> lines;
    char line[256];
    while (std::fgets(line, sizeof line, said) != nullptr) {
        std::string text(line);
        text.pop_back();
        if (const auto parsed = exchange::ParseChildLine(text)) {
            lines.push_back(*parsed);
        }
    }
    std::fseek(said, 0, SEEK_END);
    return lines;
}

// An idle step reads one strip of the range, not the rest of it: the child looks at its input
// again after each.
TEST(RasterRange, AnIdleStepReadsOneStripOfTheRange) {
    const RangeCase slope{"slope", GDT_Int16, Slope, std::nullopt};
    const fs::path folder =
        fs::temp_directory_path() / ("range-step-test-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const std::string source = (folder / "raster.tif").string();
    MakeRaster(source, slope, kTallWidth, kTallHeight);
    GDALDatasetH raster = GDALOpen(source.c_str(), GA_ReadOnly);
    ASSERT_NE(raster, nullptr);
    std::FILE* said = std::tmpfile();
    converter::ChildIdle idle(GDALGetRasterBand(raster, 1), false, said);
    EXPECT_FALSE(idle.Pending());
    idle.AskRange();
    idle.Viewed({100, 3000, 1, 1, 492, 563});  // read around only once the range is read
    idle.Step();
    const auto first = SaidIn(said);
    ASSERT_EQ(first.size(), 1u);
    const auto* progress = std::get_if<exchange::RangeProgress>(&first[0]);
    ASSERT_NE(progress, nullptr);
    EXPECT_GT(progress->permille, 0);
    EXPECT_LT(progress->permille, exchange::ProgressScale);
    EXPECT_TRUE(idle.Pending());
    idle.FinishOwed();
    EXPECT_FALSE(idle.Pending());
    const auto all = SaidIn(said);
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.back(), exchange::ChildLine(exchange::RangeAnswer{Reference(source, slope)}));
    std::fclose(said);
    GDALClose(raster);
    fs::remove_all(folder);
}

}  // namespace
