#include "data/ElevationStatistics.h"

#include <algorithm>

namespace data {

// Zero marks a cell without data: it never lowers the minimum, which starts at MinimumStart,
// and since the maximum starts at zero it never raises that either. The histogram counts only
// the elevations it has room for.
void ComputeElevationStatistics(ElevationState& state) {
    std::int32_t minimum = MinimumStart;
    std::int32_t maximum = 0;
    state.ElevationHistogram.fill(0);
    for (const std::int32_t value : state.ElevationGrid.Cells()) {
        if (value != 0) {
            minimum = std::min(minimum, value);
        }
        maximum = std::max(maximum, value);
        if (value >= 0 && value < HistogramSize) {
            ++state.ElevationHistogram[static_cast<std::size_t>(value)];
        }
    }
    state.RangeMin = minimum;
    state.RangeMax = maximum;
}

}  // namespace data
