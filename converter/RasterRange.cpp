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

// The values of one strip taken into `range`, skipping those without data. Only a value beyond
// the range so far can change it: the no-data and mask tests run on those alone (a value that
// is not a number is beyond nothing).
template <class Value>
void TakeStrip(const Value* values, std::size_t count, const std::uint8_t* mask,
               const NoData& noData, RawRange& range) {
    for (std::size_t i = 0; i < count; ++i) {
        const auto v = static_cast<double>(values[i]);
        if ((v < range.lowest || v > range.highest) && !noData.Holds(v) &&
            (mask == nullptr || mask[i] != 0)) {
            range.Take(v);
        }
    }
}

// The pixels of `band` read strip by strip in its own type (`Value`, GDAL's `type`) into
// `raw`; false when a read fails.
template <class Value>
bool ReadRange(GDALRasterBandH band, GDALDataType type, const NoData& noData,
               const std::function<void(double)>& progress, RawRange& raw) {
    const int width = GDALGetRasterBandXSize(band);
    const int height = GDALGetRasterBandYSize(band);
    const bool masked = MaskTellsMore(band);
    const int rowsPerStrip = RowsPerStrip(band, width, height);
    std::vector<Value> values;
    std::vector<std::uint8_t> mask;
    for (int top = 0; top < height; top += rowsPerStrip) {
        const int rows = std::min(rowsPerStrip, height - top);
        const auto count = static_cast<std::size_t>(width) * static_cast<std::size_t>(rows);
        values.resize(count);
        mask.resize(masked ? count : 0);
        if (!ReadStrip(band, top, width, rows, type, values.data()) ||
            (masked &&
             !ReadStrip(GDALGetMaskBand(band), top, width, rows, GDT_Byte, mask.data()))) {
            return false;
        }
        TakeStrip(values.data(), count, masked ? mask.data() : nullptr, noData, raw);
        progress(static_cast<double>(top + rows) / height);
    }
    return true;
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
    const BandMeaning meaning = MeaningOf(band);
    const NoData& noData = meaning.noData;
    RawRange raw;
    bool read = false;
    // Read in the band's own type where it is one of these: no conversion on the way.
    switch (GDALGetRasterDataType(band)) {
        case GDT_Byte:
            read = ReadRange<std::uint8_t>(band, GDT_Byte, noData, progress, raw);
            break;
        case GDT_Int16:
            read = ReadRange<std::int16_t>(band, GDT_Int16, noData, progress, raw);
            break;
        case GDT_UInt16:
            read = ReadRange<std::uint16_t>(band, GDT_UInt16, noData, progress, raw);
            break;
        case GDT_Int32:
            read = ReadRange<std::int32_t>(band, GDT_Int32, noData, progress, raw);
            break;
        case GDT_Float32:
            read = ReadRange<float>(band, GDT_Float32, noData, progress, raw);
            break;
        default:
            read = ReadRange<double>(band, GDT_Float64, noData, progress, raw);
            break;
    }
    return read ? RangeOutcome{true, Unscaled(raw, meaning.unscale)} : RangeOutcome{};
}

}  // namespace converter
