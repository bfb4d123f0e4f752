// A pan after the child has been idle beside the same pan cold. Each round opens the raster in a
// fresh child, shows a view at full resolution and leaves the child idle long enough to read the
// windows around the view, then pans by a whole view; the cold pan is the same window asked
// of another fresh child at once after a view far from it (nothing of it in GDAL's cache, and
// the child perhaps in a step of reading around that view, as a pan asked at once would find
// it). Paired in each round with GDAL's own
// read of the pan's window in this process, cold (opened afresh) and warm (read a second time).
// A .hgt tile is stored in rows: a pan across finds the view's own rows in the cache anyway, a
// pan down does not.

#include <benchmark/benchmark.h>
#include <gdal.h>

#include <QString>
#include <chrono>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "HgtTile.h"
#include "data/ElevationState.h"
#include "window/RasterSession.h"

namespace {

// The tile with no data as a GeoTIFF of 256-pixel tiles.
const std::string& TiledTileForPans() {
    static const std::string path = [] {
        const std::string file = (bench::Folder() / "tile-nodata-tiled-pans.tif").string();
        const std::string command =
            "gdal_translate -q -co TILED=YES -co BLOCKXSIZE=256 -co BLOCKYSIZE=256 " +
            bench::TileWithNoData() + " " + file;
        if (std::system(command.c_str()) != 0) {
            throw std::runtime_error("cannot make " + file);
        }
        return file;
    }();
    return path;
}

// Long enough for the child to read the eight windows around a view, a few milliseconds each.
constexpr auto kIdle = std::chrono::milliseconds(500);

exchange::ViewRequest FullResolutionAt(double left, double top) {
    return {left, top, 1, 1, data::GridColumns, data::GridRows};
}

// The time of a view at `pan` in a fresh child after a view at `from`, and an idle time when
// `idle`.
double PanInFreshChild(const std::string& path, const double* from, const double* pan, bool idle,
                       data::ElevationGridCells& grid, bench::NullWindow& window) {
    window::RasterSession session(QStringLiteral(CONVERTER_PROGRAM), QString::fromStdString(path),
                                  window.progress);
    if (session.Start().kind != window::RasterSession::Outcome::Kind::Done) {
        return -1;
    }
    session.ReadView(FullResolutionAt(from[0], from[1]), grid);
    if (idle) {
        std::this_thread::sleep_for(kIdle);
    }
    return bench::SecondsOf([&] { session.ReadView(FullResolutionAt(pan[0], pan[1]), grid); });
}

// First argument 0: the SRTM .hgt; 1: the tiled GeoTIFF. Both declare no data. Second argument
// 0: a pan across; 1: a pan down.
void BM_PanAfterIdleAgainstColdPan(benchmark::State& state) {
    const std::string& path = state.range(0) == 0 ? bench::HgtTile() : TiledTileForPans();
    const bool down = state.range(1) == 1;
    bench::NullWindow window;
    const double corners[][2] = {{100, 200}, {2000, 2400}, {1500, 40}, {20, 2500}};
    std::vector<std::int32_t> pixels(static_cast<std::size_t>(data::GridCellCount));
    auto grid = std::make_unique<data::ElevationGridCells>();
    std::vector<double> warmPans, coldPans, coldReads, warmReads, ratios, ratiosToWarmRead;
    std::size_t round = 0;
    for (auto _ : state) {
        const double* corner = corners[round++ % std::size(corners)];
        const double pan[2] = {corner[0] + (down ? 0 : data::GridColumns),
                               corner[1] + (down ? data::GridRows : 0)};
        // Far from the pan: the opposite corner of the tile.
        const double far[2] = {3601 - data::GridColumns - pan[0], 3601 - data::GridRows - pan[1]};
        const double warmPan = PanInFreshChild(path, corner, pan, true, *grid, window);
        const double coldPan = PanInFreshChild(path, far, pan, false, *grid, window);
        if (warmPan < 0 || coldPan < 0) {
            state.SkipWithError("the child did not open the tile");
            return;
        }
        GDALDatasetH dataset = GDALOpen(path.c_str(), GA_ReadOnly);
        const auto read = [&] {
            return bench::SecondsOf([&] {
                benchmark::DoNotOptimize(GDALRasterIO(
                    GDALGetRasterBand(dataset, 1), GF_Read, static_cast<int>(pan[0]),
                    static_cast<int>(pan[1]), data::GridColumns, data::GridRows, pixels.data(),
                    data::GridColumns, data::GridRows, GDT_Int32, 0, 0));
            });
        };
        coldReads.push_back(read());
        warmReads.push_back(read());
        GDALClose(dataset);
        *grid = data::ElevationGridCells();
        warmPans.push_back(warmPan);
        coldPans.push_back(coldPan);
        ratios.push_back(warmPan / coldPan);
        ratiosToWarmRead.push_back(warmPan / warmReads.back());
    }
    state.counters["pan_after_idle_ms"] = bench::Median(warmPans) * 1e3;
    state.counters["pan_cold_ms"] = bench::Median(coldPans) * 1e3;
    state.counters["read_cold_ms"] = bench::Median(coldReads) * 1e3;
    state.counters["read_warm_ms"] = bench::Median(warmReads) * 1e3;
    state.counters["idle_to_cold"] = bench::Median(ratios);
    state.counters["idle_to_warm_read"] = bench::Median(ratiosToWarmRead);
}
BENCHMARK(BM_PanAfterIdleAgainstColdPan)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(12)
    ->ArgsProduct({{0, 1}, {0, 1}});

}  // namespace
