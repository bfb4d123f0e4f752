/*
 * Groups the grid's cells by elevation with a counting sort: Refresh counts each covered elevation
 * into starts_, turns the counts into running starts, then places every cell index into cells_.
 * CellsAt then returns the slice of cells_ between two consecutive starts, so Refresh must run
 * before it.
 */
#include "render/ElevationIndex.h"

namespace render {

ElevationIndex::ElevationIndex(std::int32_t low, std::int32_t high)
    : low_(low), high_(high), starts_(static_cast<std::size_t>(high - low) + 2) {}

void ElevationIndex::Refresh(const data::ElevationGridCells& grid) {
    if (built_ && revision_ == grid.Revision()) {
        return;
    }
    const auto values = grid.Cells();
    const auto bucketOf = [this](std::int32_t value) {
        return static_cast<std::size_t>(std::int64_t{value} - low_);
    };
    // Counting sort: count each bucket, turn the counts into starts, then place the cells.
    std::fill(starts_.begin(), starts_.end(), 0u);
    for (const std::int32_t value : values) {
        if (Covers(value)) {
            // Counted one slot to the right, so that after the running sum starts_[b] is where
            // bucket b begins and starts_[b + 1] where it ends.
            ++starts_[bucketOf(value) + 1];
        }
    }
    for (std::size_t i = 1; i < starts_.size(); ++i) {
        starts_[i] += starts_[i - 1];
    }
    cells_.resize(starts_.back());
    // Each bucket's next write position; cells are placed in storage order, so every bucket's
    // indices come out ascending.
    std::vector<std::uint32_t> next(starts_.begin(), starts_.end() - 1);
    for (std::uint32_t index = 0; index < values.size(); ++index) {
        if (Covers(values[index])) {
            cells_[next[bucketOf(values[index])]++] = index;
        }
    }
    built_ = true;
    revision_ = grid.Revision();
}

std::span<const std::uint32_t> ElevationIndex::CellsAt(std::int64_t elevation) const {
    const auto bucket = static_cast<std::size_t>(elevation - low_);
    return std::span<const std::uint32_t>(cells_).subspan(starts_[bucket],
                                                          starts_[bucket + 1] - starts_[bucket]);
}

}  // namespace render
