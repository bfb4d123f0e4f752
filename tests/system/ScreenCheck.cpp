// Checks one screenshot of the real viewer against what the libraries compute. It replays the
// steps of the tour so far on the libraries (the map in memory, the chart as drawn or cleared)
// and compares the map and the chart panel of the screenshot pixel for pixel. The sliders and
// the other controls are left out. On a mismatch it saves the actual picture, the expected one
// and a diff (red where they differ) beside ARTIFACT_STEM.
//
// Usage: screen_check GRID SCALE SCREENSHOT.png ARTIFACT_STEM STEP...
// Steps: open clear gray color sunul sunur flood raze band:ELEVATION clear-during-flood

#include <QColor>
#include <QImage>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/ChartGeometry.h"
#include "data/ElevationStatistics.h"
#include "data/GridFileReader.h"
#include "platform/MemoryMapSurface.h"
#include "render/ElevationBands.h"
#include "render/ElevationRendering.h"
#include "render/Hillshade.h"

namespace {

// Not a 24-bit colour: a pixel that nothing has drawn since the last Clear.
constexpr platform::Color kBare = 0xFF000000u;

// The chart panel in the window's scaled units; the scale labels fill its first columns.
constexpr QRect kChartPanel(696, 32, 105, 513);
constexpr int kLabelColumns = 40;

class Quiet final : public platform::ProgressBar,
                    public platform::TextField,
                    public platform::EventPump,
                    public platform::SweepPace {
  public:
    void SetMax(int) override {}
    void SetPosition(int) override {}
    void SetText(std::string_view) override {}
    void ProcessMessages() override {}
    void HoldLevel() override {}
};

// What the window should show after the steps so far.
struct Expected {
    std::unique_ptr<data::ElevationState> state = std::make_unique<data::ElevationState>();
    platform::MemoryMapSurface map{data::GridColumns, data::GridRows, kBare};
    bool chartDrawn = false;
    // After Clear during a Flood: the blue cells must be every cell from some level up.
    bool clearedDuringFlood = false;
};

bool Replay(Expected& e, const std::string& grid, const std::string& step) {
    Quiet quiet;
    const platform::SweepControls sweep{e.map, quiet, quiet, quiet, quiet};
    auto& state = *e.state;
    if (step == "open") {
        data::ReadElevationGridFile(grid, state, quiet);
        data::ComputeElevationStatistics(state);
        render::RenderElevation(state, e.map, quiet);
        e.chartDrawn = true;
    } else if (step == "clear") {
        e.map = platform::MemoryMapSurface(data::GridColumns, data::GridRows, kBare);
        e.chartDrawn = false;
    } else if (step == "gray" || step == "color") {
        state.GrayMode = step == "gray";
        render::RenderElevation(state, e.map, quiet);
        state.GrayMode = false;
    } else if (step == "sunul") {
        render::RenderHillshade(state, e.map, render::SunDirection::UpperLeft);
    } else if (step == "sunur") {
        render::RenderHillshade(state, e.map, render::SunDirection::UpperRight);
    } else if (step == "flood") {
        render::FloodSweep(state, sweep);
    } else if (step == "raze") {
        render::RazeSweep(state, sweep);
    } else if (step.rfind("band:", 0) == 0) {
        state.CurrentElevation = std::stoi(step.substr(5));
        state.GrayMode = true;
        render::ShowContourBand(state, e.map, quiet, quiet);
        state.GrayMode = false;
    } else if (step == "clear-during-flood") {
        e.clearedDuringFlood = true;
        e.chartDrawn = false;
    } else {
        return false;
    }
    return true;
}

QRgb ToRgb(platform::Color c, QRgb bare) {
    return c == kBare ? bare : qRgb(platform::RedOf(c), platform::GreenOf(c), platform::BlueOf(c));
}

// The lowest elevation painted blue, when every blue cell and only blue or bare cells remain.
std::optional<std::int32_t> LowestBlue(const Expected& e, const QImage& shot) {
    std::optional<std::int32_t> lowest;
    for (int x = 0; x < data::GridColumns; ++x) {
        for (int y = 0; y < data::GridRows; ++y) {
            if (shot.pixel(x, y) == qRgb(0, 0, 255)) {
                const std::int32_t v = e.state->ElevationGrid(x, y);
                lowest = lowest ? std::min(*lowest, v) : v;
            }
        }
    }
    return lowest;
}

QRgb ExpectedMapPixel(const Expected& e, std::optional<std::int32_t> floodFrom, int x, int y,
                      QRgb bare) {
    if (e.clearedDuringFlood) {
        const std::int32_t v = e.state->ElevationGrid(x, y);
        return floodFrom && v >= *floodFrom && v <= 1497 ? qRgb(0, 0, 255) : bare;
    }
    return ToRgb(e.map.Pixel(x, y), bare);
}

// For each device row of the chart, the longest of its bars.
std::vector<int> BarLengths(const data::ElevationState& state, int rows) {
    std::vector<int> longest(static_cast<std::size_t>(rows), 0);
    for (int elevation = 0; elevation < data::ChartElevations; ++elevation) {
        const int row = data::ChartRow(elevation);
        if (row >= 0 && row < rows) {
            auto& bar = longest[static_cast<std::size_t>(row)];
            bar = std::max(bar, data::ChartBarLength(
                                    state.ElevationHistogram[static_cast<std::size_t>(elevation)]));
        }
    }
    return longest;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr, "usage: %s GRID SCALE SCREENSHOT.png ARTIFACT_STEM STEP...\n",
                     argv[0]);
        return 2;
    }
    const std::string grid = argv[1];
    const double scale = std::stod(argv[2]);
    const QImage shot =
        QImage(QString::fromLocal8Bit(argv[3])).convertToFormat(QImage::Format_RGB32);
    const QString stem = QString::fromLocal8Bit(argv[4]);
    Expected e;
    for (int i = 5; i < argc; ++i) {
        if (!Replay(e, grid, argv[i])) {
            std::fprintf(stderr, "unknown step %s\n", argv[i]);
            return 2;
        }
    }
    const QRect chart =
        QRectF(QPointF(kChartPanel.topLeft()) * scale, QSizeF(kChartPanel.size()) * scale).toRect();
    if (shot.width() <= chart.right() ||
        shot.height() <= std::max(chart.bottom(), data::GridRows)) {
        std::fprintf(stderr, "the screenshot is too small: %dx%d\n", shot.width(), shot.height());
        return 1;
    }
    const QRgb bare = shot.pixel(496, 4);  // the window's background, beside the map
    const std::optional<std::int32_t> floodFrom =
        e.clearedDuringFlood ? LowestBlue(e, shot) : std::nullopt;
    const std::vector<int> bars = BarLengths(*e.state, chart.height());

    QImage expected = shot.copy();
    QImage diff(shot.size(), QImage::Format_RGB32);
    diff.fill(Qt::white);
    long differing = 0;
    QRect where;
    const auto check = [&](int x, int y, QRgb want) {
        expected.setPixel(x, y, want);
        if (shot.pixel(x, y) != want) {
            ++differing;
            where |= QRect(x, y, 1, 1);
            diff.setPixel(x, y, qRgb(255, 0, 0));
        }
    };
    for (int y = 0; y < data::GridRows; ++y) {
        for (int x = 0; x < data::GridColumns; ++x) {
            check(x, y, ExpectedMapPixel(e, floodFrom, x, y, bare));
        }
    }
    for (int y = 0; y < chart.height(); ++y) {
        for (int x = e.chartDrawn ? static_cast<int>(kLabelColumns * scale) : 0; x < chart.width();
             ++x) {
            const bool bar = e.chartDrawn && x < bars[static_cast<std::size_t>(y)];
            check(chart.x() + x, chart.y() + y, bar ? qRgb(0, 0, 0) : bare);
        }
    }
    if (e.clearedDuringFlood && (!floodFrom || *floodFrom <= e.state->RangeMin)) {
        std::fprintf(stderr, "Clear did not come in the middle of the Flood (lowest blue: %d)\n",
                     floodFrom.value_or(-1));
        return 1;
    }
    if (differing == 0) {
        std::printf("%s: the map and the chart match, 0 pixels differ\n", qPrintable(stem));
        return 0;
    }
    shot.save(stem + QStringLiteral("-actual.png"));
    expected.save(stem + QStringLiteral("-expected.png"));
    diff.save(stem + QStringLiteral("-diff.png"));
    std::fprintf(stderr,
                 "%s: %ld pixels differ within (%d, %d) to (%d, %d); see "
                 "%s-{actual,expected,diff}.png\n",
                 qPrintable(stem), differing, where.left(), where.top(), where.right(),
                 where.bottom(), qPrintable(stem));
    return 1;
}
