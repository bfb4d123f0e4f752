// The whole .hgt tile zoomed out, as the child answers it: its first picture (the pixel nearest
// each cell's centre) and then its averaged cells, each from the request, beside GDAL's nearest
// and average reads of the whole tile into the same cells in this process, each round paired.

#include <benchmark/benchmark.h>
#include <gdal.h>

#include <QString>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "HgtTile.h"
#include "data/ElevationState.h"
#include "origin/RasterView.h"
#include "window/RasterSession.h"

namespace {

// GDAL's read of the whole band into the view's cells with `resampling`, into Int32 as the
// grid holds them.
double SecondsOfWholeRead(GDALRasterBandH band, const origin::View& view,
                          GDALRIOResampleAlg resampling, std::vector<std::int32_t>& cells) {
    return bench::SecondsOf([&] {
        GDALRasterIOExtraArg extra;
        INIT_RASTERIO_EXTRA_ARG(extra);
        extra.eResampleAlg = resampling;
        benchmark::DoNotOptimize(GDALRasterIOEx(band, GF_Read, 0, 0, GDALGetRasterBandXSize(band),
                                                GDALGetRasterBandYSize(band), cells.data(),
                                                view.columns, view.rows, GDT_Int32, 0, 0, &extra));
    });
}

// Warm on both sides: the child keeps the tile in its block cache, as GDAL does here.
void BM_WholeTileFirstPictureAgainstNearest(benchmark::State& state) {
    const std::string& path = bench::HgtTile();
    bench::NullWindow window;
    window::RasterSession session(QStringLiteral(CONVERTER_PROGRAM), QString::fromStdString(path),
                                  window.progress);
    if (session.Start().kind != window::RasterSession::Outcome::Kind::Done) {
        state.SkipWithError("the child did not open the tile");
        return;
    }
    const origin::View whole = origin::WholeView(session.Facts());
    auto grid = std::make_unique<data::ElevationGridCells>();
    session.ReadView(whole, *grid);  // warms the child's cache as GDAL's is below
    GDALDatasetH dataset = GDALOpen(path.c_str(), GA_ReadOnly);
    GDALRasterBandH band = GDALGetRasterBand(dataset, 1);
    std::vector<std::int32_t> cells(static_cast<std::size_t>(data::GridCellCount));
    std::vector<double> first, averaged, nearest, average, toNearest, toAverage;
    int previews = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        double f = 0;
        const double v = bench::SecondsOf([&] {
            session.ReadView(whole, *grid, [&](const data::ElevationGridCells&) {
                ++previews;
                f = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            });
        });
        const double n = SecondsOfWholeRead(band, whole, GRIORA_NearestNeighbour, cells);
        const double a = SecondsOfWholeRead(band, whole, GRIORA_Average, cells);
        first.push_back(f);
        averaged.push_back(v);
        nearest.push_back(n);
        average.push_back(a);
        toNearest.push_back(f / n);
        toAverage.push_back(v / a);
    }
    GDALClose(dataset);
    if (previews != static_cast<int>(state.iterations())) {
        state.SkipWithError("a round had no first picture");
    }
    state.counters["first_ms"] = bench::Median(first) * 1e3;
    state.counters["nearest_ms"] = bench::Median(nearest) * 1e3;
    state.counters["first_to_nearest"] = bench::Median(toNearest);
    state.counters["averaged_ms"] = bench::Median(averaged) * 1e3;
    state.counters["average_ms"] = bench::Median(average) * 1e3;
    state.counters["averaged_to_average"] = bench::Median(toAverage);
}
BENCHMARK(BM_WholeTileFirstPictureAgainstNearest)->Unit(benchmark::kMillisecond)->Iterations(15);

}  // namespace
