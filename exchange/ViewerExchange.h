#pragma once

// The exchange between the viewer and the converter child that keeps a raster open for it.
// Both programs use this header and nothing else to speak to each other; it holds no GDAL.
//
// The viewer makes a shared memory for the grids (SharedSlots grids of SharedBytes(GridCellCount)
// bytes, see the slots below) and starts
// `elevation-convert --cells-fd N --for-viewer SOURCE` with that memory's descriptor N open.
// SOURCE "-" (SourceOnInput) means that the source's name comes first on the standard input,
// as the bytes of the name and a NUL: a name is any bytes but NUL, which an argument handed
// through Qt's text would not keep; the viewer may start the child long before it knows the
// name. The child opens the raster and says what it is, one line
// each:
//     raster WIDTH HEIGHT
//     geotransform T0 T1 T2 T3 T4 T5      (only when the raster is georeferenced)
//     geographic 0|1
//     ready
// and, before `ready`, any of these that apply (a NAME or TEXT runs to the end of its line):
//     crs NAME                            the coordinate system's name
//     wkt WKT                             the coordinate system as one line of WKT
//     ground-unit METRES NAME             the coordinates' unit: metres in one unit (for a
//                                         geographic system, along a meridian: 111320 for a
//                                         degree) and its name ("metre", "degree", ...)
//     elevation-unit METRES NAME          the elevations' unit when the raster names one the
//                                         viewer knows: "m" 1, "ft" 0.3048, "US ft" 1200/3937
//     warning TEXT                        something the user should know of the raster
//     dataset-file PATH                   an absolute file of the raster's dataset (the
//                                         raster, a header, a virtual raster's tile), a
//                                         backslash, a line feed and a carriage return in it
//                                         written as \\, \n and \r
// or ends with one of the exit codes below and its reason on standard error. Then it answers
// requests, one line each on its standard input:
//     view LEFT TOP ACROSS DOWN COLUMNS ROWS
// (the window's top-left corner in raster pixels, the raster pixels a cell covers across and
// down, and the cells to fill; the relief also asks for the one-cell ring around a view this
// way, as strips one cell deep, each within the raster and no longer than the grid) with any
// number of
//     progress N                          (N thousandths of the read done)
// and then, for a view that reads many pixels into each cell, perhaps
//     preview COUNT                       a first picture is in the shared memory: each cell
//                                         the pixel nearest its centre, not its average; the
//                                         viewer takes it before it reads another line
// and then either
//     cells COUNT                         the view's cells are in the shared memory, in the
//                                         grid's own order (column by column), 0 beyond the
//                                         view; COUNT is the grid's cell count
// or
//     failed REASON
// and
//     place X Y                           (a point in the raster's coordinate system)
// with
//     lonlat X Y LON LAT                  the point's longitude and latitude in degrees, in
//                                         the geographic system the raster's system is based on
// or
//     lonlat X Y                          when it has none
// where X and Y are the request's, written the same way, and
//     pixel X Y                           (a raster pixel's column and row, whole numbers)
// with
//     value X Y V                         the pixel's own elevation, read at full resolution
//                                         whatever the view (the band's scale and offset
//                                         applied)
// or
//     value X Y                           when it has none (no data, or beyond the raster).
// The shared memory holds COUNT 32-bit
// cells and after them COUNT bytes, one a cell in the same order: DataFlag where the cell has
// data, NoDataFlag where it has none (the band's no-data value, a value that is not a number, a
// masked pixel, and every cell beyond the view); a cell without data is 0.
// A profile along a line is asked for as
//     profile C1 R1 C2 R2 ...                 the line's vertices (2 to ProfileMostVertices)
//                                             in raster pixels from the top-left corner, north
//                                             up as the views are, column before row
// and answered with
//     profile-samples COUNT STEP LENGTH GEODESIC
// followed by COUNT lines, one for each pixel the line crosses, in order along it:
//     profile-sample DISTANCE COLUMN ROW X Y VALUE [LON LAT]
// STEP is the raster pixels a sample stands for each way: 1 at the raster's own resolution,
// more when a line crossing more than ProfileMostSamples pixels is read through an overview.
// LENGTH is the line's whole length and DISTANCE the sample's along it, in metres on the
// raster's ellipsoid when GEODESIC is 1, else in the raster's coordinates (in pixels when it has
// no georeferencing). COLUMN ROW is where the line runs through the sample's pixel (the middle
// of its passage), X Y the same point in the raster's coordinates, VALUE the pixel's elevation
// or `-` for no data (beyond the raster too), LON LAT its longitude and latitude when known.
// A profile that cannot be read is answered `failed REASON`.
// The raster's own lowest and highest elevations, over every pixel at full resolution, are
// asked for as
//     range
// and answered, after any number of
//     range-progress N                    (N thousandths of the pixels read)
// with
//     range LOWEST HIGHEST                (the band's scale and offset applied)
// or
//     range                               when no pixel has data, or the pixels cannot be
//                                         read (the viewer keeps its view's span then).
// The pixels without data are those a view leaves without data. The child reads the range a
// strip of rows at a time between other requests: a request asked meanwhile is answered after
// the strip under way, and the range's lines come between whole answers to the others. The
// viewer asks once, after its first picture, and takes the answer whenever it comes.
// The shared memory may hold up to SharedSlots grids one after another, SharedBytes(COUNT)
// bytes each (a slot). A view may then be asked for as
//     view LEFT TOP ACROSS DOWN COLUMNS ROWS CELLS PREVIEW
// where CELLS and PREVIEW are slots: the child writes the view's cells into slot CELLS and a
// preview into slot PREVIEW, and no other slot, so that the viewer may draw from a third slot
// while the child writes. A request without slots is answered in slot 0, its preview too (the
// child then writes the view's cells over the preview only once they are complete).
// A profile may also be asked for as
//     profile-shared C1 R1 C2 R2 ...          the same line as `profile`
// and is then answered with
//     profile-shared-samples COUNT STEP LENGTH GEODESIC
// (the numbers as in `profile-samples`) while its COUNT samples are in the shared memory, past
// the grids (SharedProfileOffset), as SharedSampleDoubles doubles each in the order of a
// `profile-sample` line: DISTANCE COLUMN ROW X Y VALUE LON LAT, with VALUE NaN for no data and
// LON LAT both NaN where they are not known. No line carries the samples: a profile across a
// large tile is thousands of them, too many to write and read back as text while the user
// waits. A memory without room for them (smaller than SharedBytesWithProfile) or a profile of
// more than ProfileMostShared samples is answered `failed REASON`.
// The child ends when its standard input closes.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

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

