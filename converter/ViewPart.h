#pragma once

// A view that reaches beyond the raster's edges: the part of its cells that the raster fills,
// read as a view of its own, and moved to its place in the grid afterwards.

#include <cstdint>

#include "exchange/ViewerExchange.h"

namespace converter {

// The cells of a view that show the raster: from cell (column, row), `inner.columns` x
// `inner.rows` of them, which `inner` asks for as a view of its own. Averaged across a side, a
// cell counts when all its pixels lie in the raster; enlarged or at full resolution, when the
// pixel holding its centre does. Nothing when no cell does.
struct ViewPart {
    exchange::ViewRequest inner;
    int column = 0;
    int row = 0;
};
bool FindViewPart(const exchange::ViewRequest& view, int width, int height, ViewPart& part);

// The first `part.inner` cells of a grid (columns of `rows` cells, as the grid is laid out) and
// their flags moved to start at cell (part.column, part.row), with 0 and `noData` left and
// above them, where the view shows no raster.
void MoveToPart(const ViewPart& part, int rows, std::int32_t* cells, std::uint8_t* flags,
                std::uint8_t noData);

}  // namespace converter
