#pragma once

#include "data/ElevationState.h"
#include "platform/WindowOperations.h"

namespace render {

// The contour band: the cells less than this far from CurrentElevation, either way.
inline constexpr std::int64_t ContourHalfWidth = 50;

// Draws the map (in gray when GrayMode is set, as its handler does) and paints yellow every
// cell less than ContourHalfWidth from CurrentElevation, processing window events after each
// column. A handler that changes CurrentElevation meanwhile moves the band for the columns
// still to come.
void ShowContourBand(data::ElevationState& state, platform::MapSurface& map,
                     platform::ProgressBar& progress, platform::EventPump& events);

// Rising water: the level CurrentElevation climbs from 0 in steps of SweepStep while below
// SweepTop, and each level paints blue the cells of the SweepStep elevations just below it.
// Each level shows its value in EditElevation and on the progress bar (its maximum SweepTop),
// processes window events, and is held on the screen for the pace's moment (handling events
// meanwhile) before the level steps. The sweep steps CurrentElevation itself, so a handler
// that sets it moves the sweep.
void FloodSweep(data::ElevationState& state, const platform::SweepControls& window);

// The same downwards: from SweepTop while above 0, painting red the cells of the SweepStep
// elevations just above each level, the progress bar at SweepTop - level.
void RazeSweep(data::ElevationState& state, const platform::SweepControls& window);

}  // namespace render
