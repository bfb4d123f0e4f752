// The sweeps and the hillshade over the sample, each beside its baseline.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "BenchSupport.h"
#include "data/Decimal.h"
#include "render/ElevationBands.h"
#include "render/Hillshade.h"

namespace {

// The literal sweep: every cell tested at every level.
void LiteralSweep(data::ElevationState& state, bench::NullWindow& window, int start, int step,
                  int low, int high, platform::Color color) {
    window.progress.SetMax(1500);
    const auto cells = state.ElevationGrid.Cells();
    for (state.CurrentElevation = start;
         step > 0 ? state.CurrentElevation < 1500 : state.CurrentElevation > 0;
         state.CurrentElevation += step) {
        const std::int64_t level = state.CurrentElevation;
        for (int x = 0; x < data::GridColumns; ++x) {
            for (int y = 0; y < data::GridRows; ++y) {
                const std::int64_t v = cells[static_cast<std::size_t>(data::CellIndex(x, y))];
                if (v > level + low && v < level + high) {
                    window.map.SetPixel(x, y, color);
                }
            }
        }
        window.field.SetText(data::ToDecimal(state.CurrentElevation));
        window.progress.SetPosition(step > 0 ? state.CurrentElevation
                                             : 1500 - state.CurrentElevation);
        window.pump.ProcessMessages();
    }
    window.progress.SetPosition(0);
    window.progress.SetMax(500);
}

using SweepCommand = void (*)(data::ElevationState&, const platform::SweepControls&);

void BM_Sweep(benchmark::State& state, SweepCommand sweep) {
    auto grid = bench::LoadSample();
    bench::NullWindow window;
    for (auto _ : state) {
        sweep(*grid, window.Sweep());
        benchmark::DoNotOptimize(window.map.Pixels().data());
    }
}
BENCHMARK_CAPTURE(BM_Sweep, Flood, render::FloodSweep)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Sweep, Raze, render::RazeSweep)->Unit(benchmark::kMicrosecond);

// Each level of a sweep against the 4 ms it is held on the screen: the time from one level's
// hold to the next one's is that level's drawing, its text, its progress and its pump.
class TimingPace final : public platform::SweepPace {
  public:
    void HoldLevel() override {
        const auto now = std::chrono::steady_clock::now();
        levels.push_back(std::chrono::duration<double, std::micro>(now - last).count());
        last = now;
    }
    std::chrono::steady_clock::time_point last;
    std::vector<double> levels;
};

void BM_SweepLevelTimes(benchmark::State& state, SweepCommand sweep) {
    auto grid = bench::LoadSample();
    bench::NullWindow window;
    TimingPace pace;
    const platform::SweepControls controls{window.map, window.field, window.progress, window.pump,
                                           pace};
    for (auto _ : state) {
        pace.last = std::chrono::steady_clock::now();
        sweep(*grid, controls);
    }
    bench::CountLevelTimes(state, pace.levels);
}
BENCHMARK_CAPTURE(BM_SweepLevelTimes, Flood, render::FloodSweep)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SweepLevelTimes, Raze, render::RazeSweep)->Unit(benchmark::kMillisecond);

struct LiteralBand {
    int start, step, low, high;
    platform::Color color;
};

void BM_Baseline_LiteralScan(benchmark::State& state, LiteralBand band) {
    auto grid = bench::LoadSample();
    bench::NullWindow window;
    for (auto _ : state) {
        LiteralSweep(*grid, window, band.start, band.step, band.low, band.high, band.color);
        benchmark::DoNotOptimize(window.map.Pixels().data());
    }
}
BENCHMARK_CAPTURE(BM_Baseline_LiteralScan, Flood, LiteralBand{0, 2, -3, 0, platform::Blue})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Baseline_LiteralScan, Raze, LiteralBand{1500, -2, 0, 3, platform::Red})
    ->Unit(benchmark::kMicrosecond);

void BM_RenderHillshade(benchmark::State& state) {
    auto grid = bench::LoadSample();
    platform::MemoryMapSurface map(data::GridColumns, data::GridRows, 0);
    for (auto _ : state) {
        render::RenderHillshade(*grid, map, render::SunDirection::UpperLeft);
        benchmark::DoNotOptimize(map.Pixels().data());
    }
}
BENCHMARK(BM_RenderHillshade)->Unit(benchmark::kMicrosecond);

}  // namespace
