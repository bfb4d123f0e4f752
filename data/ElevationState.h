#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace data {

inline constexpr int GridColumns = 492;
inline constexpr int GridRows = 563;
inline constexpr int GridCellCount = GridColumns * GridRows;
// The range sliders run 0..RangeSliderMaximum; the histogram counts the same elevations.
inline constexpr int RangeSliderMaximum = 3500;
inline constexpr int HistogramSize = RangeSliderMaximum;
// The elevation slider runs 0..ElevationSliderTop with 0 at its top, so position p stands for
// elevation ElevationSliderTop - p; the histogram chart beside it has the same scale.
inline constexpr int ElevationSliderTop = 1000;
// The statistics start the minimum here, not at the largest integer: a grid whose non-zero
// values all lie above it reports this minimum.
inline constexpr int MinimumStart = 2000;
// The progress bar's maximum while no sweep runs; a sweep sets its own and puts this back.
inline constexpr int ProgressMaximumAtRest = 500;

// Cells are stored column by column: the 563 cells of a column are adjacent.
constexpr int CellIndex(int x, int y) {
    return x * GridRows + y;
}

// The elevation grid. Every change of its cells goes through Set or Overwrite, which count a
// revision, so whatever keeps an index over the cells can tell when it has gone stale (a grid
// replaced by a command that ran inside another command's event processing).
class ElevationGridCells {
  public:
    std::int32_t operator()(int x, int y) const { return cells_[CellIndex(x, y)]; }
    void Set(int x, int y, std::int32_t value) {
        cells_[CellIndex(x, y)] = value;
        ++revision_;
    }
    std::span<const std::int32_t, GridCellCount> Cells() const { return cells_; }
    // For a caller that rewrites many cells at once; counts as a change whatever it writes.
    std::span<std::int32_t, GridCellCount> Overwrite() {
        ++revision_;
        return cells_;
    }
    std::uint64_t Revision() const { return revision_; }

  private:
    std::array<std::int32_t, GridCellCount> cells_{};
    std::uint64_t revision_ = 0;
};

// All the state the commands share. The program holds one for its whole run; a test makes a
// fresh one. At about 1.1 MB it belongs in static storage or on the heap, not on a stack.
struct ElevationState {
    ElevationGridCells ElevationGrid;
    std::int32_t RangeMin = 0;
    std::int32_t RangeMax = 0;
    std::array<std::int32_t, HistogramSize> ElevationHistogram{};
    std::int32_t CurrentElevation = 0;
    // Whether RenderElevation draws in gray. Set by the Gray button and by a click on the
    // chart (the contour band's map), each around its own drawing, and by the hillshade,
    // which sets it for its shades and clears it at the end. Cleared, not saved and restored:
    // a command that runs inside another's event processing sees it as the outer one left
    // it, and one that clears it clears it for the outer one too. Color reads it as it finds
    // it, so Color pressed during a contour band draws in gray.
    bool GrayMode = false;
};

}  // namespace data
