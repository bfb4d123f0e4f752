// Converting a raster the size of a one-degree SRTM tile (3601 x 3601, 16-bit, made here) to
// the grid, against gdal_translate shrinking the same raster to 492 x 563 by averaging into an
// ESRI ASCII grid. Both run as programs, as a person would run them.

#include <benchmark/benchmark.h>
#include <gdal.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path& Folder() {
    static const fs::path folder = [] {
        const fs::path path = fs::temp_directory_path() / "convert-bench";
        fs::create_directories(path);
        return path;
    }();
    return folder;
}

// Rolling hills of 0..2000 metres.
const std::string& Tile() {
    static const std::string path = [] {
        constexpr int kSize = 3601;
        const std::string file = (Folder() / "tile.tif").string();
        GDALAllRegister();
        GDALDatasetH tile = GDALCreate(GDALGetDriverByName("GTiff"), file.c_str(), kSize, kSize, 1,
                                       GDT_Int16, nullptr);
        std::vector<std::int16_t> row(kSize);
        for (int r = 0; r < kSize; ++r) {
            for (int c = 0; c < kSize; ++c) {
                row[static_cast<std::size_t>(c)] = static_cast<std::int16_t>(
                    1000 + 600 * std::sin(c / 150.0) + 400 * std::cos(r / 97.0));
            }
            if (GDALRasterIO(GDALGetRasterBand(tile, 1), GF_Write, 0, r, kSize, 1, row.data(),
                             kSize, 1, GDT_Int16, 0, 0) != CE_None) {
                throw std::runtime_error("cannot write the tile");
            }
        }
        GDALClose(tile);
        return file;
    }();
    return path;
}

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
    Run(state, "gdal_translate -q -outsize 492 563 -r average -of AAIGrid " + Tile() + " " +
                   (Folder() / "grid.asc").string());
}
BENCHMARK(BM_Baseline_GdalTranslateAverageToAsciiGrid)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
