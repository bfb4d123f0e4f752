#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "data/ElevationState.h"
#include "origin/RasterView.h"

namespace converter {

// The viewer's grid.
using data::GridColumns;
using data::GridRows;

struct ConversionOptions {
    std::string source;
    std::string output;
    // GDAL's own translate options (-b, -srcwin, -projwin, -projwin_srs, -epo, -eco, -scale,
    // -unscale, -a_nodata, -a_scale, -a_offset, ...), as gdal_translate takes them. Options
    // that would change the grid's own shape or type are refused (RefusedTranslateOption).
    std::vector<std::string> translateArguments;
    std::optional<std::string> resampling;  // -r; by default average when shrinking
    bool stretch = false;                   // fill the whole grid, ignoring proportions
    double scaleFactor = 1;                 // value * scaleFactor + offset, after the band's own
    double offset = 0;
    // Called with the share done, 0..1, while a window of at least `progressFromPixels`
    // pixels is read.
    std::function<void(double)> progress;
    double progressFromPixels = 4096.0 * 4096.0;
};

// The part of the grid that a conversion fills, from the top left (origin::FitCells).
using ReadPlan = origin::CellCount;

// What the conversion did, for the program to tell.
struct ConversionReport {
    int pixelColumns = 0;  // the window read from the raster
    int pixelRows = 0;
    ReadPlan plan;
    double cellWidth = 0;  // on the ground, in `unit`
    double cellHeight = 0;
    std::string unit;  // "m", the map's unit name, or "pixels" without georeferencing
    std::string resampling;
    std::int64_t noDataCells = 0;  // cells of the window that became 0 for want of data
    std::int64_t clampedCells = 0;
    std::int32_t lowest = 0;  // the range of the elevations written (cells with data)
    std::int32_t highest = 0;
    // Where the grid's cells lie, as GDAL's geotransform (the top-left corner, the steps of a
    // cell), when the raster is georeferenced.
    std::optional<std::array<double, 6>> cellTransform;
    // Why the source looks like a picture and not like elevations (PictureWarning), if it does.
    std::optional<std::string> pictureWarning;
};

// A failure: a one-line reason naming the file it concerns.
struct ConversionError {
    enum class Kind {
        Failed,         // GDAL read it and failed, or the output cannot be written
        NotRecognised,  // no GDAL driver takes the source as a raster
        Usage,          // the options themselves are wrong
    };
    Kind kind = Kind::Failed;
    std::string message;
};

// The reason an option of gdal_translate's is refused here, or nothing when it is taken.
std::optional<std::string> RefusedTranslateOption(const std::string& option);

// A value of the raster as the grid holds it: scaled and offset, rounded to the nearest whole
// number, clamped to 32 bits; nothing (no data) for a value that is not a number.
std::optional<std::int32_t> GridValue(double raw, double scaleFactor, double offset, bool& clamped);

// The grid file's text: column by column from the left, each column from its bottom row up,
// one column a line. `cells` is row by row from the top, GridColumns wide.
std::string GridFileText(const std::vector<std::int32_t>& cells);

// Makes GDAL safe for a raster from anywhere, as the viewer's child process runs it: no raw
// local files or devices behind a VRT, no network.
void RestrictGdalForUntrustedRasters();

// Reads the raster through GDAL and writes the grid file. The file is written beside the
// output and renamed onto it only when complete, so a failure leaves no partial file.
// Returns the report, or the error.
std::variant<ConversionReport, ConversionError> ConvertToGrid(const ConversionOptions& options);

}  // namespace converter
