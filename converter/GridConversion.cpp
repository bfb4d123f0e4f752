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
#include "data/PrintableName.h"

namespace converter {
namespace {

struct DatasetCloser {
    void operator()(void* dataset) const { GDALClose(static_cast<GDALDatasetH>(dataset)); }
};
using Dataset = std::unique_ptr<void, DatasetCloser>;

struct TranslateOptionsFree {
    void operator()(GDALTranslateOptions* options) const { GDALTranslateOptionsFree(options); }
};
using TranslateOptions = std::unique_ptr<GDALTranslateOptions, TranslateOptionsFree>;

// Built by appending: GCC 12 warns falsely (-Wrestrict) on chains of std::string operator+.
std::string Concat(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (const std::string_view part : parts) {
        text += part;
    }
    return text;
}

ConversionError Failure(const std::string& file, const std::string& reason,
                        ConversionError::Kind kind = ConversionError::Kind::Failed) {
    // GDAL's own messages often name the file already: then it is not named twice.
    const std::string printable = data::PrintableName(reason);
    if (reason.find(file) != std::string::npos) {
        return {kind, printable};
    }
    return {kind, Concat({data::PrintableName(file), ": ", printable})};
}

std::string GdalReason() {
    const char* message = CPLGetLastErrorMsg();
    return message != nullptr && *message != '\0' ? message : "GDAL cannot read it as a raster";
}

struct Resampling {
    const char* name;
    GDALRIOResampleAlg algorithm;
};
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
    return std::any_of(arguments.begin(), arguments.end(), [](const std::string& argument) {
        return argument.rfind("-scale", 0) == 0 || argument.rfind("-exponent", 0) == 0 ||
               argument == "-unscale";
    });
}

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

// A source named as a local path must be a regular file with something in it: GDAL would wait
// for ever on a named pipe, and on a kernel file that calls itself regular and empty but whose
// read blocks (/proc/kmsg). Names that GDAL resolves itself (/vsizip/..., a driver's prefix)
// stay GDAL's.
std::optional<std::string> RefuseSource(const std::string& source) {
    struct stat status {};
    if (::stat(source.c_str(), &status) != 0 || S_ISDIR(status.st_mode)) {
        return std::nullopt;
    }
    if (!S_ISREG(status.st_mode)) {
        return std::string("not a regular file");
    }
    if (status.st_size == 0) {
        return std::string("the file is empty");
    }
    return std::nullopt;
}

// Where the window lies and how large its pixels are on the ground.
struct Ground {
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
    if (!std::all_of(t, t + 6, [](double v) { return std::isfinite(v); })) {
        return std::string("its georeferencing holds a value that is not a number");
    }
    Ground ground{std::hypot(t[1], t[4]), std::hypot(t[2], t[5]), 1, "map units"};
    if (ground.pixelWidth == 0 || ground.pixelHeight == 0) {
        return std::string("its georeferencing gives its pixels a size of 0");
    }
    OGRSpatialReferenceH srs = GDALGetSpatialRef(window);
    if (srs != nullptr && OSRIsGeographic(srs)) {
        // A degree of longitude is cos(latitude) of a degree of latitude on the ground.
        const double latitude = t[3] + t[4] * GDALGetRasterXSize(window) / 2.0 +
                                t[5] * GDALGetRasterYSize(window) / 2.0;
        ground.pixelWidth *= std::clamp(std::cos(latitude * M_PI / 180), 1e-3, 1.0);
        ground.toUnit = kMetresPerDegree;
        ground.unit = "m";
    } else if (srs != nullptr) {
        char* name = nullptr;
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
    const double across = static_cast<double>(report.pixelColumns) / report.plan.columns;
    const double down = static_cast<double>(report.pixelRows) / report.plan.rows;
    return std::array<double, 6>{t[0], t[1] * across, t[2] * down,
                                 t[3], t[4] * across, t[5] * down};
}

int ReportProgress(double done, const char*, void* data) {
    (*static_cast<const std::function<void(double)>*>(data))(done);
    return TRUE;
}

// Single precision holds every value of these types exactly, and GDAL resamples into it
// faster; other types are read in double precision.
bool ExactInSinglePrecision(GDALDataType type) {
    switch (type) {
        case GDT_Byte:
        case GDT_Int16:
        case GDT_UInt16:
        case GDT_Float32:
            return true;
        default:
            return false;
    }
}

template <class Value>
bool ReadInto(GDALRasterBandH band, const ReadPlan& plan, GDALRasterIOExtraArg& extra,
              GDALDataType type, std::vector<double>& values) {
    std::vector<Value> read(static_cast<std::size_t>(plan.columns) *
                            static_cast<std::size_t>(plan.rows));
    if (GDALRasterIOEx(band, GF_Read, 0, 0, GDALGetRasterBandXSize(band),
                       GDALGetRasterBandYSize(band), read.data(), plan.columns, plan.rows, type, 0,
                       0, &extra) != CE_None) {
        return false;
    }
    values.assign(read.begin(), read.end());
    return true;
}

// The whole window, resampled to the plan's size, row by row from the top.
bool ReadWindow(GDALRasterBandH band, const ReadPlan& plan, GDALRasterIOExtraArg& extra,
                std::vector<double>& values) {
    return ExactInSinglePrecision(GDALGetRasterDataType(band))
               ? ReadInto<float>(band, plan, extra, GDT_Float32, values)
               : ReadInto<double>(band, plan, extra, GDT_Float64, values);
}

// No-data as the band declares it, and as GDAL hands it back in single precision: an ESRI
// ASCII grid's -3.40282346639e+38 lies just beyond the float range, its cells are read as
// -inf, and a resampled cell without data comes back as the float nearest the declared value.
struct NoData {
    bool declared = false;
    double value = 0;