inline constexpr int ProfileMostVertices = 1000;
inline constexpr int ProfileMostSamples = 100000;

inline constexpr std::uint8_t DataFlag = 1;
inline constexpr std::uint8_t NoDataFlag = 0;
// The shared memory's size for `cells` cells: the values, then a flag for each.
constexpr std::int64_t SharedBytes(std::int64_t cells) {
    return cells * static_cast<std::int64_t>(sizeof(std::int32_t) + sizeof(std::uint8_t));
}

// The most grids the shared memory holds (see above); the viewer shows one of them while the
// child writes the others.
inline constexpr int SharedSlots = 3;
// Where slot `slot` starts in a shared memory of grids of `cells` cells.
constexpr std::int64_t SlotOffset(int slot, std::int64_t cells) {
    return slot * SharedBytes(cells);
}

// The samples a profile in the shared memory may have: a line's overview or thinned pixels
// stay within ProfileMostSamples but for the rounding of each segment's ends.
inline constexpr std::int64_t ProfileMostShared = ProfileMostSamples + 3LL * ProfileMostVertices;
// Distance, column, row, x, y, value, longitude, latitude.
inline constexpr std::int64_t SharedSampleDoubles = 8;
// Where a profile's samples start in the shared memory: past every slot's cells and flags, on
// a cache line so that the doubles are aligned.
constexpr std::int64_t SharedProfileOffset(std::int64_t cells) {
    constexpr std::int64_t kLine = 64;
    return (SlotOffset(SharedSlots, cells) + kLine - 1) / kLine * kLine;
}
// The shared memory's size with room for a profile after the grid.
constexpr std::int64_t SharedBytesWithProfile(std::int64_t cells) {
    return SharedProfileOffset(cells) +
           ProfileMostShared * SharedSampleDoubles * static_cast<std::int64_t>(sizeof(double));
}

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

