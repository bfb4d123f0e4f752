#pragma once

#include <cstdint>
#include <span>

#include "data/ElevationState.h"
#include "platform/PixelRows.h"

namespace render {

// A colour for each elevation from `lowest` up, as a surface stores it: an elevation below
// takes the first, one above the last; a cell without data takes `background`.
struct ElevationColours {
    std::span<const std::uint32_t> table;  // not empty
    std::int32_t lowest;
    std::uint32_t background;
};

// Every cell of the grid through the table into the rows, pixel (x, y) for cell (x, y).
void DrawTabledColours(const data::ElevationGridCells& grid, const ElevationColours& colours,
                       const platform::PixelRows& rows);

}  // namespace render
