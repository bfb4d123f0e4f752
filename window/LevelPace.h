#pragma once

#include <chrono>
#include <functional>

#include "platform/WindowOperations.h"

namespace window {

// Holds each level of a sweep on the screen for at least `hold`, so that a Flood of 750 levels
// lasts about three seconds on any machine instead of a flash of a few frames. The waiting
// handles window events, so the buttons, sliders and pointer stay live.
class LevelPace final : public platform::SweepPace {
  public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    // Handles window events for about the given time; it may return early.
    using Wait = std::function<void(std::chrono::nanoseconds)>;

    explicit LevelPace(std::chrono::nanoseconds hold, Clock now = std::chrono::steady_clock::now,
                       Wait wait = WaitHandlingEvents);

    void SetHold(std::chrono::nanoseconds hold) { hold_ = hold; }
    void HoldLevel() override;

    static void WaitHandlingEvents(std::chrono::nanoseconds time);

  private:
    std::chrono::nanoseconds hold_;
    Clock now_;
    Wait wait_;
};

}  // namespace window
