// Converting a raster the size of a one-degree SRTM tile (3601 x 3601, 16-bit, made here) to
// the grid (a square raster: 492 x 492 cells), against gdal_translate shrinking the same raster
// to 492 x 492 by averaging into an ESRI ASCII grid. Both run as programs, as a person would run
// them.

#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "SrtmTile.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using bench::Folder;
using bench::Tile;

void Run(benchmark::State& state, const std::string& command) {
    Tile();
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError(("failed: " + command).c_str());
            break;
        }
    }
}

void BM_ConvertTileToGrid(benchmark::State& state) {
    Run(state,
        std::string(CONVERTER_PROGRAM) + " -q " + Tile() + " " + (Folder() / "grid.txt").string());
}
BENCHMARK(BM_ConvertTileToGrid)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Baseline_GdalTranslateAverageToAsciiGrid(benchmark::State& state) {
    Run(state, "gdal_translate -q -outsize 492 492 -r average -of AAIGrid " + Tile() + " " +
                   (Folder() / "grid.asc").string());
}
BENCHMARK(BM_Baseline_GdalTranslateAverageToAsciiGrid)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// The two back to back in each round; the counter is the median of the per-round ratios.
void BM_ConverterToGdalTranslateInPairedRounds(benchmark::State& state) {
    const std::string converter =
        std::string(CONVERTER_PROGRAM) + " -q " + Tile() + " " + (Folder() / "grid.txt").string();
    const std::string translate = "gdal_translate -q -outsize 492 492 -r average -of AAIGrid " +
                                  Tile() + " " + (Folder() / "grid.asc").string();
    std::vector<double> ratios;
    for (auto _ : state) {
        const double ours =
            bench::SecondsOf([&] { benchmark::DoNotOptimize(std::system(converter.c_str())); });
        const double theirs =
            bench::SecondsOf([&] { benchmark::DoNotOptimize(std::system(translate.c_str())); });
        ratios.push_back(ours / theirs);
    }
    state.counters["converter_to_translate"] = bench::Median(ratios);
}
BENCHMARK(BM_ConverterToGdalTranslateInPairedRounds)->Unit(benchmark::kMillisecond)->Iterations(15);

}  // namespace

BENCHMARK_MAIN();
