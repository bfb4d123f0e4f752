// The whole .hgt tile as the map shows it, zoomed out (about 7.3 pixels a cell each way): the
// child's averaged view, from the request to the cells in the grid, beside GDAL's own average
// and nearest reads of the whole tile into the same cells, in this process, each round paired.

#include <benchmark/benchmark.h>
#include <gdal.h>

#include <QString>
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "HgtTile.h"
#include "SkippingOpening.h"
#include "converter/WindowSums.h"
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
    bench::SkippingOpening opened(state);
    window::GridOpening& opening = opened.opening;
    const window::GridOpening::Presenter& skip = opened.skip;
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

// GDAL's average of the view's window into 32-bit integers, the cells' own type.
void ReadAverageInt32(GDALRasterBandH band, const origin::View& view,
                      std::vector<std::int32_t>& cells) {
    GDALRasterIOExtraArg extra;
    INIT_RASTERIO_EXTRA_ARG(extra);
    extra.eResampleAlg = GRIORA_Average;
    benchmark::DoNotOptimize(GDALRasterIOEx(
        band, GF_Read, static_cast<int>(view.left), static_cast<int>(view.top),
        static_cast<int>(view.columns * view.across), static_cast<int>(view.rows * view.down),
        cells.data(), view.columns, view.rows, GDT_Int32, 0, 0, &extra));
}

// A zoomed-out view of the tiled GeoTIFF tile with no data whose cells each average a whole
// window of k x k pixels (k = 2, 4, 8, as the zoom's powers of two give): the child's view,
// request to cells (its first picture included where it gives one), beside GDAL's average of
// the same window into Int32 in this process, warm on both sides, each round paired.
void BM_WholeWindowsViewAgainstAverage(benchmark::State& state) {
    const std::string& path = bench::TileWithNoData();
    bench::SkippingOpening opened(state);
    window::GridOpening& opening = opened.opening;
    const window::GridOpening::Presenter& skip = opened.skip;
    opening.Open(QString::fromStdString(path));
    const auto k = static_cast<double>(state.range(0));
    const int side = opening.Origin().raster ? opening.Origin().raster->width : 0;
    const origin::View view{0,
                            0,
                            k,
                            k,
                            std::min(data::GridColumns, static_cast<int>(side / k)),
                            std::min(data::GridRows, static_cast<int>(side / k))};
    GDALDatasetH dataset = GDALOpen(path.c_str(), GA_ReadOnly);
    GDALRasterBandH band = GDALGetRasterBand(dataset, 1);
    std::vector<std::int32_t> cells(static_cast<std::size_t>(data::GridCellCount));
    std::vector<double> viewer;
    std::vector<double> average;
    std::vector<double> ratio;
    for (auto _ : state) {
        const double v = bench::SecondsOf([&] { opening.ShowView(view, skip); });
        const double a = bench::SecondsOf([&] { ReadAverageInt32(band, view, cells); });
        viewer.push_back(v);
        average.push_back(a);
        ratio.push_back(v / a);
    }
    GDALClose(dataset);
    state.counters["view_ms"] = bench::Median(viewer) * 1e3;
    state.counters["average_ms"] = bench::Median(average) * 1e3;
    state.counters["to_average"] = bench::Median(ratio);
}
BENCHMARK(BM_WholeWindowsViewAgainstAverage)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(15)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8);

// The same windows in this process, without the child and the copies: the sums over the band's
// pixels (`converter::ReadAveragedBySums`) beside GDAL's average into Int32, on one dataset,
// warm, each round paired.
void BM_WindowSumsAgainstAverageInProcess(benchmark::State& state) {
    const std::string& path = bench::TileWithNoData();
    GDALDatasetH dataset = GDALOpen(path.c_str(), GA_ReadOnly);
    GDALRasterBandH band = GDALGetRasterBand(dataset, 1);
    const auto k = static_cast<double>(state.range(0));
    const int side = GDALGetRasterBandXSize(band);
    const origin::View view{0,
                            0,
                            k,
                            k,
                            std::min(data::GridColumns, static_cast<int>(side / k)),
                            std::min(data::GridRows, static_cast<int>(side / k))};
    std::vector<std::int32_t> cells(static_cast<std::size_t>(data::GridCellCount));
    std::vector<double> values(cells.size());
    std::vector<double> ratio;
    std::vector<double> sums;
    for (auto _ : state) {
        const double s = bench::SecondsOf([&] {
            benchmark::DoNotOptimize(converter::ReadAveragedBySums(
                band, view, [](double) {}, values.data()));
        });
        const double a = bench::SecondsOf([&] { ReadAverageInt32(band, view, cells); });
        sums.push_back(s);
        ratio.push_back(s / a);
    }
    GDALClose(dataset);
    state.counters["sums_ms"] = bench::Median(sums) * 1e3;
    state.counters["to_average"] = bench::Median(ratio);
}
BENCHMARK(BM_WindowSumsAgainstAverageInProcess)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8);

