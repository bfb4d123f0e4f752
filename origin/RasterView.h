#pragma once

// Which part of a raster the map shows, and how it moves. A view is a window of the raster in
// its own pixels (its top-left corner, the pixels one cell covers across and down) and the
// cells it fills from the map's top left. The map's cells are square on the ground, as far as
// the raster's pixels allow; at the widest the view is the whole raster. A view may reach
// beyond the raster's edges by up to half its own length, so that the ground under the pointer
// stays there at an edge too; the cells there have no data.

#include <optional>

#include "exchange/ViewerExchange.h"

namespace origin {

using View = exchange::ViewRequest;
using RasterFacts = exchange::RasterFacts;
using GeoTransform = exchange::GeoTransform;

// The part of the map that a window of `width` x `height` pixels fills, each pixel
// `pixelWidth` x `pixelHeight` on the ground: the largest that fits with square cells, never
// larger than the window (nothing is enlarged). With `stretch`, the whole map, but still never
// larger than the window.
struct CellCount {
    int columns = 0;
    int rows = 0;
};
CellCount FitCells(int width, int height, double pixelWidth, double pixelHeight, bool stretch);

// The ground size of a pixel at raster pixel (x, y), in the raster's units (for a raster in
// degrees, a degree of longitude counts cos(latitude) of one of latitude). 1 x 1 without
// georeferencing.
struct PixelSides {
    double width = 1;
    double height = 1;
};
PixelSides PixelSidesAt(const RasterFacts& raster, double x, double y);

// Views enlarge a pixel into at most this many cells each way.
inline constexpr int MostCellsPerPixel = 8;

// The most raster pixels one cell covers either way (along the side where pixels are smallest
// on the ground): 1 is the raster's full resolution, where no two pixels share a cell; 1/k
// shows each pixel as a k x k block of cells.
double PixelsPerCell(const View& view);

// The whole raster, as Open shows it: shrunk to fit with its proportions; a raster smaller
// than the map enlarged by the largest whole factor that fits, up to MostCellsPerPixel.
View WholeView(const RasterFacts& raster);

// One step closer (to the next power of two below the pixels per cell, down to full
// resolution; then 2, 4, 8 cells per pixel) or one step back out (to the next power of two
// above, up to the whole view), about the cell (cellX, cellY): the ground under it stays under
// it, within its cell while pixels are shrunk and in the same pixel once they are not. To keep
// the raster under the pointer, a zoom may take the view further than half of it beyond the
// raster's edges; over no data beyond them, the raster's nearest part stays under the pointer.
View ZoomedIn(const RasterFacts& raster, const View& view, int cellX, int cellY);
View ZoomedOut(const RasterFacts& raster, const View& view, int cellX, int cellY);

// The view moved so that the ground follows a drag of (dx, dy) cells, up to half the view
// beyond the raster's edges.
View Panned(const RasterFacts& raster, const View& view, int dx, int dy);

// The view moved by a key towards (towardsX, towardsY), each -1, 0 or 1 (1 is right, or
// down): by a tenth of its cells that way, or by one cell with `oneCell`.
View Stepped(const RasterFacts& raster, const View& view, int towardsX, int towardsY, bool oneCell);

// The raster pixel that cell (x, y) of the view shows (the one holding its centre).
struct Pixel {
    long long x = 0;
    long long y = 0;
};
Pixel PixelOfCell(const View& view, int x, int y);

// Where the view's cells lie on the ground, as a geotransform, when the raster's pixels do.
std::optional<GeoTransform> CellTransform(const RasterFacts& raster, const View& view);

}  // namespace origin
