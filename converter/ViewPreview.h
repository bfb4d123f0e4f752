#pragma once

// Which views the child first answers with a quick picture: views that average many pixels
// into each cell, where the averaged read takes long enough to leave the map empty a while.

#include "exchange/ViewerExchange.h"

namespace converter {

// The pixels a view reads from which its averaged read is slow enough to be worth a first
// picture read the quick way (the pixel nearest each cell's centre). Below it the nearest read
// would add more than it saves.
inline constexpr double PreviewFromPixels = 1024.0 * 1024;

// Whether `view` shrinks the raster (more than one pixel a cell one way) over at least
// PreviewFromPixels pixels.
bool WantsPreview(const exchange::ViewRequest& view);

}  // namespace converter
