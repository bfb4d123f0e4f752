// The sweeps and the hillshade over the sample, each beside its baseline.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "BenchSupport.h"
#include "data/Decimal.h"
#include "render/ElevationBands.h"
#include "render/Hillshade.h"

namespace {

// The sweep as first described: every cell tested at every level.
void LiteralSweep(data::ElevationState& state, bench::NullWindow& window, int start, int step,
                  int low, int high, platform::Color color) {
    platform::WindowOperations ops = window.Operations();
    ops.ProgressBar1.SetMax(1500);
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
        ops.EditElevation.SetText(data::ToDecimal(state.CurrentElevation));
        ops.ProgressBar1.SetPosition(step > 0 ? state.CurrentElevation
                                              : 1500 - state.CurrentElevation);
        ops.Events.ProcessMessages();
    }
    ops.ProgressBar1.SetPosition(0);
    ops.ProgressBar1.SetMax(500);
}

void BM_FloodSweep(benchmark::State& state) {
    auto grid = bench::LoadSample();
    bench::NullWindow window;
    auto ops = window.Operations();
    for (auto _ : state) {
        render::FloodSweep(*grid, ops);
        benchmark::DoNotOptimize(window.map.Pixels().data());
    }
}
BENCHMARK(BM_FloodSweep)->Unit(benchmark::kMicrosecond);

void BM_Baseline_FloodLiteralScan(benchmark::State& state) {
    auto grid = bench::LoadSample();
    bench::NullWindow window;
    for (auto _ : state) {
        LiteralSweep(*grid, window, 0, 2, -3, 0, platform::Blue);
        benchmark::DoNotOptimize(window.map.Pixels().data());
    }
}
BENCHMARK(BM_Baseline_FloodLiteralScan)->Unit(benchmark::kMicrosecond);

void BM_RazeSweep(benchmark::State& state) {
    auto grid = bench::LoadSample();
    bench::NullWindow window;
    auto ops = window.Operations();
    for (auto _ : state) {
        render::RazeSweep(*grid, ops);
        benchmark::DoNotOptimize(window.map.Pixels().data());
    }
}
BENCHMARK(BM_RazeSweep)->Unit(benchmark::kMicrosecond);

void BM_Baseline_RazeLiteralScan(benchmark::State& state) {
    auto grid = bench::LoadSample();
    bench::NullWindow window;
    for (auto _ : state) {
        LiteralSweep(*grid, window, 1500, -2, 0, 3, platform::Red);
        benchmark::DoNotOptimize(window.map.Pixels().data());
    }
}
BENCHMARK(BM_Baseline_RazeLiteralScan)->Unit(benchmark::kMicrosecond);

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
