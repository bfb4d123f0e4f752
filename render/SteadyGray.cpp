/*
 * Fills a row-by-row picture of the grid with grays scaled between the state's range ends, then
 * hands it to the map in one block.
 */
#include "render/SteadyGray.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace render {

void RenderSteadyGray(const data::ElevationState& state, platform::MapSurface& map) {
    const double low = state.RangeMin;
    // At least 1, so a range whose maximum is at or below its minimum still divides safely:
    // RangeMin 100, RangeMax 100 gives span 1.
    const double span = std::max(1.0, static_cast<double>(state.RangeMax) - low);
    const data::ElevationGridCells& grid = state.ElevationGrid;
    std::vector<platform::Color> picture(data::GridCellCount);
    for (int y = 0; y < data::GridRows; ++y) {
        for (int x = 0; x < data::GridColumns; ++x) {
            platform::Color& pixel = picture[static_cast<std::size_t>(y) * data::GridColumns +
                                             static_cast<std::size_t>(x)];
            if (!grid.HasData(x, y)) {
                pixel = platform::Background;
                continue;
            }
            const double share = std::clamp((grid(x, y) - low) / span, 0.0, 1.0);
            // With low 0 and span 1000, elevation 500 gives share 0.5 and level lround(127.5) =
            // 128.
            const auto level = static_cast<std::uint8_t>(std::lround(share * 255));
            pixel = platform::MakeColor(level, level, level);
        }
    }
    // The picture's rows are GridColumns pixels wide, matching the index used above.
    map.SetBlock(0, 0, data::GridColumns, picture);
}

}  // namespace render
