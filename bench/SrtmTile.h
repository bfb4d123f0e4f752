#pragma once

// A raster the size of a one-degree SRTM tile (3601 x 3601, 16-bit, rolling hills of 0..2000
// metres), made here once per run with GDAL, for the benchmarks that convert or open rasters.

#include <gdal.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace bench {

namespace fs = std::filesystem;

inline const fs::path& Folder() {
    static const fs::path folder = [] {
        const fs::path path = fs::temp_directory_path() / "convert-bench";
        fs::create_directories(path);
        return path;
    }();
    return folder;
}

inline const std::string& Tile() {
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

}  // namespace bench
