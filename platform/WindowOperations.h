#pragma once

// The few window operations that the commands use. They are plain interfaces so that the
// commands build and test without a display: window/ implements them on Qt, tests/ records them.
// A command takes the ones it uses; only the statistics command and the sweeps, which use
// several, take them bundled.

#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/Color.h"
#include "platform/PixelRows.h"

namespace platform {

// The pixels of the map, x to the right and y downwards from the top-left corner.
class MapSurface {
  public:
    virtual ~MapSurface() = default;
    virtual void SetPixel(int x, int y, Color color) = 0;
    // Sets the pixels of the rectangle `width` pixels wide whose top-left corner is (left, top)
    // to the given colours, row after row, as that many SetPixel calls would. A whole column is
    // a block one pixel wide.
    virtual void SetBlock(int left, int top, int width, std::span<const Color> rows) = 0;
    // Hands `draw` the rectangle `width` x `height` at (left, top), which it must write whole,
    // and then shows it: one pass, with no picture between. A surface that keeps its pixels in
    // memory hands over its own; by default `draw` fills a picture of colours for SetBlock.
    virtual void DrawInPlace(int left, int top, int width, int height,
                             const std::function<void(const PixelRows&)>& draw) {
        std::vector<Color> picture(static_cast<std::size_t>(width) *
                                   static_cast<std::size_t>(height));
        draw(PixelRows{picture.data(), width, StoreAsIs});
        SetBlock(left, top, width, picture);
    }
};

// The histogram panel: a pen that moves and draws lines, and text. Anything outside the panel
// is clipped by the surface.
class ChartSurface {
  public:
    virtual ~ChartSurface() = default;
    virtual void MoveTo(int x, int y) = 0;
    // Draws from the pen to (x, y), the end point excluded, and leaves the pen there.
    virtual void LineTo(int x, int y) = 0;
    // Writes the text with its top-left corner at (x, y) on an opaque box.
    virtual void TextOut(int x, int y, std::string_view text) = 0;
};

class ProgressBar {
  public:
    virtual ~ProgressBar() = default;
    virtual void SetMax(int max) = 0;
    virtual void SetPosition(int position) = 0;
};

class TextField {
  public:
    virtual ~TextField() = default;
    virtual void SetText(std::string_view text) = 0;
};

// A track bar. SetPosition clamps into the bar's range and, when the clamped position differs
// from the current one, runs the bar's change handler before it returns.
class Slider {
  public:
    virtual ~Slider() = default;
    virtual int Position() const = 0;
    virtual void SetPosition(int position) = 0;
};

// Handles every pending window event, then returns. Any handler may run inside it.
class EventPump {
  public:
    virtual ~EventPump() = default;
    virtual void ProcessMessages() = 0;
};

// Keeps each level of a sweep on the screen for a moment before the next one is drawn,
// handling window events while it waits, so that any handler may run inside it.
class SweepPace {
  public:
    virtual ~SweepPace() = default;
    virtual void HoldLevel() = 0;
};

// What the statistics command touches: the range fields and sliders, the pump and the chart.
struct StatisticsControls {
    TextField& EditMin;
    TextField& EditMax;
    Slider& TrackBarMin;
    Slider& TrackBarMax;
    EventPump& Events;
    ChartSurface& Chart;
};

// What a sweep touches: the map, the elevation field, the progress bar, the pump, the pace.
struct SweepControls {
    MapSurface& Map;
    TextField& EditElevation;
    ProgressBar& ProgressBar1;
    EventPump& Events;
    SweepPace& Pace;
};

}  // namespace platform
