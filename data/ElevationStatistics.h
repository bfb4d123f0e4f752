#pragma once

#include "data/ElevationState.h"

namespace data {

// Derives RangeMin, RangeMax and ElevationHistogram from the grid, on the state's scale.
// A grid file's: a cell of 0 means "no data" for the minimum, and the minimum starts at 2000, so
// it never rises above that; cells outside 0..3499 are left out of the histogram but take part
// in the range. A raster's: the lowest and highest cells with data, counted a chart row each.
void ComputeElevationStatistics(ElevationState& state);

}  // namespace data
