#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace converter {

// The viewer's grid: 492 columns by 563 rows of whole numbers.
inline constexpr int GridColumns = 492;
inline constexpr int GridRows = 563;

// The part of the raster to take, in pixels (columns from the left, rows from the top).
struct PixelWindow {
    double xOffset = 0;
    double yOffset = 0;
    double xSize = 0;
    double ySize = 0;
};

// A region in the raster's georeferenced coordinates: upper-left and lower-right corners.
struct ProjectedWindow {
    double upperLeftX = 0;
    double upperLeftY = 0;
    double lowerRightX = 0;
    double lowerRightY = 0;
};

struct ConversionOptions {
    std::string source;
    std::string output;
    int band = 1;
    std::optional<PixelWindow> sourceWindow;         // -srcwin
    std::optional<ProjectedWindow> projectedWindow;  // -projwin
    std::optional<std::string> resampling;           // -r; by default average when shrinking
    double scaleFactor = 1;                          // value * scaleFactor + offset
    double offset = 0;
    // Called with the share done, 0..1, while a large window (16 million pixels or more) is
    // read.
    std::function<void(double)> progress;
};

// What the conversion did, for the program to tell.
struct ConversionReport {
    int columnsTaken = 0;  // the part of the grid that the raster fills, from the top left
    int rowsTaken = 0;
    std::string resampling;
    std::int64_t noDataCells = 0;  // cells that became 0 for want of data
    std::int64_t clampedCells = 0;
};

// A failure: a one-line reason naming the file it concerns.
struct ConversionError {
    std::string message;
};

// Which part of the raster a conversion reads and how large a picture it makes of it: the
// part is shrunk to fit the grid, never enlarged; what it does not fill stays 0.
struct ReadPlan {
    PixelWindow window;
    int columns = 0;
    int rows = 0;
};

ReadPlan PlanRead(const PixelWindow& window);

// A value of the raster as the grid holds it: scaled and offset, rounded to the nearest whole
// number, clamped to 32 bits; nothing (no data) for a no-data value or one that is not a number.
std::optional<std::int32_t> GridValue(double raw, double scaleFactor, double offset, bool& clamped);

// The grid file's text: column by column from the left, each column from its bottom row up,
// one column a line. `cells` is row by row from the top, GridColumns wide.
std::string GridFileText(const std::vector<std::int32_t>& cells);

// Reads the raster through GDAL and writes the grid file. The file is written beside the
// output and renamed onto it only when complete, so a failure leaves no partial file.
// Returns the report, or the error.
std::variant<ConversionReport, ConversionError> ConvertToGrid(const ConversionOptions& options);

}  // namespace converter
