#include "converter/GridConversion.h"

#include <fcntl.h>
#include <gdal.h>
#include <unistd.h>

#include <cpl_error.h>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace converter {
namespace {

struct DatasetCloser {
    void operator()(void* dataset) const { GDALClose(static_cast<GDALDatasetH>(dataset)); }
};
using Dataset = std::unique_ptr<void, DatasetCloser>;

// "FILE: reason", once: GDAL's own messages often start with the file's name already.
ConversionError Failure(const std::string& file, const std::string& reason) {
    const std::string prefix = file + ": ";
    return {reason.rfind(prefix, 0) == 0 ? reason : prefix + reason};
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

std::string Number(double value) {
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// The pixel window that the options name: the whole raster, -srcwin, or -projwin through the
// raster's geotransform (north up; a rotated raster has no such window).
std::variant<PixelWindow, std::string> WindowOf(const ConversionOptions& options,
                                                GDALDatasetH dataset) {
    const double width = GDALGetRasterXSize(dataset);
    const double height = GDALGetRasterYSize(dataset);
    PixelWindow window{0, 0, width, height};
    if (options.sourceWindow) {
        window = *options.sourceWindow;
    } else if (options.projectedWindow) {
        double transform[6];
        if (GDALGetGeoTransform(dataset, transform) != CE_None) {
            return std::string("it has no georeferencing for -projwin");
        }
        if (transform[2] != 0 || transform[4] != 0) {
            return std::string("it is rotated; -projwin needs a north-up raster");
        }
        const ProjectedWindow& p = *options.projectedWindow;
        const double left = std::round((p.upperLeftX - transform[0]) / transform[1]);
        const double top = std::round((p.upperLeftY - transform[3]) / transform[5]);
        const double right = std::round((p.lowerRightX - transform[0]) / transform[1]);
        const double bottom = std::round((p.lowerRightY - transform[3]) / transform[5]);
        window = {left, top, right - left, bottom - top};
    }
    if (window.xSize < 1 || window.ySize < 1 || window.xOffset < 0 || window.yOffset < 0 ||
        window.xOffset + window.xSize > width || window.yOffset + window.ySize > height) {
        return "the window " + Number(window.xOffset) + " " + Number(window.yOffset) + " " +
               Number(window.xSize) + " " + Number(window.ySize) + " lies outside the raster (" +
               Number(width) + " x " + Number(height) + " pixels)";
    }
    return window;
}

int ReportProgress(double done, const char*, void* data) {
    (*static_cast<const std::function<void(double)>*>(data))(done);
    return TRUE;
}

// Writes `text` to a new file beside `output` and renames it onto `output`.
std::optional<std::string> WriteBeside(const std::string& output, const std::string& text) {
    std::string partial = output + ".partial-XXXXXX";
    const int fd = ::mkstemp(partial.data());
    if (fd < 0) {
        return std::string(std::strerror(errno));
    }
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            const int error = errno;
            ::close(fd);
            ::unlink(partial.c_str());
            return std::string(std::strerror(error));
        }
        written += static_cast<std::size_t>(n);
    }
    ::fchmod(fd, 0644);
    if (::close(fd) != 0 || ::rename(partial.c_str(), output.c_str()) != 0) {
        const int error = errno;
        ::unlink(partial.c_str());
        return std::string(std::strerror(error));
    }
    return std::nullopt;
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
    if (GDALRasterIOEx(band, GF_Read, static_cast<int>(plan.window.xOffset),
                       static_cast<int>(plan.window.yOffset), static_cast<int>(plan.window.xSize),
                       static_cast<int>(plan.window.ySize), read.data(), plan.columns, plan.rows,
                       type, 0, 0, &extra) != CE_None) {
        return false;
    }
    values.assign(read.begin(), read.end());
    return true;
}

// The window, resampled to the plan's size, row by row from the top.
bool ReadWindow(GDALRasterBandH band, const ReadPlan& plan, GDALRasterIOExtraArg& extra,
                std::vector<double>& values) {
    return ExactInSinglePrecision(GDALGetRasterDataType(band))
               ? ReadInto<float>(band, plan, extra, GDT_Float32, values)
               : ReadInto<double>(band, plan, extra, GDT_Float64, values);
}

}  // namespace

ReadPlan PlanRead(const PixelWindow& window) {
    return {window, static_cast<int>(std::min<double>(GridColumns, window.xSize)),
            static_cast<int>(std::min<double>(GridRows, window.ySize))};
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

std::variant<ConversionReport, ConversionError> ConvertToGrid(const ConversionOptions& options) {
    GDALAllRegister();
    CPLSetErrorHandler(CPLQuietErrorHandler);
    CPLErrorReset();
    const Dataset dataset(GDALOpenEx(options.source.c_str(),
                                     GDAL_OF_RASTER | GDAL_OF_READONLY | GDAL_OF_VERBOSE_ERROR,
                                     nullptr, nullptr, nullptr));
    if (!dataset) {
        return Failure(options.source, GdalReason());
    }
    const auto handle = static_cast<GDALDatasetH>(dataset.get());
    const int bands = GDALGetRasterCount(handle);
    if (options.band < 1 || options.band > bands) {
        return Failure(options.source, "band " + std::to_string(options.band) +
                                           " does not exist (the raster has " +
                                           std::to_string(bands) + ")");
    }
    const auto window = WindowOf(options, handle);
    if (const auto* reason = std::get_if<std::string>(&window)) {
        return Failure(options.source, *reason);
    }
    const ReadPlan plan = PlanRead(std::get<PixelWindow>(window));
    const bool shrinking = plan.columns < plan.window.xSize || plan.rows < plan.window.ySize;
    const std::string method = options.resampling.value_or(shrinking ? "average" : "nearest");
    const Resampling* resampling = FindResampling(method);
    if (resampling == nullptr) {
        return Failure(options.source, "unknown resampling method \"" + method + "\"");
    }

    GDALRasterIOExtraArg extra;
    INIT_RASTERIO_EXTRA_ARG(extra);
    extra.eResampleAlg = resampling->algorithm;
    constexpr double kLargeRaster = 4096.0 * 4096.0;  // pixels that take a while to read
    if (options.progress && plan.window.xSize * plan.window.ySize >= kLargeRaster) {
        extra.pfnProgress = ReportProgress;
        extra.pProgressData = const_cast<std::function<void(double)>*>(&options.progress);
    }
    GDALRasterBandH band = GDALGetRasterBand(handle, options.band);
    std::vector<double> raw;
    if (!ReadWindow(band, plan, extra, raw)) {
        return Failure(options.source, GdalReason());
    }

    int hasNoData = FALSE;
    const double noData = GDALGetRasterNoDataValue(band, &hasNoData);
    ConversionReport report{plan.columns, plan.rows, resampling->name, 0, 0};
    std::vector<std::int32_t> cells(static_cast<std::size_t>(GridColumns) * GridRows, 0);
    for (int y = 0; y < plan.rows; ++y) {
        for (int x = 0; x < plan.columns; ++x) {
            const double value = raw[static_cast<std::size_t>(y) * plan.columns + x];
            bool clamped = false;
            const auto cell = hasNoData && value == noData
                                  ? std::nullopt
                                  : GridValue(value, options.scaleFactor, options.offset, clamped);
            report.noDataCells += !cell;
            report.clampedCells += clamped;
            cells[static_cast<std::size_t>(y) * GridColumns + x] = cell.value_or(0);
        }
    }
    if (const auto reason = WriteBeside(options.output, GridFileText(cells))) {
        return Failure(options.output, "cannot be written: " + *reason);
    }
    return report;
}

}  // namespace converter
