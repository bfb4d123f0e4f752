/*
 * Copies, fills and lends the grid's cells. Every read goes through cellsRead_ and flagsRead_,
 * which point at the grid's own arrays or at lent memory kept alive by keeper_. Own copies lent
 * memory in before a write, and Forget drops the keeper and points the reads back at the own
 * arrays.
 */
#include "data/ElevationState.h"

#include <algorithm>
#include <cstring>

namespace data {

ElevationGridCells& ElevationGridCells::operator=(const ElevationGridCells& other) {
    if (this != &other) {
        // Forget runs first, so this grid reads its own arrays afterwards, while the copy still
        // reads other's cells wherever they live.
        Forget();
        std::copy_n(other.cellsRead_, GridCellCount, cells_.begin());
        std::copy_n(other.flagsRead_, GridCellCount, hasData_.begin());
        allHaveData_ = other.allHaveData_;
    }
    return *this;
}

void ElevationGridCells::Assign(std::span<const std::int32_t> cells,
                                std::span<const std::uint8_t> hasData) {
    Forget();
    // The shortest span sets the count. For 100 cells, the rest become 0 without data, and
    // allHaveData_ turns false.
    const auto count = std::min<std::size_t>(GridCellCount, std::min(cells.size(), hasData.size()));
    std::copy_n(cells.begin(), count, cells_.begin());
    std::fill(cells_.begin() + static_cast<std::ptrdiff_t>(count), cells_.end(), 0);
    std::copy_n(hasData.begin(), count, hasData_.begin());
    std::fill(hasData_.begin() + static_cast<std::ptrdiff_t>(count), hasData_.end(), CellHasNoData);
    allHaveData_ = std::memchr(hasData_.data(), CellHasNoData, hasData_.size()) == nullptr;
}

void ElevationGridCells::Lend(std::span<const std::int32_t, GridCellCount> cells,
                              std::span<const std::uint8_t, GridCellCount> hasData,
                              std::shared_ptr<const void> keeper) {
    keeper_ = std::move(keeper);
    cellsRead_ = cells.data();
    flagsRead_ = hasData.data();
    allHaveData_ = std::memchr(flagsRead_, CellHasNoData, GridCellCount) == nullptr;
}

void ElevationGridCells::Own() {
    if (keeper_ == nullptr) {
        return;
    }
    std::copy_n(cellsRead_, GridCellCount, cells_.begin());
    std::copy_n(flagsRead_, GridCellCount, hasData_.begin());
    // The copy must come before Forget, which drops the keeper holding the lent memory alive.
    Forget();
}

void ElevationGridCells::Forget() {
    keeper_.reset();
    cellsRead_ = cells_.data();
    flagsRead_ = hasData_.data();
}

}  // namespace data
