#include "data/ElevationStatistics.h"

#include <algorithm>

namespace data {

namespace {

// Neighbouring cells often hold the same elevation (the sea is one long run of zeros), and
// counting them into one array makes each increment wait for the previous one to be stored.
// Four interleaved tallies keep four increments in flight; they are summed at the end.
constexpr std::size_t kTallies = 4;
using Tally = std::array<std::int32_t, HistogramSize>;

void CountInto(const std::int32_t* cells, std::array<Tally, kTallies>& tallies) {
    const auto count = [&](std::size_t tally, std::int32_t value) {
        if (static_cast<std::uint32_t>(value) < static_cast<std::uint32_t>(HistogramSize)) {
            ++tallies[tally][static_cast<std::size_t>(value)];
        }
    };
    static_assert(GridCellCount % kTallies == 0);
    for (std::size_t i = 0; i < GridCellCount; i += kTallies) {
        for (std::size_t t = 0; t < kTallies; ++t) {
            count(t, cells[i + t]);
        }
    }
}

// The lowest elevation other than zero (zero marks no data), never above MinimumStart, and the
// highest, never below zero. Computed in lanes without branches: zeros lie scattered along the
// coast and a branch on them mispredicts, and separate lanes keep the comparisons of
// neighbouring cells from waiting on each other.
std::pair<std::int32_t, std::int32_t> Range(const std::int32_t* cells) {
    constexpr std::size_t kLanes = 12;  // three vectors of four; divides the grid
    static_assert(GridCellCount % kLanes == 0);
    std::array<std::int32_t, kLanes> minima;
    std::array<std::int32_t, kLanes> maxima{};
    minima.fill(MinimumStart);
    for (std::size_t i = 0; i < GridCellCount; i += kLanes) {
        for (std::size_t lane = 0; lane < kLanes; ++lane) {
            const std::int32_t value = cells[i + lane];
            minima[lane] = std::min(minima[lane], value == 0 ? MinimumStart : value);
            maxima[lane] = std::max(maxima[lane], value);
        }
    }
    return {*std::min_element(minima.begin(), minima.end()),
            *std::max_element(maxima.begin(), maxima.end())};
}

}  // namespace

void ComputeElevationStatistics(ElevationState& state) {
    const auto cells = state.ElevationGrid.Cells();
    const auto [minimum, maximum] = Range(cells.data());
    std::array<Tally, kTallies> tallies{};
    CountInto(cells.data(), tallies);
    state.ElevationHistogram = tallies[0];
    for (std::size_t t = 1; t < kTallies; ++t) {
        for (std::size_t v = 0; v < state.ElevationHistogram.size(); ++v) {
            state.ElevationHistogram[v] += tallies[t][v];
        }
    }
    state.RangeMin = minimum;
    state.RangeMax = maximum;
}

}  // namespace data
