// A raster's own span: the scale of the sliders, the chart and the sweeps, and the statistics
// of a view, with cells that hold no data.

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "data/ChartGeometry.h"
#include "data/ControlCommands.h"
#include "data/ElevationScale.h"
#include "data/StatisticsCommand.h"
#include "fakes/RecordingWindow.h"

namespace {

using fakes::ChartCall;
using Kind = fakes::ChartCall::Kind;

struct Span {
    std::int32_t lowest;
    std::int32_t highest;
};

void PrintTo(const Span& span, std::ostream* out) {
    *out << span.lowest << " to " << span.highest;
}

class SpanTable : public testing::TestWithParam<Span> {};

// Whatever the span, its ends fall on the chart and on the elevation slider, the labels stand
// on rows of the panel, and the sweeps take about as many levels as a grid file's.
TEST_P(SpanTable, ControlsAndSweepsCoverTheSpan) {
    const auto [lowest, highest] = GetParam();
    const data::ElevationScale scale = data::SpanScale(lowest, highest);

    EXPECT_EQ(scale.rangeLow, lowest);
    EXPECT_EQ(scale.rangeHigh, highest);
    for (const std::int32_t end : {lowest, highest}) {
        const auto counter = scale.HistogramCounter(end);
        ASSERT_TRUE(counter) << end;
        EXPECT_LE(*counter, data::ChartBottomRow);
    }
    EXPECT_FALSE(scale.HistogramCounter(scale.sliceTop + 1));
    EXPECT_GE(scale.SliceElevation(0), highest);
    EXPECT_LE(scale.SliceElevation(scale.slicePositions), lowest);
    EXPECT_EQ(scale.SliceElevation(scale.slicePositions), scale.chartLabelLow);
    EXPECT_GT(scale.chartLabelLow + 2 * scale.chartLabelStep, lowest) << "labels start near it";
    EXPECT_EQ((scale.sliceTop - scale.chartLabelLow) % scale.chartPerRow, 0);
    EXPECT_EQ((scale.sliceTop - scale.chartLabelLow) / scale.chartPerRow, data::ChartBottomRow);

    const int levels = (scale.sweepTop - scale.sweepBottom) / scale.sweepStep;
    EXPECT_EQ((scale.sweepTop - scale.sweepBottom) % scale.sweepStep, 0);
    EXPECT_LE(levels, 760);
    if (std::int64_t{highest} - lowest > 1000) {
        EXPECT_GE(levels, 600);
    }
    // The range sliders get as many ticks as a grid file's (once the span holds that many
    // elevations a tick), and a tick of the elevation slider spans one label of the chart.
    const data::ElevationScale grid = data::GridFileScale();
    EXPECT_GE(scale.rangeTick, 1);
    if (std::int64_t{highest} - lowest >= 49) {
        EXPECT_EQ((scale.rangeHigh - scale.rangeLow) / scale.rangeTick,
                  (grid.rangeHigh - grid.rangeLow) / grid.rangeTick);
    }
    EXPECT_EQ(scale.SliceElevation(0) - scale.SliceElevation(scale.sliceTick),
              scale.chartLabelStep);
}

INSTANTIATE_TEST_SUITE_P(RealAndExtremeSpans, SpanTable,
                         testing::Values(Span{3001, 8498}, Span{-5200, -900}, Span{-1437, 2205},
                                         Span{0, 1000}, Span{5, 5}, Span{-3, 2},
                                         Span{INT32_MIN / 4, INT32_MAX / 4}));

// One span worked out by hand: 3642 elevations need rows of 8, labels every 400 from -1600.
TEST(SpanScale, RowsHoldWholeElevationsAndLabelsFallOnTheirMultiples) {
    const data::ElevationScale scale = data::SpanScale(-1437, 2205);
    EXPECT_EQ(scale.chartPerRow, 8);
    EXPECT_EQ(scale.chartLabelLow, -1600);
    EXPECT_EQ(scale.chartLabelStep, 400);
    EXPECT_EQ(scale.sliceTop, 2400);
    EXPECT_EQ(scale.sweepStep, 5);

    // Beyond half a billion metres nothing is ground: the controls stop there.
    const data::ElevationScale widest = data::SpanScale(INT32_MIN, INT32_MAX);
    EXPECT_EQ(widest.rangeLow, INT32_MIN / 4);
    EXPECT_EQ(widest.rangeHigh, INT32_MAX / 4 + 1);
    EXPECT_GT(widest.sweepTop, widest.sweepBottom);
}

class RasterStatistics : public testing::Test {
  protected:
    RasterStatistics() {
        window.trackBarMin.onChange = [this] {
            data::TakeRangeMinFromSlider(*state, window.trackBarMin, window.editMin);
        };
        window.trackBarMax.onChange = [this] {
            data::TakeRangeMaxFromSlider(*state, window.trackBarMax, window.editMax);
        };
    }
    // Every cell `fill` with data except the listed ones; cell i of `values` holds it.
    void Grid(std::int32_t fill, const std::vector<std::int32_t>& values) {
        auto cells = state->ElevationGrid.Overwrite();
        std::fill(cells.begin(), cells.end(), fill);
        std::copy(values.begin(), values.end(), cells.begin());
    }
    void UseSpan(std::int32_t lowest, std::int32_t highest) {
        state->Scale = data::SpanScale(lowest, highest);
        window.trackBarMin.SetRange(lowest, highest);
        window.trackBarMax.SetRange(lowest, highest);
    }
    std::vector<ChartCall> Labels() const {
        std::vector<ChartCall> labels;
        for (const ChartCall& call : window.chart.calls) {
            if (call.kind == Kind::TextOut) {
                labels.push_back(call);
            }
        }
        return labels;
    }

