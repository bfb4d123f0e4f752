#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "data/ElevationState.h"
#include "origin/GridOrigin.h"
#include "platform/WindowOperations.h"
#include "render/Relief.h"

namespace window {

class GridOpening;

// The ground under the map, as the relief drawings compute over it, and how its cells fill the
// map. For a raster, the lattice is the view's own cells, or, where the view enlarges pixels
// into blocks, the raster's pixels, so that each pixel is shaded once and its shade fills its
// block. Around the lattice lies a ring of one cell, read from the raster beyond the view (a
// few strips asked of the child, once for each view) or beyond the raster's edge. A grid file
// is its own lattice of 30 m cells in metres with nothing beyond.
class MapRelief {
  public:
    explicit MapRelief(GridOpening& opening);
    ~MapRelief();
    MapRelief(const MapRelief&) = delete;
    MapRelief& operator=(const MapRelief&) = delete;

    // The ground under the cells of `grid` now; computed again only when the grid changed
    // since (Forget says so). Without `readRing`, a raster's ring beyond the view is taken as
    // beyond the raster and nothing is asked of the child (the status line's slope, which must
    // not wait); the ground is then completed by the next call that reads it.
    const render::ReliefGround& Ground(const data::ElevationGridCells& grid, bool readRing = true);
    // The grid changed: the next Ground is computed afresh.
    void Forget() { ground_.reset(); }

    // Paints every cell of the map: a cell of the view with `color(latticeIndex, x, y)` (its
    // lattice cell counted row by row), any other cell with the background. Ground must have
    // been asked for the grid on the map.
    using CellColor = std::function<platform::Color(int latticeIndex, int x, int y)>;
    void Paint(platform::MapSurface& map, const CellColor& color) const;

    // The lattice cell that map cell (x, y) shows, when it shows one.
    struct LatticeCell {
        int x;
        int y;
    };
    std::optional<LatticeCell> LatticeCellOf(int x, int y) const;

  private:
    void Build(const data::ElevationGridCells& grid);
    void ReadRing();
    bool ReadRingStrip(render::ReliefGround& ground, int fromX, int fromY, int stepX, int stepY,
                       int count);

    GridOpening& opening_;
    // Shared with a read of the ring, which waits on the child: an Open meanwhile forgets the
    // ground without pulling it from under the read.
    std::shared_ptr<render::ReliefGround> ground_;
    bool ringRead_ = false;
    // Map column x shows lattice column latticeColumn_[x] (rows alike); -1 beyond the view.
    std::vector<int> latticeColumn_;
    std::vector<int> latticeRow_;
    // The raster's window that the lattice covers, as a view of one lattice cell a cell, and
    // what one metre of its elevations is.
    origin::View lattice_;
    double elevationMetres_ = 1;
    std::unique_ptr<data::ElevationGridCells> strip_;
};

}  // namespace window
