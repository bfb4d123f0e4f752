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

// The elevation of a raster pixel as the child read it: a value, or none without data.
struct PixelElevation {
    std::optional<double> value;
};

// Of cell (x, y): its column and row; for a raster also the raster pixel it shows, its centre's
// coordinates with their unit, its longitude and latitude (from `lonLat` for a projected
// raster, while it is not known yet left out), the pixel's own elevation (from `exact`, while
// it is not known yet left out) with its unit or "no data", and the size of a cell.
std::string CellStatus(const GridOrigin& origin, int x, int y, const std::optional<LonLat>& lonLat,
                       const std::optional<PixelElevation>& exact);

// An elevation as short as it reads back: a value that single precision holds as that value
// ("626.37", not 626.3699951171875).
std::string ElevationNumber(double value);

// What one cell of the view is: "1 cell = 183 m" on the ground, where the raster's unit says,
// "1 pixel = 8 cells" while pixels are enlarged, else "1 cell = 4.07 pixels".
std::string CellSize(const GridOrigin& origin);

// Of the raster open, after its file's name: its size, its coordinate system and the converter's
// warnings. Empty for a grid file.
std::string RasterStatus(const GridOrigin& origin);

// The short form of a unit's name: "m", "ft", "US ft", "°", or the name itself.
std::string UnitSymbol(const std::string& name);

}  // namespace origin
