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
// The Flood and Raze sweeps move their level between 0 and SweepTop, SweepStep at a time.
inline constexpr int SweepTop = 1500;
inline constexpr int SweepStep = 2;

// Cells are stored column by column: the 563 cells of a column are adjacent.
constexpr int CellIndex(int x, int y) {
    return x * GridRows + y;
}

// The elevation grid: cell (x, y) by value, or all the cells at once in storage order.
class ElevationGridCells {
  public:
    std::int32_t operator()(int x, int y) const { return cells_[CellIndex(x, y)]; }
    void Set(int x, int y, std::int32_t value) { cells_[CellIndex(x, y)] = value; }
    std::span<const std::int32_t, GridCellCount> Cells() const { return cells_; }
    std::span<std::int32_t, GridCellCount> Overwrite() { return cells_; }

  private:
    std::array<std::int32_t, GridCellCount> cells_{};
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
