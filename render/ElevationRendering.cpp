#include "render/ElevationRendering.h"

#include <algorithm>
#include <cstddef>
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
    // The grid lies column by column and the picture row by row: a band of columns is walked
    // together, so that each row of the band is one cache line of the picture and each column a
    // run of the grid.
    constexpr int kBand = 16;
    for (int left = 0; left < data::GridColumns; left += kBand) {
        const int right = std::min(left + kBand, data::GridColumns);
        for (int y = 0; y < data::GridRows; ++y) {
            platform::Color* const row =
                picture.data() + static_cast<std::ptrdiff_t>(y) * data::GridColumns;
            for (int x = left; x < right; ++x) {
                row[x] = allData || grid.HasData(x, y) ? palette(grid(x, y) - rangeMin)
                                                       : platform::Background;
            }
        }
    }
    map.SetBlock(0, 0, data::GridColumns, picture);
    for (int x = 0; x < data::GridColumns; ++x) {
        progress.SetPosition(x);
    }
    progress.SetPosition(0);
}

}  // namespace render
