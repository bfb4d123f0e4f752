#include "render/Hillshade.h"

#include <vector>

#include "render/RampColor.h"

namespace render {

void RenderHillshade(data::ElevationState& state, platform::MapSurface& map, SunDirection sun) {
    state.GrayMode = true;
    const RampPalette palette(ShadeSpan, state.GrayMode);
    const auto& grid = state.ElevationGrid;
    constexpr int kWidth = data::GridColumns - 2;
    std::vector<platform::Color> picture;
    picture.reserve(std::size_t{kWidth} * (data::GridRows - 2));
    for (int y = 1; y < data::GridRows - 1; ++y) {
        for (int x = 1; x < data::GridColumns - 1; ++x) {
            const std::int64_t rise = std::int64_t{grid(x + sun.stepX, y + sun.stepY)} -
                                      grid(x - sun.stepX, y - sun.stepY);
            picture.push_back(palette(rise + FlatShadeOffset));
        }
    }
    map.SetBlock(1, 1, kWidth, picture);
    state.GrayMode = false;
}

}  // namespace render
