#include "converter/ViewServer.h"

#include <gdal.h>
#include <ogr_srs_api.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <variant>
#include <vector>

#include "converter/RasterSource.h"
#include "exchange/ViewerExchange.h"

namespace converter {
namespace {

// A strip of a view reads at most about this many raster pixels at once, so that a view of a
// huge raster without overviews reports its progress and stays within a bounded memory.
constexpr double kPixelsPerStrip = 4.0 * 1024 * 1024;

struct OpenRaster {
    Dataset dataset;
    GDALRasterBandH band = nullptr;
    exchange::RasterFacts facts;
};

std::variant<OpenRaster, ConversionError> Open(const std::string& source) {
    auto opened = OpenSource(source);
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
        if (!std::all_of(t.begin(), t.end(), [](double v) { return std::isfinite(v); })) {
            return Failure(source, "its georeferencing holds a value that is not a number");
        }
        if (std::hypot(t[1], t[4]) == 0 || std::hypot(t[2], t[5]) == 0) {
            return Failure(source, "its georeferencing gives its pixels a size of 0");
        }
        raster.facts.transform = t;
        OGRSpatialReferenceH srs = GDALGetSpatialRef(dataset);
        raster.facts.geographic = srs != nullptr && OSRIsGeographic(srs);
    }
    return raster;
}

void SayLine(std::FILE* out, const std::string& line) {
    std::fputs(line.c_str(), out);
    std::fputc('\n', out);
    std::fflush(out);
}

void SayFacts(std::FILE* out, const exchange::RasterFacts& facts) {
    SayLine(out, exchange::RasterSizeLine(facts.width, facts.height));
    if (facts.transform) {
        SayLine(out, exchange::GeoTransformLine(*facts.transform));
    }
    SayLine(out, exchange::GeographicLine(facts.geographic));
    SayLine(out, exchange::ReadyLine());
}

// A window of the raster read into `columns` x `rows` values, row by row from the top. The
// window may start and end inside pixels; it is cut to the raster.
struct Window {
    double left, top, width, height;
    int columns, rows;
};

bool ReadWindow(GDALRasterBandH band, const Window& w, GDALRIOResampleAlg resampling,
                std::vector<double>& values) {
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
    const std::size_t count =
        static_cast<std::size_t>(w.columns) * static_cast<std::size_t>(w.rows);
    const auto read = [&](auto* buffer, GDALDataType type) {
        return GDALRasterIOEx(band, GF_Read, x, y, right - x, bottom - y, buffer, w.columns, w.rows,
                              type, 0, 0, &extra) == CE_None;
    };
    if (ExactInSinglePrecision(GDALGetRasterDataType(band))) {
        std::vector<float> floats(count);
        if (!read(floats.data(), GDT_Float32)) {
            return false;
        }
        values.insert(values.end(), floats.begin(), floats.end());
        return true;
    }
    const std::size_t start = values.size();
    values.resize(start + count);
    return read(values.data() + start, GDT_Float64);
}

// Pixels enlarged into blocks of cells: the pixels the view touches, read as they are, each
// repeated for every cell whose centre it holds.
bool ReadEnlarged(GDALRasterBandH band, const exchange::ViewRequest& view,
                  std::vector<double>& values) {
    const auto pixelOf = [](double corner, int cell, double step) {
        return static_cast<int>(std::floor(corner + (cell + 0.5) * step));
    };
    const int x0 = pixelOf(view.left, 0, view.across);
    const int y0 = pixelOf(view.top, 0, view.down);
    const int x1 = pixelOf(view.left, view.columns - 1, view.across);
    const int y1 = pixelOf(view.top, view.rows - 1, view.down);
    std::vector<double> pixels;
    const Window window{static_cast<double>(x0),
                        static_cast<double>(y0),
                        static_cast<double>(x1 - x0 + 1),
                        static_cast<double>(y1 - y0 + 1),
                        x1 - x0 + 1,
                        y1 - y0 + 1};
    if (!ReadWindow(band, window, GRIORA_NearestNeighbour, pixels)) {
        return false;
    }
    values.resize(static_cast<std::size_t>(view.columns) * static_cast<std::size_t>(view.rows));
    for (int r = 0; r < view.rows; ++r) {
        const auto rowStart = static_cast<std::size_t>(pixelOf(view.top, r, view.down) - y0) *
                              static_cast<std::size_t>(window.columns);
        for (int c = 0; c < view.columns; ++c) {
            values[static_cast<std::size_t>(r) * view.columns + c] =
                pixels[rowStart +
                       static_cast<std::size_t>(pixelOf(view.left, c, view.across) - x0)];
        }
    }
    return true;
}

// The view in strips of whole rows of cells, reporting the share done after each.
bool ReadInStrips(GDALRasterBandH band, const exchange::ViewRequest& view,
                  const std::function<void(double)>& progress, std::vector<double>& values) {
    const bool shrinking = view.across > 1 || view.down > 1;
    const auto resampling = shrinking ? GRIORA_Average : GRIORA_NearestNeighbour;
    const double pixelsPerRow = view.columns * view.across * view.down;
    const int rowsPerStrip =
        std::clamp(static_cast<int>(kPixelsPerStrip / pixelsPerRow), 1, view.rows);
    values.clear();
    values.reserve(static_cast<std::size_t>(view.columns) * static_cast<std::size_t>(view.rows));
    for (int row = 0; row < view.rows; row += rowsPerStrip) {
        const int rows = std::min(rowsPerStrip, view.rows - row);
        const Window strip{view.left,
                           view.top + row * view.down,
                           view.columns * view.across,
                           rows * view.down,
                           view.columns,
                           rows};
        if (!ReadWindow(band, strip, resampling, values)) {
            return false;
        }
        progress(static_cast<double>(row + rows) / view.rows);
    }
    return true;
}

// The cells as the grid holds them. Without a scale of the band's own, which is the common
// case, the values go straight through the rounding: the general path costs more than the
// read of a cached view.
std::vector<std::int32_t> Cells(const std::vector<double>& values, const BandMeaning& meaning) {
    std::vector<std::int32_t> cells(values.size());
    if (meaning.unscale.scale != 1 || meaning.unscale.offset != 0) {
        bool clamped = false;
        std::transform(values.begin(), values.end(), cells.begin(), [&](double value) {
            return meaning.Cell(value, 1, 0, clamped).value_or(0);
        });
        return cells;
    }
    constexpr double kLowest = std::numeric_limits<std::int32_t>::min();
    constexpr double kHighest = std::numeric_limits<std::int32_t>::max();
    std::transform(values.begin(), values.end(), cells.begin(), [&](double value) {
        if (value == std::round(value) && value >= kLowest && value <= kHighest) {
            // A whole number: no-data only if it is the band's own value.
            return meaning.noData.declared && meaning.noData.Holds(value)
                       ? 0
                       : static_cast<std::int32_t>(value);
        }
        bool clamped = false;
        return meaning.Cell(value, 1, 0, clamped).value_or(0);
    });
    return cells;
}

void AnswerView(const OpenRaster& raster, const exchange::ViewRequest& view, std::FILE* out) {
    int shown = -1;
    const auto progress = [&](double done) {
        const int permille = static_cast<int>(done * exchange::ProgressScale);
        if (permille != shown) {
            shown = permille;
            SayLine(out, exchange::ProgressLine(permille));
        }
    };
    std::vector<double> values;
    CPLErrorReset();
    const bool read = view.across < 1 || view.down < 1
                          ? ReadEnlarged(raster.band, view, values)
                          : ReadInStrips(raster.band, view, progress, values);
    if (!read) {
        SayLine(out, exchange::FailedLine(GdalReason()));
        return;
    }
    const std::vector<std::int32_t> cells = Cells(values, MeaningOf(raster.band));
    SayLine(out, exchange::CellsLine(static_cast<std::int64_t>(cells.size())));
    std::fwrite(cells.data(), sizeof(std::int32_t), cells.size(), out);
    std::fflush(out);
}

}  // namespace

int ServeViews(const std::string& source, std::FILE* in, std::FILE* out) {
    PrepareGdal();
    RestrictGdalForUntrustedRasters();
    auto opened = Open(source);
    if (const auto* error = std::get_if<ConversionError>(&opened)) {
        std::fprintf(stderr, "elevation-convert: %s\n", error->message.c_str());
        return error->kind == ConversionError::Kind::NotRecognised ? exchange::ExitNotRecognised
                                                                   : exchange::ExitFailed;
    }
    const OpenRaster& raster = std::get<OpenRaster>(opened);
    SayFacts(out, raster.facts);
    std::string line;
    for (int c = std::fgetc(in); c != EOF; c = std::fgetc(in)) {
        if (c != '\n') {
            line += static_cast<char>(c);
            continue;
        }
        if (const auto view = exchange::ParseViewRequest(line, GridColumns, GridRows)) {
            AnswerView(raster, *view, out);
        } else {
            SayLine(out, exchange::FailedLine("the request is not understood"));
        }
        line.clear();
    }
    return exchange::ExitDone;
}

}  // namespace converter
