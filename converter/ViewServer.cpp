#include "converter/ViewServer.h"

#include <cpl_error.h>
#include <cpl_string.h>
#include <fcntl.h>
#include <gdal.h>
#include <malloc.h>
#include <ogr_srs_api.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <new>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "converter/CellTranspose.h"
#include "converter/ChildIdle.h"
#include "converter/ChildWarmth.h"
#include "converter/ExactPixel.h"
#include "converter/FolderBoundFiles.h"
#include "converter/ProfileSampler.h"
#include "converter/RasterDescription.h"
#include "converter/RasterSource.h"
#include "converter/RequestInput.h"
#include "converter/Sandbox.h"
#include "converter/ViewPart.h"
#include "converter/ViewPreview.h"
#include "converter/WindowSums.h"
#include "converter/ZoomMemory.h"
#include "data/ElevationState.h"
#include "data/PrintableName.h"
#include "exchange/ViewerExchange.h"

namespace converter {
namespace {

// The heap made present for the first views' blocks and buffers (ChildWarmth.h): a full
// resolution view of a one-degree tile reads about 4 MB of blocks.
constexpr std::size_t kHeapForViews = std::size_t{16} << 20;

// Whether GDAL ran out of memory since the last reset: its message then names a number of
// bytes, which says less to a person than that the raster is too large.
bool outOfMemory = false;

void RecordOutOfMemory(CPLErr, CPLErrorNum number, const char*) {
    outOfMemory = outOfMemory || number == CPLE_OutOfMemory;
}

// How a view that shrinks the raster makes each cell of its pixels: their average, or for a
// first picture the pixel nearest the cell's centre (see NearestWhileInScope).
GDALRIOResampleAlg shrinkingResampling = GRIORA_Average;

// Nearest pixels for the shrinking reads within its scope, averages again after it.
class NearestWhileInScope {
  public:
    NearestWhileInScope() { shrinkingResampling = GRIORA_NearestNeighbour; }
    ~NearestWhileInScope() { shrinkingResampling = GRIORA_Average; }
    NearestWhileInScope(const NearestWhileInScope&) = delete;
    NearestWhileInScope& operator=(const NearestWhileInScope&) = delete;
};

// The child's sums and kept cells of its raster: a quarter of its memory bound for the sums,
// for rasters that are read in strips.
ZoomMemory zoomMemory(SandboxMemoryBytes / 4, PixelsInOneRead);

std::string TooLarge() {
    return Concat({"it is too large to read within the ", std::to_string(SandboxMemoryBytes >> 20),
                   " MB that the viewer gives its "
                   "reader"});
}

struct OpenRaster {
    Dataset dataset;
    GDALRasterBandH band = nullptr;
    exchange::RasterFacts facts;  // north up, as the viewer sees it
    bool southUp = false;         // its rows run from south to north: read upside down
};

// The folders whose trees the child may read: the source's, as named and with links resolved.
std::vector<std::string> SourceFolders(const std::string& source) {
    namespace fs = std::filesystem;
    std::error_code error;
    std::vector<std::string> folders{fs::absolute(source, error).lexically_normal().parent_path()};
    const fs::path resolved = fs::canonical(source, error);
    if (!error && resolved.parent_path() != folders.front()) {
        folders.push_back(resolved.parent_path());
    }
    return folders;
}

// A file of the dataset that lies outside the source's folders, where GDAL lists one. Under
// Landlock such a file cannot be read anyway; without it, this is the bound.
std::optional<std::string> FileOutside(GDALDatasetH dataset,
                                       const std::vector<std::string>& folders) {
    char** files = GDALGetFileList(dataset);
    std::optional<std::string> outside;
    for (char** file = files; file != nullptr && *file != nullptr && !outside; ++file) {
        if ((*file)[0] != '/' || std::strncmp(*file, "/vsi", 4) == 0) {
            continue;  // GDAL's own file systems: their files go through the bound on GDAL's
                       // files, or Landlock's (BoundGdalFilesTo)
        }
        std::error_code error;
        const std::string resolved = std::filesystem::weakly_canonical(*file, error).string();
        if (std::none_of(folders.begin(), folders.end(), [&](const std::string& folder) {
                return InsideFolder(resolved, folder);
            })) {
            outside = *file;
        }
    }
    CSLDestroy(files);
    return outside;
}

ConversionError OutsideFailure(const std::string& source, const std::string& file) {
    return Failure(source,
                   Concat({"it names a file outside its own folder (", data::PrintableName(file),
                           "), which the viewer does not read"}));
}

// What the raster is beyond its size and georeferencing.
void Describe(GDALDatasetH dataset, OpenRaster& raster) {
    OGRSpatialReferenceH srs = GDALGetSpatialRef(dataset);
    DescribeCoordinates(srs, raster.facts);
    raster.facts.elevationUnit = ElevationUnitOf(raster.band, srs);
    if (auto picture = PictureWarning(dataset)) {
        raster.facts.warnings.push_back(std::move(*picture));
    }
}

std::variant<OpenRaster, ConversionError> Open(const std::string& source,
                                               const std::vector<std::string>& folders) {
    auto opened = OpenSource(source);
    // A file refused by the bound on GDAL's files is told as such, whatever GDAL made of it.
    if (const auto refused = FirstFileRefused()) {
        return OutsideFailure(source, *refused);
    }
    if (auto* error = std::get_if<ConversionError>(&opened)) {
        return *error;
    }
    OpenRaster raster{std::move(std::get<Dataset>(opened)), nullptr, {}};
    const auto dataset = static_cast<GDALDatasetH>(raster.dataset.get());
    if (ReadsRawFiles(dataset)) {
        return Failure(source,
                       "it is a virtual raster that reads raw files, which the viewer does not "
                       "open");
    }
    if (const auto outside = FileOutside(dataset, folders)) {
        return OutsideFailure(source, *outside);
    }
    if (GDALGetRasterCount(dataset) < 1) {
        return Failure(source, "it has no raster band");
    }
    raster.band = GDALGetRasterBand(dataset, 1);
    if (GDALDataTypeIsComplex(GDALGetRasterDataType(raster.band))) {
        return Failure(source, "its band holds complex numbers, not elevations");
    }
    raster.facts.width = GDALGetRasterXSize(dataset);
    raster.facts.height = GDALGetRasterYSize(dataset);
    exchange::GeoTransform t{};
    if (GDALGetGeoTransform(dataset, t.data()) == CE_None) {
        if (const auto problem = UnusableGeoTransform(t.data())) {
            return Failure(source, *problem);
        }
        // A raster stored from south to north is shown north up: its last row first.
        raster.southUp = t[2] == 0 && t[4] == 0 && t[5] > 0;
        if (raster.southUp) {
            t[3] += t[5] * raster.facts.height;
            t[5] = -t[5];
        }
        raster.facts.transform = t;
        OGRSpatialReferenceH srs = GDALGetSpatialRef(dataset);
        raster.facts.geographic = srs != nullptr && OSRIsGeographic(srs);
    }
    Describe(dataset, raster);
    // The viewer keeps a saved picture off every one of them, as off the raster itself.
    for (std::string& file : DatasetFiles(dataset)) {
        if (file.starts_with('/') && !file.starts_with("/vsi")) {
            raster.facts.datasetFiles.push_back(std::move(file));
        }
    }
    return raster;
}

// A line, handed to the viewer at once unless `flush` is false (then with the next line that
// is).
void SayLine(std::FILE* out, const std::string& line, bool flush = true) {
    std::fputs(line.c_str(), out);
    std::fputc('\n', out);
    if (flush) {
        std::fflush(out);
    }
}

void SayFacts(std::FILE* out, const exchange::RasterFacts& facts) {
    SayLine(out, exchange::RasterSizeLine(facts.width, facts.height));
    if (facts.transform) {
        SayLine(out, exchange::GeoTransformLine(*facts.transform));
    }
    SayLine(out, exchange::GeographicLine(facts.geographic));
    if (!facts.crsName.empty()) {
        SayLine(out, exchange::CrsNameLine(facts.crsName));
    }
    if (!facts.crsWkt.empty()) {
        SayLine(out, exchange::CrsWktLine(facts.crsWkt));
    }
    if (facts.groundUnit) {
        SayLine(out, exchange::GroundUnitLine(*facts.groundUnit));
    }
    if (facts.elevationUnit) {
        SayLine(out, exchange::ElevationUnitLine(*facts.elevationUnit));
    }
    for (const std::string& warning : facts.warnings) {
        SayLine(out, exchange::WarningLine(warning));
    }
    for (const std::string& file : facts.datasetFiles) {
        SayLine(out, exchange::DatasetFileLine(file));
    }
    SayLine(out, exchange::ReadyLine());
}

using Progress = std::function<void(double)>;

// A window of the raster read into `columns` x `rows` values. The window may start and end
// inside pixels; it is cut to the raster.
struct Window {
    double left, top, width, height;
    int columns, rows;
};

int SizeOf(GDALDataType type) {
    return GDALGetDataTypeSizeBytes(type);
}

// Where a read puts its values, from `first` on: by default in the grid's own order, column by
// column (the value below another is the next one).
struct Destination {
    void* first;
    GDALDataType type;
    GSpacing pixelSpacing = static_cast<GSpacing>(SizeOf(type)) * GridRows;
    GSpacing lineSpacing = SizeOf(type);
};

// Row by row, `columns` to a row, as GDAL reads fastest: each row of a block is one copy.
Destination InRowOrder(void* first, GDALDataType type, int columns) {
    const GSpacing size = SizeOf(type);
    return {first, type, size, size * columns};
}

bool ReadWindow(GDALRasterBandH band, const Window& w, GDALRIOResampleAlg resampling,
                const Destination& to) {
    const int rasterWidth = GDALGetRasterBandXSize(band);
    const int rasterHeight = GDALGetRasterBandYSize(band);
    GDALRasterIOExtraArg extra;
    INIT_RASTERIO_EXTRA_ARG(extra);
    extra.eResampleAlg = resampling;
    // A window on whole pixels is read as GDAL reads any window; a window that starts or ends
    // inside pixels is placed exactly.
    const auto whole = [](double v) { return v == std::floor(v); };
    extra.bFloatingPointWindowValidity =
        !(whole(w.left) && whole(w.top) && whole(w.width) && whole(w.height));
    extra.dfXOff = std::clamp(w.left, 0.0, static_cast<double>(rasterWidth));
    extra.dfYOff = std::clamp(w.top, 0.0, static_cast<double>(rasterHeight));
    extra.dfXSize = std::min(w.width, rasterWidth - extra.dfXOff);
    extra.dfYSize = std::min(w.height, rasterHeight - extra.dfYOff);
    const int x = static_cast<int>(std::floor(extra.dfXOff));
    const int y = static_cast<int>(std::floor(extra.dfYOff));
    const int right =
        std::min(rasterWidth, static_cast<int>(std::ceil(extra.dfXOff + extra.dfXSize)));
    const int bottom =
        std::min(rasterHeight, static_cast<int>(std::ceil(extra.dfYOff + extra.dfYSize)));
    if (right <= x || bottom <= y) {
        return false;
    }
    return GDALRasterIOEx(band, GF_Read, x, y, right - x, bottom - y, to.first, w.columns, w.rows,
                          to.type, to.pixelSpacing, to.lineSpacing, &extra) == CE_None;
}

// The part of the grid that starts at `row`, in the grid's order.
Destination RowOf(const Destination& grid, int row) {
    return {static_cast<char*>(grid.first) + static_cast<std::ptrdiff_t>(row) * SizeOf(grid.type),
            grid.type};
}

// Pixels enlarged into blocks of cells: the pixels the view touches, read as they are, each
// repeated for every cell whose centre it holds.
bool ReadEnlarged(GDALRasterBandH band, const exchange::ViewRequest& view, double* grid) {
    const auto pixelOf = [](double corner, int cell, double step) {
        return static_cast<int>(std::floor(corner + (cell + 0.5) * step));
    };
    const int x0 = pixelOf(view.left, 0, view.across);
    const int y0 = pixelOf(view.top, 0, view.down);
    const int columns = pixelOf(view.left, view.columns - 1, view.across) - x0 + 1;
    const int rows = pixelOf(view.top, view.rows - 1, view.down) - y0 + 1;
    // Small (at most a quarter of the map's cells): read column by column like the grid.
    std::vector<double> pixels(static_cast<std::size_t>(data::GridCellCount));
    const Window window{static_cast<double>(x0),
                        static_cast<double>(y0),
                        static_cast<double>(columns),
                        static_cast<double>(rows),
                        columns,
                        rows};
    if (!ReadWindow(band, window, GRIORA_NearestNeighbour, {pixels.data(), GDT_Float64})) {
        return false;
    }
    for (int x = 0; x < view.columns; ++x) {
        const int column = pixelOf(view.left, x, view.across) - x0;
        for (int y = 0; y < view.rows; ++y) {
            grid[data::CellIndex(x, y)] = pixels[static_cast<std::size_t>(
                data::CellIndex(column, pixelOf(view.top, y, view.down) - y0))];
        }
    }
    return true;
}

// The view in strips of whole rows of cells, reporting the share done after each; in one strip
// when it reads few enough pixels.
bool ReadInStrips(GDALRasterBandH band, const exchange::ViewRequest& view,
                  const std::function<void(double)>& progress, const Destination& grid) {
    const bool shrinking = view.across > 1 || view.down > 1;
    const auto resampling = shrinking ? shrinkingResampling : GRIORA_NearestNeighbour;
    const double pixelsPerRow = view.columns * view.across * view.down;
    const int rowsPerStrip =
        pixelsPerRow * view.rows <= PixelsInOneRead
            ? view.rows
            : std::clamp(static_cast<int>(PixelsPerStrip / pixelsPerRow), 1, view.rows);
    for (int row = 0; row < view.rows; row += rowsPerStrip) {
        const int rows = std::min(rowsPerStrip, view.rows - row);
        const Window strip{view.left,
                           view.top + row * view.down,
                           view.columns * view.across,
                           rows * view.down,
                           view.columns,
                           rows};
        if (!ReadWindow(band, strip, resampling, RowOf(grid, row))) {
            return false;
        }
        progress(static_cast<double>(row + rows) / view.rows);
    }
    return true;
}

// Whether the band's values are the cells as they are: whole numbers of 32 bits or fewer
// without a scale of the band's own, read one pixel a cell or the nearest pixel of each
// (nothing averaged to round).
bool ReadsAsCells(GDALRasterBandH band, const BandMeaning& meaning,
                  const exchange::ViewRequest& view) {
    switch (GDALGetRasterDataType(band)) {
        case GDT_Byte:
        case GDT_UInt16:
        case GDT_Int16:
        case GDT_Int32:
            break;
        default:
            return false;
    }
    const bool unaveraged =
        (view.across == 1 && view.down == 1) ||
        (view.across >= 1 && view.down >= 1 && shrinkingResampling == GRIORA_NearestNeighbour);
    return meaning.unscale.scale == 1 && meaning.unscale.offset == 0 && unaveraged;
}

// The memory shared with the viewer: the grid's cells, then a data flag for each, both in the
// grid's own order.
struct SharedGrid {
    std::int32_t* cells;
    std::uint8_t* flags;
};

// A value read in double precision as the grid holds it, or nothing for no data.
std::optional<std::int32_t> CellOf(double value, const BandMeaning& meaning, bool plain) {
    constexpr double kLowest = std::numeric_limits<std::int32_t>::min();
    constexpr double kHighest = std::numeric_limits<std::int32_t>::max();
    // A whole number needs no rounding: the common case goes straight through.
    if (plain && value == std::round(value) && value >= kLowest && value <= kHighest) {
        return meaning.noData.Holds(value) ? std::nullopt
                                           : std::optional(static_cast<std::int32_t>(value));
    }
    bool clamped = false;
    return meaning.Cell(value, 1, 0, clamped);
}

// The view's values as the grid holds them, and their flags (the rest stays as it is).
void ConvertValues(const std::vector<double>& values, const BandMeaning& meaning,
                   const exchange::ViewRequest& view, const SharedGrid& grid) {
    const bool plain = meaning.unscale.scale == 1 && meaning.unscale.offset == 0;
    for (int x = 0; x < view.columns; ++x) {
        for (int y = 0; y < view.rows; ++y) {
            const auto i = static_cast<std::size_t>(data::CellIndex(x, y));
            const std::optional<std::int32_t> cell = CellOf(values[i], meaning, plain);
            grid.cells[i] = cell.value_or(0);
            grid.flags[i] = cell ? exchange::DataFlag : exchange::NoDataFlag;
        }
    }
}

// A view of whole numbers read one pixel a cell, or the nearest pixel of each: one read in
// GDAL's own row order (no strips: the view holds at most the grid's cells), then turned into
// the grid's order.
bool ReadWholeNumbers(GDALRasterBandH band, const BandMeaning& meaning,
                      const exchange::ViewRequest& view, const Progress& progress,
                      const SharedGrid& grid) {
    static std::vector<std::int32_t> rowOrder(static_cast<std::size_t>(data::GridCellCount));
    const Window window{view.left,    view.top, view.columns * view.across, view.rows * view.down,
                        view.columns, view.rows};
    if (!ReadWindow(band, window, GRIORA_NearestNeighbour,
                    InRowOrder(rowOrder.data(), GDT_Int32, view.columns))) {
        return false;
    }
    TransposeWithFlags(rowOrder.data(), view.columns, view.rows, WholeNoData(meaning.noData),
                       data::GridRows, grid.cells, grid.flags);
    progress(1);
    return true;
}

// The view of a band in double precision: its pixels enlarged, or read in strips.
bool ReadAsDoubles(GDALRasterBandH band, const exchange::ViewRequest& view,
                   const Progress& progress, double* values) {
    return view.across < 1 || view.down < 1
               ? ReadEnlarged(band, view, values)
               : ReadInStrips(band, view, progress, {values, GDT_Float64});
}

bool ReadValues(GDALRasterBandH band, const exchange::ViewRequest& view, const Progress& progress,
                const SharedGrid& grid) {
    const BandMeaning meaning = MeaningOf(band);
    if (ReadsAsCells(band, meaning, view)) {
        return ReadWholeNumbers(band, meaning, view, progress, grid);
    }
    std::vector<double> values(static_cast<std::size_t>(data::GridCellCount));
    const bool averaged = shrinkingResampling == GRIORA_Average;
    const bool summed = averaged && SumsGiveAverages(band, view);
    const Progress feeding = averaged ? zoomMemory.Feeding(band, view, progress) : progress;
    if (summed && zoomMemory.Answer(band, view, values.data())) {
        progress(1);
    } else if (!(summed ? ReadAveragedBySums(band, view, feeding, values.data())
                        : ReadAsDoubles(band, view, feeding, values.data()))) {
        return false;
    }
    ConvertValues(values, meaning, view, grid);
    return true;
}

// Whether the band's mask tells more than its values: the dataset's mask (a GeoTIFF's internal
// one), an alpha band, or a mask of the band's own. A mask made from the no-data value tells
// nothing more, and reading it would read every pixel twice.
bool HasRealMask(GDALRasterBandH band) {
    return (GDALGetMaskFlags(band) & (GMF_ALL_VALID | GMF_NODATA)) == 0;
}

// The pixels that the band's mask leaves out have no data. The mask is read over the same
// windows as the values, so that its cells fall on theirs; averaged, a cell is left out only
// where all its pixels are.
bool ClearMasked(GDALRasterBandH band, const exchange::ViewRequest& view, const Progress& progress,
                 const SharedGrid& grid) {
    std::vector<double> mask(static_cast<std::size_t>(data::GridCellCount));
    if (!ReadAsDoubles(GDALGetMaskBand(band), view, progress, mask.data())) {
        return false;
    }
    for (int x = 0; x < view.columns; ++x) {
        for (int y = 0; y < view.rows; ++y) {
            const auto i = static_cast<std::size_t>(data::CellIndex(x, y));
            if (mask[i] == 0) {
                grid.cells[i] = 0;
                grid.flags[i] = exchange::NoDataFlag;
            }
        }
    }
    return true;
}

// The cells beyond the view: 0 without data. Every read fills each cell of the view.
void ClearBeyond(const exchange::ViewRequest& view, const SharedGrid& grid) {
    for (int x = 0; x < data::GridColumns; ++x) {
        const int from = x < view.columns ? view.rows : 0;
        std::fill(grid.cells + data::CellIndex(x, from), grid.cells + data::CellIndex(x + 1, 0), 0);
        std::fill(grid.flags + data::CellIndex(x, from), grid.flags + data::CellIndex(x + 1, 0),
                  exchange::NoDataFlag);
    }
}

// The whole grid: the view's cells, and beyond them 0 without data. A band with a mask reads it
// after its values, each read taking half of the progress.
bool ReadInside(const OpenRaster& raster, const exchange::ViewRequest& view,
                const Progress& progress, const SharedGrid& grid) {
    ClearBeyond(view, grid);
    if (!HasRealMask(raster.band)) {
        return ReadValues(raster.band, view, progress, grid);
    }
    return ReadValues(
               raster.band, view, [&](double done) { progress(done / 2); }, grid) &&
           ClearMasked(
               raster.band, view, [&](double done) { progress(0.5 + done / 2); }, grid);
}

// A view that reaches beyond the raster reads the cells inside it and moves them into place;
// the others have no data.
bool ReadNorthUp(const OpenRaster& raster, const exchange::ViewRequest& view,
                 const Progress& progress, const SharedGrid& grid) {
    ViewPart part;
    const bool any = FindViewPart(view, raster.facts.width, raster.facts.height, part);
    if (any && part.inner == view) {
        return ReadInside(raster, view, progress, grid);
    }
    ClearBeyond({0, 0, 1, 1, 0, 0}, grid);
    if (!any) {
        progress(1);
        return true;
    }
    if (!ReadInside(raster, part.inner, progress, grid)) {
        return false;
    }
    MoveToPart(part, data::GridRows, grid.cells, grid.flags, exchange::NoDataFlag);
    return true;
}

// Each column's first `rows` cells in the opposite order.
template <class Value>
void TurnColumns(Value* cells, int columns, int rows) {
    for (int x = 0; x < columns; ++x) {
        Value* column = cells + data::CellIndex(x, 0);
        std::reverse(column, column + rows);
    }
}

// A south-up raster's view is the mirrored window, read and turned the right way up.
bool ReadView(const OpenRaster& raster, exchange::ViewRequest view, const Progress& progress,
              const SharedGrid& grid) {
    if (!raster.southUp) {
        return ReadNorthUp(raster, view, progress, grid);
    }
    view.top = raster.facts.height - view.top - view.rows * view.down;
    if (!ReadNorthUp(raster, view, progress, grid)) {
        return false;
    }
    TurnColumns(grid.cells, view.columns, view.rows);
    TurnColumns(grid.flags, view.columns, view.rows);
    return true;
}

// Why a view was not read: the memory bound, a file refused by the bound on GDAL's files (a
// virtual raster opens its sources when first read), or GDAL's reason.
std::string ReadFailure() {
    if (outOfMemory) {
        return TooLarge();
    }
    if (const auto refused = FirstFileRefused()) {
        return Concat({"the raster names a file outside its own folder (",
                       data::PrintableName(*refused), "), which the viewer does not read"});
    }
    // Escaped as the converter's own failures are: GDAL's line breaks reach the viewer as \x0A,
    // which it shows as line breaks again, and a name's control bytes stay escaped.
    return data::PrintableName(GdalReason());
}

// A view's cells kept out of the shared memory until they are complete.
struct StagedGrid {
    std::vector<std::int32_t> cells;
    std::vector<std::uint8_t> flags;
};

// A first picture of the view in the shared memory, the pixel nearest each cell's centre, told
// with a preview line; false, and nothing told, when it cannot be read (the view's own read
// then tells why).
bool SayPreview(const OpenRaster& raster, const exchange::ViewRequest& view, const SharedGrid& grid,
                std::FILE* out) {
    const NearestWhileInScope nearest;
    CPLErrorReset();
    outOfMemory = false;
    if (!ReadView(
            raster, view, [](double) {}, grid)) {
        return false;
    }
    SayLine(out, exchange::PreviewLine(data::GridCellCount));
    return true;
}

// Whether the view's averages are sums of whole windows, about as quick as a first picture of
// its nearest pixels: it then needs none.
bool SummedQuickly(const OpenRaster& raster, exchange::ViewRequest view) {
    if (raster.southUp) {
        view.top = raster.facts.height - view.top - view.rows * view.down;
    }
    return SumsGiveAverages(raster.band, view);
}

// The view's cells into `cells`, its preview (if any) into `preview`. When both are the same
// grid, the viewer may still be copying the preview: the cells are read aside then and written
// over it only once they are all there. In grids of their own, nothing is written twice.
void AnswerView(const OpenRaster& raster, const exchange::ViewRequest& view,
                const SharedGrid& cells, const SharedGrid& preview, std::FILE* out) {
    int shown = -1;
    const auto progress = [&](double done) {
        const int permille = static_cast<int>(done * exchange::ProgressScale);
        if (permille != shown) {
            shown = permille;
            // The whole read done goes with the answer that follows it: one wake of the viewer
            // where a quick view would cost two.
            SayLine(out, exchange::ProgressLine(permille), permille < exchange::ProgressScale);
        }
    };
    if (zoomMemory.Recall(view, cells.cells, cells.flags)) {
        SayLine(out, exchange::CellsLine(data::GridCellCount));
        return;
    }
    const bool previewed = WantsPreview(view) && !SummedQuickly(raster, view) &&
                           SayPreview(raster, view, preview, out);
    const bool staging = previewed && preview.cells == cells.cells;
    StagedGrid staged;
    if (staging) {
        staged.cells.resize(static_cast<std::size_t>(data::GridCellCount));
        staged.flags.resize(static_cast<std::size_t>(data::GridCellCount));
    }
    const SharedGrid target =
        staging ? SharedGrid{staged.cells.data(), staged.flags.data()} : cells;
    CPLErrorReset();
    outOfMemory = false;
    if (!ReadView(raster, view, progress, target)) {
        SayLine(out, exchange::FailedLine(ReadFailure()));
        return;
    }
    if (staging) {
        std::copy(staged.cells.begin(), staged.cells.end(), cells.cells);
        std::copy(staged.flags.begin(), staged.flags.end(), cells.flags);
    }
    zoomMemory.Keep(view, cells.cells, cells.flags);
    SayLine(out, exchange::CellsLine(data::GridCellCount));
}

// The grids of the memory shared with the viewer: as many slots as it holds, at most
// exchange::SharedSlots.
struct SharedSlots {
    std::vector<SharedGrid> grids;
    std::span<double> profile;  // the room for a profile's samples, when the memory has it
};

// A view that runs out of the child's memory bound says so, instead of ending the child. A slot
// the shared memory does not hold is refused.
void AnswerWithinMemory(const OpenRaster& raster, const exchange::SlottedView& request,
                        const SharedSlots& shared, std::FILE* out) {
    const auto slots = shared.grids.size();
    if (static_cast<std::size_t>(request.cellsSlot) >= slots ||
        static_cast<std::size_t>(request.previewSlot) >= slots) {
        SayLine(out, exchange::FailedLine("the request names a grid the shared memory lacks"));
        return;
    }
    try {
        AnswerView(raster, request.view, shared.grids[static_cast<std::size_t>(request.cellsSlot)],
                   shared.grids[static_cast<std::size_t>(request.previewSlot)], out);
    } catch (const std::bad_alloc&) {
        SayLine(out, exchange::FailedLine(TooLarge()));
    }
}

// The memory shared with the viewer behind `descriptor`: as many whole grids of cells and their
// flags as it holds, up to exchange::SharedSlots, and the room for a profile after them when it
// is there; nothing when it holds no grid.
std::optional<SharedSlots> MapShared(int descriptor) {
    constexpr auto kSlotBytes =
        static_cast<std::size_t>(exchange::SharedBytes(data::GridCellCount));
    constexpr auto kWithProfile =
        static_cast<std::size_t>(exchange::SharedBytesWithProfile(data::GridCellCount));
    constexpr auto kProfileAt =
        static_cast<std::size_t>(exchange::SharedProfileOffset(data::GridCellCount));
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || status.st_size < static_cast<off_t>(kSlotBytes)) {
        return std::nullopt;
    }
    const bool roomForProfile = status.st_size >= static_cast<off_t>(kWithProfile);
    const auto slots =
        roomForProfile ? std::size_t{exchange::SharedSlots}
                       : std::min<std::size_t>(static_cast<std::size_t>(status.st_size) / kSlotBytes,
                                               exchange::SharedSlots);
    const std::size_t bytes = roomForProfile ? kWithProfile : slots * kSlotBytes;
    void* memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, descriptor, 0);
    if (memory == MAP_FAILED) {
        return std::nullopt;
    }
    SharedSlots shared;
    for (std::size_t slot = 0; slot < slots; ++slot) {
        auto* const cells =
            reinterpret_cast<std::int32_t*>(static_cast<char*>(memory) + slot * kSlotBytes);
        shared.grids.push_back(
            {cells, reinterpret_cast<std::uint8_t*>(cells + data::GridCellCount)});
    }
    if (roomForProfile) {
        shared.profile =
            std::span(reinterpret_cast<double*>(static_cast<char*>(memory) + kProfileAt),
                      (kWithProfile - kProfileAt) / sizeof(double));
    }
    PopulateForWriting(memory, slots * kSlotBytes);
    return shared;
}

