#pragma once

// The cells of a square lattice that a line of straight segments runs through, in order along
// it: the walk under a profile, whether its cells are a raster's pixels or a grid file's cells.

#include <cstddef>
#include <vector>

#include "exchange/ViewerExchange.h"

namespace origin {

using exchange::PixelPoint;

// A cell the line runs through, (column, row) covering [column, column + 1) x [row, row + 1),
// and the middle of the line's passage through it, on segment `segment` (from vertex
// `segment` to the next).
struct CrossedCell {
    int column = 0;
    int row = 0;
    PixelPoint middle{};
    std::size_t segment = 0;

    bool operator==(const CrossedCell&) const = default;
};

// Every cell the line crosses with a passage of some length, once for each passage: a line
// through a cell's corner crosses the two cells on its sides, not the ones that only touch it.
// A vertex inside a cell that ends one segment and starts the next is one passage.
std::vector<CrossedCell> CellsCrossed(const std::vector<PixelPoint>& vertices);

// An upper bound of the cells the line crosses, cheap to tell before walking it.
double MostCellsCrossed(const std::vector<PixelPoint>& vertices);

}  // namespace origin
