#pragma once

// A raster the size of a one-degree SRTM tile (3601 x 3601, 16-bit, rolling hills of 0..2000
// metres), made here once per run with GDAL, for the benchmarks that convert or open rasters.

#include <gdal.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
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

// The tile, made once: `voids` declares -32768 as no data, as real SRTM tiles do, and holds a
// void of 200 x 200 pixels at (1000, 1000).
inline std::string MakeTile(const char* name, bool voids) {
    constexpr int kSize = 3601;
    const std::string file = (Folder() / name).string();
    GDALAllRegister();
    GDALDatasetH tile =
        GDALCreate(GDALGetDriverByName("GTiff"), file.c_str(), kSize, kSize, 1, GDT_Int16, nullptr);
    if (voids) {
        GDALSetRasterNoDataValue(GDALGetRasterBand(tile, 1), -32768);
    }
    std::vector<std::int16_t> row(kSize);
    for (int r = 0; r < kSize; ++r) {
        for (int c = 0; c < kSize; ++c) {
            const bool inVoid = voids && r >= 1000 && r < 1200 && c >= 1000 && c < 1200;
            row[static_cast<std::size_t>(c)] =
                inVoid ? std::int16_t{-32768}
                       : static_cast<std::int16_t>(1000 + 600 * std::sin(c / 150.0) +
                                                   400 * std::cos(r / 97.0));
        }
        if (GDALRasterIO(GDALGetRasterBand(tile, 1), GF_Write, 0, r, kSize, 1, row.data(), kSize, 1,
                         GDT_Int16, 0, 0) != CE_None) {
            throw std::runtime_error("cannot write the tile");
        }
    }
    GDALClose(tile);
    return file;
}

inline const std::string& Tile() {
    static const std::string path = MakeTile("tile.tif", false);
    return path;
}

inline const std::string& TileWithNoData() {
    static const std::string path = MakeTile("tile-nodata.tif", true);
    return path;
}

// A 40000 x 40000 raster made from the tile (bilinear, deflate, 512-pixel tiles), as a
// Cloud-Optimized GeoTIFF with its overviews, or as a tiled GeoTIFF without any. Made once,
// which takes minutes; kept in the folder for later runs.
inline std::string LargeRaster(bool overviews) {
    const std::string file = (Folder() / (overviews ? "big-cog.tif" : "big-tiled.tif")).string();
    if (!fs::exists(file)) {
        const std::string command =
            std::string(
                "gdal_translate -q -outsize 40000 40000 -r bilinear -co COMPRESS=DEFLATE ") +
            (overviews ? "-of COG -co BLOCKSIZE=512 " : "-of GTiff -co TILED=YES ") + Tile() + " " +
            file;
        if (std::system(command.c_str()) != 0) {
            throw std::runtime_error("cannot make " + file);
        }
    }
    return file;
}

}  // namespace bench
