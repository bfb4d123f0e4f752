#include "render/ElevationBands.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "fakes/RecordingWindow.h"
#include "render/ElevationRendering.h"

namespace {

using platform::Color;

class ElevationBands : public testing::Test {
  protected:
    // One cell for each listed elevation, in column 0 from the top; the rest hold `rest`.
    void Place(const std::vector<std::int32_t>& elevations, std::int32_t rest = 5000) {
        auto cells = state->ElevationGrid.Overwrite();
        std::fill(cells.begin(), cells.end(), rest);
        for (std::size_t i = 0; i < elevations.size(); ++i) {
            cells[i] = elevations[i];
        }
    }
    Color At(int y) const { return window.map.image.Pixel(0, y); }
    // The elevations whose cells ended up painted `color`.
    std::vector<std::int32_t> PaintedElevations(Color color) const {
        std::vector<std::int32_t> found;
        const auto cells = state->ElevationGrid.Cells();
        for (int x = 0; x < data::GridColumns; ++x) {
            for (int y = 0; y < data::GridRows; ++y) {
                if (window.map.image.Pixel(x, y) == color) {
                    found.push_back(cells[static_cast<std::size_t>(data::CellIndex(x, y))]);
                }
            }
        }
        std::sort(found.begin(), found.end());
        return found;
    }
    // Runs `event` at the pump that follows the sweep's level (or band's column) `at`.
    void AtPump(int at, std::function<void()> event) {
        window.events.onPump = [this, at, event, count = 0]() mutable {
            if (count++ == at) {
                event();
            }
        };
    }

