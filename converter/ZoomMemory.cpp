/*
 * Keeps, per band, a sum pyramid built from rows that an averaged read of the whole raster has
 * already fetched, and the finished cells of recent large views. Plan runs first for each band: it
 * drops any earlier pyramid and sets the window side that Feeding needs. Answer needs a pyramid
 * that Feeding made, and Recall needs an entry that Keep stored.
 */
#include "converter/ZoomMemory.h"

#include <algorithm>
#include <cmath>

#include "converter/WindowSums.h"
#include "data/ElevationState.h"

namespace converter {
namespace {

// Rows are added in pieces of about this many pixels, read as 32-bit integers.
constexpr long long kPixelsPerPiece = 1 << 20;

// Tolerance for view coordinates, which are doubles.
constexpr double kSlack = 1e-6;

// Source pixels the view spans: 1000 columns of 4 by 800 rows of 4 is 12.8 million.
double PixelsOf(const exchange::ViewRequest& view) {
    return view.columns * view.across * view.rows * view.down;
}

}  // namespace

ZoomMemory::ZoomMemory(long long boundBytes, double fromPixels)
    : boundBytes_(boundBytes), fromPixels_(fromPixels) {}

std::optional<std::string> ZoomMemory::Plan(GDALRasterBandH band) {
    width_ = GDALGetRasterBandXSize(band);
    height_ = GDALGetRasterBandYSize(band);
    pyramid_.reset();
    side_.reset();
    // In double: 50000 by 50000 pixels is 2.5 billion, beyond int.
    const bool large = static_cast<double>(width_) * height_ >= fromPixels_;
    // Read as 32-bit integers: a UInt32 band's values beyond them are left to the direct read.
    if (!large || !SummableBand(band) || GDALGetRasterDataType(band) == GDT_UInt32) {
        return std::nullopt;
    }
    const std::optional<int> side = SumPyramid::FinestSide(width_, height_, boundBytes_);
    if (!side) {
        return std::string(
            "zoomed-out views are read from the file each time: the raster is too large to keep "
            "its averages in the reader's memory");
    }
    int declared = FALSE;
    const double noData = GDALGetRasterNoDataValue(band, &declared);
    side_ = side;
    // Exact: SummableBand accepts only a whole no-data value that the band's type holds.
    noData_ = declared ? std::optional(static_cast<std::int64_t>(noData)) : std::nullopt;
    return std::nullopt;
}

// The corner must be within kSlack of the origin and the extent within a millionth of the size:
// for width 10000, within 0.01.
bool ZoomMemory::CoversRaster(const exchange::ViewRequest& view) const {
    return std::abs(view.left) < kSlack && std::abs(view.top) < kSlack &&
           std::abs(view.columns * view.across - width_) < kSlack * width_ &&
           std::abs(view.rows * view.down - height_) < kSlack * height_;
}

void ZoomMemory::AddRowsUpTo(GDALRasterBandH band, int end) {
    // At least one row: width 3000 gives 349 rows, about a million pixels.
    const int piece = static_cast<int>(std::max<long long>(1, kPixelsPerPiece / width_));
    std::vector<std::int32_t> pixels;
    // Resumes from the rows already added, so each row goes in once and in order.
    while (pyramid_ && pyramid_->RowsAdded() < end) {
        const int first = pyramid_->RowsAdded();
        const int rows = std::min(piece, end - first);
        pixels.resize(static_cast<std::size_t>(rows) * width_);
        if (GDALRasterIO(band, GF_Read, 0, first, width_, rows, pixels.data(), width_, rows,
                         GDT_Int32, 0, 0) != CE_None) {
            pyramid_.reset();  // the direct reads answer instead
            return;
        }
        pyramid_->AddRows(pixels.data(), rows);
    }
}

ZoomMemory::Progress ZoomMemory::Feeding(GDALRasterBandH band, const exchange::ViewRequest& view,
                                         Progress progress) {
    if (!side_ || (pyramid_ && pyramid_->Complete()) || !CoversRaster(view)) {
        return progress;
    }
    // Made when first fed, so that a raster whose whole view is never read takes no memory.
    if (!pyramid_) {
        pyramid_ = std::make_unique<SumPyramid>(width_, height_, *side_, noData_);
    }
    // Captures this, so the ZoomMemory must outlive the returned function.
    return [this, band, view, progress](double done) {
        const double cellRows = std::round(done * view.rows);
        // The share done, as raster rows read: 500 cell rows of 8 pixels at 0.5 give ceil(2000 -
        // 1e-6) = 2000. The slack keeps a value a hair above a row from adding a row not yet read.
        const int end =
            done >= 1
                ? height_
                : std::min(height_,
                           static_cast<int>(std::ceil(view.top + cellRows * view.down - kSlack)));
        AddRowsUpTo(band, end);
        progress(done);
    };
}

bool ZoomMemory::Answer(GDALRasterBandH band, const exchange::ViewRequest& view,
                        double* values) const {
    if (!pyramid_ || !pyramid_->Holds(view)) {
        return false;
    }
    int declared = FALSE;
    pyramid_->Cells(view, GDALGetRasterNoDataValue(band, &declared), values);
    return true;
}

// A hit moves to the front: recalling C from A, B, C, D leaves C, A, B, D.
bool ZoomMemory::Recall(const exchange::ViewRequest& view, std::int32_t* cells,
                        std::uint8_t* flags) {
    const auto found = std::find_if(kept_.begin(), kept_.end(),
                                    [&](const KeptView& kept) { return kept.view == view; });
    if (found == kept_.end()) {
        return false;
    }
    std::copy(found->cells.begin(), found->cells.end(), cells);
    std::copy(found->flags.begin(), found->flags.end(), flags);
    std::rotate(kept_.begin(), found, found + 1);
    return true;
}

void ZoomMemory::Keep(const exchange::ViewRequest& view, const std::int32_t* cells,
                      const std::uint8_t* flags) {
    if (PixelsOf(view) < fromPixels_) {
        return;
    }
    if (kept_.size() == KeptViews) {
        kept_.pop_back();
    }
    // Copies GridCellCount values from each pointer, so both buffers must hold a whole grid.
    kept_.insert(kept_.begin(), {view, std::vector(cells, cells + data::GridCellCount),
                                 std::vector(flags, flags + data::GridCellCount)});
}

}  // namespace converter
