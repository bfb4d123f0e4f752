/*
 * Reads one band of a raster through GDAL into the viewer's fixed grid of whole numbers and writes
 * it as a text file. ConvertToGrid parses the translate options, opens the source and refuses an
 * output that is one of the dataset's files, all before reading. Convert then cuts a virtual
 * window with TranslateWindow and measures its pixels on the ground with GroundOf. It plans the
 * filled part with origin::FitCells, resamples the window in strips with ReadWindow, turns the
 * values into cells and report figures with FillGrid, and writes GridFileText atomically.
 * RefusedTranslateOption, GridValue and RestrictGdalForUntrustedRasters stand apart for the
 * program's other callers.
 */
#include "converter/GridConversion.h"

#include <gdal.h>
#include <gdal_utils.h>
#include <ogr_srs_api.h>
#include <sys/stat.h>

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_string.h>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <memory>
#include <string_view>

#include "converter/OutputFile.h"
#include "converter/RasterDescription.h"
#include "converter/RasterSource.h"
#include "data/PrintableName.h"

namespace converter {
namespace {

// Lets TranslateOptions release GDAL's options through GDALTranslateOptionsFree rather than
// delete.
struct TranslateOptionsFree {
    void operator()(GDALTranslateOptions* options) const { GDALTranslateOptionsFree(options); }
};
using TranslateOptions = std::unique_ptr<GDALTranslateOptions, TranslateOptionsFree>;

struct Resampling {
    const char* name;
    GDALRIOResampleAlg algorithm;
};
// The names that -r takes, each mapped to GDAL's algorithm; the report names the method by this
// table's own string.
constexpr Resampling kResamplings[] = {
    {"nearest", GRIORA_NearestNeighbour},
    {"bilinear", GRIORA_Bilinear},
    {"cubic", GRIORA_Cubic},
    {"cubicspline", GRIORA_CubicSpline},
    {"lanczos", GRIORA_Lanczos},
    {"average", GRIORA_Average},
    {"mode", GRIORA_Mode},
    {"gauss", GRIORA_Gauss},
};

// An exact, case-sensitive match; nullptr for any other name, which Convert turns into a usage
// error.
const Resampling* FindResampling(const std::string& name) {
    for (const Resampling& r : kResamplings) {
        if (name == r.name) {
            return &r;
        }
    }
    return nullptr;
}

// The options that change values (a stretch, the band's scale applied by GDAL) need a
// floating-point window: in the source's own type they would be cut to whole numbers of its
// range.
bool ChangesValues(const std::vector<std::string>& arguments) {
    // rfind(..., 0) == 0 is a prefix test, so the per-band forms such as "-scale_2" or
    // "-exponent_1" count too; "-unscale" counts only as itself.
    return std::any_of(arguments.begin(), arguments.end(), [](const std::string& argument) {
        return argument.rfind("-scale", 0) == 0 || argument.rfind("-exponent", 0) == 0 ||
               argument == "-unscale";
    });
}

// Taken by value, so the appended -of VRT and -ot Float64 never reach the caller's list; both come
// after the user's arguments. The pointer is null when GDAL rejects the list.
TranslateOptions ParseTranslateOptions(std::vector<std::string> arguments, bool floating) {
    arguments.insert(arguments.end(), {"-of", "VRT"});
    if (floating) {
        arguments.insert(arguments.end(), {"-ot", "Float64"});
    }
    CPLStringList list;
    for (const std::string& argument : arguments) {
        list.AddString(argument.c_str());
    }
    return TranslateOptions(GDALTranslateOptionsNew(list.List(), nullptr));
}

// Where the window lies and how large its pixels are on the ground.
struct Ground {
    // Without a geotransform a pixel counts as one "pixel" on each side, which is the report's
    // unit.
    double pixelWidth = 1;
    double pixelHeight = 1;
    double toUnit = 1;  // from the pixel sizes to `unit`
    const char* unit = "pixels";
};

constexpr double kMetresPerDegree = 111'320;

std::variant<Ground, std::string> GroundOf(GDALDatasetH window) {
    double t[6];
    if (GDALGetGeoTransform(window, t) != CE_None) {
        return Ground{};
    }
    if (auto problem = UnusableGeoTransform(t)) {
        return *problem;
    }
    // The pixel sizes are the lengths of the column and row steps, so a rotated grid keeps its
    // true size: t[1] = 30 and t[4] = 0 give a width of 30.
    Ground ground{std::hypot(t[1], t[4]), std::hypot(t[2], t[5]), 1, "map units"};
    OGRSpatialReferenceH srs = GDALGetSpatialRef(window);
    if (srs != nullptr && OSRIsGeographic(srs)) {
        // A degree of longitude is cos(latitude) of a degree of latitude on the ground.
        const double latitude = t[3] + t[4] * GDALGetRasterXSize(window) / 2.0 +
                                t[5] * GDALGetRasterYSize(window) / 2.0;
        // The latitude is taken at the window's centre. At 60 degrees cos is 0.5, so a pixel 0.001
        // degree wide counts as 0.0005; the clamp keeps a width above zero at the poles.
        ground.pixelWidth *= std::clamp(std::cos(latitude * M_PI / 180), 1e-3, 1.0);
        ground.toUnit = kMetresPerDegree;
        ground.unit = "m";
    } else if (srs != nullptr) {
        char* name = nullptr;
        // The factor from the map's linear unit to metres, so cell sizes are reported in metres.
        ground.toUnit = OSRGetLinearUnits(srs, &name);
        ground.unit = "m";
    }
    return ground;
}

// The window's geotransform with a cell's steps instead of a pixel's.
std::optional<std::array<double, 6>> CellTransform(GDALDatasetH window,
                                                   const ConversionReport& report) {
    std::array<double, 6> t{};
    if (GDALGetGeoTransform(window, t.data()) != CE_None) {
        return std::nullopt;
    }
    // Pixels per cell on each axis. 984 pixel columns over 492 cells give 2, so a step of 30
    // becomes 60; each step is scaled by the axis it walks along.
    const double across = static_cast<double>(report.pixelColumns) / report.plan.columns;
    const double down = static_cast<double>(report.pixelRows) / report.plan.rows;
    return std::array<double, 6>{t[0], t[1] * across, t[2] * down,
                                 t[3], t[4] * across, t[5] * down};
}

// The whole window resampled to the plan's size, row by row from the top, in strips of whole
// rows: each strip reports the share done, since GDAL itself reports nothing while it reads a
// plain GeoTIFF.
template <class Value>
bool ReadInto(GDALRasterBandH band, const ReadPlan& plan, GDALRasterIOExtraArg extra,
              GDALDataType type, const std::function<void(double)>& progress,
              std::vector<double>& values) {
    const int width = GDALGetRasterBandXSize(band);
    const int height = GDALGetRasterBandYSize(band);
    std::vector<Value> read(static_cast<std::size_t>(plan.columns) *
                            static_cast<std::size_t>(plan.rows));
    const double down = static_cast<double>(height) / plan.rows;
    // Source pixels per output row are width * down; a strip takes about PixelsPerStrip of them,
    // never less than one row nor more than the plan's rows.
    const int rowsPerStrip =
        std::clamp(static_cast<int>(PixelsPerStrip / (width * down)), 1, plan.rows);
    // A fractional source window, so each strip resamples exactly its share of rows and strips
    // meet without a seam; top and bottom are the whole rows that enclose it.
    extra.bFloatingPointWindowValidity = TRUE;
    extra.dfXOff = 0;
    extra.dfXSize = width;
    for (int row = 0; row < plan.rows; row += rowsPerStrip) {
        const int rows = std::min(rowsPerStrip, plan.rows - row);
        extra.dfYOff = row * down;
        // Kept within the band for the last strip, whose rows times down may pass the height.
        extra.dfYSize = std::min(rows * down, height - extra.dfYOff);
        const int top = static_cast<int>(std::floor(extra.dfYOff));
        const int bottom =
            std::min(height, static_cast<int>(std::ceil(extra.dfYOff + extra.dfYSize)));
        // Each strip lands at its own rows of `read`, packed plan.columns wide; `values` is only
        // assigned once every strip has succeeded.
        if (GDALRasterIOEx(band, GF_Read, 0, top, width, bottom - top,
                           read.data() + static_cast<std::size_t>(row) * plan.columns, plan.columns,
                           rows, type, 0, 0, &extra) != CE_None) {
            return false;
        }
        if (progress) {
            progress(static_cast<double>(row + rows) / plan.rows);
        }
    }
    values.assign(read.begin(), read.end());
    return true;
}

bool ReadWindow(GDALRasterBandH band, const ReadPlan& plan, const GDALRasterIOExtraArg& extra,
                const std::function<void(double)>& progress, std::vector<double>& values) {
    // Bands whose values fit a float exactly are read as Float32, halving the buffer; all others
    // as Float64.
    return ExactInSinglePrecision(GDALGetRasterDataType(band))
               ? ReadInto<float>(band, plan, extra, GDT_Float32, progress, values)
               : ReadInto<double>(band, plan, extra, GDT_Float64, progress, values);
}

// Cells are laid out GridColumns wide; the plan fills only their top-left part and the rest keeps
// its value from the caller.
void FillGrid(const std::vector<double>& raw, GDALRasterBandH band,
              const ConversionOptions& options, ConversionReport& report,
              std::vector<std::int32_t>& cells) {
    const BandMeaning meaning = MeaningOf(band);
    // Start beyond the range so the first cell with data sets both; when none has data lowest
    // stays above highest and both become 0.
    report.lowest = std::numeric_limits<std::int32_t>::max();
    report.highest = std::numeric_limits<std::int32_t>::min();
    const ReadPlan& plan = report.plan;
    for (int y = 0; y < plan.rows; ++y) {
        for (int x = 0; x < plan.columns; ++x) {
            const double value = raw[static_cast<std::size_t>(y) * plan.columns + x];
            bool clamped = false;
            // meaning.Cell applies the band's meaning and the user's scale and offset; nothing
            // means no data, written as 0 and counted.
            const auto cell = meaning.Cell(value, options.scaleFactor, options.offset, clamped);
            report.noDataCells += !cell;
            report.clampedCells += clamped;
            if (cell) {
                report.lowest = std::min(report.lowest, *cell);
                report.highest = std::max(report.highest, *cell);
            }
            cells[static_cast<std::size_t>(y) * GridColumns + x] = cell.value_or(0);
        }
    }
    if (report.lowest > report.highest) {
        report.lowest = report.highest = 0;
    }
}

// The translated window and whether its band holds complex values, which Convert refuses.
struct Window {
    Dataset dataset;
    bool complex = false;
};

// The window that the translate options cut out of the source, as a virtual raster: nothing
// is read yet.
std::variant<Window, ConversionError> TranslateWindow(const ConversionOptions& options,
                                                      GDALDatasetH source) {
    const bool floating = ChangesValues(options.translateArguments);
    const TranslateOptions translate = ParseTranslateOptions(options.translateArguments, floating);
    int usageError = FALSE;
    Dataset window(GDALTranslate("", source, translate.get(), &usageError));
    if (!window) {
        // GDALTranslate flags a misuse of its options, which becomes a usage error rather than a
        // failed read.
        return Failure(options.source, GdalReason(),
                       usageError ? ConversionError::Kind::Usage : ConversionError::Kind::Failed);
    }
    const auto handle = static_cast<GDALDatasetH>(window.get());
    // Under -ot Float64 a complex band's type is gone: the source's first band answers.
    GDALRasterBandH typed = floating ? GDALGetRasterBand(source, 1) : GDALGetRasterBand(handle, 1);
    const bool complex = typed != nullptr && GDALDataTypeIsComplex(GDALGetRasterDataType(typed));
    return Window{std::move(window), complex};
}

std::variant<ConversionReport, ConversionError> Convert(const ConversionOptions& options,
                                                        GDALDatasetH source) {
    auto translated = TranslateWindow(options, source);
    if (auto* error = std::get_if<ConversionError>(&translated)) {
        return *error;
    }
    const Window& window = std::get<Window>(translated);
    const auto handle = static_cast<GDALDatasetH>(window.dataset.get());
    if (GDALGetRasterCount(handle) < 1) {
        return Failure(options.source, "it has no raster band");
    }
    if (window.complex) {
        return Failure(options.source, "its band holds complex numbers, not elevations");
    }
    const auto ground = GroundOf(handle);
    if (const auto* reason = std::get_if<std::string>(&ground)) {
        return Failure(options.source, *reason);
    }
    const Ground& g = std::get<Ground>(ground);
    ConversionReport report;
    report.pixelColumns = GDALGetRasterXSize(handle);
    report.pixelRows = GDALGetRasterYSize(handle);
    report.plan = origin::FitCells(report.pixelColumns, report.pixelRows, g.pixelWidth,
                                   g.pixelHeight, options.stretch);
    // Ground size of a cell: pixel size times the unit factor times pixels per cell. 30 m pixels,
    // 984 columns into 492 cells give 60 m.
    report.cellWidth = g.pixelWidth * g.toUnit * report.pixelColumns / report.plan.columns;
    report.cellHeight = g.pixelHeight * g.toUnit * report.pixelRows / report.plan.rows;
    report.unit = g.unit;
    report.cellTransform = CellTransform(handle, report);
    report.pictureWarning = PictureWarning(source);
    const bool shrinking =
        report.plan.columns < report.pixelColumns || report.plan.rows < report.pixelRows;
    // Average when either axis loses resolution, nearest otherwise, unless -r names a method.
    const std::string method = options.resampling.value_or(shrinking ? "average" : "nearest");
    const Resampling* resampling = FindResampling(method);
    if (resampling == nullptr) {
        return Failure(options.source, Concat({"unknown resampling method \"", method, "\""}),
                       ConversionError::Kind::Usage);
    }
    report.resampling = resampling->name;

    GDALRasterIOExtraArg extra;
    INIT_RASTERIO_EXTRA_ARG(extra);
    extra.eResampleAlg = resampling->algorithm;
    // Smaller windows get an empty function, so ReadInto reports nothing for them.
    const bool showProgress =
        static_cast<double>(report.pixelColumns) * report.pixelRows >= options.progressFromPixels;
    GDALRasterBandH band = GDALGetRasterBand(handle, 1);
    std::vector<double> raw;
    if (!ReadWindow(band, report.plan, extra,
                    showProgress ? options.progress : std::function<void(double)>(), raw)) {
        return Failure(options.source, Concat({"its pixels cannot be read: ", GdalReason()}));
    }
    // The whole grid, zero wherever the plan does not reach.
    std::vector<std::int32_t> cells(static_cast<std::size_t>(GridColumns) * GridRows, 0);
    FillGrid(raw, band, options, report, cells);
    // Written beside the output and renamed onto it, so a failed write leaves the old output as it
    // was.
    if (const auto reason = WriteAtomically(options.output, GridFileText(cells))) {
        return Failure(options.output, Concat({"cannot be written: ", *reason}));
    }
    return report;
}

}  // namespace

std::optional<std::string> RefusedTranslateOption(const std::string& option) {
    static const struct {
        const char* option;
        const char* reason;
    } kRefused[] = {
        {"-of", "the output is always the viewer's grid file"},
        {"-outsize", "the grid's size is fixed at 492 x 563"},
        {"-tr", "the grid's size is fixed at 492 x 563"},
        {"-ot", "the grid holds whole numbers of 32 bits"},
        {"-co", "the grid file has no creation options"},
        {"-mo", "the grid file holds no metadata"},
        {"-sds", "one raster is converted at a time"},
        {"-stats", "the grid file holds no statistics"},
        {"-approx_stats", "the grid file holds no statistics"},
        {"-gcp", "the grid file holds no georeferencing"},
        {"-if", "GDAL finds the source's format itself"},
        {"-oo", "open options are not passed on"},
    };
    // Only the option's own word is compared; a value after it is never looked at.
    for (const auto& refused : kRefused) {
        if (option == refused.option) {
            return std::string(refused.reason);
        }
    }
    return std::nullopt;
}

std::optional<std::int32_t> GridValue(double raw, double scaleFactor, double offset,
                                      bool& clamped) {
    // Rounded after scale and offset. NaN gives nothing, but an infinity is a number and clamps:
    // 3e9 becomes 2147483647 with `clamped` set.
    const double value = std::round(raw * scaleFactor + offset);
    if (std::isnan(value)) {
        return std::nullopt;
    }
    constexpr double kLowest = std::numeric_limits<std::int32_t>::min();
    constexpr double kHighest = std::numeric_limits<std::int32_t>::max();
    // Assigned on every value, not only when clamping happens.
    clamped = value < kLowest || value > kHighest;
    return static_cast<std::int32_t>(std::clamp(value, kLowest, kHighest));
}

std::string GridFileText(const std::vector<std::int32_t>& cells) {
    std::string text;
    text.reserve(cells.size() * 6);
    char number[16];
    // Columns outer and rows from the bottom up inner, so each line ends with the top row's value,
    // followed by a newline.
    for (int x = 0; x < GridColumns; ++x) {
        for (int y = GridRows - 1; y >= 0; --y) {
            const std::int32_t value =
                cells[static_cast<std::size_t>(y) * GridColumns + static_cast<std::size_t>(x)];
            // Sixteen characters hold any 32-bit value with its sign, so to_chars always succeeds
            // here.
            text.append(number, std::to_chars(number, number + sizeof number, value).ptr);
            text += y == 0 ? '\n' : ' ';
        }
    }
    return text;
}

void RestrictGdalForUntrustedRasters() {
    // Process-wide settings; they apply to what GDAL opens after this call.
    CPLSetConfigOption("GDAL_VRT_ENABLE_RAWRASTERBAND", "NO");  // GDAL 3.7 and later
    // Whatever the user's environment says: no code that a raster carries is run.
    CPLSetConfigOption("GDAL_VRT_ENABLE_PYTHON", "NO");
    // Every request of GDAL's network file systems and web drivers goes to a closed port of
    // this machine, and /vsicurl/ takes no name at all.
    CPLSetConfigOption("GDAL_HTTP_PROXY", "127.0.0.1:9");
    CPLSetConfigOption("GDAL_HTTP_MAX_RETRY", "0");
    CPLSetConfigOption("CPL_VSIL_CURL_ALLOWED_EXTENSIONS", "{noext}.none");
    // PROJ fetches no grids from the network either, through the configuration and the API both.
    CPLSetConfigOption("PROJ_NETWORK", "OFF");
    OSRSetPROJEnableNetwork(FALSE);
}

std::variant<ConversionReport, ConversionError> ConvertToGrid(const ConversionOptions& options) {
    // Parsed once before the source is opened so that a usage error is told without reading the
    // source; Convert parses again with the floating type.
    PrepareGdal();
    if (const TranslateOptions parsed = ParseTranslateOptions(options.translateArguments, false);
        !parsed) {
        return ConversionError{ConversionError::Kind::Usage, data::PrintableName(GdalReason())};
    }
    auto source = OpenSource(options.source);
    if (auto* error = std::get_if<ConversionError>(&source)) {
        return *error;
    }
    const auto dataset = static_cast<GDALDatasetH>(std::get<Dataset>(source).get());
    // Refused before anything is read, so a conversion never overwrites the source or any file of
    // its dataset.
    if (const auto reason = RefuseOutput(options.source, DatasetFiles(dataset), options.output)) {
        return Failure(options.output, *reason);
    }
    return Convert(options, dataset);
}

}  // namespace converter