// A 40000 x 40000 raster without overviews that needs no room on disk: a virtual mosaic of
// 11 x 11 copies of the SRTM-size tile with no data, its last 389 pixels each way without data.
const std::string& MosaicRaster() {
    static const std::string path = [] {
        constexpr int kSide = 40000;
        constexpr int kTile = 3601;
        const std::string tile = bench::TileWithNoData();
        const std::string file = (bench::Folder() / "mosaic-40000.vrt").string();
        std::ofstream vrt(file);
        vrt << "<VRTDataset rasterXSize=\"" << kSide << "\" rasterYSize=\"" << kSide << "\">\n"
            << "<VRTRasterBand dataType=\"Int16\" band=\"1\">\n"
            << "<NoDataValue>-32768</NoDataValue>\n";
        for (int y = 0; y + kTile <= kSide; y += kTile) {
            for (int x = 0; x + kTile <= kSide; x += kTile) {
                vrt << "<SimpleSource><SourceFilename relativeToVRT=\"0\">" << tile
                    << "</SourceFilename><SourceBand>1</SourceBand>"
                    << "<SrcRect xOff=\"0\" yOff=\"0\" xSize=\"" << kTile << "\" ySize=\"" << kTile
                    << "\"/><DstRect xOff=\"" << x << "\" yOff=\"" << y << "\" xSize=\"" << kTile
                    << "\" ySize=\"" << kTile << "\"/></SimpleSource>\n";
            }
        }
        vrt << "</VRTRasterBand>\n</VRTDataset>\n";
        return file;
    }();
    return path;
}

// Ctrl+0 after a zoom on the 40000 x 40000 raster: its whole view again once a view at full
// resolution has been shown, and a zoomed-out view on the windows of its kept sums (128 pixels
// a cell from the corner). Beside them the first whole view, which read every pixel, as Ctrl+0
// cost before the child kept anything: measured once, it takes most of a minute.
void BM_CtrlZeroAfterZoomOnLargeRaster(benchmark::State& state) {
    bench::SkippingOpening opened(state);
    window::GridOpening& opening = opened.opening;
    const window::GridOpening::Presenter& skip = opened.skip;
    const double first =
        bench::SecondsOf([&] { opening.Open(QString::fromStdString(MosaicRaster())); });
    if (!opening.Origin().IsRaster()) {
        state.SkipWithError("the mosaic did not open");
        return;
    }
    const origin::View whole = opening.Origin().view;
    const origin::View zoomed{20000, 20000, 1, 1, data::GridColumns, data::GridRows};
    const origin::View onSums{0, 0, 128, 128, 312, 312};
    std::vector<double> ctrlZero;
    std::vector<double> fromSums;
    for (auto _ : state) {
        bool shown = opening.ShowView(zoomed, skip);
        ctrlZero.push_back(
            bench::SecondsOf([&] { shown = opening.ShowView(whole, skip) && shown; }));
        fromSums.push_back(
            bench::SecondsOf([&] { shown = opening.ShowView(onSums, skip) && shown; }));
        if (!shown) {
            state.SkipWithError("a view was not shown");
            break;
        }
    }
    state.counters["first_whole_view_s"] = first;
    state.counters["ctrl0_ms"] = bench::Median(ctrlZero) * 1e3;
    state.counters["zoom_out_on_sums_ms"] = bench::Median(fromSums) * 1e3;
    state.counters["ctrl0_to_first"] = bench::Median(ctrlZero) / first;
}
BENCHMARK(BM_CtrlZeroAfterZoomOnLargeRaster)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
