/*
 * Draws the elevation histogram and publishes the computed range to the statistics window. Each
 * bar is one horizontal line, from x 0 to its length, on the bar's row. The scale's histogramByRow
 * flag chooses one bar per elevation or one bar per chart row. Labels are then written from
 * chartLabelLow up to sliceTop.
 */
#include "data/StatisticsCommand.h"

#include <algorithm>
#include <span>

#include "data/ChartGeometry.h"
#include "data/Decimal.h"
#include "data/ElevationStatistics.h"

namespace data {

namespace {

void DrawBar(platform::ChartSurface& chart, int row, int length) {
    chart.MoveTo(0, row);
    chart.LineTo(length, row);
}

// A counter an elevation: the bars of elevations 0 to ChartElevations - 1, 30 cells a pixel.
void DrawElevationBars(const ElevationState& state, platform::ChartSurface& chart) {
    for (int elevation = 0; elevation < ChartElevations; ++elevation) {
        DrawBar(chart, ChartRow(elevation),
                ChartBarLength(state.ElevationHistogram[static_cast<std::size_t>(elevation)]));
    }
}

// A counter a row: the fullest row as wide as the panel, the others in proportion.
void DrawRowBars(const ElevationState& state, platform::ChartSurface& chart) {
    const auto rows = std::span(state.ElevationHistogram).first(ChartBottomRow + 1);
    // At least 1, so an all-zero histogram draws bars of length 0 instead of dividing by zero. A
    // row holding half the fullest count gets half of ChartWidth, rounded down.
    const std::int64_t fullest = std::max(1, *std::max_element(rows.begin(), rows.end()));
    for (int row = 0; row <= ChartBottomRow; ++row) {
        DrawBar(chart, row,
                static_cast<int>(rows[static_cast<std::size_t>(row)] * ChartWidth / fullest));
    }
}

}  // namespace

void DrawHistogramChart(const ElevationState& state, platform::ChartSurface& chart) {
    const ElevationScale& scale = state.Scale;
    if (scale.histogramByRow) {
        DrawRowBars(state, chart);
    } else {
        DrawElevationBars(state, chart);
    }
    // chartLabelStep must be positive for this loop to end.
    for (std::int64_t label = scale.chartLabelLow; label <= scale.sliceTop;
         label += scale.chartLabelStep) {
        // The top label sits on row 0 and lower ones further down: with sliceTop 1000 and
        // chartPerRow 10, label 800 goes on row 20.
        const auto row = static_cast<int>((scale.sliceTop - label) / scale.chartPerRow);
        chart.TextOut(0, row, ToDecimal(label) + " ");
    }
}

void RunElevationStatistics(ElevationState& state, const platform::StatisticsControls& window) {
    ComputeElevationStatistics(state);
    window.EditMin.SetText(ToDecimal(state.RangeMin));
    window.EditMax.SetText(ToDecimal(state.RangeMax));
    window.TrackBarMin.SetPosition(state.RangeMin);
    window.TrackBarMax.SetPosition(state.RangeMax);
    window.Events.ProcessMessages();
    // Drawn last, from the state as the pending events left it.
    DrawHistogramChart(state, window.Chart);
}

}  // namespace data