// A unit of length and what one of it is in metres.
struct Unit {
    double metres = 1;
    std::string name;

    bool operator==(const Unit&) const = default;
};

// What the child says of its raster when it has opened it.
struct RasterFacts {
    int width = 0;
    int height = 0;
    std::optional<GeoTransform> transform;
    bool geographic = false;
    std::string crsName;                // empty when the raster has no coordinate system
    std::string crsWkt;                 // the same as WKT, for the sidecar of a saved picture
    std::optional<Unit> groundUnit;     // the coordinates' unit, when known
    std::optional<Unit> elevationUnit;  // the elevations' unit, when known
    std::vector<std::string> warnings;
    std::vector<std::string> datasetFiles;  // the files GDAL reads for it, absolute
};

// A point in the raster's coordinate system.
struct GroundPoint {
    double x = 0;
    double y = 0;

    bool operator==(const GroundPoint&) const = default;
};

// The lines the child writes, as the viewer reads them; each compares whole, as read back.
struct RasterSize {
    int width;
    int height;
    bool operator==(const RasterSize&) const = default;
};
struct Geographic {
    bool geographic;
    bool operator==(const Geographic&) const = default;
};
struct Ready {
    bool operator==(const Ready&) const = default;
};
struct Progress {
    int permille;  // clamped to 0..ProgressScale
    bool operator==(const Progress&) const = default;
};
struct CellsFollow {
    std::int64_t count;
    bool operator==(const CellsFollow&) const = default;
};
struct ViewFailed {
    std::string reason;
    bool operator==(const ViewFailed&) const = default;
};
struct CrsName {
    std::string name;
    bool operator==(const CrsName&) const = default;
};
struct CrsWkt {
    std::string wkt;
    bool operator==(const CrsWkt&) const = default;
};
struct GroundUnit {
    Unit unit;
    bool operator==(const GroundUnit&) const = default;
};
struct ElevationUnit {
    Unit unit;
    bool operator==(const ElevationUnit&) const = default;
};
struct Warning {
    std::string text;
    bool operator==(const Warning&) const = default;
};
struct DatasetFile {
    std::string path;
    bool operator==(const DatasetFile&) const = default;
};
struct Placed {
    GroundPoint point;
    std::optional<std::array<double, 2>> lonLat;  // longitude, latitude
    bool operator==(const Placed&) const = default;
};
struct ProfileBegins {
    int count = 0;
    int step = 1;
    double length = 0;
    bool geodesic = false;
    bool operator==(const ProfileBegins&) const = default;
};
struct ProfileSample {
    double distance = 0;
    double column = 0;
    double row = 0;
    GroundPoint ground;
    std::optional<double> value;                  // nothing for no data
    std::optional<std::array<double, 2>> lonLat;  // longitude, latitude
    bool operator==(const ProfileSample&) const = default;
};
// A raster pixel by its column and row, which may lie beyond the raster.
struct RasterPixel {
    long long x = 0;
    long long y = 0;
    bool operator==(const RasterPixel&) const = default;
};
struct PixelValue {
    RasterPixel pixel;
    std::optional<double> value;  // none without data
    bool operator==(const PixelValue&) const = default;
};
// The cells of a quick first picture are in the shared memory; the averaged ones follow.
struct PreviewFollows {
    std::int64_t count;
    bool operator==(const PreviewFollows&) const = default;
};
// The lowest and highest elevation of the raster's pixels with data.
struct ValueRange {
    double lowest = 0;
    double highest = 0;
    bool operator==(const ValueRange&) const = default;
};
struct RangeProgress {
    int permille;  // clamped to 0..ProgressScale
    bool operator==(const RangeProgress&) const = default;
};
struct RangeAnswer {
    std::optional<ValueRange> range;  // none when no pixel has data
    bool operator==(const RangeAnswer&) const = default;
};
// A profile whose samples are in the shared memory.
struct SharedProfileFollows {
    ProfileBegins begins;
    bool operator==(const SharedProfileFollows&) const = default;
};
using ChildLine = std::variant<RasterSize, GeoTransform, Geographic, Ready, Progress, CellsFollow,
                               ViewFailed, CrsName, CrsWkt, GroundUnit, ElevationUnit, Warning,
                               DatasetFile, Placed, ProfileBegins, ProfileSample, PixelValue,
                               PreviewFollows, RangeProgress, RangeAnswer, SharedProfileFollows>;

