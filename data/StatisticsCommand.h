#pragma once

#include "data/ElevationState.h"
#include "platform/WindowOperations.h"

namespace data {

// Recomputes the range and the histogram, publishes the range in the fields and the range
// sliders (whose change handlers may clamp it), lets pending window events run once, then
// draws the histogram chart.
void RunElevationStatistics(ElevationState& state, const platform::StatisticsControls& window);

// Draws ElevationHistogram as horizontal bars, elevation 1000 at the top and 0 at row 500,
// two elevations a row and 30 cells a pixel, then the scale labels. Nothing is erased first.
void DrawHistogramChart(const ElevationState& state, platform::ChartSurface& chart);

}  // namespace data
