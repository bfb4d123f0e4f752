#include "render/ElevationRendering.h"

#include "render/ColumnBands.h"
#include "render/RampColor.h"

namespace render {

void RenderElevation(const data::ElevationState& state, platform::MapSurface& map,
                     platform::ProgressBar& progress) {
    const std::int64_t rangeMin = state.RangeMin;
    const RampPalette palette(std::int64_t{state.RangeMax} - rangeMin, state.GrayMode);
    const auto cells = state.ElevationGrid.Cells();
    palette.WithLookup([&](const auto& colorOf) {
        DrawColumnsInBands(
            map, 0, data::GridColumns, 0, data::GridRows,
            [&](int x, int y) { return colorOf(cells[data::CellIndex(x, y)] - rangeMin); },
            [&](int x) { progress.SetPosition(x); });
    });
    progress.SetPosition(0);
}

}  // namespace render
