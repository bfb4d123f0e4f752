#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "data/ElevationScale.h"

namespace data {

inline constexpr int GridColumns = 492;
inline constexpr int GridRows = 563;
inline constexpr int GridCellCount = GridColumns * GridRows;
// The range sliders run 0..RangeSliderMaximum; the histogram counts the same elevations.
inline constexpr int RangeSliderMaximum = 3500;
inline constexpr int HistogramSize = RangeSliderMaximum;
static_assert(HistogramSize == kElevationCounters);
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

// Beside each cell, whether it holds an elevation. A grid file's cells all do; a raster's may
// not (its no-data value, a masked pixel, the map beyond the raster), and such a cell is 0.
inline constexpr std::uint8_t CellHasData = 1;
inline constexpr std::uint8_t CellHasNoData = 0;

// The elevation grid: cell (x, y) by value, or all the cells at once in storage order, and
// whether each holds data. Its cells are its own, or lent (Lend): memory held elsewhere, kept
// alive by a keeper, that the grid reads without a copy until anything writes into the grid,
// which first takes a copy of its own. A copy of the grid is always its own.
class ElevationGridCells {
  public:
    ElevationGridCells() { hasData_.fill(CellHasData); }
    ElevationGridCells(const ElevationGridCells& other) { *this = other; }
    ElevationGridCells& operator=(const ElevationGridCells& other);
    ~ElevationGridCells() = default;

    std::int32_t operator()(int x, int y) const { return cellsRead_[CellIndex(x, y)]; }
    bool HasData(int x, int y) const { return flagsRead_[CellIndex(x, y)] != CellHasNoData; }
    bool AllHaveData() const { return allHaveData_; }
    // A cell with data.
    void Set(int x, int y, std::int32_t value) {
        Own();
        cells_[CellIndex(x, y)] = value;
    }
    // A cell without data: 0, flagged.
    void SetNoData(int x, int y) {
        Own();
        cells_[CellIndex(x, y)] = 0;
        hasData_[CellIndex(x, y)] = CellHasNoData;
        allHaveData_ = false;
    }
    std::span<const std::int32_t, GridCellCount> Cells() const {
        return std::span<const std::int32_t, GridCellCount>(cellsRead_, GridCellCount);
    }
    std::span<const std::uint8_t, GridCellCount> DataFlags() const {
        return std::span<const std::uint8_t, GridCellCount>(flagsRead_, GridCellCount);
    }
    // Every cell to be written at once, all of them with data (a grid file's).
    std::span<std::int32_t, GridCellCount> Overwrite() {
        const bool wasLent = Lent();
        Forget();
        if (wasLent || !allHaveData_) {
            hasData_.fill(CellHasData);
            allHaveData_ = true;
        }
        return cells_;
    }
    // Every cell and its flag at once (a raster's view); a cell without data must hold 0.
    void Assign(std::span<const std::int32_t> cells, std::span<const std::uint8_t> hasData);
    // Every cell and its flag read from memory held elsewhere, without a copy, for as long as
    // `keeper` lives and nothing writes into the grid. Whoever lends must not change the memory
    // while the grid holds the keeper (its use count tells).
    void Lend(std::span<const std::int32_t, GridCellCount> cells,
              std::span<const std::uint8_t, GridCellCount> hasData,
              std::shared_ptr<const void> keeper);
    // Whether the grid reads lent memory.
    bool Lent() const { return keeper_ != nullptr; }

  private:
    // Takes a copy of lent cells, so that the grid can be written.
    void Own();
    // Drops lent cells without a copy (every cell is about to be written).
    void Forget();

    std::array<std::int32_t, GridCellCount> cells_{};
    std::array<std::uint8_t, GridCellCount> hasData_{};
    bool allHaveData_ = true;
    // What the grid reads: its own arrays, or the lent memory.
    const std::int32_t* cellsRead_ = cells_.data();
    const std::uint8_t* flagsRead_ = hasData_.data();
    std::shared_ptr<const void> keeper_;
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
    // The spans of the controls and the commands: a grid file's fixed ones, or those of the
    // raster on the map (set when a raster is opened, back to these when a grid file is).
    ElevationScale Scale = GridFileScale();
};

}  // namespace data
