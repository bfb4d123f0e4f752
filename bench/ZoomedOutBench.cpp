// The whole .hgt tile as the map shows it, zoomed out (about 7.3 pixels a cell each way): the
// child's averaged view, from the request to the cells in the grid, beside GDAL's own average
// and nearest reads of the whole tile into the same cells, in this process, each round paired.

#include <benchmark/benchmark.h>
#include <gdal.h>

#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "HgtTile.h"
#include "data/ElevationState.h"
#include "window/GridOpening.h"

namespace {

// GDAL's read of the whole band into the view's cells with `resampling`, as 32-bit floats.
void ReadWhole(GDALRasterBandH band, const origin::View& view, GDALRIOResampleAlg resampling,
               std::vector<float>& cells) {
    GDALRasterIOExtraArg extra;
    INIT_RASTERIO_EXTRA_ARG(extra);
    extra.eResampleAlg = resampling;
    benchmark::DoNotOptimize(GDALRasterIOEx(band, GF_Read, 0, 0, GDALGetRasterBandXSize(band),
                                            GDALGetRasterBandYSize(band), cells.data(),
                                            view.columns, view.rows, GDT_Float32, 0, 0, &extra));
}

// Warm on both sides: the child keeps the tile in its block cache, as GDAL does here.
void BM_WholeTileViewAgainstAverageAndNearest(benchmark::State& state) {
    const std::string& path = bench::HgtTile();
    auto grid = std::make_unique<data::ElevationState>();
    bench::NullWindow window;
    const window::GridOpening::Presenter skip = [&state](const QString& message) {
        state.SkipWithError(message.toStdString().c_str());
    };
    window::GridOpening opening(*grid, window.progress, skip);
    opening.SetConverterProgram(QStringLiteral(CONVERTER_PROGRAM));
    opening.Open(QString::fromStdString(path));
    const origin::View whole = opening.Origin().view;
    GDALDatasetH dataset = GDALOpen(path.c_str(), GA_ReadOnly);
    GDALRasterBandH band = GDALGetRasterBand(dataset, 1);
    std::vector<float> cells(static_cast<std::size_t>(data::GridCellCount));
    std::vector<double> viewer;
    std::vector<double> average;
    std::vector<double> nearest;
    std::vector<double> toAverage;
    std::vector<double> toNearest;
    for (auto _ : state) {
        const double v = bench::SecondsOf([&] { opening.ShowView(whole, skip); });
        const double a = bench::SecondsOf([&] { ReadWhole(band, whole, GRIORA_Average, cells); });
        const double n =
            bench::SecondsOf([&] { ReadWhole(band, whole, GRIORA_NearestNeighbour, cells); });
        viewer.push_back(v);
        average.push_back(a);
        nearest.push_back(n);
        toAverage.push_back(v / a);
        toNearest.push_back(v / n);
    }
    GDALClose(dataset);
    state.counters["view_ms"] = bench::Median(viewer) * 1e3;
    state.counters["average_ms"] = bench::Median(average) * 1e3;
    state.counters["nearest_ms"] = bench::Median(nearest) * 1e3;
    state.counters["to_average"] = bench::Median(toAverage);
    state.counters["to_nearest"] = bench::Median(toNearest);
}
BENCHMARK(BM_WholeTileViewAgainstAverageAndNearest)->Unit(benchmark::kMillisecond)->Iterations(15);

}  // namespace
