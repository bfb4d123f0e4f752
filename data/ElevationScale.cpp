#include "data/ElevationScale.h"

#include <algorithm>

#include "data/ChartGeometry.h"
#include "data/ElevationState.h"

namespace data {
namespace {

// Elevations beyond half a billion metres are no ground; keeping spans inside this bound keeps the
// scales' sums and the sweeps' levels inside 32 bits. Such cells are still drawn, at the ends.
constexpr std::int64_t kFarthestElevation = std::int64_t{1} << 29;
// A raster's sweeps take about as many levels as a grid file's.
constexpr std::int64_t kSweepLevels = (SweepTop - 0) / SweepStep;
// The elevation slider of a raster keeps one position an elevation up to this many.
constexpr std::int64_t kMostSlicePositions = 1'000'000;
constexpr int kRangeTicks = RangeSliderMaximum / 500;
constexpr int kChartLabels = ChartTopElevation / ChartLabelStep;

std::int64_t FloorDivide(std::int64_t value, std::int64_t step) {
    return value / step - (value % step < 0 ? 1 : 0);
}

std::int64_t CeilDivide(std::int64_t value, std::int64_t step) {
    return -FloorDivide(-value, step);
}

// The fewest whole elevations a chart row can hold so that the rows, their labels on
// multiples of the label step, cover `lowest` to `highest`.
std::int64_t ElevationsPerRow(std::int64_t lowest, std::int64_t highest) {
    std::int64_t perRow = std::max<std::int64_t>(1, CeilDivide(highest - lowest, ChartBottomRow));
    for (;; ++perRow) {
        const std::int64_t labelStep = perRow * (ChartBottomRow / kChartLabels);
        if (FloorDivide(lowest, labelStep) * labelStep + perRow * ChartBottomRow >= highest) {
            return perRow;
        }
    }
}

void SetChartAndSlice(ElevationScale& scale, std::int64_t lowest, std::int64_t highest) {
    const std::int64_t perRow = ElevationsPerRow(lowest, highest);
    const std::int64_t labelStep = perRow * (ChartBottomRow / kChartLabels);
    const std::int64_t bottom = FloorDivide(lowest, labelStep) * labelStep;
    const std::int64_t top = bottom + perRow * ChartBottomRow;
    const bool positionPerElevation = top - bottom <= kMostSlicePositions;
    scale.sliceTop = static_cast<int>(top);
    scale.slicePerPosition = positionPerElevation ? 1 : static_cast<int>(perRow);
    scale.slicePositions = static_cast<int>((top - bottom) / scale.slicePerPosition);
    scale.sliceTick = static_cast<int>(labelStep / scale.slicePerPosition);
    scale.chartPerRow = static_cast<int>(perRow);
    scale.chartLabelLow = static_cast<int>(bottom);
    scale.chartLabelStep = static_cast<int>(labelStep);
}

// Levels a whole number of elevations apart, from below `lowest` to above `highest`, so that
// Flood's bands (just below each level) and Raze's (just above) each cover every elevation.
void SetSweeps(ElevationScale& scale, std::int64_t lowest, std::int64_t highest) {
    const std::int64_t step =
        std::max<std::int64_t>(1, CeilDivide(highest - lowest + 1, kSweepLevels));
    const std::int64_t bottom = lowest - step - 1;
    const std::int64_t levels = CeilDivide(highest + step + 1 - bottom, step);
    scale.sweepBottom = static_cast<int>(bottom);
    scale.sweepTop = static_cast<int>(bottom + levels * step);
    scale.sweepStep = static_cast<int>(step);
}

}  // namespace

std::int32_t ElevationScale::SliceElevation(int position) const {
    return static_cast<std::int32_t>(std::int64_t{sliceTop} -
                                     std::int64_t{position} * slicePerPosition);
}

ElevationScale GridFileScale() {
    return {.rangeLow = 0,
            .rangeHigh = RangeSliderMaximum,
            .rangeTick = RangeSliderMaximum / kRangeTicks,
            .sliceTop = ElevationSliderTop,
            .slicePerPosition = 1,
            .slicePositions = ElevationSliderTop,
            .sliceTick = ChartLabelStep,
            .chartPerRow = ChartElevationsPerRow,
            .chartLabelLow = 0,
            .chartLabelStep = ChartLabelStep,
            .histogramByRow = false,
            .sweepBottom = 0,
            .sweepTop = SweepTop,
            .sweepStep = SweepStep,
            .zeroIsMissing = true};
}

ElevationScale SpanScale(std::int32_t lowest, std::int32_t highest) {
    const std::int64_t low = std::clamp<std::int64_t>(std::min(lowest, highest),
                                                      -kFarthestElevation, kFarthestElevation);
    const std::int64_t high = std::clamp<std::int64_t>(std::max(lowest, highest),
                                                       -kFarthestElevation, kFarthestElevation);
    ElevationScale scale = GridFileScale();
    scale.rangeLow = static_cast<int>(low);
    scale.rangeHigh = static_cast<int>(high);
    scale.rangeTick = static_cast<int>(std::max<std::int64_t>(1, (high - low) / kRangeTicks));
    SetChartAndSlice(scale, low, high);
    SetSweeps(scale, low, high);
    scale.histogramByRow = true;
    scale.zeroIsMissing = false;
    return scale;
}

}  // namespace data
