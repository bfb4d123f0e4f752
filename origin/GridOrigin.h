#pragma once

#include <optional>
#include <string>

#include "origin/RasterView.h"

namespace origin {

// Where the grid on the map came from: the file opened and, for a raster, what the raster is
// and which view of it the cells hold. A grid file has no raster: its cells are all there is.
struct GridOrigin {
    std::string source;                 // the file as it was named when opened
    std::optional<RasterFacts> raster;  // for a raster
    View view;                          // for a raster, the view the cells hold

    bool IsRaster() const { return raster.has_value(); }
    // Where the cells lie on the ground, when the raster says.
    std::optional<GeoTransform> CellsTransform() const {
        return raster ? CellTransform(*raster, view) : std::nullopt;
    }
};

}  // namespace origin
