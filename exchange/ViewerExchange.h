#pragma once

// The exchange between the viewer and the converter child that keeps a raster open for it.
// Both programs use this header and nothing else to speak to each other; it holds no GDAL.
//
// The viewer makes a shared memory of the grid's size (GridCellCount 32-bit cells) and starts
// `elevation-convert --cells-fd N --for-viewer SOURCE` with that memory's descriptor N open.
// SOURCE "-" (SourceOnInput) means that the source's name comes first on the standard input,
// as the bytes of the name and a NUL: a name is any bytes but NUL, which an argument handed
// through Qt's text would not keep. The child opens the raster and says what it is, one line
// each:
//     raster WIDTH HEIGHT
//     geotransform T0 T1 T2 T3 T4 T5      (only when the raster is georeferenced)
//     geographic 0|1
//     ready
// or ends with one of the exit codes below and its reason on standard error. Then it answers
// requests, one line each on its standard input:
//     view LEFT TOP ACROSS DOWN COLUMNS ROWS
// (the window's top-left corner in raster pixels, the raster pixels a cell covers across and
// down, and the cells to fill) with any number of
//     progress N                          (N thousandths of the read done)
// and then either
//     cells COUNT                         the view's cells are in the shared memory, in the
//                                         grid's own order (column by column), 0 beyond the
//                                         view; COUNT is the grid's cell count
// or
//     failed REASON
// The child ends when its standard input closes.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace exchange {

inline constexpr char ViewerFlag[] = "--for-viewer";
inline constexpr char CellsFlag[] = "--cells-fd";
inline constexpr char SourceOnInput[] = "-";

enum ExitCode : int {
    ExitDone = 0,
    ExitFailed = 1,         // GDAL knows the file and cannot read it, or the converter failed
    ExitUsage = 2,          // the command line itself is wrong
    ExitNotRecognised = 3,  // no GDAL driver takes the file: it is for the grid reader
};

inline constexpr int ProgressScale = 1000;  // progress lines count thousandths

using GeoTransform = std::array<double, 6>;

// A request for the cells of one view of the raster.
struct ViewRequest {
    double left = 0;
    double top = 0;
    double across = 1;
    double down = 1;
    int columns = 0;
    int rows = 0;

    bool operator==(const ViewRequest&) const = default;
};

// What the child says of its raster when it has opened it.
struct RasterFacts {
    int width = 0;
    int height = 0;
    std::optional<GeoTransform> transform;
    bool geographic = false;
};

// The lines the child writes, as the viewer reads them.
struct RasterSize {
    int width;
    int height;
};
struct Geographic {
    bool geographic;
};
struct Ready {};
struct Progress {
    int permille;  // clamped to 0..ProgressScale
};
struct CellsFollow {
    std::int64_t count;
};
struct ViewFailed {
    std::string reason;
};
using ChildLine =
    std::variant<RasterSize, GeoTransform, Geographic, Ready, Progress, CellsFollow, ViewFailed>;

// Each line without its line break.
std::string RasterSizeLine(int width, int height);
std::string GeoTransformLine(const GeoTransform& transform);
std::string GeographicLine(bool geographic);
std::string ReadyLine();
std::string ProgressLine(int permille);
std::string CellsLine(std::int64_t count);
std::string FailedLine(std::string_view reason);
std::string ViewRequestLine(const ViewRequest& request);

// A line read back, or nothing when it is none of the above (or its numbers are not finite).
std::optional<ChildLine> ParseChildLine(std::string_view line);
// A request that is well formed: finite corner, positive steps, 1..limit cells each way.
std::optional<ViewRequest> ParseViewRequest(std::string_view line, int mostColumns, int mostRows);

}  // namespace exchange
