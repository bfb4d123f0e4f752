#include "render/ElevationRendering.h"

#include <algorithm>
#include <array>
#include <span>

#include "render/RampColor.h"

namespace render {

void RenderElevation(const data::ElevationState& state, platform::MapSurface& map,
                     platform::ProgressBar& progress) {
    const std::int64_t rangeMin = state.RangeMin;
    const RampPalette palette(std::int64_t{state.RangeMax} - rangeMin, state.GrayMode);
    const auto cells = state.ElevationGrid.Cells();
    // The grid runs down its columns and the screen's picture along its rows. The columns are
    // drawn in bands, turned into rows here, so that the picture is written a cache line at a
    // time rather than a pixel per line; the progress bar still moves after every column.
    constexpr int kBand = 16;
    std::array<platform::Color, std::size_t{kBand} * data::GridRows> band{};
    for (int left = 0; left < data::GridColumns; left += kBand) {
        const int width = std::min(kBand, data::GridColumns - left);
        const std::int32_t* columns = &cells[static_cast<std::size_t>(data::CellIndex(left, 0))];
        platform::Color* out = band.data();
        for (int y = 0; y < data::GridRows; ++y) {
            for (int across = 0; across < width; ++across) {
                *out++ = palette(columns[data::CellIndex(across, y)] - rangeMin);
            }
        }
        map.SetBlock(left, 0, width, std::span(band.data(), out));
        for (int x = left; x < left + width; ++x) {
            progress.SetPosition(x);
        }
    }
    progress.SetPosition(0);
}

}  // namespace render
