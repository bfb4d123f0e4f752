#pragma once

#include "data/ElevationState.h"
#include "platform/WindowOperations.h"

namespace data {

// The bodies of the small handlers that belong to the window's own controls.

// TrackBarMin / TrackBarMax changed: the position becomes the range end and its field's text.
void TakeRangeMinFromSlider(ElevationState& state, const platform::Slider& trackBarMin,
                            platform::TextField& editMin);
void TakeRangeMaxFromSlider(ElevationState& state, const platform::Slider& trackBarMax,
                            platform::TextField& editMax);

// TrackBarSlice changed: position 0, at the top of the bar, is the scale's top elevation
// (ElevationSliderTop for a grid file).
// Processes pending window events at its end, so other handlers may run inside it.
void TakeElevationFromSlider(ElevationState& state, const platform::Slider& trackBarSlice,
                             platform::TextField& editElevation, platform::EventPump& events);

// The pointer moved to client pixel (x, y): over the map, show the cell's elevation, or nothing
// over a cell without data; anywhere else (the window also reports moves beyond its edges while a
// button is held), do nothing.
void ShowSpotElevation(const ElevationState& state, platform::TextField& editElevation, int x,
                       int y);

}  // namespace data
