#pragma once

#include "data/ElevationState.h"

namespace data {

// The histogram chart beside the elevation slider, on the slider's scale: elevation
// ChartTopElevation at row 0, ChartElevationsPerRow elevations to a row (0 at row 500), a bar
// one pixel long for every ChartCellsPerPixel cells, a label every ChartLabelStep elevations.
// The bars of elevations 0 to ChartElevations - 1 are drawn; 1002 and above fall above the
// panel's top edge and are clipped.
inline constexpr int ChartTopElevation = ElevationSliderTop;
inline constexpr int ChartElevationsPerRow = 2;
inline constexpr int ChartElevations = 1500;
inline constexpr int ChartCellsPerPixel = 30;
inline constexpr int ChartLabelStep = 100;
// The row of the lowest elevation, the chart's bottom row (500), and the panel's width.
inline constexpr int ChartBottomRow = ChartTopElevation / ChartElevationsPerRow;
inline constexpr int ChartWidth = 105;
static_assert(ChartBottomRow == kChartBottomRow);

constexpr int ChartRow(int elevation) {
    return (ChartTopElevation - elevation) / ChartElevationsPerRow;
}

constexpr int ChartBarLength(int cells) {
    return cells / ChartCellsPerPixel;
}

}  // namespace data
