#include "render/Hillshade.h"

#include <cmath>
#include <cstdint>

#include "render/RampColor.h"

namespace render {

namespace {

// The rise across the cell, from its neighbour nearer the sun to the one beyond; a neighbour
// without data counts as the cell's own elevation.
std::int64_t RiseAcross(const data::ElevationGridCells& grid, int x, int y, SunDirection sun) {
    const auto elevation = [&grid, x, y](int nx, int ny) -> std::int64_t {
        return grid.HasData(nx, ny) ? grid(nx, ny) : grid(x, y);
    };
    return elevation(x + sun.stepX, y + sun.stepY) - elevation(x - sun.stepX, y - sun.stepY);
}

// The shade's offset for a rise, scaled to the ground; a scale of 1 keeps the rise exact.
std::int64_t ShadeOffset(std::int64_t rise, double reliefScale) {
    const std::int64_t scaled =
        reliefScale == 1 ? rise : std::llround(static_cast<double>(rise) * reliefScale);
    return scaled + FlatShadeOffset;
}

}  // namespace

void RenderHillshade(data::ElevationState& state, platform::MapSurface& map, SunDirection sun,
                     double reliefScale) {
    state.GrayMode = true;
    const auto& grid = state.ElevationGrid;
    constexpr int kWidth = data::GridColumns - 2;
    constexpr int kHeight = data::GridRows - 2;
    // Straight into the surface, row by row, for inner pixel (x, y) at (x - 1, y - 1).
    map.DrawInPlace(1, 1, kWidth, kHeight, [&](const platform::PixelRows& rows) {
        const RampPalette palette(ShadeSpan, state.GrayMode, rows.store);
        const std::uint32_t background = rows.store(platform::Background);
        for (int y = 1; y <= kHeight; ++y) {
            std::uint32_t* const row = rows.Row(y - 1);
            for (int x = 1; x <= kWidth; ++x) {
                row[x - 1] = grid.HasData(x, y)
                                 ? palette(ShadeOffset(RiseAcross(grid, x, y, sun), reliefScale))
                                 : background;
            }
        }
    });
    state.GrayMode = false;
}

}  // namespace render
