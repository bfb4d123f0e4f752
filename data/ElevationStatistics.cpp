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
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (flags[i] == CellHasNoData) {
            continue;
        }
        if (const auto counter = state.Scale.HistogramCounter(cells[i])) {
            ++state.ElevationHistogram[static_cast<std::size_t>(*counter)];
        }
    }
    const ElevationSpan span =
        SpanOfData(state.ElevationGrid)
            .value_or(ElevationSpan{state.Scale.rangeLow, state.Scale.rangeHigh});
    state.RangeMin = span.lowest;
    state.RangeMax = span.highest;
}

}  // namespace

std::optional<ElevationSpan> SpanOfData(const ElevationGridCells& grid) {
    const auto cells = grid.Cells();
    const auto flags = grid.DataFlags();
    std::optional<ElevationSpan> span;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (flags[i] == CellHasNoData) {
            continue;
        }
        span = span ? ElevationSpan{std::min(span->lowest, cells[i]),
                                    std::max(span->highest, cells[i])}
                    : ElevationSpan{cells[i], cells[i]};
    }
    return span;
}

void ComputeElevationStatistics(ElevationState& state) {
    state.ElevationHistogram.fill(0);
    if (state.Scale.zeroIsMissing) {
        GridFileStatistics(state);
    } else {
        RasterStatistics(state);
    }
}

}  // namespace data
