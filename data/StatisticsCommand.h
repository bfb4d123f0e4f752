#pragma once

#include "data/ElevationState.h"
#include "platform/WindowOperations.h"

namespace data {

// Recomputes the range and the histogram, publishes the range in the fields and the range
// sliders (whose change handlers may clamp it), lets pending window events run once, then
// draws the histogram chart.
void RunElevationStatistics(ElevationState& state, const platform::StatisticsControls& window);

// Draws ElevationHistogram as horizontal bars on the chart's geometry (data/ChartGeometry.h),
// then the scale labels. Nothing is erased first.
void DrawHistogramChart(const ElevationState& state, platform::ChartSurface& chart);

}  // namespace data
