// The relief of the sample grid's 492 x 563 cells and a ring of one cell around them (494 x 565
// elevations), against GDALDEMProcessing "hillshade" on the same 494 x 565 pixels, in process,
// into memory; then light from all sides and slope over the same ground.

#include <benchmark/benchmark.h>
#include <gdal.h>
#include <gdal_utils.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "BenchSupport.h"
#include "render/Relief.h"

namespace {

// One extra cell on each side holds the ring around the grid.
constexpr int kWide = data::GridColumns + 2;
constexpr int kHigh = data::GridRows + 2;

// The sample's elevations with a ring around them that carries each edge on, row by row.
const std::vector<float>& Elevations() {
    // The values are built once per process and reused by every benchmark. Clamping makes the ring
    // repeat the nearest edge cell: x = 0 gives gx = 0, and x = kWide - 1 clamps to GridColumns -
    // 1.
    static const std::vector<float> elevations = [] {
        const auto state = bench::LoadSample();
        const auto& grid = state->ElevationGrid;
        std::vector<float> values(static_cast<std::size_t>(kWide) * kHigh);
        for (int y = 0; y < kHigh; ++y) {
            for (int x = 0; x < kWide; ++x) {
                const int gx = std::clamp(x - 1, 0, data::GridColumns - 1);
                const int gy = std::clamp(y - 1, 0, data::GridRows - 1);
                // The layout is row-major with kWide per row, matching the buffer layout that
                // GDALRasterIO writes later.
                values[static_cast<std::size_t>(y) * kWide + static_cast<std::size_t>(x)] =
                    static_cast<float>(grid(gx, gy));
            }
        }
        return values;
    }();
    return elevations;
}

const render::ReliefGround& Ground() {
    static const render::ReliefGround ground = [] {
        render::ReliefGround made(data::GridColumns, data::GridRows, 30, 30);
        const std::vector<float>& values = Elevations();
        // The loop runs from -1 to GridRows and from -1 to GridColumns inclusive, so the ring is
        // written too. Each index is shifted by one into the padded array.
        for (int y = -1; y <= data::GridRows; ++y) {
            for (int x = -1; x <= data::GridColumns; ++x) {
                made.Set(x, y,
                         values[static_cast<std::size_t>(y + 1) * kWide +
                                static_cast<std::size_t>(x + 1)]);
            }
        }
        return made;
    }();
    return ground;
}

// The same elevations as a dataset in memory, 30 m pixels.
GDALDatasetH Source() {
    // The dataset covers the ring as well, so GDAL shades over the same 494 x 565 elevations that
    // the ground holds.
    static const GDALDatasetH source = [] {
        GDALAllRegister();
        GDALDatasetH made =
            GDALCreate(GDALGetDriverByName("MEM"), "", kWide, kHigh, 1, GDT_Float32, nullptr);
        // North-up 30 m pixels, with a negative row step.
        double transform[6] = {500000, 30, 0, 4650000, 0, -30};
        GDALSetGeoTransform(made, transform);
        // The copy is needed because the cached vector is const, while GDALRasterIO takes a
        // writable buffer even when it is writing to the dataset.
        std::vector<float> values = Elevations();
        if (GDALRasterIO(GDALGetRasterBand(made, 1), GF_Write, 0, 0, kWide, kHigh, values.data(),
                         kWide, kHigh, GDT_Float32, 0, 0) != CE_None) {
            throw std::runtime_error("cannot fill the dataset in memory");
        }
        return made;
    }();
    return source;
}

void GdalHillshade() {
    // The arguments are gdaldem-style options, terminated by nullptr: output to an in-memory
    // dataset, light from azimuth 315 at altitude 45.
    char* arguments[] = {const_cast<char*>("-of"),
                         const_cast<char*>("MEM"),
                         const_cast<char*>("-az"),
                         const_cast<char*>("315"),
                         const_cast<char*>("-alt"),
                         const_cast<char*>("45"),
                         nullptr};
    GDALDEMProcessingOptions* options = GDALDEMProcessingOptionsNew(arguments, nullptr);
    // The empty name is given because the output stays in memory. The static source is reused on
    // every call.
    GDALDatasetH shaded = GDALDEMProcessing("", Source(), "hillshade", nullptr, options, nullptr);
    GDALDEMProcessingOptionsFree(options);
    if (shaded == nullptr) {
        throw std::runtime_error("GDALDEMProcessing failed");
    }
    // The shaded result is closed on every call, so the timing includes its release and rounds do
    // not pile up memory.
    GDALClose(shaded);
}

void BM_Hillshade(benchmark::State& state) {
    const render::ReliefGround& ground = Ground();
    for (auto _ : state) {
        benchmark::DoNotOptimize(render::HillshadeLevels(ground, render::Light{}));
    }
}
BENCHMARK(BM_Hillshade)->Unit(benchmark::kMillisecond);

void BM_Baseline_GdalDemProcessingHillshade(benchmark::State& state) {
    // This call builds the static source before the loop, so its creation stays out of the timed
    // iterations.
    Source();
    for (auto _ : state) {
        GdalHillshade();
    }
}
BENCHMARK(BM_Baseline_GdalDemProcessingHillshade)->Unit(benchmark::kMillisecond);

// The two back to back in each round; the counter is the median of the per-round ratios.
void BM_HillshadeToGdalDemInPairedRounds(benchmark::State& state) {
    const render::ReliefGround& ground = Ground();
    // The ground and the source are both built before the loop, so neither side's setup enters the
    // per-round ratio.
    Source();
    std::vector<double> ratios;
    for (auto _ : state) {
        const double ours = bench::SecondsOf(
            [&] { benchmark::DoNotOptimize(render::HillshadeLevels(ground, render::Light{})); });
        // Both sides run back to back in the same round, so drift in machine load touches both
        // halves of each ratio alike.
        const double theirs = bench::SecondsOf(GdalHillshade);
        ratios.push_back(ours / theirs);
    }
    state.counters["hillshade_to_gdaldem"] = bench::Median(ratios);
}
// A fixed number of rounds gives a known count of ratios for the median.
BENCHMARK(BM_HillshadeToGdalDemInPairedRounds)->Unit(benchmark::kMillisecond)->Iterations(60);

void BM_LightFromAllSides(benchmark::State& state) {
    const render::ReliefGround& ground = Ground();
    for (auto _ : state) {
        benchmark::DoNotOptimize(render::AllSidesLevels(ground, render::Light{}));
    }
}
BENCHMARK(BM_LightFromAllSides)->Unit(benchmark::kMillisecond);

void BM_Slope(benchmark::State& state) {
    const render::ReliefGround& ground = Ground();
    for (auto _ : state) {
        benchmark::DoNotOptimize(render::SlopeDegrees(ground, 1));
    }
}
BENCHMARK(BM_Slope)->Unit(benchmark::kMillisecond);

}  // namespace
