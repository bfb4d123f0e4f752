#include "render/ElevationBands.h"

#include "data/Decimal.h"
#include "render/ElevationRendering.h"

namespace render {
namespace {

// Paints every cell with data whose elevation lies in low..low + count - 1, the band that one
// level of a sweep paints. Every cell is looked at, in storage order: a level takes a small
// part of its hold on the screen that way, and a handler run at the previous level may have
// replaced the grid.
void PaintBand(const data::ElevationGridCells& grid, platform::MapSurface& map, std::int64_t low,
               std::int64_t count, platform::Color color) {
    const auto cells = grid.Cells();
    const auto flags = grid.DataFlags();
    for (std::size_t cell = 0; cell < cells.size(); ++cell) {
        if (cells[cell] - low >= 0 && cells[cell] - low < count &&
            flags[cell] != data::CellHasNoData) {
            map.SetPixel(static_cast<int>(cell / data::GridRows),
                         static_cast<int>(cell % data::GridRows), color);
        }
    }
}

// One way of sweeping over the state's scale: where the level starts and how it steps, which
// side of it the band lies, and how far along the progress bar a level stands.
struct SweepDirection {
    bool rising;
    platform::Color color;

    int Start(const data::ElevationScale& scale) const {
        return rising ? scale.sweepBottom : scale.sweepTop;
    }
    int Step(const data::ElevationScale& scale) const {
        return rising ? scale.sweepStep : -scale.sweepStep;
    }
    bool GoesOn(const data::ElevationScale& scale, int level) const {
        return rising ? level < scale.sweepTop : level > scale.sweepBottom;
    }
    // The band's lowest elevation: just below a rising level, just above a falling one.
    std::int64_t BandLow(const data::ElevationScale& scale, int level) const {
        return rising ? std::int64_t{level} - scale.sweepStep : std::int64_t{level} + 1;
    }
    int ProgressAt(const data::ElevationScale& scale, int level) const {
        return rising ? level - scale.sweepBottom : scale.sweepTop - level;
    }
};

void Sweep(data::ElevationState& state, const platform::SweepControls& window,
           const SweepDirection& direction) {
    const data::ElevationScale scale = state.Scale;
    window.ProgressBar1.SetMax(scale.sweepTop - scale.sweepBottom);
    state.CurrentElevation = direction.Start(scale);
    while (direction.GoesOn(scale, state.CurrentElevation)) {
        PaintBand(state.ElevationGrid, window.Map, direction.BandLow(scale, state.CurrentElevation),
                  scale.sweepStep, direction.color);
        window.EditElevation.SetText(data::ToDecimal(state.CurrentElevation));
        window.ProgressBar1.SetPosition(direction.ProgressAt(scale, state.CurrentElevation));
        window.Events.ProcessMessages();
        window.Pace.HoldLevel();
        state.CurrentElevation += direction.Step(scale);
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
            if (value > center - ContourHalfWidth && value < center + ContourHalfWidth &&
                state.ElevationGrid.HasData(x, y)) {
                map.SetPixel(x, y, platform::Yellow);
            }
        }
        events.ProcessMessages();
    }
}

void FloodSweep(data::ElevationState& state, const platform::SweepControls& window) {
    Sweep(state, window, {true, platform::Blue});
}

void RazeSweep(data::ElevationState& state, const platform::SweepControls& window) {
    Sweep(state, window, {false, platform::Red});
}

}  // namespace render
