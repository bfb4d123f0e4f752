#include "render/ElevationBands.h"

#include "data/Decimal.h"
#include "render/ElevationIndex.h"
#include "render/ElevationRendering.h"

namespace render {
namespace {

constexpr int kSweepTop = 1500;
constexpr int kSweepStep = 2;
constexpr int kProgressMaxAtRest = data::ProgressMaximumAtRest;
constexpr std::int64_t kContourHalfWidth = 50;

// The levels that sweeps reach, with a margin; other elevations are painted by a full scan,
// which only an odd nesting of commands (a level pushed outside 0..1500) ever asks for.
constexpr std::int32_t kIndexLow = -8;
constexpr std::int32_t kIndexHigh = kSweepTop + 8;

// Paints the pixel of the cell with index x * 563 + y.
void PaintCell(platform::MapSurface& map, std::size_t cell, platform::Color color) {
    map.SetPixel(static_cast<int>(cell / data::GridRows), static_cast<int>(cell % data::GridRows),
                 color);
}

void PaintElevation(const data::ElevationGridCells& grid, const ElevationIndex& index,
                    platform::MapSurface& map, std::int64_t elevation, platform::Color color) {
    if (index.Covers(elevation)) {
        for (const std::uint32_t cell : index.CellsAt(elevation)) {
            PaintCell(map, cell, color);
        }
        return;
    }
    const auto cells = grid.Cells();
    for (std::size_t cell = 0; cell < cells.size(); ++cell) {
        if (cells[cell] == elevation) {
            PaintCell(map, cell, color);
        }
    }
}

struct SweepDirection {
    int start;
    int step;
    int firstBandOffset;  // the band is this elevation relative to the level, and the next one
    platform::Color color;
    bool (*goesOn)(int level);
    int (*progressAt)(int level);
};

void Sweep(data::ElevationState& state, const platform::SweepControls& window,
           const SweepDirection& direction) {
    window.ProgressBar1.SetMax(kSweepTop);
    state.CurrentElevation = direction.start;
    ElevationIndex index(kIndexLow, kIndexHigh);
    while (direction.goesOn(state.CurrentElevation)) {
        // Events processed at the previous level may have replaced the grid.
        index.Refresh(state.ElevationGrid);
        const std::int64_t band = std::int64_t{state.CurrentElevation} + direction.firstBandOffset;
        PaintElevation(state.ElevationGrid, index, window.Map, band, direction.color);
        PaintElevation(state.ElevationGrid, index, window.Map, band + 1, direction.color);
        window.EditElevation.SetText(data::ToDecimal(state.CurrentElevation));
        window.ProgressBar1.SetPosition(direction.progressAt(state.CurrentElevation));
        window.Events.ProcessMessages();
        window.Pace.HoldLevel();
        state.CurrentElevation += direction.step;
    }
    window.ProgressBar1.SetPosition(0);
    window.ProgressBar1.SetMax(kProgressMaxAtRest);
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
            if (value > center - kContourHalfWidth && value < center + kContourHalfWidth) {
                map.SetPixel(x, y, platform::Yellow);
            }
        }
        events.ProcessMessages();
    }
}

void FloodSweep(data::ElevationState& state, const platform::SweepControls& window) {
    Sweep(state, window,
          {0, kSweepStep, -2, platform::Blue, [](int level) { return level < kSweepTop; },
           [](int level) { return level; }});
}

void RazeSweep(data::ElevationState& state, const platform::SweepControls& window) {
    Sweep(state, window,
          {kSweepTop, -kSweepStep, 1, platform::Red, [](int level) { return level > 0; },
           [](int level) { return kSweepTop - level; }});
}

}  // namespace render
