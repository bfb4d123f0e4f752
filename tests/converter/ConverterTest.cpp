// The converter on tiny rasters that GDAL itself makes here: each converted grid is read back
// with the viewer's own reader and compared whole; then the program's errors.

#include <cpl_conv.h>
#include <gdal.h>
#include <gtest/gtest.h>
#include <ogr_srs_api.h>

#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "converter/GridConversion.h"
#include "converter/OutputFile.h"
#include "converter/ProgressLine.h"
#include "data/ElevationState.h"
#include "data/GridFileReader.h"
#include "exchange/ViewerExchange.h"
#include "fakes/RecordingWindow.h"

namespace {

namespace fs = std::filesystem;
using converter::GridColumns;
using converter::GridRows;

// A raster of `width` x `height` pixels whose value at (column, row) is value(column, row),
// written by GDAL with the given driver; georeferenced with 30-unit pixels from (1000, 9000).
struct RasterExtras {
    std::optional<double> noData;
    std::array<double, 6> transform{1000, 30, 0, 9000, 0, -30};
    const char* srs = nullptr;  // e.g. "EPSG:4326"
    double scale = 1;           // the band's own scale and offset
    double offset = 0;
    const char* unit = nullptr;  // the band's unit type, e.g. "ft"
};

// The default extras in the coordinate system `srs`, with the band's unit type `unit`.
RasterExtras InSystem(const char* srs, const char* unit = nullptr) {
    RasterExtras extras;
    extras.srs = srs;
    extras.unit = unit;
    return extras;
}

void MakeRaster(const std::string& path, const char* driver, int width, int height,
                GDALDataType type, const std::function<double(int, int)>& value,
                const RasterExtras& extras = {}) {
    GDALAllRegister();
    GDALDatasetH memory =
        GDALCreate(GDALGetDriverByName("MEM"), "", width, height, 1, type, nullptr);
    GDALSetGeoTransform(memory, const_cast<double*>(extras.transform.data()));
    if (extras.srs != nullptr) {
        OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
        OSRSetFromUserInput(srs, extras.srs);
        GDALSetSpatialRef(memory, srs);
        OSRDestroySpatialReference(srs);
    }
    GDALRasterBandH band = GDALGetRasterBand(memory, 1);
    if (extras.noData) {
        GDALSetRasterNoDataValue(band, *extras.noData);
    }
    if (extras.scale != 1 || extras.offset != 0) {
        GDALSetRasterScale(band, extras.scale);
        GDALSetRasterOffset(band, extras.offset);
    }
    if (extras.unit != nullptr) {
        GDALSetRasterUnitType(band, extras.unit);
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

// A device of the test's own, never the system's: were the output rules broken, /dev/null itself
// would be replaced. A character device like /dev/null where the test may make one (as root),
// else a named pipe, which the rules refuse alike.
// Points of UTM zone 33 north (EPSG:32633) in longitude and latitude, as OGR in this process
// gives them: the answer a reader of the raster's own system must match.
std::vector<std::array<double, 2>> UtmZone33InDegrees(std::vector<std::array<double, 2>> points) {
    OGRSpatialReferenceH utm = OSRNewSpatialReference(nullptr);
    OGRSpatialReferenceH geographic = OSRNewSpatialReference(nullptr);
    OSRSetFromUserInput(utm, "EPSG:32633");
    OSRSetFromUserInput(geographic, "EPSG:4326");
    OSRSetAxisMappingStrategy(utm, OAMS_TRADITIONAL_GIS_ORDER);
    OSRSetAxisMappingStrategy(geographic, OAMS_TRADITIONAL_GIS_ORDER);
    OGRCoordinateTransformationH toDegrees = OCTNewCoordinateTransformation(utm, geographic);
    for (auto& [x, y] : points) {
        if (!OCTTransform(toDegrees, 1, &x, &y, nullptr)) {
            x = y = std::numeric_limits<double>::quiet_NaN();
        }
    }
    OCTDestroyCoordinateTransformation(toDegrees);
    OSRDestroySpatialReference(utm);
    OSRDestroySpatialReference(geographic);
    return points;
}

void MakeDevice(const std::string& path) {
    if (::mknod(path.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0) {
        ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0);
    }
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
    MakeRaster(PathOf("small.tif"), "GTiff", 4, 3, GDT_Float64,
               [&](int c, int r) { return values[r][c]; }, {.noData = -9999});
    const auto cells = ConvertAndRead(From(PathOf("small.tif")));
    const std::int32_t expected[3][4] = {
        {10, 11, -3, 0}, {0, 1, 2, 3}, {INT32_MAX, INT32_MIN, 7, 8}};
    EXPECT_EQ(cells, GridOf([&](int x, int y) { return x < 4 && y < 3 ? expected[y][x] : 0; }));
    EXPECT_EQ(report.plan.columns, 4);
    EXPECT_EQ(report.plan.rows, 3);
    EXPECT_EQ(report.lowest, INT32_MIN);
    EXPECT_EQ(report.highest, INT32_MAX);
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

// An ESRI ASCII grid declares its no-data in double precision, GDAL reads its floats in single
// precision, and averaging keeps what it read: the no-data cells are 0 all the same.
TEST_F(Converter, NoDataOfSinglePrecisionAsciiGridAveraged) {
    constexpr int kSize = 600;  // shrunk to 492 x 492 by averaging
    std::ofstream grid(PathOf("float.asc"));
    grid << "ncols " << kSize << "\nnrows " << kSize
         << "\nxllcorner 0\nyllcorner 0\ncellsize 30\nNODATA_value -3.40282346639e+38\n";
    for (int row = 0; row < kSize; ++row) {
        for (int column = 0; column < kSize; ++column) {
            grid << (column < kSize / 2 ? "-3.40282346639e+38 " : "7.25 ");
        }
        grid << "\n";
    }
    grid.close();
    const auto cells = ConvertAndRead(From(PathOf("float.asc")));
    EXPECT_EQ(report.clampedCells, 0);
    EXPECT_GT(report.noDataCells, 0);
    EXPECT_EQ(std::count(cells.begin(), cells.end(), 7) + std::count(cells.begin(), cells.end(), 0),
              static_cast<std::ptrdiff_t>(cells.size()));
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
    pixels.translateArguments = {"-srcwin", "10", "20", "492", "563"};
    EXPECT_EQ(ConvertAndRead(pixels), expected);

    converter::ConversionOptions projected = From(PathOf("wide.tif"));
    projected.translateArguments = {"-projwin", "1300", "8400", std::to_string(1000 + 502 * 30),
                                    std::to_string(9000 - 583 * 30)};
    EXPECT_EQ(ConvertAndRead(projected), expected);
}

const std::string kTryHelp = "Try 'elevation-convert --help'.\n";

struct ProgramRun {
    int exitCode;
    std::string output;  // standard error and output together
};

// A command of the shell, its standard error and output together.
ProgramRun Shell(const std::string& command) {
    std::FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    std::string output;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        output += buffer;
    }
    const int status = ::pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

const std::string kProgram = CONVERTER_PROGRAM;

ProgramRun RunConverter(const std::string& arguments, const char* quiet = "-q") {
    return Shell("timeout 60 " + kProgram + " " + quiet + " " + arguments);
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
         "elevation-convert: " + PathOf("ok.tif") +
             ": Band 2 requested, but only bands 1 to 1 available\n"},
        {"-epo -srcwin 4 4 8 8 " + PathOf("ok.tif") + " " + out, 1,
         "elevation-convert: " + PathOf("ok.tif") +
             ": -srcwin 4 4 8 8 falls partially outside raster extent\n"},
        {PathOf("ok.tif") + " " + PathOf("no/such/folder/grid.txt"), 1,
         "elevation-convert: " + PathOf("no/such/folder/grid.txt") +
             ": cannot be written: No such file or directory\n"},
        {"-r sideways " + PathOf("ok.tif") + " " + out, 2,
         "elevation-convert: " + PathOf("ok.tif") + ": unknown resampling method \"sideways\"\n" +
             kTryHelp},
        {PathOf("ok.tif"), 2,
         "elevation-convert: a SOURCE raster and an OUTPUT file are needed\n" + kTryHelp},
        // Options that fight the grid, and values GDAL would read as something else.
        {"-of GTiff " + PathOf("ok.tif") + " " + out, 2,
         "elevation-convert: -of is not taken here: the output is always the viewer's grid "
         "file\n" +
             kTryHelp},
        {"-outsize 10 10 " + PathOf("ok.tif") + " " + out, 2,
         "elevation-convert: -outsize is not taken here: the grid's size is fixed at 492 x 563\n" +
             kTryHelp},
        {"-ot Int16 " + PathOf("ok.tif") + " " + out, 2,
         "elevation-convert: -ot is not taken here: the grid holds whole numbers of 32 bits\n" +
             kTryHelp},
        {"-b 2.7 " + PathOf("ok.tif") + " " + out, 2,
         "elevation-convert: -b: \"2.7\" is not a band number\n" + kTryHelp},
        {"-b 0 " + PathOf("ok.tif") + " " + out, 2,
         "elevation-convert: -b: \"0\" is not a band number\n" + kTryHelp},
        {"-scale_factor nan " + PathOf("ok.tif") + " " + out, 2,
         "elevation-convert: -scale_factor: \"nan\" is not a number\n" + kTryHelp},
        {"-projwin 1000 nan 1100 8800 " + PathOf("ok.tif") + " " + out, 2,
         "elevation-convert: -projwin: \"nan\" is not a number\n" + kTryHelp},
        {"-frobnicate " + PathOf("ok.tif") + " " + out, 2,
         "elevation-convert: Unknown option name '-frobnicate'\n" + kTryHelp},
        // The output is never the source: itself, a hard link to it, a symbolic link to it.
        {PathOf("ok.tif") + " " + PathOf("ok.tif"), 1,
         "elevation-convert: " + PathOf("ok.tif") + ": it is the source raster itself\n"},
        {PathOf("ok.tif") + " " + PathOf("hard.tif"), 1,
         "elevation-convert: " + PathOf("hard.tif") + ": it is the source raster itself\n"},
        {PathOf("ok.tif") + " " + PathOf("soft.tif"), 1,
         "elevation-convert: " + PathOf("soft.tif") + ": it is the source raster itself\n"},
        // Nor any other file of the source's dataset, as GDAL lists it: a header, a projection,
        // a virtual raster's tile.
        {PathOf("dem.bil") + " " + PathOf("dem.hdr"), 1,
         "elevation-convert: " + PathOf("dem.hdr") +
             ": it is a file of the source raster's dataset\n"},
        {PathOf("g.asc") + " " + PathOf("g.prj"), 1,
         "elevation-convert: " + PathOf("g.prj") +
             ": it is a file of the source raster's dataset\n"},
        {PathOf("mosaic.vrt") + " " + PathOf("ok.tif"), 1,
         "elevation-convert: " + PathOf("ok.tif") +
             ": it is a file of the source raster's dataset\n"},
        // Hostile values, rasters and files.
        {"-b 1e20 " + PathOf("ok.tif") + " " + out, 2,
         "elevation-convert: -b: \"1e20\" is not a band number\n" + kTryHelp},
        {"-offset -inf " + PathOf("ok.tif") + " " + out, 2,
         "elevation-convert: -offset: \"-inf\" is not a number\n" + kTryHelp},
        {PathOf("flat.vrt") + " " + out, 1,
         "elevation-convert: " + PathOf("flat.vrt") +
             ": its georeferencing gives its pixels a size of 0\n"},
        {PathOf("nan.vrt") + " " + out, 1,
         "elevation-convert: " + PathOf("nan.vrt") +
             ": its georeferencing holds a value that is not a number\n"},
        {PathOf("complex.tif") + " " + out, 1,
         "elevation-convert: " + PathOf("complex.tif") +
             ": its band holds complex numbers, not elevations\n"},
        {PathOf("pipe.tif") + " " + out, 1,
         "elevation-convert: " + PathOf("pipe.tif") + ": not a regular file\n"},
        // Kernel files are never read: a read of /proc/kmsg consumes the kernel's messages.
        {"/proc/self/status " + out, 1,
         "elevation-convert: /proc/self/status: a file the kernel makes up (under /proc or "
         "/sys), not a file of data\n"},
        {"/sys/kernel/address_bits " + out, 1,
         "elevation-convert: /sys/kernel/address_bits: a file the kernel makes up (under /proc "
         "or /sys), not a file of data\n"},
        {PathOf("empty.tif") + " " + out, 1,
         "elevation-convert: " + PathOf("empty.tif") + ": the file is empty\n"},
        {PathOf("ok.tif") + " " + PathOf("device"), 1,
         "elevation-convert: " + PathOf("device") + ": cannot be written: not a regular file\n"},
        {PathOf("ok.tif") + " " + PathOf("device-link.txt"), 1,
         "elevation-convert: " + PathOf("device-link.txt") +
             ": cannot be written: not a regular file\n"},
        {PathOf("ok.tif") + " " + PathOf("pipe.txt"), 1,
         "elevation-convert: " + PathOf("pipe.txt") + ": cannot be written: not a regular file\n"},
        {"'" + PathOf("new\nline.tif") + "' " + out, 1,
         "elevation-convert: " + PathOf("new\\x0Aline.tif") + ": No such file or directory\n"},
    };
    // GeoTIFF will not store such transforms; a virtual raster says what it is told.
    for (const auto& [name, transform] : {std::pair{"flat.vrt", "1000, 0, 0, 9000, 0, -30"},
                                          std::pair{"nan.vrt", "nan, 30, 0, 9000, 0, -30"}}) {
        std::ofstream(PathOf(name))
            << "<VRTDataset rasterXSize=\"8\" rasterYSize=\"8\"><GeoTransform>" << transform
            << "</GeoTransform><VRTRasterBand dataType=\"Int16\" band=\"1\"><SimpleSource>"
               "<SourceFilename relativeToVRT=\"1\">ok.tif</SourceFilename><SourceBand>1"
               "</SourceBand></SimpleSource></VRTRasterBand></VRTDataset>";
    }
    MakeRaster(PathOf("complex.tif"), "GTiff", 8, 8, GDT_CFloat32, [](int, int) { return 5; });
    ASSERT_EQ(::mkfifo(PathOf("pipe.tif").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(PathOf("pipe.txt").c_str(), 0600), 0);
    MakeRaster(PathOf("dem.bil"), "EHdr", 8, 8, GDT_Int16, [](int, int) { return 5; });
    MakeRaster(PathOf("g.asc"), "AAIGrid", 8, 8, GDT_Int16, [](int, int) { return 5; },
               {.noData = {}, .transform = {1000, 30, 0, 9000, 0, -30}, .srs = "EPSG:32614"});
    std::ofstream(PathOf("mosaic.vrt"))
        << "<VRTDataset rasterXSize=\"8\" rasterYSize=\"8\"><VRTRasterBand dataType=\"Int16\" "
           "band=\"1\"><SimpleSource><SourceFilename relativeToVRT=\"1\">ok.tif"
           "</SourceFilename><SourceBand>1</SourceBand></SimpleSource></VRTRasterBand>"
           "</VRTDataset>";
    std::ofstream(PathOf("empty.tif")).flush();
    MakeDevice(PathOf("device"));
    fs::create_symlink(PathOf("device"), PathOf("device-link.txt"));
    fs::create_hard_link(PathOf("ok.tif"), PathOf("hard.tif"));
    fs::create_symlink(PathOf("ok.tif"), PathOf("soft.tif"));
    const auto sourceSize = fs::file_size(PathOf("ok.tif"));
    for (const auto& c : cases) {
        const ProgramRun run = RunConverter(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments;
        EXPECT_EQ(run.output, c.message) << c.arguments;
        EXPECT_TRUE(fs::is_empty(PathOf("out"))) << c.arguments;
    }
    EXPECT_EQ(fs::file_size(PathOf("ok.tif")), sourceSize);
    for (const char* kept : {"dem.hdr", "g.prj"}) {
        EXPECT_GT(fs::file_size(PathOf(kept)), 0U) << kept;
    }
    EXPECT_TRUE(fs::is_symlink(PathOf("soft.tif")));
    EXPECT_TRUE(fs::is_fifo(PathOf("pipe.txt")));
    EXPECT_TRUE(fs::is_character_file(PathOf("device")) || fs::is_fifo(PathOf("device")));
    const ProgramRun fine = RunConverter(PathOf("ok.tif") + " " + out);
    EXPECT_EQ(fine.exitCode, 0);
    EXPECT_EQ(fine.output, "");
    EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(PathOf("out")), {}),
              std::vector<fs::path>{out});
}

// A message names the file once, however short its name: a name that is part of a word of the
// reason ("a" in "cannot", "dir" in "directory") is still named.
TEST_F(Converter, ShortNamesAreNamedInTheirMessages) {
    MakeRaster(PathOf("ok.tif"), "GTiff", 8, 8, GDT_Int16, [](int, int) { return 5; });
    ASSERT_EQ(::mkfifo(PathOf("a").c_str(), 0600), 0);
    fs::create_directories(PathOf("dir"));
    const struct {
        std::string arguments;
        std::string message;
    } cases[] = {
        {"ok.tif a", "elevation-convert: a: cannot be written: not a regular file\n"},
        {"ok.tif dir", "elevation-convert: dir: cannot be written: Is a directory\n"},
        {"a grid.txt", "elevation-convert: a: not a regular file\n"},
        {"t grid.txt", "elevation-convert: t: No such file or directory\n"},
    };
    for (const auto& c : cases) {
        const ProgramRun run =
            Shell("cd " + folder_.string() + " && timeout 60 " + kProgram + " -q " + c.arguments);
        EXPECT_EQ(run.exitCode, 1) << c.arguments;
        EXPECT_EQ(run.output, c.message) << c.arguments;
    }
}

// Proportions: the window fills the largest part of the grid with square cells on the ground,
// from the top left, never enlarged; -stretch fills it all.
TEST_F(Converter, ProportionsKeepCellsSquareOnTheGround) {
    const struct {
        const char* name;
        int width, height;
        std::array<double, 6> transform;
        const char* srs;
        bool stretch;
        int columns, rows;
    } cases[] = {
        {"square projected", 1000, 1000, {0, 30, 0, 0, 0, -30}, "EPSG:32633", false, 492, 492},
        {"pixels twice as wide as high",
         600,
         600,
         {0, 60, 0, 0, 0, -30},
         "EPSG:32633",
         false,
         492,
         246},
        // 0.001 degree pixels centred on 45 degrees north: a pixel is cos 45 as wide as high.
        {"geographic at 45 north",
         1000,
         1000,
         {10, 0.001, 0, 45.5, 0, -0.001},
         "EPSG:4326",
         false,
         398,
         563},
        {"stretched", 1000, 1000, {0, 30, 0, 0, 0, -30}, "EPSG:32633", true, 492, 563},
        {"small, never enlarged", 100, 50, {0, 30, 0, 0, 0, -30}, nullptr, false, 100, 50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MakeRaster(PathOf("p.tif"), "GTiff", c.width, c.height, GDT_Int16,
                   [](int, int) { return 7; },
                   {.noData = {}, .transform = c.transform, .srs = c.srs});
        converter::ConversionOptions options = From(PathOf("p.tif"));
        options.stretch = c.stretch;
        EXPECT_EQ(ConvertAndRead(options),
                  GridOf([&](int x, int y) { return x < c.columns && y < c.rows ? 7 : 0; }));
        EXPECT_EQ(report.plan.columns, c.columns);
        EXPECT_EQ(report.plan.rows, c.rows);
    }
}

// A band's own scale and offset are applied: decimetres with scale 0.1 become metres, once,
// also when -unscale has GDAL apply them first. A stretch with -scale keeps the band's scale,
// as gdal_translate's output does, and the grid holds what that output means.
TEST_F(Converter, BandScaleAndValueOptions) {
    MakeRaster(PathOf("dm.tif"), "GTiff", 4, 4, GDT_Int32,
               [](int c, int r) { return 12340 + c * 10 + r; },
               {.noData = {},
                .transform = {1000, 30, 0, 9000, 0, -30},
                .srs = nullptr,
                .scale = 0.1,
                .offset = 5});
    const struct {
        std::vector<std::string> arguments;
        std::function<double(int, int)> expected;
    } cases[] = {
        {{}, [](int c, int r) { return 1234 + c + r / 10.0 + 5; }},
        {{"-unscale"}, [](int c, int r) { return 1234 + c + r / 10.0 + 5; }},
        {{"-scale", "12340", "12380", "0", "4000"},
         [](int c, int r) { return (c * 10 + r) * 100.0 * 0.1 + 5; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        converter::ConversionOptions options = From(PathOf("dm.tif"));
        options.translateArguments = c.arguments;
        EXPECT_EQ(
            ConvertAndRead(options), GridOf([&](int x, int y) {
                return x < 4 && y < 4 ? static_cast<std::int32_t>(std::round(c.expected(x, y))) : 0;
            }));
    }
}

// -projwin_srs: a window in longitude and latitude against a UTM raster.
TEST_F(Converter, ProjectedWindowInAnotherCoordinateSystem) {
    // UTM zone 33 north, 30 m pixels from (400000, 5000000).
    MakeRaster(PathOf("utm.tif"), "GTiff", 600, 600, GDT_Int16, [](int c, int r) { return c + r; },
               {.noData = {}, .transform = {400000, 30, 0, 5000000, 0, -30}, .srs = "EPSG:32633"});
    const auto corners = UtmZone33InDegrees(
        {{400000 + 100 * 30, 5000000 - 100 * 30}, {400000 + 300 * 30, 5000000 - 300 * 30}});
    const double x[2] = {corners[0][0], corners[1][0]};
    const double y[2] = {corners[0][1], corners[1][1]};
    ASSERT_TRUE(std::isfinite(x[0]) && std::isfinite(x[1]));

    converter::ConversionOptions options = From(PathOf("utm.tif"));
    options.translateArguments = {"-projwin",           std::to_string(x[0]), std::to_string(y[0]),
                                  std::to_string(x[1]), std::to_string(y[1]), "-projwin_srs",
                                  "EPSG:4326"};
    const auto cells = ConvertAndRead(options);
    // The corners' box in UTM is a little larger than the 200 x 200 pixels they came from.
    EXPECT_NEAR(report.pixelColumns, 200, 8);
    EXPECT_NEAR(report.pixelRows, 200, 8);
    ASSERT_FALSE(cells.empty());
    EXPECT_NEAR(cells[0], 100 + 100, 8);  // the window's top-left pixel
}

// On success one summary line, and a warning when the elevations do not suit the viewer; the
// viewer's child tells a file GDAL does not recognise by its exit code.
TEST_F(Converter, SummaryWarningsAndTheViewersExitCode) {
    MakeRaster(PathOf("high.tif"), "GTiff", 10, 10, GDT_Int16, [](int c, int) { return 2346 + c; },
               {.noData = 2355});
    const ProgramRun high = RunConverter(PathOf("high.tif") + " " + PathOf("high.txt"), "");
    EXPECT_EQ(high.exitCode, 0);
    EXPECT_EQ(high.output,
              "elevation-convert: 10 x 10 pixels -> 10 x 10 cells of 30 x 30 map units (nearest), "
              "from the top left; the rest of the 492 x 563 grid is 0; elevations 2346 to 2354; 10 "
              "no-data cells became 0\n"
              "elevation-convert: warning: elevations 2346 to 2354: the viewer's histogram and "
              "Flood and Raze cover 0 to 1500 and its range sliders stop at 3500; -offset -2300 "
              "moves them down; in feet, -scale_factor 0.3048 makes them metres\n");
    const ProgramRun moved =
        RunConverter("-offset -2300 " + PathOf("high.tif") + " " + PathOf("high.txt"), "");
    EXPECT_EQ(moved.output.find("warning"), std::string::npos) << moved.output;

    std::FILE* text = std::fopen(PathOf("words.txt").c_str(), "w");
    std::fputs("no raster here\n", text);
    std::fclose(text);
    const ProgramRun words = RunConverter(PathOf("words.txt"), "--cells-fd 0 --for-viewer");
    EXPECT_EQ(words.exitCode, 3) << words.output;
    EXPECT_EQ(RunConverter(PathOf("words.txt") + " " + PathOf("out.txt")).exitCode, 1);
}

// What stands at OUTPUT is respected: a symbolic link writes the file it names and stays; an
// existing file keeps its mode, a new one follows the umask; every name the system allows
// works; a write that passes the file size limit fails and leaves nothing behind.
TEST_F(Converter, OutputsKeepLinksModesAndNames) {
    MakeRaster(PathOf("ok.tif"), "GTiff", 8, 8, GDT_Int16, [](int, int) { return 5; });
    const std::string source = PathOf("ok.tif");
    fs::create_directories(PathOf("out"));

    fs::create_symlink("target.txt", PathOf("out/link.txt"));
    EXPECT_EQ(RunConverter(source + " " + PathOf("out/link.txt")).exitCode, 0);
    EXPECT_TRUE(fs::is_symlink(PathOf("out/link.txt")));
    EXPECT_TRUE(fs::is_regular_file(PathOf("out/target.txt")));

    std::fclose(std::fopen(PathOf("out/private.txt").c_str(), "w"));
    fs::permissions(PathOf("out/private.txt"), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(RunConverter(source + " " + PathOf("out/private.txt")).exitCode, 0);
    EXPECT_EQ(fs::status(PathOf("out/private.txt")).permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_GT(fs::file_size(PathOf("out/private.txt")), 0u);

    EXPECT_EQ(
        Shell("umask 077; " + kProgram + " -q " + source + " " + PathOf("out/new.txt")).exitCode,
        0);
    EXPECT_EQ(fs::status(PathOf("out/new.txt")).permissions(),
              fs::perms::owner_read | fs::perms::owner_write);

    const std::string longName = PathOf("out/" + std::string(250, 'n') + ".txt");
    const ProgramRun longRun = RunConverter(source + " " + longName);
    EXPECT_EQ(longRun.exitCode, 0) << longRun.output;

    const ProgramRun limited = Shell("ulimit -f 100; exec " + kProgram + " -q " + source + " " +
                                     PathOf("out/limited.txt"));
    EXPECT_EQ(limited.exitCode, 1);
    EXPECT_EQ(limited.output, "elevation-convert: " + PathOf("out/limited.txt") +
                                  ": cannot be written: File too large\n");
    for (const auto& entry : fs::directory_iterator(PathOf("out"))) {
        EXPECT_NE(entry.path().filename().string().rfind(".grid-", 0), 0u) << entry.path();
    }
    EXPECT_FALSE(fs::exists(PathOf("out/limited.txt")));
}

// The progress line ends itself at 100%; an error after a line left open starts a new one.
TEST(ProgressLineText, EndsOpenLinesOnly) {
    const auto said = [](const std::function<void(converter::ProgressLine&)>& use) {
        std::FILE* stream = std::tmpfile();
        converter::ProgressLine line(stream);
        use(line);
        std::rewind(stream);
        char text[256] = {};
        const std::size_t length = std::fread(text, 1, sizeof text - 1, stream);
        std::fclose(stream);
        return std::string(text, length);
    };
    EXPECT_EQ(said([](auto& line) {
                  line.Show(0.5);
                  line.Show(0.504);
                  line.End();
              }),
              "\rreading:  50%\n");
    EXPECT_EQ(said([](auto& line) {
                  line.Show(0.99);
                  line.Show(1);
                  line.End();
              }),
              "\rreading:  99%\rreading: 100%\n");
    EXPECT_EQ(said([](auto& line) { line.End(); }), "");
}

// A signal that ends the program while the grid is written takes the temporary file with it,
// and the program still ends by that signal.
TEST_F(Converter, SignalDuringTheWriteLeavesNothing) {
    fs::create_directories(PathOf("out"));
    const std::string output = PathOf("out/grid.txt");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Large enough to be caught in the middle of its write.
        converter::WriteAtomically(output, std::string(std::size_t{1} << 29, '7'));
        ::_exit(0);
    }
    const auto partial = [&] {
        for (const auto& entry : fs::directory_iterator(PathOf("out"))) {
            if (entry.path().filename().string().rfind(".grid-", 0) == 0) {
                return true;
            }
        }
        return false;
    };
    for (int wait = 0; wait < 30000 && !partial(); ++wait) {
        ::usleep(1000);
    }
    ASSERT_TRUE(partial());
    ::kill(child, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_TRUE(fs::is_empty(PathOf("out")));
}

}  // namespace

namespace {

// The viewer's child on `source`, given the request lines `requests`, with the memory shared
// for the grid (of `sharedBytes`): all it said, and the cells and flags as it left them.
struct ChildRun {
    ProgramRun run;
    std::vector<exchange::ChildLine> lines;  // the lines the viewer reads, in order
    std::vector<std::int32_t> cells;
    std::vector<std::uint8_t> flags;
};

ChildRun RunChild(const std::string& source, const std::string& requests,
                  off_t sharedBytes = exchange::SharedBytes(data::GridCellCount)) {
    const int shared = ::memfd_create("cells", 0);  // inherited by the child
    EXPECT_EQ(::ftruncate(shared, sharedBytes), 0);
    ChildRun child{Shell("printf '" + requests + "' | timeout 60 " + kProgram + " --cells-fd " +
                         std::to_string(shared) + " --for-viewer " + source),
                   {},
                   std::vector<std::int32_t>(data::GridCellCount),
                   std::vector<std::uint8_t>(data::GridCellCount)};
    // As much as the memory holds: a smaller one leaves the vectors short.
    const std::size_t cellBytes = child.cells.size() * sizeof(std::int32_t);
    const ssize_t cellsRead = ::pread(shared, child.cells.data(), cellBytes, 0);
    const ssize_t flagsRead =
        ::pread(shared, child.flags.data(), child.flags.size(), static_cast<off_t>(cellBytes));
    child.cells.resize(static_cast<std::size_t>(std::max<ssize_t>(cellsRead, 0)) /
                       sizeof(std::int32_t));
    child.flags.resize(static_cast<std::size_t>(std::max<ssize_t>(flagsRead, 0)));
    ::close(shared);
    std::istringstream said(child.run.output);
    for (std::string line; std::getline(said, line);) {
        if (auto parsed = exchange::ParseChildLine(line)) {
            child.lines.push_back(std::move(*parsed));
        }
    }
    return child;
}

// The lines of one kind, in order.
template <class Line>
std::vector<Line> Only(const std::vector<exchange::ChildLine>& lines) {
    std::vector<Line> only;
    for (const auto& line : lines) {
        if (const auto* wanted = std::get_if<Line>(&line)) {
            only.push_back(*wanted);
        }
    }
    return only;
}

// The pixels of the small rasters below as stored: 100 + 10 * row + column.
double Stored(int column, int row) {
    return 100 + 10 * row + column;
}

// A GTiff of Int16 Stored pixels with a mask of its own inside, which leaves out the stored
// pixel `hole`.
void MakeMaskedRaster(const std::string& path, const std::array<double, 6>& transform,
                      std::array<int, 2> hole) {
    MakeRaster(path, "GTiff", 4, 3, GDT_Int16, Stored, {.noData = {}, .transform = transform});
    CPLSetConfigOption("GDAL_TIFF_INTERNAL_MASK", "YES");
    GDALDatasetH dataset = GDALOpen(path.c_str(), GA_Update);
    ASSERT_NE(dataset, nullptr);
    ASSERT_EQ(GDALCreateDatasetMaskBand(dataset, GMF_PER_DATASET), CE_None);
    std::vector<std::uint8_t> mask(12, 255);
    mask[static_cast<std::size_t>(hole[1] * 4 + hole[0])] = 0;
    EXPECT_EQ(GDALRasterIO(GDALGetMaskBand(GDALGetRasterBand(dataset, 1)), GF_Write, 0, 0, 4, 3,
                           mask.data(), 4, 3, GDT_Byte, 0, 0),
              CE_None);
    GDALClose(dataset);
    CPLSetConfigOption("GDAL_TIFF_INTERNAL_MASK", nullptr);
}

// Where the grid differs from `expected` (cell (x, y) of the whole grid: its value, or nothing
// without data), first; empty when it does not.
std::string FirstDifference(const ChildRun& child,
                            const std::function<std::optional<std::int32_t>(int, int)>& expected) {
    if (child.cells.size() != data::GridCellCount || child.flags.size() != data::GridCellCount) {
        return "the memory held " + std::to_string(child.cells.size()) + " cells and " +
               std::to_string(child.flags.size()) + " flags";
    }
    for (int x = 0; x < data::GridColumns; ++x) {
        for (int y = 0; y < data::GridRows; ++y) {
            const auto i = static_cast<std::size_t>(data::CellIndex(x, y));
            const auto cell = expected(x, y);
            const std::uint8_t flag = cell ? exchange::DataFlag : exchange::NoDataFlag;
            if (child.cells[i] != cell.value_or(0) || child.flags[i] != flag) {
                return "cell (" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
                       std::to_string(child.cells[i]) + " flagged " +
                       std::to_string(child.flags[i]);
            }
        }
    }
    return {};
}

}  // namespace

// The viewer's child reads a view in strips and reports each: thousandths rising to 1000, then
// the cells, which are the raster's own at full resolution, in the memory it shares.
TEST_F(Converter, ViewersChildReportsProgressAndSharesTheCells) {
    MakeRaster(PathOf("large.tif"), "GTiff", 4000, 4000, GDT_Int16,
               [](int x, int y) { return (x * 3 + y * 7) % 30000; });
    const std::string requests = "view 0 0 " + std::to_string(4000 / 492.0) + " " +
                                 std::to_string(4000 / 492.0) + " 492 492\nview 1000 2000 1 1 " +
                                 "492 563\n";
    const ChildRun child = RunChild(PathOf("large.tif"), requests);
    EXPECT_EQ(child.run.exitCode, 0) << child.run.output;
    std::vector<int> progress;
    for (const auto& line : Only<exchange::Progress>(child.lines)) {
        progress.push_back(line.permille);
    }
    EXPECT_EQ(Only<exchange::CellsFollow>(child.lines),
              std::vector(2, exchange::CellsFollow{data::GridCellCount}))
        << child.run.output;
    ASSERT_GE(progress.size(), 4U) << child.run.output;  // the whole view in several strips
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end() - 1)) << child.run.output;
    EXPECT_EQ(progress.back(), 1000);
    EXPECT_EQ(FirstDifference(child,
                              [](int x, int y) {
                                  return std::optional(((1000 + x) * 3 + (2000 + y) * 7) % 30000);
                              }),
              "");
}

// A cell has no data for the band's no-data value, a value that is not a number, a pixel its
// mask leaves out, and beyond the view; such a cell is 0. The mask falls on the values' cells
// when the view enlarges, is offset, or turns a south-up raster.
TEST_F(Converter, ViewersChildFlagsCellsWithoutData) {
    MakeRaster(PathOf("nodata.tif"), "GTiff", 4, 3, GDT_Int16,
               [](int c, int r) { return c == 1 && r == 0 ? -9999 : Stored(c, r); },
               {.noData = -9999, .transform = {1000, 30, 0, 9000, 0, -30}, .srs = "EPSG:32633"});
    MakeRaster(PathOf("nan.tif"), "GTiff", 4, 3, GDT_Float32,
               [](int c, int r) { return c == 2 && r == 1 ? std::nan("") : Stored(c, r); });
    MakeMaskedRaster(PathOf("masked.tif"), {1000, 30, 0, 9000, 0, -30}, {3, 2});
    // Stored from the south: its stored row 0 is shown last.
    MakeMaskedRaster(PathOf("south.tif"), {1000, 30, 0, 8910, 0, 30}, {3, 0});
    const struct {
        const char* file;
        int left, top, cellsPerPixel, columns, rows;
        bool southUp;
        std::array<int, 2> hole;  // the pixel without data, as shown
    } cases[] = {
        {"nodata.tif", 0, 0, 1, 4, 3, false, {1, 0}},  // read as cells
        {"nodata.tif", 0, 0, 2, 8, 6, false, {1, 0}},  // enlarged
        {"nan.tif", 0, 0, 1, 4, 3, false, {2, 1}},
        {"nan.tif", 1, 1, 2, 6, 4, false, {2, 1}},
        {"masked.tif", 0, 0, 1, 4, 3, false, {3, 2}},
        {"masked.tif", 1, 0, 2, 6, 6, false, {3, 2}},
        {"south.tif", 0, 0, 1, 4, 3, true, {3, 2}},
        {"south.tif", 1, 1, 1, 3, 2, true, {3, 2}},
        {"south.tif", 0, 0, 2, 8, 6, true, {3, 2}},
        // Views reaching beyond the raster's edges, left and above it too: no data there.
        {"nodata.tif", -2, -1, 1, 8, 6, false, {1, 0}},
        {"nan.tif", 2, 1, 1, 4, 4, false, {2, 1}},
        {"masked.tif", -1, -1, 2, 12, 10, false, {3, 2}},
        {"south.tif", -1, -2, 1, 6, 6, true, {3, 2}},
        {"nodata.tif", -9, -9, 1, 4, 3, false, {1, 0}},  // wholly beyond
    };
    for (const auto& c : cases) {
        const double step = 1.0 / c.cellsPerPixel;
        const std::string view = "view " + std::to_string(c.left) + " " + std::to_string(c.top) +
                                 " " + std::to_string(step) + " " + std::to_string(step) + " " +
                                 std::to_string(c.columns) + " " + std::to_string(c.rows);
        SCOPED_TRACE(std::string(c.file) + ": " + view);
        const ChildRun child = RunChild(PathOf(c.file), view + "\n");
        ASSERT_EQ(Only<exchange::CellsFollow>(child.lines).size(), 1U) << child.run.output;
        EXPECT_EQ(FirstDifference(child,
                                  [&](int x, int y) -> std::optional<std::int32_t> {
                                      const int column = c.left + x / c.cellsPerPixel;
                                      const int row = c.top + y / c.cellsPerPixel;
                                      const bool beyond =
                                          column < 0 || column >= 4 || row < 0 || row >= 3;
                                      if (x >= c.columns || y >= c.rows || beyond ||
                                          std::array{column, row} == c.hole) {
                                          return std::nullopt;
                                      }
                                      return Stored(column, c.southUp ? 2 - row : row);
                                  }),
                  "");
    }  // A memory with room for the cells and none for their flags is refused before any view.
    const ChildRun small = RunChild(PathOf("nodata.tif"), "view 0 0 1 1 4 3\n",
                                    data::GridCellCount * sizeof(std::int32_t));
    EXPECT_EQ(small.run.exitCode, exchange::ExitFailed) << small.run.output;
    EXPECT_TRUE(Only<exchange::CellsFollow>(small.lines).empty()) << small.run.output;
}

// The child's memory of exchange::SharedSlots grids, each byte first kUntouched, after
// `requests`: one ChildRun for each slot, the lines said in the first.
constexpr std::uint8_t kUntouched = 0xA5;

std::vector<ChildRun> RunChildInSlots(const std::string& source, const std::string& requests) {
    const auto slotBytes = static_cast<std::size_t>(exchange::SharedBytes(data::GridCellCount));
    const int shared = ::memfd_create("cells", 0);
    const std::vector<std::uint8_t> untouched(slotBytes * exchange::SharedSlots, kUntouched);
    EXPECT_EQ(::pwrite(shared, untouched.data(), untouched.size(), 0),
              static_cast<ssize_t>(untouched.size()));
    std::vector<ChildRun> slots(exchange::SharedSlots);
    slots[0].run = Shell("printf '" + requests + "' | timeout 60 " + kProgram + " --cells-fd " +
                         std::to_string(shared) + " --for-viewer " + source);
    for (std::size_t slot = 0; slot < slots.size(); ++slot) {
        ChildRun& grid = slots[slot];
        grid.cells.resize(static_cast<std::size_t>(data::GridCellCount));
        grid.flags.resize(static_cast<std::size_t>(data::GridCellCount));
        const auto at = static_cast<off_t>(slot * slotBytes);
        const std::size_t cellBytes = grid.cells.size() * sizeof(std::int32_t);
        EXPECT_EQ(::pread(shared, grid.cells.data(), cellBytes, at),
                  static_cast<ssize_t>(cellBytes));
        EXPECT_EQ(::pread(shared, grid.flags.data(), grid.flags.size(),
                          at + static_cast<off_t>(cellBytes)),
                  static_cast<ssize_t>(grid.flags.size()));
    }
    ::close(shared);
    std::istringstream said(slots[0].run.output);
    for (std::string line; std::getline(said, line);) {
        if (auto parsed = exchange::ParseChildLine(line)) {
            slots[0].lines.push_back(std::move(*parsed));
        }
    }
    return slots;
}

bool Untouched(const ChildRun& slot) {
    const auto all = [](const auto& values) {
        return std::all_of(values.begin(), values.end(), [](auto value) {
            return std::memcmp(&value, std::vector<std::uint8_t>(sizeof value, kUntouched).data(),
                               sizeof value) == 0;
        });
    };
    return all(slot.cells) && all(slot.flags);
}

// A view that names its slots: the child writes its cells and its preview there and leaves the
// third slot, which the viewer shows meanwhile, as it was. The cells are those of a view asked
// for without slots, whose preview and cells share slot 0.
TEST_F(Converter, ViewersChildWritesOnlyTheSlotsNamed) {
    MakeRaster(PathOf("large.tif"), "GTiff", 2000, 2000, GDT_Int16,
               [](int x, int y) { return (x * 3 + y * 7) % 3000; }, {.noData = 5});
    const std::string step = std::to_string(2000 / 492.0);
    const std::string averaged = "view 0 0 " + step + " " + step + " 492 492";
    const std::string full = "view 100 200 1 1 492 563";
    const ChildRun plain = RunChild(PathOf("large.tif"), averaged + "\n");
    ASSERT_EQ(Only<exchange::PreviewFollows>(plain.lines).size(), 1U) << plain.run.output;
    const struct {
        std::string request;
        int cells, preview;  // the preview's slot, or -1 for none
    } cases[] = {
        {averaged + " 2 1", 2, 1},
        {averaged + " 0 2", 0, 2},
        {full + " 1 0", 1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        const auto slots = RunChildInSlots(PathOf("large.tif"), c.request + "\n");
        ASSERT_EQ(Only<exchange::CellsFollow>(slots[0].lines).size(), 1U) << slots[0].run.output;
        const ChildRun& cells = slots[static_cast<std::size_t>(c.cells)];
        if (c.preview >= 0) {
            EXPECT_EQ(cells.cells, plain.cells);
            EXPECT_EQ(cells.flags, plain.flags);
            EXPECT_FALSE(Untouched(slots[static_cast<std::size_t>(c.preview)]));
        } else {
            EXPECT_EQ(FirstDifference(cells,
                                      [](int x, int y) -> std::optional<std::int32_t> {
                                          const int value = ((100 + x) * 3 + (200 + y) * 7) % 3000;
                                          return value == 5 ? std::nullopt : std::optional(value);
                                      }),
                      "");
        }
        for (int slot = 0; slot < exchange::SharedSlots; ++slot) {
            if (slot != c.cells && slot != c.preview) {
                EXPECT_TRUE(Untouched(slots[static_cast<std::size_t>(slot)])) << "slot " << slot;
            }
        }
    }
    // A slot beyond those the memory holds is refused, and one beyond the exchange's not
    // understood.
    const ChildRun lacking = RunChild(PathOf("large.tif"), full + " 1 0\n" + full + " 0 3\n");
    const auto failed = Only<exchange::ViewFailed>(lacking.lines);
    ASSERT_EQ(failed.size(), 2U) << lacking.run.output;
    EXPECT_EQ(failed[0].reason, "the request names a grid the shared memory lacks");
    EXPECT_EQ(failed[1].reason, "the request is not understood");
}

// An averaged view beyond the raster's edges: a cell with all its pixels inside averages them
// in its place, a cell with some or all of them outside has no data.
TEST_F(Converter, ViewersChildAveragesOnlyCellsInsideTheRaster) {
    // 2 x 2 blocks of one value each, so that an average falls on a whole number.
    MakeRaster(PathOf("blocks.tif"), "GTiff", 8, 6, GDT_Int16,
               [](int c, int r) { return 10 * (c / 2) + 100 * (r / 2); });
    const struct {
        double left, top;
        int firstColumn, firstRow;  // the first cell inside: the block at (0, 0) or the next
    } cases[] = {{-2, -2, 1, 1}, {-2, 0, 1, 0}, {2, -4, 0, 2}, {4, 2, 0, 0}};
    for (const auto& c : cases) {
        const std::string view = exchange::ViewRequestLine({c.left, c.top, 2, 2, 6, 5});
        SCOPED_TRACE(view);
        const ChildRun child = RunChild(PathOf("blocks.tif"), view + "\n");
        ASSERT_EQ(Only<exchange::CellsFollow>(child.lines).size(), 1U) << child.run.output;
        EXPECT_EQ(FirstDifference(child,
                                  [&](int x, int y) -> std::optional<std::int32_t> {
                                      const double left = c.left + 2 * x;
                                      const double top = c.top + 2 * y;
                                      if (x >= 6 || y >= 5 || x < c.firstColumn || y < c.firstRow ||
                                          left + 2 > 8 || top + 2 > 6) {
                                          return std::nullopt;
                                      }
                                      const int block = static_cast<int>(std::ceil(left)) / 2;
                                      const int blockRow = static_cast<int>(std::ceil(top)) / 2;
                                      return 10 * block + 100 * blockRow;
                                  }),
                  "");
    }
}

namespace {

// A 4 x 3 picture of bytes: bands red, green, blue and alpha, as many as there are (a fifth and
// later ones of no colour), or one band of palette indexes.
void MakePicture(const std::string& path, int bands, bool palette) {
    GDALAllRegister();
    GDALDatasetH memory =
        GDALCreate(GDALGetDriverByName("MEM"), "", 4, 3, bands, GDT_Byte, nullptr);
    constexpr GDALColorInterp kColours[] = {GCI_RedBand, GCI_GreenBand, GCI_BlueBand,
                                            GCI_AlphaBand};
    for (int band = 1; band <= std::min(bands, 4) && !palette; ++band) {
        GDALSetRasterColorInterpretation(GDALGetRasterBand(memory, band), kColours[band - 1]);
    }
    if (palette) {
        GDALColorTableH table = GDALCreateColorTable(GPI_RGB);
        const GDALColorEntry red{255, 0, 0, 255};
        GDALSetColorEntry(table, 0, &red);
        GDALSetRasterColorTable(GDALGetRasterBand(memory, 1), table);
        GDALDestroyColorTable(table);
    }
    GDALDatasetH copy = GDALCreateCopy(GDALGetDriverByName("GTiff"), path.c_str(), memory, FALSE,
                                       nullptr, nullptr, nullptr);
    ASSERT_NE(copy, nullptr) << CPLGetLastErrorMsg();
    GDALClose(copy);
    GDALClose(memory);
}

// A virtual raster over the 4 x 3 `source` beside it, in the coordinate system `srs`.
void MakeVirtualRaster(const std::string& path, const std::string& source, const char* srs) {
    OGRSpatialReferenceH system = OSRNewSpatialReference(nullptr);
    ASSERT_EQ(OSRSetFromUserInput(system, srs), OGRERR_NONE);
    char* wkt = nullptr;
    OSRExportToWkt(system, &wkt);
    std::string escaped;
    for (const char* c = wkt; *c != '\0'; ++c) {
        escaped += *c == '"' ? std::string("&quot;") : std::string(1, *c);
    }
    CPLFree(wkt);
    OSRDestroySpatialReference(system);
    std::ofstream(path) << "<VRTDataset rasterXSize=\"4\" rasterYSize=\"3\"><SRS>" << escaped
                        << "</SRS><GeoTransform>1000, 30, 0, 9000, 0, -30</GeoTransform>"
                           "<VRTRasterBand dataType=\"Int16\" band=\"1\"><SimpleSource>"
                           "<SourceFilename relativeToVRT=\"1\">"
                        << source
                        << "</SourceFilename><SourceBand>1</SourceBand></SimpleSource>"
                           "</VRTRasterBand></VRTDataset>";
}

// Whether `wkt` is the same coordinate system as `srs`.
bool SameSystem(const std::string& wkt, const char* srs) {
    OGRSpatialReferenceH read = OSRNewSpatialReference(nullptr);
    OGRSpatialReferenceH expected = OSRNewSpatialReference(nullptr);
    const bool same = OSRSetFromUserInput(read, wkt.c_str()) == OGRERR_NONE &&
                      OSRSetFromUserInput(expected, srs) == OGRERR_NONE &&
                      OSRIsSame(read, expected);
    OSRDestroySpatialReference(read);
    OSRDestroySpatialReference(expected);
    return same;
}

}  // namespace

// What the child tells of a raster before `ready`: its coordinate system's name and WKT, the
// unit of its coordinates and of its elevations, and that it looks like a picture; the
// command-line converter warns of a picture too.
TEST_F(Converter, ViewersChildDescribesTheRaster) {
    using exchange::Unit;
    const auto dem = [this](const char* name, const char* srs, const char* unit) {
        MakeRaster(PathOf(name), "GTiff", 4, 3, GDT_Int16, Stored, InSystem(srs, unit));
    };
    dem("utm.tif", "EPSG:32633", "ft");
    dem("california.tif", "EPSG:2227", nullptr);
    dem("degrees.tif", "EPSG:4326", "metre");
    dem("plain.tif", nullptr, "us_SURVEY_foot");
    dem("decimetres.tif", nullptr, "dm");
    MakeVirtualRaster(PathOf("compound.vrt"), "plain-height.tif", "EPSG:2227+6360");
    dem("plain-height.tif", nullptr, nullptr);
    MakeRaster(PathOf("grey.tif"), "GTiff", 4, 3, GDT_Byte, Stored);
    MakePicture(PathOf("rgb.tif"), 3, false);
    MakePicture(PathOf("rgba.tif"), 4, false);
    MakePicture(PathOf("five.tif"), 5, false);
    MakePicture(PathOf("palette.tif"), 1, true);
    // A raster's names are bounded: cut between characters, or, for a WKT, left out.
    std::string accented = "x";
    for (int i = 0; i < 200; ++i) {
        accented += "\u00e9";  // two bytes
    }
    const std::string longSystem = "LOCAL_CS[\"" + accented + "\",UNIT[\"metre\",1]]";
    const std::string hugeSystem =
        "LOCAL_CS[\"" + std::string(70000, 'y') + "\",UNIT[\"metre\",1]]";
    MakeVirtualRaster(PathOf("long.vrt"), "plain-height.tif", longSystem.c_str());
    MakeVirtualRaster(PathOf("huge.vrt"), "plain-height.tif", hugeSystem.c_str());
    const std::string accentedCut = accented.substr(0, 255);
    const std::string hugeCut(256, 'y');
    const std::string picture = "it looks like a picture, not elevations: ";
    const struct {
        const char* file;
        const char* srs;  // the system the WKT must be; nothing without one
        const char* crs;
        std::optional<Unit> ground;
        std::optional<Unit> elevation;
        std::optional<std::string> warning;
    } cases[] = {
        {"utm.tif", "EPSG:32633", "WGS 84 / UTM zone 33N", Unit{1, "metre"}, Unit{0.3048, "ft"},
         std::nullopt},
        {"california.tif", "EPSG:2227", "NAD83 / California zone 3 (ftUS)",
         Unit{1200.0 / 3937, "US survey foot"}, std::nullopt, std::nullopt},
        {"degrees.tif", "EPSG:4326", "WGS 84", Unit{111320, "degree"}, Unit{1, "m"}, std::nullopt},
        {"plain.tif", nullptr, nullptr, std::nullopt, Unit{1200.0 / 3937, "US ft"}, std::nullopt},
        {"decimetres.tif", nullptr, nullptr, std::nullopt, std::nullopt, std::nullopt},
        {"compound.vrt", "EPSG:2227+6360",
         "NAD83 / California zone 3 (ftUS) + NAVD88 height (ftUS)",
         Unit{1200.0 / 3937, "US survey foot"}, Unit{1200.0 / 3937, "US ft"}, std::nullopt},
        {"long.vrt", longSystem.c_str(), accentedCut.c_str(), Unit{1, "metre"}, std::nullopt,
         std::nullopt},
        {"huge.vrt", nullptr, hugeCut.c_str(), Unit{1, "metre"}, std::nullopt, std::nullopt},
        {"grey.tif", nullptr, nullptr, std::nullopt, std::nullopt, std::nullopt},
        {"rgb.tif", nullptr, nullptr, std::nullopt, std::nullopt,
         picture + "its bands are red, green and blue bytes"},
        {"rgba.tif", nullptr, nullptr, std::nullopt, std::nullopt,
         picture + "its bands are red, green, blue and alpha bytes"},
        {"five.tif", nullptr, nullptr, std::nullopt, std::nullopt, std::nullopt},
        {"palette.tif", nullptr, nullptr, std::nullopt, std::nullopt,
         picture + "its band holds palette colours"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const ChildRun child = RunChild(PathOf(c.file), "");
        EXPECT_EQ(child.run.exitCode, 0) << child.run.output;
        ASSERT_TRUE(!child.lines.empty() &&
                    std::holds_alternative<exchange::Ready>(child.lines.back()))
            << child.run.output;
        std::vector<exchange::CrsName> crs;
        if (c.crs != nullptr) {
            crs.push_back({c.crs});
        }
        EXPECT_EQ(Only<exchange::CrsName>(child.lines), crs);
        const auto wkt = Only<exchange::CrsWkt>(child.lines);
        EXPECT_EQ(wkt.size(), c.srs != nullptr ? 1U : 0U);
        if (c.srs != nullptr && !wkt.empty()) {
            EXPECT_TRUE(SameSystem(wkt[0].wkt, c.srs)) << wkt[0].wkt;
        }
        const auto ground = Only<exchange::GroundUnit>(child.lines);
        EXPECT_EQ(ground.empty() ? std::nullopt : std::optional(ground[0].unit), c.ground);
        EXPECT_LE(ground.size(), 1U);
        const auto elevation = Only<exchange::ElevationUnit>(child.lines);
        EXPECT_EQ(elevation.empty() ? std::nullopt : std::optional(elevation[0].unit), c.elevation);
        EXPECT_LE(elevation.size(), 1U);
        std::vector<exchange::Warning> warnings;
        if (c.warning) {
            warnings.push_back({*c.warning});
        }
        EXPECT_EQ(Only<exchange::Warning>(child.lines), warnings);

        const ProgramRun converted = RunConverter(PathOf(c.file) + " " + PathOf("grid.txt"), "");
        EXPECT_EQ(converted.exitCode, 0) << converted.output;
        EXPECT_EQ(converted.output.find("picture") != std::string::npos, c.warning.has_value())
            << converted.output;
        if (c.warning) {
            EXPECT_NE(converted.output.find("elevation-convert: warning: " + *c.warning + "\n"),
                      std::string::npos)
                << converted.output;
        }
    }
}

// Places asked for between views are answered in order, each with the point as asked and its
// longitude and latitude in the raster's geographic system; without a system, with the point
// alone. PROJ reads its database inside the child's sandbox.
TEST_F(Converter, ViewersChildPlacesPoints) {
    MakeRaster(PathOf("utm.tif"), "GTiff", 4, 3, GDT_Int16, Stored, InSystem("EPSG:32633"));
    MakeRaster(PathOf("plain.tif"), "GTiff", 4, 3, GDT_Int16, Stored);
    const std::vector<exchange::GroundPoint> points = {
        {400000, 5000000}, {500000, 0}, {712345.678, 4123456.789}, {166021.44 + 1 / 3.0, 1e-3}};
    std::string requests;
    for (const auto& point : points) {
        requests += exchange::PlaceRequestLine(point) + "\nview 0 0 1 1 4 3\n";
    }
    const ChildRun utm = RunChild(PathOf("utm.tif"), requests);
    const auto placed = Only<exchange::Placed>(utm.lines);
    ASSERT_EQ(placed.size(), points.size()) << utm.run.output;
    EXPECT_EQ(Only<exchange::CellsFollow>(utm.lines).size(), points.size());

    std::vector<std::array<double, 2>> grounds;
    for (const auto& point : points) {
        grounds.push_back({point.x, point.y});
    }
    const auto degrees = UtmZone33InDegrees(grounds);
    for (std::size_t i = 0; i < points.size(); ++i) {
        EXPECT_EQ(placed[i].point, points[i]);
        ASSERT_TRUE(placed[i].lonLat) << i;
        EXPECT_NEAR((*placed[i].lonLat)[0], degrees[i][0], 1e-9) << i;
        EXPECT_NEAR((*placed[i].lonLat)[1], degrees[i][1], 1e-9) << i;
    }

    const ChildRun plain = RunChild(PathOf("plain.tif"), requests);
    std::vector<exchange::Placed> alone;
    for (const auto& point : points) {
        alone.push_back({point, std::nullopt});
    }
    EXPECT_EQ(Only<exchange::Placed>(plain.lines), alone) << plain.run.output;
}

// A pixel asked for by its column and row is answered with the raster's own value there, read
// at full resolution: none for no data, a masked pixel, or beyond the raster; a south-up
// raster's pixel counted from the top as the viewer shows it; the band's scale applied.
TEST_F(Converter, ViewersChildTellsThePixelsOwnValue) {
    MakeRaster(PathOf("nodata.tif"), "GTiff", 4, 3, GDT_Int16,
               [](int c, int r) { return c == 1 && r == 0 ? -9999 : Stored(c, r); },
               {.noData = -9999});
    MakeRaster(PathOf("float.tif"), "GTiff", 4, 3, GDT_Float32,
               [](int c, int r) { return c == 2 && r == 1 ? std::nan("") : Stored(c, r) + 0.37; });
    MakeRaster(PathOf("scaled.tif"), "GTiff", 4, 3, GDT_Int16, Stored,
               {.noData = {},
                .transform = {1000, 30, 0, 9000, 0, -30},
                .srs = nullptr,
                .scale = 0.5,
                .offset = -10});
    MakeMaskedRaster(PathOf("south.tif"), {1000, 30, 0, 8910, 0, 30}, {3, 0});
    using Value = std::optional<double>;
    const struct {
        const char* file;
        exchange::RasterPixel pixel;
        Value expected;
    } cases[] = {
        {"nodata.tif", {0, 0}, Stored(0, 0)},
        {"nodata.tif", {3, 2}, Stored(3, 2)},
        {"nodata.tif", {1, 0}, std::nullopt},
        {"nodata.tif", {-1, 0}, std::nullopt},
        {"nodata.tif", {4, 0}, std::nullopt},
        {"nodata.tif", {0, 3}, std::nullopt},
        {"float.tif", {1, 2}, static_cast<float>(Stored(1, 2) + 0.37)},
        {"float.tif", {2, 1}, std::nullopt},
        {"scaled.tif", {3, 1}, Stored(3, 1) * 0.5 - 10},
        {"south.tif", {0, 0}, Stored(0, 2)},  // shown first, stored last
        {"south.tif", {1, 2}, Stored(1, 0)},
        {"south.tif", {3, 2}, std::nullopt},  // the mask's hole, stored at row 0
    };
    for (const auto& c : cases) {
        const std::string asked = exchange::PixelRequestLine(c.pixel);
        SCOPED_TRACE(std::string(c.file) + ": " + asked);
        // Asked between views, at a view that shrinks the raster: the answer is the pixel's.
        const ChildRun child = RunChild(PathOf(c.file), "view 0 0 2 2 2 1\n" + asked + "\n");
        const std::vector<exchange::PixelValue> expected{{c.pixel, c.expected}};
        EXPECT_EQ(Only<exchange::PixelValue>(child.lines), expected) << child.run.output;
    }
}

// A plain GeoTIFF large enough for the progress line: GDAL reports nothing while it reads one,
// so the read goes in strips and the line moves through several shares to 100%.
TEST_F(Converter, ProgressLineMovesOnAPlainGeoTiff) {
    MakeRaster(PathOf("plain.tif"), "GTiff", 4096, 4096, GDT_Int16,
               [](int x, int y) { return (x + y) % 2000; });
    const ProgramRun run = RunConverter(PathOf("plain.tif") + " " + PathOf("plain.txt"), "");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    int shares = 0;
    for (std::size_t at = run.output.find("\rreading: "); at != std::string::npos;
         at = run.output.find("\rreading: ", at + 1)) {
        ++shares;
    }
    EXPECT_GE(shares, 4) << run.output;
    EXPECT_NE(run.output.find("\rreading: 100%\n"), std::string::npos) << run.output;
}
