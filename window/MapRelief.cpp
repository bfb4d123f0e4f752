/*
 * Builds the relief's ground from the map's grid: a lattice of raster pixels, or of grid cells for
 * a grid file, plus tables latticeColumn_ and latticeRow_ that give each map column and row its
 * lattice index or -1. Each lattice cell is filled once, in metres, from the first map cell
 * showing it. For a raster, a one-cell ring around the lattice is then read aside through
 * GridOpening in strips; since those reads can let ground_ be emptied, each strip checks
 * afterwards and stops. Paint and LatticeCellOf go back from map cells through the same tables.
 */
#include "window/MapRelief.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "window/GridOpening.h"

namespace window {
namespace {

// A grid file's cells, and a pixel of a raster whose ground unit is not known.
constexpr double kGridCellMetres = 30;

struct CellSides {
    double width;
    double height;
};

// The ground size of the lattice's cells in metres: for a raster in degrees, a degree of
// longitude is that of latitude times the cosine of the lattice's middle latitude.
CellSides LatticeCellMetres(const origin::RasterFacts& raster, const origin::View& lattice) {
    // The fallback is 30 m per pixel times the lattice's pixel step: stepping 2 pixels across
    // gives cells 60 m wide.
    const CellSides unknown{kGridCellMetres * lattice.across, kGridCellMetres * lattice.down};
    const std::optional<origin::GeoTransform> t = origin::CellTransform(raster, lattice);
    // The negated comparison also rejects a NaN unit.
    if (!t || !raster.groundUnit || !(raster.groundUnit->metres > 0)) {
        return unknown;
    }
    const double metres = raster.groundUnit->metres;
    // Width is the length of the per-column step (t[1], t[4]) in ground units, height that of the
    // per-row step (t[2], t[5]).
    double width = std::hypot((*t)[1], (*t)[4]) * metres;
    const double height = std::hypot((*t)[2], (*t)[5]) * metres;
    if (raster.geographic) {
        // The lattice's middle latitude: the origin's y plus half the columns and half the rows
        // along their y steps, clamped to the poles before the cosine.
        const double latitude =
            (*t)[3] + lattice.columns / 2.0 * (*t)[4] + lattice.rows / 2.0 * (*t)[5];
        // At 60° the cosine is 0.5, so a cell one arc-second tall, about 30.9 m, is about 15.5 m
        // wide.
        width *= std::cos(std::clamp(latitude, -90.0, 90.0) * std::numbers::pi / 180);
    }
    const bool usable = width > 0 && height > 0 && std::isfinite(width) && std::isfinite(height);
    return usable ? CellSides{width, height} : unknown;
}

// Whether the pixels [from, from + step) lie inside 0..size.
bool Inside(double from, double step, int size) {
    // The slack lets a strip ending exactly at the raster edge count as inside despite rounding in
    // the pixel sums.
    constexpr double kSlack = 1e-9;
    return from >= -kSlack && from + step <= size + kSlack;
}

}  // namespace

MapRelief::MapRelief(GridOpening& opening) : opening_(opening) {}

MapRelief::~MapRelief() = default;

const render::ReliefGround& MapRelief::Ground(const data::ElevationGridCells& grid, bool readRing) {
    // Built once; later calls reuse ground_ until it is emptied.
    if (!ground_) {
        Build(grid);
    }
    if (readRing && !ringRead_) {
        ReadRing();
    }
    if (!ground_) {
        Build(grid);  // forgotten while the ring was read: the new grid's, without its ring
        // Marked read so that later calls do not try the ring again for this ground.
        ringRead_ = true;
    }
    return *ground_;
}

void MapRelief::Build(const data::ElevationGridCells& grid) {
    const origin::GridOrigin& origin = opening_.Origin();
    // -1 marks a map cell that shows no lattice cell; a view with fewer columns or rows than the
    // grid leaves the tail at -1.
    latticeColumn_.assign(data::GridColumns, -1);
    latticeRow_.assign(data::GridRows, -1);
    if (!origin.IsRaster()) {
        // A grid file maps one to one: lattice cell (x, y) is map cell (x, y), its elevations
        // taken as metres.
        lattice_ = {0, 0, 1, 1, data::GridColumns, data::GridRows};
        elevationMetres_ = 1;
        for (int x = 0; x < data::GridColumns; ++x) {
            latticeColumn_[static_cast<std::size_t>(x)] = x;
        }
        for (int y = 0; y < data::GridRows; ++y) {
            latticeRow_[static_cast<std::size_t>(y)] = y;
        }
        ground_ = std::make_shared<render::ReliefGround>(data::GridColumns, data::GridRows,
                                                         kGridCellMetres, kGridCellMetres);
    } else {
        const origin::View& view = origin.view;
        // An across below 1 means several map cells show one raster pixel; the lattice then steps
        // one pixel at a time from the first shown pixel, otherwise it takes the view's own step
        // with one lattice cell per map cell.
        const bool blocksAcross = view.across < 1;
        const bool blocksDown = view.down < 1;
        const origin::Pixel first = origin::PixelOfCell(view, 0, 0);
        const origin::Pixel last = origin::PixelOfCell(view, view.columns - 1, view.rows - 1);
        lattice_ = {blocksAcross ? static_cast<double>(first.x) : view.left,
                    blocksDown ? static_cast<double>(first.y) : view.top,
                    blocksAcross ? 1 : view.across,
                    blocksDown ? 1 : view.down,
                    blocksAcross ? static_cast<int>(last.x - first.x + 1) : view.columns,
                    blocksDown ? static_cast<int>(last.y - first.y + 1) : view.rows};
        for (int x = 0; x < view.columns; ++x) {
            latticeColumn_[static_cast<std::size_t>(x)] =
                blocksAcross ? static_cast<int>(origin::PixelOfCell(view, x, 0).x - first.x) : x;
        }
        for (int y = 0; y < view.rows; ++y) {
            latticeRow_[static_cast<std::size_t>(y)] =
                blocksDown ? static_cast<int>(origin::PixelOfCell(view, 0, y).y - first.y) : y;
        }
        const CellSides sides = LatticeCellMetres(*origin.raster, lattice_);
        // Elevations are scaled to metres when the raster gives a unit, otherwise used as they
        // are.
        elevationMetres_ =
            origin.raster->elevationUnit ? origin.raster->elevationUnit->metres : 1.0;
        ground_ = std::make_shared<render::ReliefGround>(lattice_.columns, lattice_.rows,
                                                         sides.width, sides.height);
    }
    // Each lattice cell from the first map cell that shows it.
    for (int y = 0; y < data::GridRows; ++y) {
        const int row = latticeRow_[static_cast<std::size_t>(y)];
        // Equal neighbours arise only from blocks, so comparing with the previous row is enough to
        // skip repeats.
        if (row < 0 || (y > 0 && latticeRow_[static_cast<std::size_t>(y - 1)] == row)) {
            continue;
        }
        for (int x = 0; x < data::GridColumns; ++x) {
            const int column = latticeColumn_[static_cast<std::size_t>(x)];
            if (column < 0 ||
                (x > 0 && latticeColumn_[static_cast<std::size_t>(x - 1)] == column)) {
                continue;
            }
            if (grid.HasData(x, y)) {
                ground_->Set(column, row, grid(x, y) * elevationMetres_);
            } else {
                ground_->SetNoData(column, row);
            }
        }
    }
    // A grid file has no raster to read a ring from, so it counts as read; a raster's ring waits
    // for ReadRing.
    ringRead_ = !origin.IsRaster();
}

void MapRelief::ReadRing() {
    ringRead_ = true;
    if (!opening_.Origin().IsRaster()) {
        return;
    }
    // Copying the shared pointer keeps this ground alive while ground_ may be replaced during the
    // reads.
    const std::shared_ptr<render::ReliefGround> ground = ground_;
    // The top and bottom rows run from x = -1 to x = columns, corners included, hence columns + 2;
    // the sides cover rows 0 to rows - 1.
    const int columns = lattice_.columns;
    const int rows = lattice_.rows;
    // Each strip stops the rest when the ground was forgotten while it was read.
    (void)(ReadRingStrip(*ground, -1, -1, 1, 0, columns + 2) &&
           ReadRingStrip(*ground, -1, rows, 1, 0, columns + 2) &&
           ReadRingStrip(*ground, -1, 0, 0, 1, rows) &&
           ReadRingStrip(*ground, columns, 0, 0, 1, rows));
}

// The ring cells from (fromX, fromY) on, `count` of them a step (stepX, stepY) apart: those
// inside the raster are asked of the child in runs no longer than the grid; those beyond it,
// and those of a read that fails, stay beyond. False when the ground was forgotten meanwhile.
bool MapRelief::ReadRingStrip(render::ReliefGround& ground, int fromX, int fromY, int stepX,
                              int stepY, int count) {
    const origin::RasterFacts& raster = *opening_.Origin().raster;
    // Pixel coordinates of ring cell i: lattice origin plus lattice index times step; left 100,
    // across 2, fromX -1 gives 98 for i = 0.
    const auto left = [&](int i) { return lattice_.left + (fromX + i * stepX) * lattice_.across; };
    const auto top = [&](int i) { return lattice_.top + (fromY + i * stepY) * lattice_.down; };
    const auto inside = [&](int i) {
        return Inside(left(i), lattice_.across, raster.width) &&
               Inside(top(i), lattice_.down, raster.height);
    };
    // A strip is read into a grid-sized cell set, so a run is capped at the grid's width for a row
    // or its height for a column.
    const int longest = stepX != 0 ? data::GridColumns : data::GridRows;
    if (!strip_) {
        strip_ = std::make_unique<data::ElevationGridCells>();
    }
    for (int i = 0; i < count;) {
        if (!inside(i)) {
            ++i;
            continue;
        }
        int end = i;
        // Collects the longest run of inside cells from i, up to the cap, to read it as one view
        // of length × 1 or 1 × length.
        while (end < count && end - i < longest && inside(end)) {
            ++end;
        }
        const int length = end - i;
        const origin::View strip{left(i),
                                 top(i),
                                 lattice_.across,
                                 lattice_.down,
                                 stepX != 0 ? length : 1,
                                 stepY != 0 ? length : 1};
        const bool read = opening_.ReadAside(strip, *strip_);
        // If ground_ no longer points at this ground, the cells read would land on a ground no
        // longer in use, so the strip and the rest stop.
        if (ground_.get() != &ground) {
            return false;
        }
        if (read) {
            for (int j = 0; j < length; ++j) {
                // Within the strip read, cells lie along x for a row and along y for a column;
                // ringX and ringY put them back in the ring.
                const int x = stepX * j;
                const int y = stepY * j;
                const int ringX = fromX + (i + j) * stepX;
                const int ringY = fromY + (i + j) * stepY;
                if (strip_->HasData(x, y)) {
                    ground.Set(ringX, ringY, (*strip_)(x, y) * elevationMetres_);
                } else {
                    ground.SetNoData(ringX, ringY);
                }
            }
        }
        i = end;
    }
    return true;
}

void MapRelief::Paint(platform::MapSurface& map, const CellColor& color) const {
    // Map cells showing no lattice cell keep the background colour.
    std::vector<platform::Color> picture(data::GridCellCount, platform::Background);
    const int columns = ground_->Columns();
    for (int y = 0; y < data::GridRows; ++y) {
        const int row = latticeRow_[static_cast<std::size_t>(y)];
        if (row < 0) {
            continue;
        }
        platform::Color* const line =
            picture.data() + static_cast<std::ptrdiff_t>(y) * data::GridColumns;
        for (int x = 0; x < data::GridColumns; ++x) {
            const int column = latticeColumn_[static_cast<std::size_t>(x)];
            if (column >= 0) {
                // color gets the lattice cell's row-major index in the ground together with the
                // map cell it paints; every map cell of a block gets the same index.
                line[x] = color(row * columns + column, x, y);
            }
        }
    }
    map.SetBlock(0, 0, data::GridColumns, picture);
}

std::optional<MapRelief::LatticeCell> MapRelief::LatticeCellOf(int x, int y) const {
    // Empty before the first Build and for a cell off the grid.
    if (!ground_ || x < 0 || y < 0 || x >= data::GridColumns || y >= data::GridRows) {
        return std::nullopt;
    }
    const int column = latticeColumn_[static_cast<std::size_t>(x)];
    const int row = latticeRow_[static_cast<std::size_t>(y)];
    // A map cell beyond the view has no lattice cell.
    if (column < 0 || row < 0) {
        return std::nullopt;
    }
    return LatticeCell{column, row};
}

}  // namespace window
