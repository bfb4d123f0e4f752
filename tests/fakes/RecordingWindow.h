#pragma once

// Recording fakes of the window operations, for tests of the commands without a display.

#include <algorithm>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "data/ElevationState.h"
#include "platform/MemoryMapSurface.h"
#include "platform/WindowOperations.h"

namespace fakes {

// The colour a map pixel holds until something draws it; no ramp colour has a top byte.
inline constexpr platform::Color kUnpainted = 0xFF000000u;

// The map as a picture in memory, counting the pixels written.
class RecordingMap final : public platform::MapSurface {
  public:
    void SetPixel(int x, int y, platform::Color color) override {
        ++writes;
        image.SetPixel(x, y, color);
    }
    void SetBlock(int left, int top, int width, std::span<const platform::Color> rows) override {
        writes += static_cast<long>(rows.size());
        image.SetBlock(left, top, width, rows);
    }
    void DrawInPlace(int left, int top, int width, int height,
                     const std::function<void(const platform::PixelRows&)>& draw) override {
        writes += long{width} * height;
        image.DrawInPlace(left, top, width, height, draw);
    }

    platform::MemoryMapSurface image{data::GridColumns, data::GridRows, kUnpainted};
    long writes = 0;
};

struct ChartCall {
    enum class Kind { MoveTo, LineTo, TextOut } kind;
    int x;
    int y;
    std::string text;
    bool operator==(const ChartCall&) const = default;
};

class RecordingChart final : public platform::ChartSurface {
  public:
    void MoveTo(int x, int y) override { calls.push_back({ChartCall::Kind::MoveTo, x, y, {}}); }
    void LineTo(int x, int y) override { calls.push_back({ChartCall::Kind::LineTo, x, y, {}}); }
    void TextOut(int x, int y, std::string_view text) override {
        calls.push_back({ChartCall::Kind::TextOut, x, y, std::string(text)});
    }
    std::vector<ChartCall> calls;
};

class RecordingProgressBar final : public platform::ProgressBar {
  public:
    void SetMax(int value) override { max = value; }
    void SetPosition(int value) override {
        position = value;
        positions.push_back(value);
    }
    int max = 500;
    int position = 0;
    std::vector<int> positions;
};

class RecordingTextField final : public platform::TextField {
  public:
    void SetText(std::string_view value) override {
        text = value;
        history.push_back(text);
    }
    std::string text;
    std::vector<std::string> history;
};

// Clamps into its range and runs its handler only when the position moves, like the real bar.
// UserNotify stands for a notification from the user: it runs the handler in every case.
class FakeSlider final : public platform::Slider {
  public:
    FakeSlider(int minimum, int maximum) : minimum_(minimum), maximum_(maximum) {}
    void SetRange(int minimum, int maximum) {
        minimum_ = minimum;
        maximum_ = maximum;
    }
    int Position() const override { return position_; }
    void SetPosition(int value) override {
        value = std::clamp(value, minimum_, maximum_);
        if (value == position_) {
            return;
        }
        position_ = value;
        Notify();
    }
    void UserNotify(int value) {
        position_ = std::clamp(value, minimum_, maximum_);
        Notify();
    }
    std::function<void()> onChange;
    int changes = 0;

  private:
    void Notify() {
        ++changes;
        if (onChange) {
            onChange();
        }
    }
    int minimum_;
    int maximum_;
    int position_ = 0;
};

// Pending "window events" are actions queued by the test; ProcessMessages runs those queued
// before it, and each pump may also run a hook (for instance to queue an event at level N).
class FakeEventPump final : public platform::EventPump {
  public:
    void ProcessMessages() override {
        ++pumps;
        if (onPump) {
            onPump();
        }
        std::deque<std::function<void()>> due;
        due.swap(pending);
        for (auto& event : due) {
            event();
        }
    }
    std::deque<std::function<void()>> pending;
    std::function<void()> onPump;
    int pumps = 0;
};

// Counts the holds; each runs a hook if one is set, as window events may run during the hold.
class FakeSweepPace final : public platform::SweepPace {
  public:
    void HoldLevel() override {
        ++holds;
        if (onHold) {
            onHold();
        }
    }
    std::function<void()> onHold;
    int holds = 0;
};

// Every fake of one window, bundled as the commands take them.
struct RecordingWindow {
    RecordingMap map;
    RecordingChart chart;
    RecordingProgressBar progress;
    RecordingTextField editMin;
    RecordingTextField editMax;
    RecordingTextField editElevation;
    FakeSlider trackBarMin{0, 3500};
    FakeSlider trackBarMax{0, 3500};
    FakeSlider trackBarSlice{0, 1000};
    FakeEventPump events;
    FakeSweepPace pace;

    platform::StatisticsControls Statistics() {
        return {editMin, editMax, trackBarMin, trackBarMax, events, chart};
    }
    platform::SweepControls Sweep() { return {map, editElevation, progress, events, pace}; }
};

}  // namespace fakes
