#include "render/ElevationRendering.h"

#include <cstdint>

#include "render/RampColor.h"
#include "render/RampColours.h"
#include "render/TabledColours.h"

namespace render {
namespace {

// Every cell's colour, straight into the surface's rows: computed eight cells at a time where
// the processor allows it, else through the palette's table when it has one (every real
// elevation range), else cell by cell.
void DrawColourMap(const data::ElevationState& state, const platform::PixelRows& rows) {
    const std::int64_t rangeMin = state.RangeMin;
    const std::int64_t span = std::int64_t{state.RangeMax} - rangeMin;
    const std::uint32_t background = rows.store(platform::Background);
    if (VectorRampAvailable()) {
        // The ramp takes a span of 0 for 1.
        if (const auto ramp = MakeRampArithmetic(state.RangeMin, span == 0 ? 1 : span,
                                                 state.GrayMode, rows.store, background)) {
            DrawRampColours(state.ElevationGrid, *ramp, rows);
            return;
        }
    }
    const RampPalette palette(span, state.GrayMode, rows.store);
    const data::ElevationGridCells& grid = state.ElevationGrid;
    if (!palette.Table().empty()) {
        DrawTabledColours(grid, {palette.Table(), state.RangeMin, background}, rows);
        return;
    }
    for (int y = 0; y < data::GridRows; ++y) {
        std::uint32_t* const row = rows.Row(y);
        for (int x = 0; x < data::GridColumns; ++x) {
            row[x] = grid.HasData(x, y) ? palette(grid(x, y) - rangeMin) : background;
        }
    }
}

}  // namespace

void RenderElevation(const data::ElevationState& state, platform::MapSurface& map,
                     platform::ProgressBar& progress) {
    map.DrawInPlace(0, 0, data::GridColumns, data::GridRows,
                    [&state](const platform::PixelRows& rows) { DrawColourMap(state, rows); });
    for (int x = 0; x < data::GridColumns; ++x) {
        progress.SetPosition(x);
    }
    progress.SetPosition(0);
}

}  // namespace render
