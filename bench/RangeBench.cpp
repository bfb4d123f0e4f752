// The exact range of a 3601 x 3601 tile with voids, as the viewer's child reads it in the
// background, against GDAL's own exact minimum and maximum (what `gdalinfo -mm` computes), both
// in this process on a dataset opened afresh for each, in paired rounds whose order alternates.

#include <benchmark/benchmark.h>
#include <gdal.h>

#include <vector>

#include "BenchSupport.h"
#include "SrtmTile.h"
#include "converter/RasterRange.h"

namespace {

// Seconds of `work` on the tile's band, opened for it alone: no block cached from before.
template <typename Work>
double OnFreshBand(const std::string& path, const Work& work) {
    GDALDatasetH dataset = GDALOpen(path.c_str(), GA_ReadOnly);
    GDALRasterBandH band = GDALGetRasterBand(dataset, 1);
    const double seconds = bench::SecondsOf([&] { work(band); });
    GDALClose(dataset);
    return seconds;
}

void BM_ExactRangeAgainstGdalsMinMax(benchmark::State& state) {
    const std::string& path = bench::TileWithNoData();
    std::vector<double> ours;
    std::vector<double> gdals;
    std::vector<double> ratios;
    bool oursFirst = true;
    for (auto _ : state) {
        const auto readOurs = [&] {
            return OnFreshBand(path, [](GDALRasterBandH band) {
                benchmark::DoNotOptimize(converter::ExactRange(band, [](double) {}));
            });
        };
        const auto readGdals = [&] {
            return OnFreshBand(path, [](GDALRasterBandH band) {
                double minMax[2];
                benchmark::DoNotOptimize(GDALComputeRasterMinMax(band, FALSE, minMax));
            });
        };
        double mine = 0;
        double theirs = 0;
        if (oursFirst) {
            mine = readOurs();
            theirs = readGdals();
        } else {
            theirs = readGdals();
            mine = readOurs();
        }
        oursFirst = !oursFirst;
        ours.push_back(mine);
        gdals.push_back(theirs);
        ratios.push_back(mine / theirs);
    }
    state.counters["range_ms"] = bench::Median(ours) * 1e3;
    state.counters["gdal_minmax_ms"] = bench::Median(gdals) * 1e3;
    state.counters["ratio"] = bench::Median(ratios);
}
BENCHMARK(BM_ExactRangeAgainstGdalsMinMax)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
