#pragma once

// The SRTM-size tile with no data as a raw SRTM .hgt, as real tiles come.

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "SrtmTile.h"

namespace bench {

// The tile with no data as a raw SRTM .hgt (its name places it at 0 N, 0 E).
inline const std::string& HgtTile() {
    static const std::string path = [] {
        const std::string file = (Folder() / "N00E000.hgt").string();
        const std::string command =
            "gdal_translate -q -of SRTMHGT -a_srs EPSG:4326 -a_ullr -0.000138889 1.000138889 "
            "1.000138889 -0.000138889 " +
            TileWithNoData() + " " + file;
        if (std::system(command.c_str()) != 0) {
            throw std::runtime_error("cannot make " + file);
        }
        return file;
    }();
    return path;
}

}  // namespace bench
