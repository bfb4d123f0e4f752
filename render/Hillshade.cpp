#include "render/Hillshade.h"

#include <array>

#include "render/RampColor.h"

namespace render {
namespace {

constexpr std::int64_t kShadeSpan = 200;
constexpr std::int64_t kFlatOffset = 30;

}  // namespace

void RenderHillshade(data::ElevationState& state, platform::MapSurface& map,
                     SunDirection direction) {
    state.GrayMode = true;
    const RampPalette palette(kShadeSpan, state.GrayMode);
    const auto& grid = state.ElevationGrid;
    // Away from the sun: the lower-right neighbour minus the upper-left one (sun at the upper
    // left), or the lower-left minus the upper-right (sun at the upper right).
    const int lowerSide = direction == SunDirection::UpperLeft ? 1 : -1;
    std::array<platform::Color, data::GridRows - 2> column{};
    for (int x = 1; x < data::GridColumns - 1; ++x) {
        for (int y = 1; y < data::GridRows - 1; ++y) {
            const std::int64_t rise =
                std::int64_t{grid(x + lowerSide, y + 1)} - grid(x - lowerSide, y - 1);
            column[static_cast<std::size_t>(y - 1)] = palette(rise + kFlatOffset);
        }
        map.SetBlock(x, 1, 1, column);
    }
    state.GrayMode = false;
}

}  // namespace render
