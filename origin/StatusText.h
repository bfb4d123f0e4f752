#pragma once

// What the status line under the map says: of the cell under the pointer, or of the file open.

#include <optional>
#include <string>

#include "data/ElevationState.h"
#include "origin/GridOrigin.h"

namespace origin {

struct LonLat {
    double longitude = 0;
    double latitude = 0;
};

// The ground coordinates of the centre of cell (x, y), in the raster's own system, when the
// raster is georeferenced.
std::optional<exchange::GroundPoint> CellCentre(const GridOrigin& origin, int x, int y);

// Whether the longitude and latitude of a cell must be asked of the converter child: the
// raster's coordinates are projected (in degrees they are the longitude and latitude).
bool AsksForLonLat(const GridOrigin& origin);

// Of cell (x, y): its column and row; for a raster also the raster pixel it shows, its centre's
// coordinates with their unit, its longitude and latitude (from `lonLat` for a projected
// raster, while it is not known yet left out), its elevation with its unit or "no data", and
// the view's scale.
std::string CellStatus(const GridOrigin& origin, const data::ElevationGridCells& grid, int x, int y,
                       const std::optional<LonLat>& lonLat);

// Of the raster open, after its file's name: its size, its coordinate system and the converter's
// warnings. Empty for a grid file.
std::string RasterStatus(const GridOrigin& origin);

// The short form of a unit's name: "m", "ft", "US ft", "°", or the name itself.
std::string UnitSymbol(const std::string& name);

}  // namespace origin
