// A wheel step out, as the window makes it (origin::ZoomedOut), on a view whose corner lies on
// multiples of its step, beside the same view one pixel off those windows (where the corner
// fell before, for all but one position in k), and GDAL's own average of that window into
// Int32 in this process; warm on all sides, each round paired. On a projected raster whose
// kept sums hold the aligned windows, on the .hgt tile, whose steps down its rows are not whole
// (nothing there is summed, aligned or not), and on the tile in square pixels.

#include <benchmark/benchmark.h>
#include <gdal.h>

#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "HgtTile.h"
#include "SkippingOpening.h"
#include "data/ElevationState.h"
#include "origin/RasterView.h"
#include "window/GridOpening.h"

namespace {

// A UTM raster of 4800 x 4800 Int16 pixels with no data, from the tile with voids: more pixels
// than one read takes, so the child keeps sums over its aligned windows.
const std::string& ProjectedRaster() {
    static const std::string path = [] {
        const std::string file = (bench::Folder() / "utm-4800.tif").string();
        const std::string command =
            "gdal_translate -q -outsize 4800 4800 -r nearest -a_srs EPSG:32633 "
            "-a_ullr 500000 4000000 644000 3856000 -co TILED=YES " +
            bench::TileWithNoData() + " " + file;
        if (std::system(command.c_str()) != 0) {
            throw std::runtime_error("cannot make " + file);
        }
        return file;
    }();
    return path;
}

// GDAL's average of the view's window (as a floating window, as the child asks for it) into
// 32-bit integers, for the cells inside the raster.
void ReadAverageInt32(GDALRasterBandH band, origin::View view, std::vector<std::int32_t>& cells) {
    const auto inside = [](double corner, double step, int count, int extent) {
        return std::min(count, static_cast<int>(std::floor((extent - corner) / step + 1e-9)));
    };
    view.columns = inside(view.left, view.across, view.columns, GDALGetRasterBandXSize(band));
    view.rows = inside(view.top, view.down, view.rows, GDALGetRasterBandYSize(band));
    GDALRasterIOExtraArg extra;
    INIT_RASTERIO_EXTRA_ARG(extra);
    extra.eResampleAlg = GRIORA_Average;
    extra.bFloatingPointWindowValidity = TRUE;
    extra.dfXOff = view.left;
    extra.dfYOff = view.top;
    extra.dfXSize = view.columns * view.across;
    extra.dfYSize = view.rows * view.down;
    const int x0 = static_cast<int>(std::floor(extra.dfXOff));
    const int y0 = static_cast<int>(std::floor(extra.dfYOff));
    const int x1 = static_cast<int>(std::ceil(extra.dfXOff + extra.dfXSize));
    const int y1 = static_cast<int>(std::ceil(extra.dfYOff + extra.dfYSize));
    benchmark::DoNotOptimize(GDALRasterIOEx(band, GF_Read, x0, y0, x1 - x0, y1 - y0, cells.data(),
                                            view.columns, view.rows, GDT_Int32, 0, 0, &extra));
}

// The view moved by `pixels` each way, its size kept.
origin::View Shifted(origin::View view, double pixels) {
    view.left += pixels;
    view.top += pixels;
    return view;
}

void BM_ZoomOutOnWindowsAgainstOffWindows(benchmark::State& state) {
    const std::string& path = state.range(0) == 0   ? bench::HgtTile()
                              : state.range(0) == 1 ? ProjectedRaster()
                                                    : bench::TileWithNoData();
    bench::SkippingOpening opened(state);
    window::GridOpening& opening = opened.opening;
    opening.Open(QString::fromStdString(path));
    if (!opening.Origin().IsRaster()) {
        state.SkipWithError("the raster did not open");
        return;
    }
    const origin::RasterFacts facts = *opening.Origin().raster;
    const origin::View whole = opening.Origin().view;
    const origin::View closer = origin::ZoomedIn(facts, whole, 240, 280);
    const origin::View closest = origin::ZoomedIn(facts, closer, 240, 280);
    GDALDatasetH dataset = GDALOpen(path.c_str(), GA_ReadOnly);
    GDALRasterBandH band = GDALGetRasterBand(dataset, 1);
    std::vector<std::int32_t> cells(static_cast<std::size_t>(data::GridCellCount));
    std::vector<double> on;
    std::vector<double> off;
    std::vector<double> average;
    std::vector<double> onToAverage;
    std::vector<double> offToAverage;
    std::vector<double> onToOff;
    int round = 0;
    for (auto _ : state) {
        // Another pointer each round, so that no round's view is one the child kept.
        const int pointer = 120 + 7 * ++round;
        const origin::View aligned = origin::ZoomedOut(facts, closest, pointer, pointer);
        const origin::View unaligned = Shifted(aligned, 1);
        // Each goes first in every other round: the one after may find more in the caches.
        const auto show = [&](const origin::View& view) {
            return bench::SecondsOf([&] { opening.ShowView(view, opened.skip); });
        };
        const bool alignedFirst = round % 2 == 0;
        const double first = show(alignedFirst ? aligned : unaligned);
        const double second = show(alignedFirst ? unaligned : aligned);
        const double o = alignedFirst ? first : second;
        const double u = alignedFirst ? second : first;
        const double a = bench::SecondsOf([&] { ReadAverageInt32(band, unaligned, cells); });
        on.push_back(o);
        off.push_back(u);
        average.push_back(a);
        onToAverage.push_back(o / a);
        offToAverage.push_back(u / a);
        onToOff.push_back(o / u);
    }
    GDALClose(dataset);
    state.counters["step"] = closer.across;
    state.counters["on_windows_ms"] = bench::Median(on) * 1e3;
    state.counters["off_windows_ms"] = bench::Median(off) * 1e3;
    state.counters["gdal_average_ms"] = bench::Median(average) * 1e3;
    state.counters["on_to_average"] = bench::Median(onToAverage);
    state.counters["off_to_average"] = bench::Median(offToAverage);
    state.counters["on_to_off"] = bench::Median(onToOff);
}
// 0: the .hgt tile; 1: the projected raster; 2: the tile in square pixels with no data (too
// small for kept sums: its whole-pixel corners were summed already).
BENCHMARK(BM_ZoomOutOnWindowsAgainstOffWindows)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(12)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2);

}  // namespace
