#include "data/ControlCommands.h"

#include "data/Decimal.h"

namespace data {

void TakeRangeMinFromSlider(ElevationState& state, platform::WindowOperations& window) {
    state.RangeMin = window.TrackBarMin.Position();
    window.EditMin.SetText(ToDecimal(state.RangeMin));
}

void TakeRangeMaxFromSlider(ElevationState& state, platform::WindowOperations& window) {
    state.RangeMax = window.TrackBarMax.Position();
    window.EditMax.SetText(ToDecimal(state.RangeMax));
}

void TakeElevationFromSlider(ElevationState& state, platform::WindowOperations& window) {
    constexpr int kTopElevation = 1000;
    state.CurrentElevation = kTopElevation - window.TrackBarSlice.Position();
    window.EditElevation.SetText(ToDecimal(state.CurrentElevation));
    window.Events.ProcessMessages();
}

void ShowSpotElevation(const ElevationState& state, platform::WindowOperations& window, int x,
                       int y) {
    if (x < 0 || x >= GridColumns || y < 0 || y >= GridRows) {
        return;
    }
    window.EditElevation.SetText(ToDecimal(state.ElevationGrid(x, y)));
}

}  // namespace data
