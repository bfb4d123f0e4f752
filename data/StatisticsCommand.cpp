#include "data/StatisticsCommand.h"

#include "data/ChartGeometry.h"
#include "data/Decimal.h"
#include "data/ElevationStatistics.h"

namespace data {

void DrawHistogramChart(const ElevationState& state, platform::ChartSurface& chart) {
    for (int elevation = 0; elevation < ChartElevations; ++elevation) {
        const int row = ChartRow(elevation);
        const int length =
            ChartBarLength(state.ElevationHistogram[static_cast<std::size_t>(elevation)]);
        chart.MoveTo(0, row);
        chart.LineTo(length, row);
    }
    for (int label = 0; label <= ChartTopElevation; label += ChartLabelStep) {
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
