#pragma once

// A raster's pixels summed over square windows of 2, 4, 8 ... pixels, aligned on the raster's
// own grid from its top-left pixel, each level with the count of pixels with data beside each
// sum. A zoomed-out view whose windows are made of a level's windows is then a few additions a
// cell, and its cells are those of the direct read (WindowSums): the same sums, rounded alike.

#include <cstdint>
#include <optional>
#include <vector>

#include "exchange/ViewerExchange.h"

namespace converter {

// The coarsest finest level worth keeping: with windows wider than this, few zoomed-out views
// would fall on them.
inline constexpr int CoarsestFinestSide = 64;

class SumPyramid {
  public:
    // The side of the finest level's windows (a power of two, 2 at least) for which all levels
    // of a `width` x `height` raster fit within `boundBytes`; nothing when even windows of
    // CoarsestFinestSide would not.
    static std::optional<int> FinestSide(long long width, long long height, long long boundBytes);
    // The memory all levels take with windows of `side` at the finest.
    static long long BytesFor(long long width, long long height, int side);

    // An empty pyramid, its finest windows `side` pixels a side; a pixel equal to `noData`
    // (when given) has no data.
    SumPyramid(int width, int height, int side, std::optional<std::int64_t> noData);

    // Adds the next `rows` rows of pixels, `width` to a row, from the top down. The coarser
    // levels are made once the last row is in.
    void AddRows(const std::int32_t* pixels, int rows);
    int RowsAdded() const { return rowsAdded_; }
    bool Complete() const { return rowsAdded_ == height_; }
    long long Bytes() const;

    // Whether the complete pyramid holds the view's windows: its corner and steps fall on the
    // finest windows and it lies inside the raster.
    bool Holds(const exchange::ViewRequest& view) const;
    // The view's averages, rounded as WindowSums rounds them, column by column into `values`
    // (data::CellIndex); a window without data gets `noDataValue`. Only for views it Holds.
    void Cells(const exchange::ViewRequest& view, double noDataValue, double* values) const;

  private:
    struct Level {
        int side;  // pixels a side of each window
        int columns;
        int rows;
        std::vector<std::int64_t> sums;  // row by row
        std::vector<std::int32_t> counts;
    };
    void MakeCoarserLevels();
    const Level& CoarsestFor(const exchange::ViewRequest& view) const;

    int width_;
    int height_;
    std::optional<std::int64_t> noData_;
    int rowsAdded_ = 0;
    std::vector<Level> levels_;  // the finest first
};

}  // namespace converter