// The profile sampler, made at the first profile asked for: its ellipsoid may take PROJ's
// database, which the first view of a freshly opened raster must not wait for.
ProfileSampler& Sampler(std::optional<ProfileSampler>& sampler, const OpenRaster& raster) {
    if (!sampler) {
        sampler.emplace(static_cast<GDALDatasetH>(raster.dataset.get()), raster.facts,
                        raster.southUp);
    }
    return *sampler;
}

// Each request line on `in` answered on `out` until `in` closes: a view, a place, a profile
// (as text or in the shared memory), a pixel or the range, which is read between the other
// requests (ChildIdle).
void AnswerRequests(const OpenRaster& raster, const SharedSlots& shared, RequestInput& in,
                    std::FILE* out) {
    LonLatFinder places(GDALGetSpatialRef(static_cast<GDALDatasetH>(raster.dataset.get())));
    std::optional<ProfileSampler> profiles;  // see Sampler
    // A profile's answer runs to hundreds of kilobytes: a wider pipe takes it in one go instead
    // of waking the viewer for every 64 KB. Where the system refuses, the pipe stays as it is.
    ::fcntl(::fileno(out), F_SETPIPE_SZ, 1 << 20);
    ChildIdle idle(raster.band, raster.southUp, out);
    const auto answer = [&](const std::string& line) {
        if (const auto view = exchange::ParseSlottedViewRequest(line, GridColumns, GridRows)) {
            AnswerWithinMemory(raster, *view, shared, out);
            idle.Viewed(view->view);
        } else if (const auto point = exchange::ParsePlaceRequest(line)) {
            SayLine(out, exchange::PlacedLine(*point, places.LonLatOf(*point)));
        } else if (const auto profile = exchange::ParseProfileRequest(line)) {
            SayLine(out, Sampler(profiles, raster).Answer(*profile));
        } else if (const auto request = exchange::ParseSharedProfileRequest(line)) {
            SayLine(out, Sampler(profiles, raster).AnswerShared(*request, shared.profile));
        } else if (const auto pixel = exchange::ParsePixelRequest(line)) {
            SayLine(out, exchange::PixelValueLine(
                             *pixel, ExactPixelValue(raster.band, raster.southUp, *pixel)));
        } else if (exchange::IsRangeRequest(line)) {
            idle.AskRange();
        } else {
            SayLine(out, exchange::FailedLine("the request is not understood"));
        }
    };
    ServeBetweenSteps(in, answer, idle);
}

}  // namespace

