#pragma once

#include "data/ElevationState.h"
#include "platform/WindowOperations.h"

namespace render {

enum class SunDirection { UpperLeft, UpperRight };

// Shades each inner cell by the rise along the diagonal pointing away from the sun, through
// the gray ramp over a span of 200 with flat ground at offset 30. The outermost ring of pixels
// is left as it was. Sets GrayMode while it draws and clears it at the end; neither moves the
// progress bar nor processes window events.
void RenderHillshade(data::ElevationState& state, platform::MapSurface& map,
                     SunDirection direction);

}  // namespace render