    bool Holds(double v) const {
        if (!declared) {
            return false;
        }
        // A value that is not a number is no data whatever the band declares (GridValue).
        constexpr double kFloatMax = std::numeric_limits<float>::max();
        const double asFloat = static_cast<float>(std::clamp(value, -kFloatMax, kFloatMax));
        const bool beyondFloats = std::abs(value) > kFloatMax;
        return v == value || v == asFloat ||
               (beyondFloats && std::isinf(v) && std::signbit(v) == std::signbit(value));
    }
};

// The band's own scale and offset: a band of decimetres with scale 0.1 holds metres.
struct Unscale {
    double scale = 1;
    double offset = 0;
};

Unscale BandUnscale(GDALRasterBandH band) {
    int hasScale = FALSE;
    int hasOffset = FALSE;
    const double scale = GDALGetRasterScale(band, &hasScale);
    const double offset = GDALGetRasterOffset(band, &hasOffset);
    return {hasScale && std::isfinite(scale) ? scale : 1,
            hasOffset && std::isfinite(offset) ? offset : 0};
}

void FillGrid(const std::vector<double>& raw, GDALRasterBandH band,
              const ConversionOptions& options, ConversionReport& report,
              std::vector<std::int32_t>& cells) {
    int declared = FALSE;
    const double noDataValue = GDALGetRasterNoDataValue(band, &declared);
    const NoData noData{declared != 0, noDataValue};
    const Unscale unscale = BandUnscale(band);
    report.lowest = std::numeric_limits<std::int32_t>::max();
    report.highest = std::numeric_limits<std::int32_t>::min();
    const ReadPlan& plan = report.plan;
    for (int y = 0; y < plan.rows; ++y) {
        for (int x = 0; x < plan.columns; ++x) {
            const double value = raw[static_cast<std::size_t>(y) * plan.columns + x];
            bool clamped = false;
            const auto cell = noData.Holds(value)
                                  ? std::nullopt
                                  : GridValue(value * unscale.scale + unscale.offset,
                                              options.scaleFactor, options.offset, clamped);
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

// GDAL keeps 5% of the memory for its block cache by default: 800 MB here for a raster that
// is read once from top to bottom. A small cache reads it as fast.
void BoundBlockCache() {
    if (CPLGetConfigOption("GDAL_CACHEMAX", nullptr) == nullptr) {
        GDALSetCacheMax64(64LL << 20);
    }
}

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
        return Failure(options.source, GdalReason(),
                       usageError ? ConversionError::Kind::Usage : ConversionError::Kind::Failed);
    }
    const auto handle = static_cast<GDALDatasetH>(window.get());
    // Under -ot Float64 a complex band's type is gone: the source's first band answers.
    GDALRasterBandH typed = floating ? GDALGetRasterBand(source, 1) : GDALGetRasterBand(handle, 1);
    const bool complex = typed != nullptr && GDALDataTypeIsComplex(GDALGetRasterDataType(typed));
    return Window{std::move(window), complex};
}

// Whether a virtual raster, or one it is made of, has a band that reads a file as raw bytes:
// such a band can make elevations of any local file or device (/etc/passwd). This GDAL has no
// switch to turn them off, so the structure is looked at before anything is read.
bool ReadsRawFiles(GDALDatasetH dataset, int depth = 0) {
    GDALDriverH driver = GDALGetDatasetDriver(dataset);
    if (driver == nullptr || std::strcmp(GDALGetDriverShortName(driver), "VRT") != 0) {
        return false;
    }
    constexpr int kDeepestNesting = 8;
    char** xml = GDALGetMetadata(dataset, "xml:VRT");
    if (depth >= kDeepestNesting ||
        (xml != nullptr && xml[0] != nullptr && std::strstr(xml[0], "VRTRawRasterBand"))) {
        return true;
    }
    char** files = GDALGetFileList(dataset);
    bool raw = false;
    for (char** file = files; file != nullptr && *file != nullptr && !raw; ++file) {
        GDALDriverH kind = GDALIdentifyDriverEx(*file, GDAL_OF_RASTER, nullptr, nullptr);
        if (kind == nullptr || std::strcmp(GDALGetDriverShortName(kind), "VRT") != 0 ||
            std::strcmp(*file, GDALGetDescription(dataset)) == 0) {
            continue;
        }
        const Dataset inner(
            GDALOpenEx(*file, GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr));
        raw = inner && ReadsRawFiles(static_cast<GDALDatasetH>(inner.get()), depth + 1);
    }
    CSLDestroy(files);
    return raw;
}

std::variant<Dataset, ConversionError> OpenSource(const std::string& source) {
    if (const auto reason = RefuseSource(source)) {
        return Failure(source, *reason);
    }
    Dataset dataset(GDALOpenEx(source.c_str(),
                               GDAL_OF_RASTER | GDAL_OF_READONLY | GDAL_OF_VERBOSE_ERROR, nullptr,
                               nullptr, nullptr));
    if (dataset) {
        return dataset;
    }
    const std::string reason = GdalReason();
    VSIStatBufL status;
    const bool exists = VSIStatL(source.c_str(), &status) == 0;
    const bool recognised =
        GDALIdentifyDriverEx(source.c_str(), GDAL_OF_RASTER, nullptr, nullptr) != nullptr;
    return Failure(source, reason,
                   exists && !recognised ? ConversionError::Kind::NotRecognised
                                         : ConversionError::Kind::Failed);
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
    report.plan = PlanRead(report.pixelColumns, report.pixelRows, g.pixelWidth, g.pixelHeight,
                           options.stretch);
    report.cellWidth = g.pixelWidth * g.toUnit * report.pixelColumns / report.plan.columns;
    report.cellHeight = g.pixelHeight * g.toUnit * report.pixelRows / report.plan.rows;
    report.unit = g.unit;
    report.cellTransform = CellTransform(handle, report);
    const bool shrinking =
        report.plan.columns < report.pixelColumns || report.plan.rows < report.pixelRows;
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
    if (options.progress &&
        static_cast<double>(report.pixelColumns) * report.pixelRows >= options.progressFromPixels) {
        extra.pfnProgress = ReportProgress;
        extra.pProgressData = const_cast<std::function<void(double)>*>(&options.progress);
    }
    GDALRasterBandH band = GDALGetRasterBand(handle, 1);
    std::vector<double> raw;
    if (!ReadWindow(band, report.plan, extra, raw)) {
        return Failure(options.source, GdalReason());
    }
    std::vector<std::int32_t> cells(static_cast<std::size_t>(GridColumns) * GridRows, 0);
    FillGrid(raw, band, options, report, cells);
    if (const auto reason = WriteAtomically(options.output, GridFileText(cells))) {
        return Failure(options.output, Concat({"cannot be written: ", *reason}));
    }
    return report;
}

}  // namespace

ReadPlan PlanRead(int width, int height, double pixelWidth, double pixelHeight, bool stretch) {
    const int mostColumns = std::min(GridColumns, width);
    const int mostRows = std::min(GridRows, height);
    if (stretch) {
        return {mostColumns, mostRows};
    }
    const double groundWidth = width * pixelWidth;
    const double groundHeight = height * pixelHeight;
    // The cell's side on the ground: large enough for the grid to hold the window, and never
    // smaller than a pixel, which would enlarge it.
    const double cell =
        std::max({groundWidth / GridColumns, groundHeight / GridRows, pixelWidth, pixelHeight});
    const auto cells = [&](double ground, int most) {
        return std::clamp(static_cast<int>(std::lround(ground / cell)), 1, most);
    };
    return {cells(groundWidth, mostColumns), cells(groundHeight, mostRows)};
}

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
    for (const auto& refused : kRefused) {
        if (option == refused.option) {
            return std::string(refused.reason);
        }
    }
    return std::nullopt;
}

std::optional<std::int32_t> GridValue(double raw, double scaleFactor, double offset,
                                      bool& clamped) {
    const double value = std::round(raw * scaleFactor + offset);
    if (std::isnan(value)) {
        return std::nullopt;
    }
    constexpr double kLowest = std::numeric_limits<std::int32_t>::min();
    constexpr double kHighest = std::numeric_limits<std::int32_t>::max();
    clamped = value < kLowest || value > kHighest;
    return static_cast<std::int32_t>(std::clamp(value, kLowest, kHighest));
}

std::string GridFileText(const std::vector<std::int32_t>& cells) {
    std::string text;
    text.reserve(cells.size() * 6);
    char number[16];
    for (int x = 0; x < GridColumns; ++x) {
        for (int y = GridRows - 1; y >= 0; --y) {
            const std::int32_t value =
                cells[static_cast<std::size_t>(y) * GridColumns + static_cast<std::size_t>(x)];
            text.append(number, std::to_chars(number, number + sizeof number, value).ptr);
            text += y == 0 ? '\n' : ' ';
        }
    }
    return text;
}

void RestrictGdalForUntrustedRasters() {
    CPLSetConfigOption("GDAL_VRT_ENABLE_RAWRASTERBAND", "NO");  // GDAL 3.7 and later
    // Every request of GDAL's network file systems and web drivers goes to a closed port of
    // this machine, and /vsicurl/ takes no name at all.
    CPLSetConfigOption("GDAL_HTTP_PROXY", "127.0.0.1:9");
    CPLSetConfigOption("GDAL_HTTP_MAX_RETRY", "0");
    CPLSetConfigOption("CPL_VSIL_CURL_ALLOWED_EXTENSIONS", "{noext}.none");
    CPLSetConfigOption("PROJ_NETWORK", "OFF");
    OSRSetPROJEnableNetwork(FALSE);
}

std::variant<ConversionReport, ConversionError> ConvertToGrid(const ConversionOptions& options) {
    GDALAllRegister();
    CPLSetErrorHandler(CPLQuietErrorHandler);
    CPLErrorReset();
    BoundBlockCache();
    if (const TranslateOptions parsed = ParseTranslateOptions(options.translateArguments, false);
        !parsed) {
        return ConversionError{ConversionError::Kind::Usage, data::PrintableName(GdalReason())};
    }
    auto source = OpenSource(options.source);
    if (auto* error = std::get_if<ConversionError>(&source)) {
        return *error;
    }
    if (options.untrusted &&
        ReadsRawFiles(static_cast<GDALDatasetH>(std::get<Dataset>(source).get()))) {
        return Failure(options.source,
                       "it is a virtual raster that reads raw files, which the viewer does not "
                       "open");
    }
    if (const auto reason = RefuseOutput(options.source, options.output)) {
        return Failure(options.output, *reason);
    }
    return Convert(options, static_cast<GDALDatasetH>(std::get<Dataset>(source).get()));
}

}  // namespace converter
