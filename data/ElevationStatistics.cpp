#include "data/ElevationStatistics.h"

#include <algorithm>

namespace data {
namespace {

// A grid file: zero marks a cell without data. It never lowers the minimum, which starts at
// MinimumStart, and since the maximum starts at zero it never raises that either. The histogram
// counts only the elevations it has room for.
void GridFileStatistics(ElevationState& state) {
    std::int32_t minimum = MinimumStart;
    std::int32_t maximum = 0;
    for (const std::int32_t value : state.ElevationGrid.Cells()) {
        if (value != 0) {
            minimum = std::min(minimum, value);
        }
        maximum = std::max(maximum, value);
        if (const auto counter = state.Scale.HistogramCounter(value)) {
            ++state.ElevationHistogram[static_cast<std::size_t>(*counter)];
        }
    }
    state.RangeMin = minimum;
    state.RangeMax = maximum;
}

// A raster: the true lowest and highest of the cells with data, zero being sea level. A view
// without any data keeps the raster's span.
void RasterStatistics(ElevationState& state) {
    const auto cells = state.ElevationGrid.Cells();
    const auto flags = state.ElevationGrid.DataFlags();
    bool any = false;
    std::int32_t minimum = 0;
    std::int32_t maximum = 0;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (flags[i] == CellHasNoData) {
            continue;
        }
        const std::int32_t value = cells[i];
        minimum = any ? std::min(minimum, value) : value;
        maximum = any ? std::max(maximum, value) : value;
        any = true;
        if (const auto counter = state.Scale.HistogramCounter(value)) {
            ++state.ElevationHistogram[static_cast<std::size_t>(*counter)];
        }
    }
    state.RangeMin = any ? minimum : state.Scale.rangeLow;
    state.RangeMax = any ? maximum : state.Scale.rangeHigh;
}

}  // namespace

void ComputeElevationStatistics(ElevationState& state) {
    state.ElevationHistogram.fill(0);
    if (state.Scale.zeroIsMissing) {
        GridFileStatistics(state);
    } else {
        RasterStatistics(state);
    }
}

}  // namespace data