// Allocations up to this size come from the heap and freed memory up to twice it stays there
// (glibc's largest mmap threshold on 64-bit systems).
constexpr int kKeptAllocation = 32 * 1024 * 1024;

int ServeViews(const std::string& named, int cellsDescriptor, std::FILE* in, std::FILE* out) {
    // Each profile sampled builds about a megabyte of vectors and frees it: by default each
    // comes fresh from the kernel, page fault by page fault, and is handed back, which cost more
    // than the sampling itself. Freed memory stays with the child for the next request.
    ::mallopt(M_MMAP_THRESHOLD, kKeptAllocation);
    ::mallopt(M_TRIM_THRESHOLD, 2 * kKeptAllocation);
    // GDAL's drivers are registered while the name is awaited, which a child started ahead of
    // its raster's choice does long before: this reads only the system's own files, and nothing
    // a raster names is opened before the sandbox is in place.
    PrepareGdal();
    PopulateHeap(kHeapForViews);
    // Mapped, and its pages made present, while the name is awaited too; told only after the
    // open, as before.
    const std::optional<SharedSlots> shared = MapShared(cellsDescriptor);
    CPLSetErrorHandler(RecordOutOfMemory);
    RestrictGdalForUntrustedRasters();
    if (named == exchange::SourceOnInput) {
        WarmCoordinateSystems();
    }
    // The requests are read from the descriptor itself, past any buffer of `in`: whether one
    // waits is asked of the descriptor between the range's strips.
    RequestInput requests(::fileno(in));
    // The name of the source as the viewer wrote it on standard input: its bytes up to a NUL.
    const std::string source = named == exchange::SourceOnInput ? requests.UntilNul() : named;
    const std::vector<std::string> folders = SourceFolders(source);
    const SandboxState sandbox = EnterSandbox(folders);
    if (!sandbox.kernelBoundsFiles) {
        BoundGdalFilesTo(folders);
    }
    const std::vector<std::string>& gaps = sandbox.gaps;
    for (const std::string& gap : gaps) {
        std::fprintf(stderr, "elevation-convert: warning: %s\n", gap.c_str());
    }
    auto opened = Open(source, folders);
    if (const auto* error = std::get_if<ConversionError>(&opened)) {
        std::fprintf(stderr, "elevation-convert: %s\n", error->message.c_str());
        return error->kind == ConversionError::Kind::NotRecognised ? exchange::ExitNotRecognised
                                                                   : exchange::ExitFailed;
    }
    if (!shared) {
        std::fprintf(stderr,
                     "elevation-convert: the memory shared with the viewer cannot be "
                     "used\n");
        return exchange::ExitFailed;
    }
    OpenRaster& raster = std::get<OpenRaster>(opened);
    auto& warnings = raster.facts.warnings;
    warnings.insert(warnings.begin(), gaps.begin(), gaps.end());
    if (auto tooLarge = zoomMemory.Plan(raster.band)) {
        warnings.push_back(std::move(*tooLarge));
    }
    SayFacts(out, raster.facts);
    AnswerRequests(raster, *shared, requests, out);
    return exchange::ExitDone;
}

}  // namespace converter
