/*
 * Tests RunElevationStatistics against the recording fakes of one window: the range text fields,
 * the two range sliders, the event pump and the chart calls. The fixture points each range
 * slider's handler at the matching Take command, so a slider that moves during a run writes the
 * state back. BarOf reads the chart as one MoveTo/LineTo pair per elevation from call 0 on, with
 * the labels after the bars.
 */
#include "data/StatisticsCommand.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/ControlCommands.h"
#include "fakes/RecordingWindow.h"

namespace {

using fakes::ChartCall;
using Kind = fakes::ChartCall::Kind;

class StatisticsCommand : public testing::Test {
  protected:
    // The handlers read `state` through the member when they run, so a state replaced later in a
    // test is the one they update.
    StatisticsCommand() {
        window.trackBarMin.onChange = [this] {
            data::TakeRangeMinFromSlider(*state, window.trackBarMin, window.editMin);
        };
        window.trackBarMax.onChange = [this] {
            data::TakeRangeMaxFromSlider(*state, window.trackBarMax, window.editMax);
        };
    }
    // Fills `count` cells with `value`, from cell index `first` on.
    void Fill(int first, int count, int value) {
        for (int i = first; i < first + count; ++i) {
            // Consecutive indices run down one column and then into the next.
            state->ElevationGrid.Set(i / data::GridRows, i % data::GridRows, value);
        }
    }
    std::vector<ChartCall> BarOf(int elevation) const {
        const auto& calls = window.chart.calls;
        // Elevation e's bar is calls 2e and 2e+1, e.g. elevation 2 is calls 4 and 5.
        return {calls.begin() + 2 * elevation, calls.begin() + 2 * elevation + 2};
    }

    std::unique_ptr<data::ElevationState> state = std::make_unique<data::ElevationState>();
    fakes::RecordingWindow window;
    platform::StatisticsControls controls = window.Statistics();
};

TEST_F(StatisticsCommand, EmptyGridShowsOneFullWidthBarAndTheScale) {
    data::RunElevationStatistics(*state, controls);

    EXPECT_EQ(window.editMin.text, "2000");
    EXPECT_EQ(window.editMax.text, "0");
    EXPECT_EQ(state->RangeMin, 2000);
    EXPECT_EQ(state->RangeMax, 0);
    // The calls are 1500 bars, then 11 labels from 0 to 1000 in steps of 100.
    ASSERT_EQ(window.chart.calls.size(), 2u * 1500 + 11);
    EXPECT_EQ(BarOf(0), (std::vector<ChartCall>{{Kind::MoveTo, 0, 500, ""},
                                                {Kind::LineTo, 276996 / 30, 500, ""}}));
    EXPECT_EQ(BarOf(1),
              (std::vector<ChartCall>{{Kind::MoveTo, 0, 499, ""}, {Kind::LineTo, 0, 499, ""}}));
    const std::vector<ChartCall> labels(window.chart.calls.end() - 11, window.chart.calls.end());
    std::vector<ChartCall> expected;
    for (int label = 0; label <= 1000; label += 100) {
        expected.push_back({Kind::TextOut, 0, 500 - label / 2, std::to_string(label) + " "});
    }
    EXPECT_EQ(labels, expected);
}

TEST_F(StatisticsCommand, BarsShareRowsAndShrinkThirtyCellsToAPixel) {
    Fill(0, 60, 1);
    Fill(100, 29, 2);
    Fill(200, 90, 1001);
    Fill(400, 300, 1002);
    Fill(800, 59, 999);
    data::RunElevationStatistics(*state, controls);

    struct Bar {
        int elevation, row, length;
    };
    // Lengths are counts divided by 30, rounded down: 60 cells of 1 give 2, 29 of 2 give 0, 59 of
    // 999 give 1, 90 of 1001 give 3, 300 of 1002 give 10.
    for (const Bar bar : {Bar{1, 499, 2}, Bar{2, 499, 0}, Bar{999, 0, 1}, Bar{1000, 0, 0},
                          Bar{1001, 0, 3}, Bar{1002, -1, 10}, Bar{1499, -249, 0}}) {
        EXPECT_EQ(BarOf(bar.elevation),
                  (std::vector<ChartCall>{{Kind::MoveTo, 0, bar.row, ""},
                                          {Kind::LineTo, bar.length, bar.row, ""}}))
            << "elevation " << bar.elevation;
    }
}

TEST_F(StatisticsCommand, EventsRunOnceBeforeTheChartAndTheChartRepeats) {
    std::size_t callsAtPump = 99;
    window.events.onPump = [&] { callsAtPump = window.chart.calls.size(); };
    data::RunElevationStatistics(*state, controls);
    EXPECT_EQ(window.events.pumps, 1);
    // A count of 0 here shows that the pump ran before the first chart call.
    EXPECT_EQ(callsAtPump, 0u);

    const auto first = window.chart.calls;
    data::RunElevationStatistics(*state, controls);
    EXPECT_EQ(
        std::vector<ChartCall>(window.chart.calls.begin() + first.size(), window.chart.calls.end()),
        first);
}

// A range beyond 0..3500 is clamped only when the slider actually moves.
TEST_F(StatisticsCommand, RangeClampsOnlyWhenTheSliderMoves) {
    struct Case {
        int low, high;     // the grid's extremes
        int minAt, maxAt;  // where the sliders stand before
        int rangeMin, rangeMax;
        const char* editMin;
        const char* editMax;
    };
    // The sliders stop at 3500, so 4200 moves a max slider at 0 to 3500 and clamps the range. A
    // max slider already at 3500 stays put, so the range keeps 4200. -7 clamps to 0: that moves
    // the min slider only from 100.
    const Case cases[] = {
        {10, 4200, 0, 0, 10, 3500, "10", "3500"},
        {10, 4200, 0, 3500, 10, 4200, "10", "4200"},
        {-7, 900, 0, 0, -7, 900, "-7", "900"},
        {-7, 900, 100, 0, 0, 900, "0", "900"},
    };
    for (const Case& c : cases) {
        // A fresh state per case. The sliders keep the positions set by UserNotify.
        state = std::make_unique<data::ElevationState>();
        Fill(0, 1, c.low);
        Fill(1, 1, c.high);
        window.trackBarMin.UserNotify(c.minAt);
        window.trackBarMax.UserNotify(c.maxAt);
        data::RunElevationStatistics(*state, controls);
        EXPECT_EQ(state->RangeMin, c.rangeMin) << c.low << " " << c.minAt;
        EXPECT_EQ(state->RangeMax, c.rangeMax) << c.high << " " << c.maxAt;
        EXPECT_EQ(window.editMin.text, c.editMin);
        EXPECT_EQ(window.editMax.text, c.editMax);
    }
}

}  // namespace
