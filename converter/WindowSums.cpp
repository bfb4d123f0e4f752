#include "converter/WindowSums.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "data/ElevationState.h"

namespace converter {
namespace {

// Strips of about this many pixels, in the band's own type: they stay in the cache while
// summed.
constexpr std::int64_t kPixelsPerStrip = 1 << 18;

bool Whole(double v) {
    return v == std::floor(v);
}

// The range of values a band of `type` holds, or nothing for a type not summed here.
struct TypeRange {
    double lowest;
    double highest;
};
std::optional<TypeRange> RangeOf(GDALDataType type) {
    switch (type) {
        case GDT_Byte:
            return TypeRange{0, 255};
        case GDT_UInt16:
            return TypeRange{0, 65535};
        case GDT_Int16:
            return TypeRange{-32768, 32767};
        case GDT_UInt32:
            return TypeRange{0, 4294967295.0};
        case GDT_Int32:
            return TypeRange{-2147483648.0, 2147483647};
        default:
            return std::nullopt;
    }
}

// A no-data value that GDAL compares in the band's own type: none, or a whole number the type
// holds. Another (-9999.5 in an Int16 band) is left to GDAL.
bool PlainNoData(GDALRasterBandH band, const TypeRange& range) {
    int declared = FALSE;
    const double value = GDALGetRasterNoDataValue(band, &declared);
    return !declared || (std::isfinite(value) && Whole(value) && value >= range.lowest &&
                         value <= range.highest);
}

bool WholeWindows(const exchange::ViewRequest& view, int width, int height) {
    const bool onPixels = Whole(view.left) && Whole(view.top) && Whole(view.across) &&
                          Whole(view.down) && view.across >= 1 && view.down >= 1;
    const bool shrinking = view.across > 1 || view.down > 1;
    const bool inside = view.left >= 0 && view.top >= 0 && view.columns > 0 && view.rows > 0 &&
                        view.left + view.columns * view.across <= width &&
                        view.top + view.rows * view.down <= height;
    return onPixels && shrinking && inside;
}

// Sums and counts of the pixels with data in each cell of one row of cells.
struct RowSums {
    std::vector<std::int64_t> sums;
    std::vector<std::int32_t> counts;
};

// Adds one row of pixels to the sums of its cells, `across` pixels a cell; a pixel equal to
// `noData` (when `hasNoData`) adds nothing.
template <class Pixel>
void AddRow(const Pixel* pixels, int columns, int across, bool hasNoData, Pixel noData,
            RowSums& row) {
    for (int c = 0; c < columns; ++c) {
        const Pixel* window = pixels + static_cast<std::ptrdiff_t>(c) * across;
        std::int64_t sum = 0;
        std::int32_t count = 0;
        for (int i = 0; i < across; ++i) {
            const bool data = !hasNoData || window[i] != noData;
            sum += data ? window[i] : 0;
            count += data ? 1 : 0;
        }
        row.sums[static_cast<std::size_t>(c)] += sum;
        row.counts[static_cast<std::size_t>(c)] += count;
    }
}

// The band's pixels and what it declares, in its own type.
template <class Pixel>
struct SummedBand {
    GDALRasterBandH band;
    GDALDataType type;
    bool hasNoData;
    double noDataValue;
};

template <class Pixel>
bool SumView(const SummedBand<Pixel>& source, const exchange::ViewRequest& view,
             const std::function<void(double)>& progress, double* values) {
    const int across = static_cast<int>(view.across);
    const int down = static_cast<int>(view.down);
    const int left = static_cast<int>(view.left);
    const int top = static_cast<int>(view.top);
    const int width = view.columns * across;
    const std::int64_t pixelsPerCellRow = static_cast<std::int64_t>(width) * down;
    const int cellRowsPerStrip = static_cast<int>(
        std::clamp<std::int64_t>(kPixelsPerStrip / pixelsPerCellRow, 1, view.rows));
    std::vector<Pixel> pixels(static_cast<std::size_t>(pixelsPerCellRow) * cellRowsPerStrip);
    RowSums row{std::vector<std::int64_t>(static_cast<std::size_t>(view.columns)),
                std::vector<std::int32_t>(static_cast<std::size_t>(view.columns))};
    const auto noData = static_cast<Pixel>(source.hasNoData ? source.noDataValue : 0);
    AveragedCells averaged(source.hasNoData ? std::optional<std::int64_t>(noData) : std::nullopt,
                           source.noDataValue, static_cast<std::int64_t>(across) * down, values);
    for (int first = 0; first < view.rows; first += cellRowsPerStrip) {
        const int cellRows = std::min(cellRowsPerStrip, view.rows - first);
        if (GDALRasterIO(source.band, GF_Read, left, top + first * down, width, cellRows * down,
                         pixels.data(), width, cellRows * down, source.type, 0, 0) != CE_None) {
            return false;
        }
        for (int r = 0; r < cellRows; ++r) {
            std::fill(row.sums.begin(), row.sums.end(), 0);
            std::fill(row.counts.begin(), row.counts.end(), 0);
            for (int line = 0; line < down; ++line) {
                const auto at = (static_cast<std::size_t>(r) * down + line) * width;
                AddRow(pixels.data() + at, view.columns, across, source.hasNoData, noData, row);
            }
            for (int c = 0; c < view.columns; ++c) {
                const auto i = static_cast<std::size_t>(c);
                averaged.Put(c, first + r, row.sums[i], row.counts[i]);
            }
        }
        progress(static_cast<double>(first + cellRows) / view.rows);
    }
    averaged.Finish();
    return true;
}

template <class Pixel>
bool SumBand(GDALRasterBandH band, GDALDataType type, const exchange::ViewRequest& view,
             const std::function<void(double)>& progress, double* values) {
    int declared = FALSE;
    const double noData = GDALGetRasterNoDataValue(band, &declared);
    return SumView(SummedBand<Pixel>{band, type, declared != 0, noData}, view, progress, values);
}

}  // namespace

std::int64_t RoundedQuotient(std::int64_t sum, std::int64_t count) {
    const std::int64_t magnitude = (2 * (sum < 0 ? -sum : sum) + count) / (2 * count);
    return sum < 0 ? -magnitude : magnitude;
}

AveragedCells::AveragedCells(std::optional<std::int64_t> noData, double noDataValue,
                             std::int64_t pixelsPerWindow, double* values)
    : noData_(noData),
      noDataValue_(noDataValue),
      pixelsPerWindow_(pixelsPerWindow),
      values_(values) {}

void AveragedCells::Put(int x, int y, std::int64_t sum, std::int64_t count) {
    metNoData_ = metNoData_ || count < pixelsPerWindow_;
    const int cell = data::CellIndex(x, y);
    if (count == 0) {
        values_[cell] = noDataValue_;
        return;
    }
    // GDAL compares the average before it rounds it: -0.5 rounds to a no-data value of -1 and
    // stays so.
    if (noData_ && sum == *noData_ * count) {
        likeNoData_.push_back(cell);
    }
    values_[cell] = static_cast<double>(RoundedQuotient(sum, count));
}

// The next value is in the band's type: an average equal to its highest value would need all
// pixels at it, which are then all without data.
void AveragedCells::Finish() {
    for (const int cell : metNoData_ ? likeNoData_ : std::vector<int>{}) {
        values_[cell] = static_cast<double>(*noData_ + 1);
    }
}

bool SummableBand(GDALRasterBandH band) {
    const auto range = RangeOf(GDALGetRasterDataType(band));
    const bool ownMask = (GDALGetMaskFlags(band) & (GMF_ALL_VALID | GMF_NODATA)) == 0;
    return range && PlainNoData(band, *range) && !ownMask && GDALGetOverviewCount(band) == 0;
}

bool SumsGiveAverages(GDALRasterBandH band, const exchange::ViewRequest& view) {
    return SummableBand(band) &&
           WholeWindows(view, GDALGetRasterBandXSize(band), GDALGetRasterBandYSize(band));
}

bool ReadAveragedBySums(GDALRasterBandH band, const exchange::ViewRequest& view,
                        const std::function<void(double)>& progress, double* values) {
    const GDALDataType type = GDALGetRasterDataType(band);
    switch (type) {
        case GDT_Byte:
            return SumBand<std::uint8_t>(band, type, view, progress, values);
        case GDT_UInt16:
            return SumBand<std::uint16_t>(band, type, view, progress, values);
        case GDT_Int16:
            return SumBand<std::int16_t>(band, type, view, progress, values);
        case GDT_UInt32:
            return SumBand<std::uint32_t>(band, type, view, progress, values);
        case GDT_Int32:
            return SumBand<std::int32_t>(band, type, view, progress, values);
        default:
            return false;
    }
}

}  // namespace converter
