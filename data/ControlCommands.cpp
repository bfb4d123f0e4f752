/*
 * Copies slider positions into the elevation state, echoing each as plain decimal text in its
 * field, and shows the grid value under the pointer.
 */
#include "data/ControlCommands.h"

#include "data/Decimal.h"

namespace data {

void TakeRangeMinFromSlider(ElevationState& state, const platform::Slider& trackBarMin,
                            platform::TextField& editMin) {
    state.RangeMin = trackBarMin.Position();
    editMin.SetText(ToDecimal(state.RangeMin));
}

void TakeRangeMaxFromSlider(ElevationState& state, const platform::Slider& trackBarMax,
                            platform::TextField& editMax) {
    state.RangeMax = trackBarMax.Position();
    editMax.SetText(ToDecimal(state.RangeMax));
}

void TakeElevationFromSlider(ElevationState& state, const platform::Slider& trackBarSlice,
                             platform::TextField& editElevation, platform::EventPump& events) {
    // Positions count down from the scale's top: with sliceTop 2000 and 4 elevations a position,
    // position 10 is 1960.
    state.CurrentElevation = state.Scale.SliceElevation(trackBarSlice.Position());
    editElevation.SetText(ToDecimal(state.CurrentElevation));
    // State and text are set first, so handlers run here see the new elevation.
    events.ProcessMessages();
}

void ShowSpotElevation(const ElevationState& state, platform::TextField& editElevation, int x,
                       int y) {
    // Keeps the grid lookup within its columns and rows.
    if (x < 0 || x >= GridColumns || y < 0 || y >= GridRows) {
        return;
    }
    editElevation.SetText(state.ElevationGrid.HasData(x, y) ? ToDecimal(state.ElevationGrid(x, y))
                                                            : std::string());
}

}  // namespace data