// A line through the raster's pixels (column, row), as a profile request names it.
using PixelPoint = std::array<double, 2>;
struct ProfileRequest {
    std::vector<PixelPoint> vertices;
    bool operator==(const ProfileRequest&) const = default;
};

// Each line without its line break.
std::string RasterSizeLine(int width, int height);
std::string GeoTransformLine(const GeoTransform& transform);
std::string GeographicLine(bool geographic);
std::string ReadyLine();
std::string ProgressLine(int permille);
std::string CellsLine(std::int64_t count);
std::string FailedLine(std::string_view reason);
std::string CrsNameLine(std::string_view name);
std::string CrsWktLine(std::string_view wkt);
std::string GroundUnitLine(const Unit& unit);
std::string ElevationUnitLine(const Unit& unit);
std::string WarningLine(std::string_view text);
std::string DatasetFileLine(std::string_view path);
std::string PlacedLine(const GroundPoint& point, std::optional<std::array<double, 2>> lonLat);
std::string ViewRequestLine(const ViewRequest& request);
std::string PlaceRequestLine(const GroundPoint& point);
std::string ProfileBeginsLine(const ProfileBegins& begins);
std::string ProfileSampleLine(const ProfileSample& sample);
std::string ProfileRequestLine(const ProfileRequest& request);

// A line read back, or nothing when it is none of the above (or its numbers are not finite).
std::optional<ChildLine> ParseChildLine(std::string_view line);
// A request that is well formed: finite corner, positive steps, 1..limit cells each way.
std::optional<ViewRequest> ParseViewRequest(std::string_view line, int mostColumns, int mostRows);
// A place request with a finite point.
std::optional<GroundPoint> ParsePlaceRequest(std::string_view line);
// A profile request of 2 to ProfileMostVertices finite vertices.
std::optional<ProfileRequest> ParseProfileRequest(std::string_view line);

// The exact pixel: its request, its answer, and the request read back.
std::string PixelRequestLine(const RasterPixel& pixel);
std::string PixelValueLine(const RasterPixel& pixel, std::optional<double> value);
std::optional<RasterPixel> ParsePixelRequest(std::string_view line);

// A view request that names the slots the child writes: its cells and its preview.
struct SlottedView {
    ViewRequest view;
    int cellsSlot = 0;
    int previewSlot = 0;
    bool operator==(const SlottedView&) const = default;
};
std::string SlottedViewRequestLine(const SlottedView& request);
// A view request with or without slots (then both 0); slots run 0..SharedSlots - 1.
std::optional<SlottedView> ParseSlottedViewRequest(std::string_view line, int mostColumns,
                                                   int mostRows);

// The quick first picture of a view, before its `cells` line.
std::string PreviewLine(std::int64_t count);

// The raster's range: its request, its progress and answer, and the request read back.
std::string RangeRequestLine();
std::string RangeProgressLine(int permille);
std::string RangeAnswerLine(std::optional<ValueRange> range);
bool IsRangeRequest(std::string_view line);

// A profile answered in the shared memory: its request, its line, the request read back.
std::string SharedProfileRequestLine(const ProfileRequest& request);
std::string SharedProfileLine(const ProfileBegins& begins);
std::optional<ProfileRequest> ParseSharedProfileRequest(std::string_view line);
// Writes `samples` into `region` (the shared memory past SharedProfileOffset); false, and
// nothing written, when they do not fit.
bool WriteSharedProfile(std::span<double> region, const std::vector<ProfileSample>& samples);
// The `count` samples in `region` as WriteSharedProfile left them; nothing when they do not
// fit in it, or a number is not as written: a distance or a place not finite, distances that
// go back along the line, a value or a longitude and latitude that is infinite or half there.
std::optional<std::vector<ProfileSample>> ReadSharedProfile(std::span<const double> region,
                                                            std::int64_t count);

}  // namespace exchange
