#include "render/ElevationBands.h"

#include "data/Decimal.h"
#include "render/ElevationRendering.h"

namespace render {
namespace {

// Paints every cell of elevation `low` or `low + 1`, the band that one level of a sweep paints.
// Every cell is looked at, in storage order: a level takes a small part of its hold on the
// screen that way, and a handler run at the previous level may have replaced the grid.
void PaintBand(const data::ElevationGridCells& grid, platform::MapSurface& map, std::int64_t low,
               platform::Color color) {
    const auto cells = grid.Cells();
    for (std::size_t cell = 0; cell < cells.size(); ++cell) {
        if (cells[cell] == low || cells[cell] == low + 1) {
            map.SetPixel(static_cast<int>(cell / data::GridRows),
                         static_cast<int>(cell % data::GridRows), color);
        }
    }
}

struct SweepDirection {
    int start;
    int step;
    int bandOffset;  // the band's lower elevation, from the level
    platform::Color color;
    bool (*goesOn)(int level);
    int (*progressAt)(int level);
};

void Sweep(data::ElevationState& state, const platform::SweepControls& window,
           const SweepDirection& direction) {
    window.ProgressBar1.SetMax(data::SweepTop);
    state.CurrentElevation = direction.start;
    while (direction.goesOn(state.CurrentElevation)) {
        PaintBand(state.ElevationGrid, window.Map,
                  std::int64_t{state.CurrentElevation} + direction.bandOffset, direction.color);
        window.EditElevation.SetText(data::ToDecimal(state.CurrentElevation));
        window.ProgressBar1.SetPosition(direction.progressAt(state.CurrentElevation));
        window.Events.ProcessMessages();
        window.Pace.HoldLevel();
        state.CurrentElevation += direction.step;
    }
    window.ProgressBar1.SetPosition(0);
    window.ProgressBar1.SetMax(data::ProgressMaximumAtRest);
}

}  // namespace

void ShowContourBand(data::ElevationState& state, platform::MapSurface& map,
                     platform::ProgressBar& progress, platform::EventPump& events) {
    RenderElevation(state, map, progress);
    for (int x = 0; x < data::GridColumns; ++x) {
        // Read for every column: a handler run by the previous column's events may move it.
        const std::int64_t center = state.CurrentElevation;
        for (int y = 0; y < data::GridRows; ++y) {
            const std::int64_t value = state.ElevationGrid(x, y);
            if (value > center - ContourHalfWidth && value < center + ContourHalfWidth) {
                map.SetPixel(x, y, platform::Yellow);
            }
        }
        events.ProcessMessages();
    }
}

void FloodSweep(data::ElevationState& state, const platform::SweepControls& window) {
    Sweep(state, window,
          {0, data::SweepStep, -2, platform::Blue, [](int level) { return level < data::SweepTop; },
           [](int level) { return level; }});
}

void RazeSweep(data::ElevationState& state, const platform::SweepControls& window) {
    Sweep(state, window,
          {data::SweepTop, -data::SweepStep, 1, platform::Red, [](int level) { return level > 0; },
           [](int level) { return data::SweepTop - level; }});
}

}  // namespace render