    std::unique_ptr<data::ElevationState> state = std::make_unique<data::ElevationState>();
    fakes::RecordingWindow window;
    platform::SweepControls sweep = window.Sweep();
};

TEST_F(ElevationBands, ContourBandIsYellowStrictlyWithinFifty) {
    Place({449, 450, 451, 500, 549, 550, 551}, 0);
    state->CurrentElevation = 500;
    state->GrayMode = true;
    render::ShowContourBand(*state, window.map, window.progress, window.events);

    fakes::RecordingMap gray;
    fakes::RecordingProgressBar progress;
    render::RenderElevation(*state, gray, progress);
    for (int x = 0; x < data::GridColumns; ++x) {
        for (int y = 0; y < data::GridRows; ++y) {
            const std::int32_t v = state->ElevationGrid(x, y);
            const Color want = (v > 450 && v < 550) ? platform::Yellow : gray.image.Pixel(x, y);
            ASSERT_EQ(window.map.image.Pixel(x, y), want) << x << "," << y;
        }
    }
    EXPECT_EQ(PaintedElevations(platform::Yellow), (std::vector<std::int32_t>{451, 500, 549}));
    EXPECT_EQ(window.events.pumps, data::GridColumns);
    EXPECT_EQ(window.progress.position, 0);
}

TEST_F(ElevationBands, FloodPaintsBelowEachLevelUpTo1497) {
    Place({-3, -2, -1, 0, 1, 2, 700, 1497, 1498, 1499, 1500});
    render::FloodSweep(*state, sweep);

    EXPECT_EQ(PaintedElevations(platform::Blue),
              (std::vector<std::int32_t>{-2, -1, 0, 1, 2, 700, 1497}));
    EXPECT_EQ(At(0), fakes::kUnpainted);  // -3 and 1498 up keep what the map showed
    EXPECT_EQ(state->CurrentElevation, 1500);
    EXPECT_EQ(window.editElevation.text, "1498");
    EXPECT_EQ(window.editElevation.history.size(), 750u);
    EXPECT_EQ(window.events.pumps, 750);
    EXPECT_EQ(window.progress.positions[1], 2);
    EXPECT_EQ(window.progress.positions[749], 1498);
    EXPECT_EQ(window.progress.position, 0);
    EXPECT_EQ(window.progress.max, 500);
}

TEST_F(ElevationBands, RazePaintsAboveEachLevelDownTo3) {
    Place({0, 1, 2, 3, 4, 900, 1501, 1502, 1503});
    render::RazeSweep(*state, sweep);

    EXPECT_EQ(PaintedElevations(platform::Red), (std::vector<std::int32_t>{3, 4, 900, 1501, 1502}));
    EXPECT_EQ(state->CurrentElevation, 0);
    EXPECT_EQ(window.editElevation.text, "2");
    EXPECT_EQ(window.progress.positions[0], 0);
    EXPECT_EQ(window.progress.positions[749], 1498);
    EXPECT_EQ(window.progress.position, 0);
    EXPECT_EQ(window.progress.max, 500);
}

// What commands run inside a sweep's event processing do to it.
TEST_F(ElevationBands, SliderMovesTheFloodLevel) {
    Place({99, 100, 298, 299, 1497, 1498, 1499});
    AtPump(50, [this] { state->CurrentElevation = 299; });  // after level 100
    render::FloodSweep(*state, sweep);
    // Levels 0..100 paint up to 99; then odd levels 301..1499 paint 299..1498.
    EXPECT_EQ(PaintedElevations(platform::Blue), (std::vector<std::int32_t>{99, 299, 1497, 1498}));
    EXPECT_EQ(state->CurrentElevation, 1501);
}

TEST_F(ElevationBands, FloodInsideFloodStopsTheOuterAt1502) {
    Place({5});
    AtPump(10, [this] { render::FloodSweep(*state, sweep); });
    render::FloodSweep(*state, sweep);
    EXPECT_EQ(state->CurrentElevation, 1502);
    EXPECT_EQ(window.events.pumps, 11 + 750);
    EXPECT_EQ(window.progress.max, 500);
}

TEST_F(ElevationBands, RazeInsideFloodLetsTheOuterClimbAgainFrom2) {
    Place({1, 2, 3, 1502});
    AtPump(3, [this] { render::RazeSweep(*state, sweep); });  // after level 6
    render::FloodSweep(*state, sweep);
    // The inner Raze paints 3 and 1502 red and leaves the level at 0; the outer Flood then
    // climbs again from 2 and paints 3 blue once more.
    EXPECT_EQ(state->CurrentElevation, 1500);
    EXPECT_EQ(PaintedElevations(platform::Red), (std::vector<std::int32_t>{1502}));
    EXPECT_EQ(PaintedElevations(platform::Blue), (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_EQ(window.events.pumps, 4 + 750 + 749);
}

// A grid replaced while a sweep runs: later levels must see the new cells, never the old.
TEST_F(ElevationBands, GridReplacedDuringFloodIsSweptFromThen) {
    Place({10}, 1000);
    AtPump(250, [this] {  // after level 500
        auto cells = state->ElevationGrid.Overwrite();
        std::fill(cells.begin(), cells.end(), 20);
        cells[1] = 1200;
    });
    render::FloodSweep(*state, sweep);
    EXPECT_EQ(At(0), platform::Blue);  // 10, painted from the first grid at level 12
    EXPECT_EQ(At(1), platform::Blue);  // 1200, painted from the second grid at level 1202
    EXPECT_EQ(PaintedElevations(platform::Blue).size(), 2u);
}

TEST_F(ElevationBands, ColourCommandInsideAContourBandDrawsInGray) {
    Place({520}, 100);
    state->CurrentElevation = 500;
    state->GrayMode = true;
    AtPump(100, [this] {
        render::RenderElevation(*state, window.map, window.progress);
        state->CurrentElevation = 100;  // and the slider moves the band
    });
    render::ShowContourBand(*state, window.map, window.progress, window.events);

    fakes::RecordingMap gray;
    render::RenderElevation(*state, gray, window.progress);
    for (int x = 0; x < data::GridColumns; ++x) {
        for (int y = 0; y < data::GridRows; ++y) {
            // Columns up to 100 were redrawn in gray; later ones take the band around 100.
            const bool band = x > 100 && state->ElevationGrid(x, y) == 100;
            ASSERT_EQ(window.map.image.Pixel(x, y),
                      band ? platform::Yellow : gray.image.Pixel(x, y))
                << x << "," << y;
        }
    }
}

}  // namespace
