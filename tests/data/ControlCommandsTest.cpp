/*
 * Tests the handlers that carry a slider's position or a pointer's place into the elevation state
 * and the window's edit fields. A recording window stands in for the real controls, and its
 * sliders run their change callbacks when the user moves them. Each test checks both the state's
 * value and the text the handler writes back to the edit field.
 */
#include "data/ControlCommands.h"

#include <gtest/gtest.h>

#include <memory>

#include "fakes/RecordingWindow.h"

namespace {

class ControlCommands : public testing::Test {
  protected:
    std::unique_ptr<data::ElevationState> state = std::make_unique<data::ElevationState>();
    fakes::RecordingWindow window;
};

TEST_F(ControlCommands, SlicePositionCountsDownFromTheTopAndPumpsEvents) {
    // The slice handler runs from the slider's own change callback, so each move sets the state
    // and pumps events; the three moves expect three pumps.
    window.trackBarSlice.onChange = [this] {
        data::TakeElevationFromSlider(*state, window.trackBarSlice, window.editElevation,
                                      window.events);
    };
    // Elevation reads as 1000 minus the position: 0 gives 1000 and 250 gives 750.
    for (const auto& [position, elevation] : {std::pair{0, 1000}, {1000, 0}, {250, 750}}) {
        window.trackBarSlice.UserNotify(position);
        EXPECT_EQ(state->CurrentElevation, elevation);
        EXPECT_EQ(window.editElevation.text, std::to_string(elevation));
    }
    EXPECT_EQ(window.events.pumps, 3);
}

// Each range handler reads its own slider: the two stand at different positions.
TEST_F(ControlCommands, RangeSlidersCopyTheirPosition) {
    for (const int position : {0, 1, 1234, 3500}) {
        window.trackBarMin.UserNotify(position);
        window.trackBarMax.UserNotify(3500 - position);
        data::TakeRangeMinFromSlider(*state, window.trackBarMin, window.editMin);
        data::TakeRangeMaxFromSlider(*state, window.trackBarMax, window.editMax);
        EXPECT_EQ(state->RangeMin, position);
        EXPECT_EQ(window.editMin.text, std::to_string(position));
        EXPECT_EQ(state->RangeMax, 3500 - position);
        EXPECT_EQ(window.editMax.text, std::to_string(3500 - position));
    }
}

TEST_F(ControlCommands, SpotReadoutOnlyOverTheMap) {
    state->ElevationGrid.Set(491, 562, -12);
    state->ElevationGrid.Set(0, 0, 345);
    struct Move {
        int x, y;
        const char* shown;
    };
    // Moves off the map (x 492, y 563 or negative) leave the last text in place, and an unset cell
    // on the map shows 0.
    for (const Move m :
         {Move{491, 562, "-12"}, Move{492, 0, "-12"}, Move{0, 0, "345"}, Move{0, 563, "345"},
          Move{-1, 3, "345"}, Move{3, -1, "345"}, Move{100, 100, "0"}}) {
        data::ShowSpotElevation(*state, window.editElevation, m.x, m.y);
        EXPECT_EQ(window.editElevation.text, m.shown) << m.x << "," << m.y;
    }
}

}  // namespace
