// The sweeps and the hillshade over the sample.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "BenchSupport.h"
#include "render/ElevationBands.h"
#include "render/Hillshade.h"

namespace {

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
