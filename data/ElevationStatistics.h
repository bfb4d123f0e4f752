#pragma once

#include <optional>

#include "data/ElevationState.h"

namespace data {

// The lowest and highest elevation of some cells.
struct ElevationSpan {
    std::int32_t lowest = 0;
    std::int32_t highest = 0;
};

// The span of the cells with data, or nothing when none has data.
std::optional<ElevationSpan> SpanOfData(const ElevationGridCells& grid);

// Derives RangeMin, RangeMax and ElevationHistogram from the grid, on the state's scale.
// A grid file's: a cell of 0 means "no data" for the minimum, and the minimum starts at 2000, so
// it never rises above that; cells outside 0..3499 are left out of the histogram but take part
// in the range. A raster's: the lowest and highest cells with data, counted a chart row each.
void ComputeElevationStatistics(ElevationState& state);

}  // namespace data
