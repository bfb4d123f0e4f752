#include "converter/RasterRange.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "converter/RasterSource.h"

namespace converter {
namespace {

// Strips of about this many pixels: a few megabytes, each read in one go.
constexpr std::int64_t kPixelsPerStrip = 1 << 20;

// The lowest and highest raw value seen so far; empty while none has data.
struct RawRange {
    double lowest = std::numeric_limits<double>::infinity();
    double highest = -std::numeric_limits<double>::infinity();

    bool Empty() const { return lowest > highest; }
    void Take(double v) {
        lowest = std::min(lowest, v);
        highest = std::max(highest, v);
    }
};

// Whether the band's mask tells more than its values, as for the view's cells.
bool MaskTellsMore(GDALRasterBandH band) {
    return (GDALGetMaskFlags(band) & (GMF_ALL_VALID | GMF_NODATA)) == 0;
}

// Rows per strip: whole blocks of rows, about kPixelsPerStrip pixels.
int RowsPerStrip(GDALRasterBandH band, int width, int height) {
    int blockWidth = 0;
    int blockHeight = 0;
    GDALGetBlockSize(band, &blockWidth, &blockHeight);
    const std::int64_t wanted = std::max<std::int64_t>(1, kPixelsPerStrip / width);
    const std::int64_t blocks = std::max<std::int64_t>(1, wanted / std::max(1, blockHeight));
    return static_cast<int>(std::min<std::int64_t>(height, blocks * std::max(1, blockHeight)));
}

bool ReadStrip(GDALRasterBandH band, int top, int width, int rows, GDALDataType type, void* into) {
    return GDALRasterIO(band, GF_Read, 0, top, width, rows, into, width, rows, type, 0, 0) ==
           CE_None;
}

// The values of one strip taken into `range`, skipping those without data.
void TakeStrip(const std::vector<double>& values, const std::vector<std::uint8_t>* mask,
               const NoData& noData, RawRange& range) {
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double v = values[i];
        if (std::isnan(v) || noData.Holds(v) || (mask != nullptr && (*mask)[i] == 0)) {
            continue;
        }
        range.Take(v);
    }
}

// The raw range as elevations: a negative scale turns it over.
std::optional<exchange::ValueRange> Unscaled(const RawRange& raw, const Unscale& unscale) {
    if (raw.Empty()) {
        return std::nullopt;
    }
    const double a = raw.lowest * unscale.scale + unscale.offset;
    const double b = raw.highest * unscale.scale + unscale.offset;
    if (!std::isfinite(a) || !std::isfinite(b)) {
        return std::nullopt;
    }
    return exchange::ValueRange{std::min(a, b), std::max(a, b)};
}

}  // namespace

RangeOutcome ExactRange(GDALRasterBandH band, const std::function<void(double)>& progress) {
    const int width = GDALGetRasterBandXSize(band);
    const int height = GDALGetRasterBandYSize(band);
    const BandMeaning meaning = MeaningOf(band);
    const bool masked = MaskTellsMore(band);
    const int rowsPerStrip = RowsPerStrip(band, width, height);
    std::vector<double> values;
    std::vector<std::uint8_t> mask;
    RawRange raw;
    for (int top = 0; top < height; top += rowsPerStrip) {
        const int rows = std::min(rowsPerStrip, height - top);
        const auto count = static_cast<std::size_t>(width) * static_cast<std::size_t>(rows);
        values.resize(count);
        mask.resize(masked ? count : 0);
        if (!ReadStrip(band, top, width, rows, GDT_Float64, values.data()) ||
            (masked &&
             !ReadStrip(GDALGetMaskBand(band), top, width, rows, GDT_Byte, mask.data()))) {
            return {};
        }
        TakeStrip(values, masked ? &mask : nullptr, meaning.noData, raw);
        progress(static_cast<double>(top + rows) / height);
    }
    return {true, Unscaled(raw, meaning.unscale)};
}

}  // namespace converter
