// A view step on a freshly opened raster: the child has just opened it and read nothing, so
// GDAL's block cache in it is empty. Paired in each round with GDAL's own cold read of the same
// window in this process: the raster opened afresh and the window read row by row into Int32.
// The files themselves stay in the system's cache on both sides.

#include <benchmark/benchmark.h>
#include <gdal.h>

#include <QString>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "HgtTile.h"
#include "data/ElevationState.h"
#include "window/RasterSession.h"

namespace {

// The tile with no data as a GeoTIFF of 256-pixel tiles.
const std::string& TiledTile() {
    static const std::string path = [] {
        const std::string file = (bench::Folder() / "tile-nodata-tiled.tif").string();
        const std::string command =
            "gdal_translate -q -co TILED=YES -co BLOCKXSIZE=256 -co "
            "BLOCKYSIZE=256 " +
            bench::TileWithNoData() + " " + file;
        if (std::system(command.c_str()) != 0) {
            throw std::runtime_error("cannot make " + file);
        }
        return file;
    }();
    return path;
}

// Arg 0: the SRTM .hgt; arg 1: the tiled GeoTIFF. Both declare no data.
void BM_ColdViewStepAgainstOpenAndRead(benchmark::State& state) {
    const std::string& path = state.range(0) == 0 ? bench::HgtTile() : TiledTile();
    bench::NullWindow window;
    const double corners[][2] = {{100, 200}, {3000, 2900}, {1500, 40}, {20, 3000}};
    std::vector<std::int32_t> pixels(static_cast<std::size_t>(data::GridCellCount));
    auto grid = std::make_unique<data::ElevationGridCells>();
    std::vector<double> steps, reads, opensAndReads, ratios, ratiosToRead;
    std::size_t round = 0;
    for (auto _ : state) {
        const double* corner = corners[round++ % std::size(corners)];
        window::RasterSession session(QStringLiteral(CONVERTER_PROGRAM),
                                      QString::fromStdString(path), window.progress);
        if (session.Start().kind != window::RasterSession::Outcome::Kind::Done) {
            state.SkipWithError("the child did not open the tile");
            return;
        }
        const exchange::ViewRequest view{corner[0], corner[1],         1,
                                         1,         data::GridColumns, data::GridRows};
        const double step = bench::SecondsOf(
            [&] { session.ReadView(view, *grid); });
        GDALDatasetH dataset = nullptr;
        double read = 0;
        const double openAndRead = bench::SecondsOf([&] {
            dataset = GDALOpen(path.c_str(), GA_ReadOnly);
            read = bench::SecondsOf([&] {
                benchmark::DoNotOptimize(GDALRasterIO(
                    GDALGetRasterBand(dataset, 1), GF_Read, static_cast<int>(corner[0]),
                    static_cast<int>(corner[1]), data::GridColumns, data::GridRows, pixels.data(),
                    data::GridColumns, data::GridRows, GDT_Int32, 0, 0));
            });
        });
        GDALClose(dataset);
        *grid = data::ElevationGridCells();  // lets the session's memory go with it
        steps.push_back(step);
        reads.push_back(read);
        opensAndReads.push_back(openAndRead);
        ratios.push_back(step / openAndRead);
        ratiosToRead.push_back(step / read);
    }
    state.counters["step_ms"] = bench::Median(steps) * 1e3;
    state.counters["open_read_ms"] = bench::Median(opensAndReads) * 1e3;
    state.counters["read_ms"] = bench::Median(reads) * 1e3;
    state.counters["ratio"] = bench::Median(ratios);
    state.counters["ratio_to_read"] = bench::Median(ratiosToRead);
}
BENCHMARK(BM_ColdViewStepAgainstOpenAndRead)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->Arg(0)
    ->Arg(1);

}  // namespace
