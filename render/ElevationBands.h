#pragma once

#include "data/ElevationState.h"
#include "platform/WindowOperations.h"

namespace render {

// Draws the map (in gray when GrayMode is set, as its handler does) and paints yellow every
// cell less than 50 from CurrentElevation, processing window events after each column. A
// handler that changes CurrentElevation meanwhile moves the band for the columns still to come.
void ShowContourBand(data::ElevationState& state, platform::MapSurface& map,
                     platform::ProgressBar& progress, platform::EventPump& events);

// Rising water: the level CurrentElevation climbs from 0 in steps of 2 while below 1500 and each
// level paints blue the cells just below it (level - 2 and level - 1). Each level shows its value
// in EditElevation and on the progress bar (maximum 1500), processes window events, and is held
// on the screen for the pace's moment (handling events meanwhile) before the level steps. The
// sweep steps CurrentElevation itself, so a handler that sets it moves the sweep.
void FloodSweep(data::ElevationState& state, const platform::SweepControls& window);

// The same downwards: from 1500 while above 0, painting red the cells just above each level
// (level + 1 and level + 2), the progress bar at 1500 - level.
void RazeSweep(data::ElevationState& state, const platform::SweepControls& window);

}  // namespace render
