// The converter on tiny rasters that GDAL itself makes here: each converted grid is read back
// with the viewer's own reader and compared whole; then the program's errors.

#include <gdal.h>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "converter/GridConversion.h"
#include "data/GridFileReader.h"
#include "fakes/RecordingWindow.h"

namespace {

namespace fs = std::filesystem;
using converter::GridColumns;
using converter::GridRows;

// A raster of `width` x `height` pixels whose value at (column, row) is value(column, row),
// written by GDAL with the given driver; georeferenced with 30-unit pixels from (1000, 9000).
void MakeRaster(const std::string& path, const char* driver, int width, int height,
                GDALDataType type, const std::function<double(int, int)>& value,
                std::optional<double> noData = std::nullopt) {
    GDALAllRegister();
    GDALDatasetH memory =
        GDALCreate(GDALGetDriverByName("MEM"), "", width, height, 1, type, nullptr);
    const double transform[6] = {1000, 30, 0, 9000, 0, -30};
    GDALSetGeoTransform(memory, const_cast<double*>(transform));
    GDALRasterBandH band = GDALGetRasterBand(memory, 1);
    if (noData) {
        GDALSetRasterNoDataValue(band, *noData);
    }
    std::vector<double> pixels(static_cast<std::size_t>(width) * height);
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            pixels[static_cast<std::size_t>(row) * width + column] = value(column, row);
        }
    }
    ASSERT_EQ(GDALRasterIO(band, GF_Write, 0, 0, width, height, pixels.data(), width, height,
                           GDT_Float64, 0, 0),
              CE_None);
    GDALDatasetH copy = GDALCreateCopy(GDALGetDriverByName(driver), path.c_str(), memory, FALSE,
                                       nullptr, nullptr, nullptr);
    ASSERT_NE(copy, nullptr) << CPLGetLastErrorMsg();
    GDALClose(copy);
    GDALClose(memory);
}

converter::ConversionOptions From(const std::string& source) {
    converter::ConversionOptions options;
    options.source = source;
    return options;
}

class Converter : public testing::Test {
  protected:
    void TearDown() override { fs::remove_all(folder_); }

    std::string PathOf(const std::string& name) const { return (folder_ / name).string(); }

    // Converts and reads the grid back with the viewer's reader, which must read it whole.
    std::vector<std::int32_t> ConvertAndRead(converter::ConversionOptions options) {
        options.output = PathOf("grid.txt");
        const auto result = converter::ConvertToGrid(options);
        if (const auto* error = std::get_if<converter::ConversionError>(&result)) {
            ADD_FAILURE() << error->message;
            return {};
        }
        report = std::get<converter::ConversionReport>(result);
        auto state = std::make_unique<data::ElevationState>();
        fakes::RecordingProgressBar progress;
        EXPECT_TRUE(data::ReadElevationGridFile(options.output, *state, progress).Complete());
        const auto cells = state->ElevationGrid.Cells();
        return {cells.begin(), cells.end()};
    }

    // The grid the viewer should hold: cell (x, y) is expected(x, y).
    static std::vector<std::int32_t> GridOf(const std::function<std::int32_t(int, int)>& expected) {
        std::vector<std::int32_t> cells(static_cast<std::size_t>(GridColumns) * GridRows);
        for (int x = 0; x < GridColumns; ++x) {
            for (int y = 0; y < GridRows; ++y) {
                cells[static_cast<std::size_t>(x) * GridRows + y] = expected(x, y);
            }
        }
        return cells;
    }

    converter::ConversionReport report;
    fs::path folder_ = [] {
        const fs::path path =
            fs::temp_directory_path() / ("converter-" + std::to_string(::getpid()));
        fs::create_directories(path);
        return path;
    }();
};

// A small GeoTIFF of float elevations with a no-data value: not enlarged, padded with 0,
// values rounded to the nearest whole number, no-data as 0.
TEST_F(Converter, SmallFloatGeoTiffWithNoData) {
    const double values[3][4] = {{10.4, 10.5, -2.5, -9999}, {0, 1, 2, 3}, {1e12, -1e12, 7, 8}};
    MakeRaster(
        PathOf("small.tif"), "GTiff", 4, 3, GDT_Float64, [&](int c, int r) { return values[r][c]; },
        -9999);
    const auto cells = ConvertAndRead(From(PathOf("small.tif")));
    const std::int32_t expected[3][4] = {
        {10, 11, -3, 0}, {0, 1, 2, 3}, {INT32_MAX, INT32_MIN, 7, 8}};
    EXPECT_EQ(cells, GridOf([&](int x, int y) { return x < 4 && y < 3 ? expected[y][x] : 0; }));
    EXPECT_EQ(report.columnsTaken, 4);
    EXPECT_EQ(report.rowsTaken, 3);
    EXPECT_EQ(report.noDataCells, 1);
    EXPECT_EQ(report.clampedCells, 2);
}

