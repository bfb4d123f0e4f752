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

// The type the band's values are read in: its own where it is one of these (no conversion on
// the way), else doubles.
GDALDataType ReadType(GDALRasterBandH band) {
    switch (const GDALDataType type = GDALGetRasterDataType(band)) {
        case GDT_Byte:
        case GDT_Int16:
        case GDT_UInt16:
        case GDT_Int32:
        case GDT_Float32:
            return type;
        default:
            return GDT_Float64;
    }
}

// `count` values of `type` at `values` taken into `range`.
void TakeValues(GDALDataType type, const void* values, std::size_t count, const std::uint8_t* mask,
                const NoData& noData, RawRange& range) {
    switch (type) {
        case GDT_Byte:
            return TakeStrip(static_cast<const std::uint8_t*>(values), count, mask, noData, range);
        case GDT_Int16:
            return TakeStrip(static_cast<const std::int16_t*>(values), count, mask, noData, range);
        case GDT_UInt16:
            return TakeStrip(static_cast<const std::uint16_t*>(values), count, mask, noData, range);
        case GDT_Int32:
            return TakeStrip(static_cast<const std::int32_t*>(values), count, mask, noData, range);
        case GDT_Float32:
            return TakeStrip(static_cast<const float*>(values), count, mask, noData, range);
        default:
            return TakeStrip(static_cast<const double*>(values), count, mask, noData, range);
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

RangeReading::RangeReading(GDALRasterBandH band)
    : band_(band),
      meaning_(MeaningOf(band)),
      type_(ReadType(band)),
      width_(GDALGetRasterBandXSize(band)),
      height_(GDALGetRasterBandYSize(band)),
      rowsPerStrip_(RowsPerStrip(band, width_, height_)),
      masked_(MaskTellsMore(band)),
      lowest_(RawRange{}.lowest),
      highest_(RawRange{}.highest) {}

bool RangeReading::Step() {
    if (Done()) {
        return !failed_;
    }
    const int rows = std::min(rowsPerStrip_, height_ - top_);
    const auto count = static_cast<std::size_t>(width_) * static_cast<std::size_t>(rows);
    // Doubles hold the values of any type read, aligned for each; only the bytes read are used.
    const std::size_t bytes = count * static_cast<std::size_t>(GDALGetDataTypeSizeBytes(type_));
    values_.resize((bytes + sizeof(double) - 1) / sizeof(double));
    mask_.resize(masked_ ? count : 0);
    if (!ReadStrip(band_, top_, width_, rows, type_, values_.data()) ||
        (masked_ &&
         !ReadStrip(GDALGetMaskBand(band_), top_, width_, rows, GDT_Byte, mask_.data()))) {
        failed_ = true;
        return false;
    }
    RawRange raw{lowest_, highest_};
    TakeValues(type_, values_.data(), count, masked_ ? mask_.data() : nullptr, meaning_.noData,
               raw);
    lowest_ = raw.lowest;
    highest_ = raw.highest;
    top_ += rows;
    return true;
}

RangeOutcome RangeReading::Outcome() const {
    if (failed_ || top_ < height_) {
        return {};
    }
    return {true, Unscaled(RawRange{lowest_, highest_}, meaning_.unscale)};
}

RangeOutcome ExactRange(GDALRasterBandH band, const std::function<void(double)>& progress) {
    RangeReading reading(band);
    while (!reading.Done()) {
        if (reading.Step()) {
            progress(reading.Share());
        }
    }
    return reading.Outcome();
}

}  // namespace converter
