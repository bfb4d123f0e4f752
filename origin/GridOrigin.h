#pragma once

#include <optional>
#include <string>

#include "data/ElevationScale.h"
#include "data/ElevationState.h"
#include "data/ElevationStatistics.h"
#include "origin/RasterView.h"

namespace origin {

// The lowest and highest elevations of a raster, taken when it is opened.
using ElevationSpan = data::ElevationSpan;

// Where the grid on the map came from: the file opened and, for a raster, what the raster is
// and which view of it the cells hold. A grid file has no raster: its cells are all there is.
struct GridOrigin {
    std::string source;                 // the file as it was named when opened
    std::optional<RasterFacts> raster;  // for a raster
    View view;                          // for a raster, the view the cells hold
    ElevationSpan span;                 // for a raster, its elevations

    bool IsRaster() const { return raster.has_value(); }
    // Where the cells lie on the ground, when the raster says.
    std::optional<GeoTransform> CellsTransform() const {
        return raster ? CellTransform(*raster, view) : std::nullopt;
    }
    // The spans of the controls: a grid file's fixed ones, or the raster's own.
    data::ElevationScale Scale() const {
        return raster ? data::SpanScale(span.lowest, span.highest) : data::GridFileScale();
    }
};

// The size on the ground of the view's cells, in metres (the mean of their width and height;
// in degrees measured at the view's middle latitude), when the raster's units say.
std::optional<double> CellGroundMetres(const GridOrigin& origin);

// What the hillshade multiplies a rise by so that the ground shades as 30 m cells in metres
// would: 30 m over the cells' size on the ground (the mean of their width and height; for a
// raster in degrees, a degree of latitude is 111320 m and one of longitude that times the
// cosine of the view's middle latitude), times the elevations' unit in metres. 1 for a grid
// file, and for a raster without georeferencing or whose coordinates have no known unit.
double ReliefScale(const GridOrigin& origin);

}  // namespace origin