    std::unique_ptr<data::ElevationState> state = std::make_unique<data::ElevationState>();
    fakes::RecordingWindow window;
    platform::StatisticsControls controls = window.Statistics();
};

// Zero is sea level and a no-data cell (which holds 0) is nothing: a Himalayan view keeps its
// minimum above 3000, a sea floor its maximum below 0.
TEST_F(RasterStatistics, TrueRangeOfTheCellsWithDataOnly) {
    struct Case {
        Span span;
        std::int32_t fill;
        std::vector<std::int32_t> values;
    };
    for (const Case& c :
         {Case{{3001, 8498}, 5000, {3001, 8498}}, Case{{-5200, -900}, -3000, {-5200, -900}},
          Case{{-1437, 2205}, 0, {-1437, 2205}}}) {
        UseSpan(c.span.lowest, c.span.highest);
        Grid(c.fill, c.values);
        state->ElevationGrid.SetNoData(100, 100);
        data::RunElevationStatistics(*state, controls);
        EXPECT_EQ(state->RangeMin, c.span.lowest);
        EXPECT_EQ(state->RangeMax, c.span.highest);
        EXPECT_EQ(window.editMin.text, std::to_string(c.span.lowest));
        EXPECT_EQ(window.editMax.text, std::to_string(c.span.highest));
        EXPECT_EQ(window.trackBarMin.Position(), c.span.lowest);
        EXPECT_EQ(window.trackBarMax.Position(), c.span.highest);
    }
}

// Rows of 8 elevations from 2400 down: the fullest row runs across the panel, the others in
// proportion, and no-data cells are in no row. The labels name every 400th elevation.
TEST_F(RasterStatistics, ChartCountsRowsOfTheSpanAndFitsThePanel) {
    UseSpan(-1437, 2205);
    Grid(2205, std::vector<std::int32_t>(1000, -1437));
    for (int x = 200; x < data::GridColumns; ++x) {
        for (int y = 0; y < data::GridRows; ++y) {
            state->ElevationGrid.SetNoData(x, y);
        }
    }
    data::RunElevationStatistics(*state, controls);

    const int dataCells = 200 * data::GridRows;
    ASSERT_EQ(state->ElevationHistogram[(2400 - 2205) / 8], dataCells - 1000);
    ASSERT_EQ(state->ElevationHistogram[(2400 + 1437) / 8], 1000);
    const auto& calls = window.chart.calls;
    ASSERT_GE(calls.size(), 2u * (data::ChartBottomRow + 1));
    EXPECT_EQ(calls[2 * 24 + 1], (ChartCall{Kind::LineTo, data::ChartWidth, 24, ""}));
    EXPECT_EQ(calls[2 * 479 + 1],
              (ChartCall{Kind::LineTo, 1000 * data::ChartWidth / (dataCells - 1000), 479, ""}));
    EXPECT_EQ(calls[2 * 300 + 1], (ChartCall{Kind::LineTo, 0, 300, ""}));
    std::vector<ChartCall> expected;
    for (int label = -1600; label <= 2400; label += 400) {
        expected.push_back({Kind::TextOut, 0, (2400 - label) / 8, std::to_string(label) + " "});
    }
    EXPECT_EQ(Labels(), expected);
}

TEST_F(RasterStatistics, ViewWithoutDataKeepsTheSpan) {
    UseSpan(-40, 60);
    for (int x = 0; x < data::GridColumns; ++x) {
        for (int y = 0; y < data::GridRows; ++y) {
            state->ElevationGrid.SetNoData(x, y);
        }
    }
    data::RunElevationStatistics(*state, controls);
    EXPECT_EQ(state->RangeMin, -40);
    EXPECT_EQ(state->RangeMax, 60);
}

TEST(RasterControls, SliderRunsOverTheSpanAndTheReadoutIsEmptyWithoutData) {
    auto state = std::make_unique<data::ElevationState>();
    fakes::RecordingWindow window;
    state->Scale = data::SpanScale(3001, 8498);
    const int bottom = state->Scale.slicePositions;
    for (const auto& [position, elevation] :
         {std::pair{0, 9000}, {bottom, 3000}, {bottom - 1, 3001}}) {
        window.trackBarSlice.SetRange(0, bottom);
        window.trackBarSlice.UserNotify(position);
        data::TakeElevationFromSlider(*state, window.trackBarSlice, window.editElevation,
                                      window.events);
        EXPECT_EQ(state->CurrentElevation, elevation);
    }

    state->ElevationGrid.Set(3, 4, 0);
    state->ElevationGrid.SetNoData(5, 6);
    data::ShowSpotElevation(*state, window.editElevation, 3, 4);
    EXPECT_EQ(window.editElevation.text, "0");
    data::ShowSpotElevation(*state, window.editElevation, 5, 6);
    EXPECT_EQ(window.editElevation.text, "");
}

}  // namespace
