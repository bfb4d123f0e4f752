#pragma once

#include "data/ElevationState.h"
#include "platform/WindowOperations.h"

namespace render {

// Draws every cell in a gray that rises steadily from black at RangeMin to white at RangeMax
// (clamped outside), so that different elevations within 256 steps of the range never share a
// gray out of order. A cell without data shows the background.
void RenderSteadyGray(const data::ElevationState& state, platform::MapSurface& map);

}  // namespace render
