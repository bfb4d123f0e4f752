#include "render/ElevationRendering.h"

#include <vector>

#include "render/RampColor.h"

namespace render {

void RenderElevation(const data::ElevationState& state, platform::MapSurface& map,
                     platform::ProgressBar& progress) {
    const std::int64_t rangeMin = state.RangeMin;
    const RampPalette palette(std::int64_t{state.RangeMax} - rangeMin, state.GrayMode);
    std::vector<platform::Color> picture(data::GridCellCount);
    const data::ElevationGridCells& grid = state.ElevationGrid;
    const bool allData = grid.AllHaveData();
    auto pixel = picture.begin();
    for (int y = 0; y < data::GridRows; ++y) {
        for (int x = 0; x < data::GridColumns; ++x) {
            *pixel++ = allData || grid.HasData(x, y) ? palette(grid(x, y) - rangeMin)
                                                     : platform::Background;
        }
    }
    map.SetBlock(0, 0, data::GridColumns, picture);
    for (int x = 0; x < data::GridColumns; ++x) {
        progress.SetPosition(x);
    }
    progress.SetPosition(0);
}

}  // namespace render
