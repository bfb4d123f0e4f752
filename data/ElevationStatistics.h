#pragma once

#include "data/ElevationState.h"

namespace data {

// Derives RangeMin, RangeMax and ElevationHistogram from the grid. A cell of 0 means "no data"
// for the minimum, and the minimum starts at 2000, so it never rises above that. Cells outside
// 0..3499 are left out of the histogram but take part in the range.
void ComputeElevationStatistics(ElevationState& state);

}  // namespace data
