/*
 * Checks ComputeElevationStatistics against a table of small grids, each written into a fresh
 * state with all other cells left at 0, then compares RangeMin, RangeMax and the whole histogram.
 * The expectations show that zero cells do not lower the minimum, that RangeMin never exceeds 2000
 * and that RangeMax never drops below 0. A second test runs the pass twice on one state to show
 * the results do not build up.
 */
#include "data/ElevationStatistics.h"

#include <gtest/gtest.h>

#include <ostream>

#include <memory>
#include <numeric>
#include <vector>

namespace {

using data::ElevationState;
using data::GridCellCount;

struct StatisticsCase {
    const char* name;
    std::vector<int> values;  // written into the first cells; the rest stay 0
    int rangeMin;
    int rangeMax;
};

// Test listings show the case's name rather than its bytes.
void PrintTo(const StatisticsCase& c, std::ostream* out) {
    *out << c.name;
}

class StatisticsTable : public testing::TestWithParam<StatisticsCase> {};

TEST_P(StatisticsTable, RangeAndHistogram) {
    const StatisticsCase& c = GetParam();
    auto state = std::make_unique<ElevationState>();
    for (std::size_t i = 0; i < c.values.size(); ++i) {
        // Index i*1000 puts each value in its own cell: with 563 rows, i = 1 gives column 1, row
        // 437.
        const int index = static_cast<int>(i) * 1000;  // spread over several columns
        state->ElevationGrid.Set(index / data::GridRows, index % data::GridRows, c.values[i]);
    }
    data::ComputeElevationStatistics(*state);

    EXPECT_EQ(state->RangeMin, c.rangeMin);
    EXPECT_EQ(state->RangeMax, c.rangeMax);
    std::vector<int> expected(data::HistogramSize, 0);
    // Every cell not written holds 0, so bucket 0 counts them.
    expected[0] = GridCellCount - static_cast<int>(c.values.size());
    for (const int v : c.values) {
        // A value outside the histogram, such as -7 or 4200 if beyond its size, is expected in no
        // bucket.
        if (v >= 0 && v < data::HistogramSize) {
            ++expected[static_cast<std::size_t>(v)];
        }
    }
    EXPECT_EQ(std::vector<int>(state->ElevationHistogram.begin(), state->ElevationHistogram.end()),
              expected);
}

INSTANTIATE_TEST_SUITE_P(
    Grids, StatisticsTable,
    testing::Values(StatisticsCase{"AllZero", {}, 2000, 0},
                    StatisticsCase{"ZeroAndFive", {5, 5}, 5, 5},
                    StatisticsCase{"NegativeAndPositive", {-7, 12}, -7, 12},
                    StatisticsCase{"NothingAboveZero", {-3, -1}, -3, 0},
                    StatisticsCase{"MinimumNeverAbove2000", {2500, 3000}, 2000, 3000},
                    StatisticsCase{"HistogramEdges", {1, 3499, 3500, 4200}, 1, 4200},
                    StatisticsCase{"Extremes", {INT32_MIN, INT32_MAX}, INT32_MIN, INT32_MAX}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(ElevationStatistics, SecondPassChangesNothing) {
    auto state = std::make_unique<ElevationState>();
    state->ElevationGrid.Set(3, 4, 250);
    state->ElevationGrid.Set(100, 7, 17);
    data::ComputeElevationStatistics(*state);
    const auto first = state->ElevationHistogram;
    data::ComputeElevationStatistics(*state);
    EXPECT_EQ(state->ElevationHistogram, first);
    EXPECT_EQ(state->RangeMin, 17);
    EXPECT_EQ(state->RangeMax, 250);
    // Each cell is counted once, so the buckets sum to the cell count.
    EXPECT_EQ(std::accumulate(first.begin(), first.end(), 0), GridCellCount);
}

}  // namespace
