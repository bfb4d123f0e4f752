#pragma once

#include "data/ElevationState.h"
#include "platform/WindowOperations.h"

namespace render {

// Draws every cell through the ramp stretched from RangeMin (black) to RangeMax (white), in
// gray when GrayMode is set, in bands of whole columns from the left, moving the progress bar
// to x once column x is drawn and back to 0 at the end. A cell without data shows the
// background. Processes no window events.
void RenderElevation(const data::ElevationState& state, platform::MapSurface& map,
                     platform::ProgressBar& progress);

}  // namespace render
