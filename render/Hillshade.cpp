#include "render/Hillshade.h"

#include "render/ColumnBands.h"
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
    palette.WithLookup([&](const auto& colorOf) {
        DrawColumnsInBands(
            map, 1, data::GridColumns - 1, 1, data::GridRows - 2,
            [&](int x, int y) {
                const std::int64_t rise =
                    std::int64_t{grid(x + lowerSide, y + 1)} - grid(x - lowerSide, y - 1);
                return colorOf(rise + kFlatOffset);
            },
            [](int) {});
    });
    state.GrayMode = false;
}

}  // namespace render
