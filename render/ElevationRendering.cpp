#include "render/ElevationRendering.h"

#include <array>

#include "render/RampColor.h"

namespace render {

void RenderElevation(const data::ElevationState& state, platform::MapSurface& map,
                     platform::ProgressBar& progress) {
    const std::int64_t rangeMin = state.RangeMin;
    const RampPalette palette(std::int64_t{state.RangeMax} - rangeMin, state.GrayMode);
    const auto cells = state.ElevationGrid.Cells();
    std::array<platform::Color, data::GridRows> column{};
    for (int x = 0; x < data::GridColumns; ++x) {
        const std::int32_t* source = &cells[static_cast<std::size_t>(data::CellIndex(x, 0))];
        for (std::size_t y = 0; y < column.size(); ++y) {
            column[y] = palette(source[y] - rangeMin);
        }
        map.SetColumn(x, 0, column);
        progress.SetPosition(x);
    }
    progress.SetPosition(0);
}

}  // namespace render
