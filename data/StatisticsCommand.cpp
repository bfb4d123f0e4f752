#include "data/StatisticsCommand.h"

#include "data/Decimal.h"
#include "data/ElevationStatistics.h"

namespace data {
namespace {

constexpr int kChartTopElevation = ElevationSliderTop;
constexpr int kElevationsPerRow = 2;
constexpr int kChartElevations = 1500;  // 1002 and above fall above the panel's top edge
constexpr int kCellsPerPixel = 30;
constexpr int kLabelStep = 100;

int ChartRow(int elevation) {
    return (kChartTopElevation - elevation) / kElevationsPerRow;
}

}  // namespace

void DrawHistogramChart(const ElevationState& state, platform::ChartSurface& chart) {
    for (int elevation = 0; elevation < kChartElevations; ++elevation) {
        const int row = ChartRow(elevation);
        const int length =
            state.ElevationHistogram[static_cast<std::size_t>(elevation)] / kCellsPerPixel;
        chart.MoveTo(0, row);
        chart.LineTo(length, row);
    }
    for (int label = 0; label <= kChartTopElevation; label += kLabelStep) {
        chart.TextOut(0, ChartRow(label), ToDecimal(label) + " ");
    }
}

void RunElevationStatistics(ElevationState& state, const platform::StatisticsControls& window) {
    ComputeElevationStatistics(state);
    window.EditMin.SetText(ToDecimal(state.RangeMin));
    window.EditMax.SetText(ToDecimal(state.RangeMax));
    window.TrackBarMin.SetPosition(state.RangeMin);
    window.TrackBarMax.SetPosition(state.RangeMax);
    window.Events.ProcessMessages();
    DrawHistogramChart(state, window.Chart);
}

}  // namespace data
