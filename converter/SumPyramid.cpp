/*
 * Builds the pyramid in two phases: the constructor sizes the finest level, AddRows streams pixel
 * rows top down into its window sums and counts, and the call that brings in the last row builds
 * each coarser level from 2 x 2 windows of the one below. Holds and Cells serve views only from
 * the complete pyramid. Cells picks the coarsest level the view aligns with and hands each cell's
 * totals to AveragedCells.
 */
#include "converter/SumPyramid.h"

#include <cmath>

#include "converter/WindowSums.h"
#include "data/ElevationState.h"

namespace converter {
namespace {

// Each window keeps a 64-bit sum and a 32-bit count, 12 bytes at every level.
constexpr long long kBytesPerWindow = sizeof(std::int64_t) + sizeof(std::int32_t);

// Whether `v` is a whole multiple of `side`.
bool OnMultiple(double v, int side) {
    // Negative, fractional or misaligned values fail: 12 on side 4 passes, but 12.5 and -4 do not.
    return v >= 0 && v == std::floor(v) && std::fmod(v, side) == 0;
}

}  // namespace

// Counts the same levels that MakeCoarserLevels builds. For width 1000, height 600 and side 2 the
// levels run 500 x 300, 250 x 150, and so on down to 3 x 2 and 1 x 1.
long long SumPyramid::BytesFor(long long width, long long height, int side) {
    long long bytes = 0;
    for (long long columns = width / side, rows = height / side; columns > 0 && rows > 0;
         columns /= 2, rows /= 2) {
        bytes += columns * rows * kBytesPerWindow;
    }
    return bytes;
}

std::optional<int> SumPyramid::FinestSide(long long width, long long height, long long boundBytes) {
    // Finer windows cost more, so the first side that fits is the finest that fits.
    for (int side = 2; side <= CoarsestFinestSide; side *= 2) {
        if (BytesFor(width, height, side) <= boundBytes) {
            return side;
        }
    }
    return std::nullopt;
}

SumPyramid::SumPyramid(int width, int height, int side, std::optional<std::int64_t> noData)
    : width_(width), height_(height), noData_(noData) {
    // Pixels past the last whole window, on the right and at the bottom, belong to no window:
    // width 10 with side 4 gives 2 columns, which cover pixels 0 to 7.
    Level finest{side, width / side, height / side, {}, {}};
    const auto windows = static_cast<std::size_t>(finest.columns) * finest.rows;
    finest.sums.assign(windows, 0);
    finest.counts.assign(windows, 0);
    levels_.push_back(std::move(finest));
}

void SumPyramid::AddRows(const std::int32_t* pixels, int rows) {
    Level& finest = levels_.front();
    const bool hasNoData = noData_.has_value();
    const std::int64_t noData = noData_.value_or(0);
    // rowsAdded_ advances for every row taken, skipped ones included, and rows past height_ are
    // ignored, so Complete turns true exactly at the last row.
    for (int r = 0; r < rows && rowsAdded_ < height_; ++r, ++rowsAdded_) {
        const int windowRow = rowsAdded_ / finest.side;
        if (windowRow >= finest.rows) {
            continue;  // below the last whole window
        }
        const std::int32_t* row = pixels + static_cast<std::ptrdiff_t>(r) * width_;
        const auto first = static_cast<std::size_t>(windowRow) * finest.columns;
        for (int c = 0; c < finest.columns; ++c) {
            const std::int32_t* window = row + static_cast<std::ptrdiff_t>(c) * finest.side;
            std::int64_t sum = 0;
            std::int32_t count = 0;
            for (int i = 0; i < finest.side; ++i) {
                // Side 2 with pixels 5, noData, 7, 3 gives sums 5 and 10 and counts 1 and 2.
                const bool data = !hasNoData || window[i] != noData;
                sum += data ? window[i] : 0;
                count += data ? 1 : 0;
            }
            finest.sums[first + c] += sum;
            finest.counts[first + c] += count;
        }
    }
    // The level count keeps the coarser levels from being built twice.
    if (Complete() && levels_.size() == 1) {
        MakeCoarserLevels();
    }
}

void SumPyramid::MakeCoarserLevels() {
    // An odd last column or row of the finer level is dropped. finer is fetched anew on each pass
    // because push_back may move the levels.
    while (levels_.back().columns >= 2 && levels_.back().rows >= 2) {
        const Level& finer = levels_.back();
        Level coarser{finer.side * 2, finer.columns / 2, finer.rows / 2, {}, {}};
        coarser.sums.resize(static_cast<std::size_t>(coarser.columns) * coarser.rows);
        coarser.counts.resize(coarser.sums.size());
        for (int y = 0; y < coarser.rows; ++y) {
            for (int x = 0; x < coarser.columns; ++x) {
                std::int64_t sum = 0;
                std::int32_t count = 0;
                for (int dy = 0; dy < 2; ++dy) {
                    for (int dx = 0; dx < 2; ++dx) {
                        const auto at =
                            static_cast<std::size_t>(2 * y + dy) * finer.columns + 2 * x + dx;
                        sum += finer.sums[at];
                        count += finer.counts[at];
                    }
                }
                const auto to = static_cast<std::size_t>(y) * coarser.columns + x;
                coarser.sums[to] = sum;
                coarser.counts[to] = count;
            }
        }
        levels_.push_back(std::move(coarser));
    }
}

long long SumPyramid::Bytes() const {
    long long bytes = 0;
    for (const Level& level : levels_) {
        bytes += static_cast<long long>(level.sums.size()) * kBytesPerWindow;
    }
    return bytes;
}

bool SumPyramid::Holds(const exchange::ViewRequest& view) const {
    const int side = levels_.front().side;
    const bool onWindows = OnMultiple(view.left, side) && OnMultiple(view.top, side) &&
                           OnMultiple(view.across, side) && OnMultiple(view.down, side) &&
                           view.across > 0 && view.down > 0;
    // Left and the steps are multiples of side and the end stays within width_, so the end is
    // itself a multiple of side and never reaches pixels that no window covers.
    const bool inside = view.columns > 0 && view.rows > 0 &&
                        view.left + view.columns * view.across <= width_ &&
                        view.top + view.rows * view.down <= height_;
    return Complete() && onWindows && inside;
}

const SumPyramid::Level& SumPyramid::CoarsestFor(const exchange::ViewRequest& view) const {
    // Sides double from level to level, so the last level that passes is the coarsest aligned one.
    // With left 0, top 64, steps of 32 and finest side 2, side 32 passes and side 64 fails.
    const Level* coarsest = &levels_.front();
    for (const Level& level : levels_) {
        if (OnMultiple(view.left, level.side) && OnMultiple(view.top, level.side) &&
            OnMultiple(view.across, level.side) && OnMultiple(view.down, level.side)) {
            coarsest = &level;
        }
    }
    return *coarsest;
}

void SumPyramid::Cells(const exchange::ViewRequest& view, double noDataValue,
                       double* values) const {
    const Level& level = CoarsestFor(view);
    // From here on, positions count the chosen level's windows: across 32 at side 32 is one window
    // per cell.
    const int across = static_cast<int>(view.across) / level.side;
    const int down = static_cast<int>(view.down) / level.side;
    const int left = static_cast<int>(view.left) / level.side;
    const int top = static_cast<int>(view.top) / level.side;
    AveragedCells averaged(noData_, noDataValue,
                           static_cast<std::int64_t>(view.across) * static_cast<int>(view.down),
                           values);
    for (int y = 0; y < view.rows; ++y) {
        for (int x = 0; x < view.columns; ++x) {
            std::int64_t sum = 0;
            std::int64_t count = 0;
            for (int dy = 0; dy < down; ++dy) {
                const auto row = static_cast<std::size_t>(top + y * down + dy) * level.columns;
                for (int dx = 0; dx < across; ++dx) {
                    sum += level.sums[row + left + x * across + dx];
                    count += level.counts[row + left + x * across + dx];
                }
            }
            averaged.Put(x, y, sum, count);
        }
    }
    averaged.Finish();
}

}  // namespace converter
