// GDAL's average of the whole .hgt tile (and of the tiled GeoTIFF with no data) into the map's
// cells, read into 32-bit floats beside 64-bit ones, in this process, warm, each round paired:
// whether the child's averaged reads would gain from Float32 buffers where Float32 holds the
// band exactly. The two reads must give the same cells; a round where they differ fails.

#include <benchmark/benchmark.h>
#include <gdal.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "HgtTile.h"
#include "data/ElevationState.h"

namespace {

template <class Value>
bool ReadAverage(GDALRasterBandH band, int columns, int rows, GDALDataType type,
                 std::vector<Value>& cells) {
    GDALRasterIOExtraArg extra;
    INIT_RASTERIO_EXTRA_ARG(extra);
    extra.eResampleAlg = GRIORA_Average;
    return GDALRasterIOEx(band, GF_Read, 0, 0, GDALGetRasterBandXSize(band),
                          GDALGetRasterBandYSize(band), cells.data(), columns, rows, type, 0, 0,
                          &extra) == CE_None;
}

void BM_AverageIntoFloat32AgainstFloat64(benchmark::State& state) {
    const std::string& path = state.range(0) == 0 ? bench::HgtTile() : bench::TileWithNoData();
    GDALDatasetH dataset = GDALOpen(path.c_str(), GA_ReadOnly);
    GDALRasterBandH band = GDALGetRasterBand(dataset, 1);
    const int columns = data::GridColumns;
    const int rows = std::min(
        data::GridRows, GDALGetRasterBandYSize(band) * columns / GDALGetRasterBandXSize(band));
    std::vector<float> singles(static_cast<std::size_t>(columns) * rows);
    std::vector<double> doubles(singles.size());
    std::vector<double> single;
    std::vector<double> twice;
    std::vector<double> ratio;
    for (auto _ : state) {
        bool read = true;
        const double s = bench::SecondsOf(
            [&] { read = ReadAverage(band, columns, rows, GDT_Float32, singles) && read; });
        const double d = bench::SecondsOf(
            [&] { read = ReadAverage(band, columns, rows, GDT_Float64, doubles) && read; });
        bool same = read;
        for (std::size_t i = 0; i < singles.size() && same; ++i) {
            same = static_cast<double>(singles[i]) == doubles[i];
        }
        if (!same) {
            state.SkipWithError("the Float32 and Float64 averages differ");
            break;
        }
        single.push_back(s);
        twice.push_back(d);
        ratio.push_back(s / d);
    }
    GDALClose(dataset);
    state.counters["float32_ms"] = bench::Median(single) * 1e3;
    state.counters["float64_ms"] = bench::Median(twice) * 1e3;
    state.counters["float32_to_float64"] = bench::Median(ratio);
}
// 0: the .hgt tile; 1: the tiled GeoTIFF with no data.
BENCHMARK(BM_AverageIntoFloat32AgainstFloat64)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(15)
    ->Arg(0)
    ->Arg(1);

}  // namespace
