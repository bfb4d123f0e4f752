#include "data/ElevationState.h"

#include <algorithm>
#include <cstring>

namespace data {

void ElevationGridCells::Assign(std::span<const std::int32_t> cells,
                                std::span<const std::uint8_t> hasData) {
    const auto count = std::min<std::size_t>(GridCellCount, std::min(cells.size(), hasData.size()));
    std::copy_n(cells.begin(), count, cells_.begin());
    std::fill(cells_.begin() + static_cast<std::ptrdiff_t>(count), cells_.end(), 0);
    std::copy_n(hasData.begin(), count, hasData_.begin());
    std::fill(hasData_.begin() + static_cast<std::ptrdiff_t>(count), hasData_.end(), CellHasNoData);
    allHaveData_ = std::memchr(hasData_.data(), CellHasNoData, hasData_.size()) == nullptr;
}

}  // namespace data