// An ESRI ASCII grid exactly the grid's size: copied cell for cell, scaled from feet.
TEST_F(Converter, AsciiGridScaledFromFeet) {
    const auto feet = [](int c, int r) { return 1000.0 + c * 3 + r; };
    MakeRaster(PathOf("feet.asc"), "AAIGrid", GridColumns, GridRows, GDT_Int32, feet);
    converter::ConversionOptions options = From(PathOf("feet.asc"));
    options.scaleFactor = 0.3048;
    const auto cells = ConvertAndRead(options);
    EXPECT_EQ(cells, GridOf([&](int x, int y) {
                  return static_cast<std::int32_t>(std::round(feet(x, y) * 0.3048));
              }));
    EXPECT_EQ(report.resampling, "nearest");
}

// Twice the grid's size each way: each cell is the average of its 2 x 2 pixels.
TEST_F(Converter, LargeRasterIsAveraged) {
    const auto value = [](int c, int r) { return c * 4.0 + r * 2.0; };
    MakeRaster(PathOf("large.tif"), "GTiff", 2 * GridColumns, 2 * GridRows, GDT_Float32, value);
    const auto cells = ConvertAndRead(From(PathOf("large.tif")));
    EXPECT_EQ(cells, GridOf([&](int x, int y) {
                  const double mean = (value(2 * x, 2 * y) + value(2 * x + 1, 2 * y) +
                                       value(2 * x, 2 * y + 1) + value(2 * x + 1, 2 * y + 1)) /
                                      4;
                  return static_cast<std::int32_t>(std::round(mean));
              }));
    EXPECT_EQ(report.resampling, "average");
}

// Windows at full resolution: in pixels, and the same region in georeferenced coordinates.
TEST_F(Converter, WindowsInPixelsAndInCoordinates) {
    const auto value = [](int c, int r) { return c * 1000.0 + r; };
    MakeRaster(PathOf("wide.tif"), "GTiff", 600, 700, GDT_Int32, value);
    const auto expected =
        GridOf([&](int x, int y) { return static_cast<std::int32_t>(value(x + 10, y + 20)); });
    converter::ConversionOptions pixels = From(PathOf("wide.tif"));
    pixels.sourceWindow = converter::PixelWindow{10, 20, GridColumns, GridRows};
    EXPECT_EQ(ConvertAndRead(pixels), expected);

    converter::ConversionOptions projected = From(PathOf("wide.tif"));
    projected.projectedWindow =
        converter::ProjectedWindow{1000 + 10 * 30, 9000 - 20 * 30, 1000 + (10 + GridColumns) * 30.0,
                                   9000 - (20 + GridRows) * 30.0};
    EXPECT_EQ(ConvertAndRead(projected), expected);
}

struct ProgramRun {
    int exitCode;
    std::string output;  // standard error and output together
};

ProgramRun RunConverter(const std::string& arguments) {
    const std::string command = std::string(CONVERTER_PROGRAM) + " -q " + arguments + " 2>&1";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    std::string output;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        output += buffer;
    }
    const int status = ::pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

// Each failure: one line naming the file and the reason, a non-zero exit, and no output file,
// partial or whole, left in the output's folder.
TEST_F(Converter, ErrorsNameTheFileAndLeaveNothingBehind) {
    MakeRaster(PathOf("ok.tif"), "GTiff", 8, 8, GDT_Int16, [](int, int) { return 5; });
    const std::string out = PathOf("out/grid.txt");
    fs::create_directories(PathOf("out"));
    const struct {
        std::string arguments;
        int exitCode;
        std::string message;
    } cases[] = {
        {PathOf("missing.tif") + " " + out, 1,
         "elevation-convert: " + PathOf("missing.tif") + ": No such file or directory\n"},
        {"-b 2 " + PathOf("ok.tif") + " " + out, 1,
         "elevation-convert: " + PathOf("ok.tif") + ": band 2 does not exist (the raster has 1)\n"},
        {"-srcwin 4 4 8 8 " + PathOf("ok.tif") + " " + out, 1,
         "elevation-convert: " + PathOf("ok.tif") +
             ": the window 4 4 8 8 lies outside the raster (8 x 8 pixels)\n"},
        {PathOf("ok.tif") + " " + PathOf("no/such/folder/grid.txt"), 1,
         "elevation-convert: " + PathOf("no/such/folder/grid.txt") +
             ": cannot be written: No such file or directory\n"},
        {"-r sideways " + PathOf("ok.tif") + " " + out, 1,
         "elevation-convert: " + PathOf("ok.tif") + ": unknown resampling method \"sideways\"\n"},
        {PathOf("ok.tif"), 2,
         "elevation-convert: a SOURCE raster and an OUTPUT file are needed\n"
         "Try 'elevation-convert --help'.\n"},
    };
    for (const auto& c : cases) {
        const ProgramRun run = RunConverter(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments;
        EXPECT_EQ(run.output, c.message) << c.arguments;
        EXPECT_TRUE(fs::is_empty(PathOf("out"))) << c.arguments;
    }
    const ProgramRun fine = RunConverter(PathOf("ok.tif") + " " + out);
    EXPECT_EQ(fine.exitCode, 0);
    EXPECT_EQ(fine.output,
              "elevation-convert: the raster fills 8 x 8 cells of the 492 x 563 grid from its "
              "top left; the rest of " +
                  out + " is 0 (no data)\n");
    EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(PathOf("out")), {}),
              std::vector<fs::path>{out});
}

}  // namespace
