#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "data/ElevationState.h"

namespace render {

// The cells of the grid grouped by elevation, for the elevations low..high, so that painting
// one elevation touches only its own cells. It remembers the grid revision it was built from:
// a command run inside the event processing of a sweep may replace the grid, and the sweep
// must then rebuild rather than paint stale cells.
class ElevationIndex {
  public:
    ElevationIndex(std::int32_t low, std::int32_t high);

    // Rebuilds from `grid` unless it was built from this very revision.
    void Refresh(const data::ElevationGridCells& grid);
    bool Covers(std::int64_t elevation) const { return elevation >= low_ && elevation <= high_; }
    // Cell indices (x * 563 + y) of the cells at `elevation`, which Covers must accept.
    std::span<const std::uint32_t> CellsAt(std::int64_t elevation) const;

  private:
    std::int32_t low_;
    std::int32_t high_;
    bool built_ = false;
    std::uint64_t revision_ = 0;
    // The cells at elevation e are cells_[starts_[e - low_], starts_[e - low_ + 1]).
    std::vector<std::uint32_t> starts_;
    std::vector<std::uint32_t> cells_;
};

}  // namespace render
