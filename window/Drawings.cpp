// The map's drawings, as one table, and the functions that draw them.

#include <QKeySequence>
#include <QMenu>
#include <algorithm>
#include <array>

#include "render/ElevationBands.h"
#include "render/ElevationRendering.h"
#include "render/RampColor.h"
#include "render/SteadyGray.h"
#include "ui_Unit1.h"
#include "window/Unit1.h"

namespace window {
namespace {

// Level 0 is drawn as the background, never as black, so a cell given 0 by the level functions
// below looks like ground with no data; levels 1 to 255 are grays.
platform::Color Gray(std::uint8_t level) {
    return level == 0 ? platform::Background : platform::MakeColor(level, level, level);
}

// A colour darkened by a shade of 1..255 (255 leaves it as it is).
platform::Color Multiplied(platform::Color color, std::uint8_t shade) {
    // The product is taken in int before dividing, so it cannot wrap: component 200 with shade 128
    // gives 25600 / 255 = 100, rounded down; shade 255 gives the component back unchanged.
    const auto times = [shade](std::uint8_t component) {
        return static_cast<std::uint8_t>(component * shade / 255);
    };
    return platform::MakeColor(times(platform::RedOf(color)), times(platform::GreenOf(color)),
                               times(platform::BlueOf(color)));
}

// The slope's ramp: light on flat ground, darker as it steepens, darkest from SteepestSlope on.
constexpr float kSteepestSlope = 60;
// Interpolates linearly between the two stops around the angle, channel by channel.
platform::Color SlopeColor(float degrees) {
    struct Stop {
        float degrees;
        std::array<int, 3> rgb;
    };
    static constexpr Stop kStops[] = {{0, {255, 255, 229}},
                                      {20, {254, 196, 79}},
                                      {40, {204, 76, 2}},
                                      {kSteepestSlope, {76, 20, 4}}};
    // Angles below 0 take the first stop's colour and angles above 60 take the last stop's colour.
    const float at = std::clamp(degrees, 0.0f, kSteepestSlope);
    // The search starts at the second stop and stops before the last, so when nothing matches it
    // returns the last stop. Upper is therefore never the first stop, and upper - 1 always exists.
    // For 30 degrees, 20 fails and 40 matches.
    const Stop* upper = std::find_if(std::begin(kStops) + 1, std::end(kStops) - 1,
                                     [at](const Stop& stop) { return at <= stop.degrees; });
    const Stop& lower = *(upper - 1);
    // For 30 degrees, t = (30 - 20) / (40 - 20) = 0.5. Red is 254 + 0.5 × (204 − 254) = 229, green
    // is 136, and blue is 79 − 38.5 = 40.5, which lround makes 41.
    const float t = (at - lower.degrees) / (upper->degrees - lower.degrees);
    const auto mix = [t, &lower, upper](int i) {
        return static_cast<std::uint8_t>(std::lround(lower.rgb[static_cast<std::size_t>(i)] +
                                                     t * (upper->rgb[static_cast<std::size_t>(i)] -
                                                          lower.rgb[static_cast<std::size_t>(i)])));
    };
    return platform::MakeColor(mix(0), mix(1), mix(2));
}

}  // namespace

// Ctrl+L lies outside Ctrl+1..9, so it does not clash with any drawing's shortcut.
const QKeyCombination TForm1::kLightDialogKey = Qt::CTRL | Qt::Key_L;

// Each drawing is one row of this table: its kind, two texts, whether it belongs in the relief
// menu, its shortcut and the member that draws it. The row order is the menus' order, and the
// static array outlives every span handed out.
std::span<const TForm1::DrawingKind> TForm1::DrawingKinds() {
    static const DrawingKind kKinds[] = {
        {Drawing::Color, "Colour", "Colour", false, Qt::CTRL | Qt::Key_1, &TForm1::DrawColor},
        {Drawing::Gray, "Gray", "Gray", false, Qt::CTRL | Qt::Key_2, &TForm1::DrawGray},
        {Drawing::ContourBand, "Contour band", "Contour band", false, Qt::CTRL | Qt::Key_3,
         &TForm1::DrawContourBand},
        {Drawing::SunUpperLeft, "Sun UL", "Sun from the upper left", true, Qt::CTRL | Qt::Key_4,
         &TForm1::DrawSunUpperLeft},
        {Drawing::SunUpperRight, "Sun UR", "Sun from the upper right", true, Qt::CTRL | Qt::Key_5,
         &TForm1::DrawSunUpperRight},
        {Drawing::LightFromAllSides, "Light from all sides", "Light from all sides", true,
         Qt::CTRL | Qt::Key_6, &TForm1::DrawLightFromAllSides},
        {Drawing::ColorOverRelief, "Colour over relief", "Colour over relief", true,
         Qt::CTRL | Qt::Key_7, &TForm1::DrawColorOverRelief},
        {Drawing::Slope, "Slope", "Slope", true, Qt::CTRL | Qt::Key_8, &TForm1::DrawSlope},
        {Drawing::ChosenLight, "Chosen light", "Shade in the chosen light", true,
         Qt::CTRL | Qt::Key_9, &TForm1::DrawChosenLight},
    };
    return kKinds;
}

// A kind missing from the table is ignored and leaves lastDrawing_ as it was. The drawing is
// recorded before it is drawn, so TakeLight sees it even while drawing.
void TForm1::Draw(Drawing drawing) {
    const auto kinds = DrawingKinds();
    const auto kind = std::find_if(kinds.begin(), kinds.end(), [drawing](const DrawingKind& k) {
        return k.drawing == drawing;
    });
    if (kind == kinds.end()) {
        return;
    }
    lastDrawing_ = drawing;
    (this->*kind->draw)();
}

// Each row goes to the relief menu or the main menu by its flag. Its action calls DrawCommand
// rather than Draw. The Light... item is always added last in the relief menu, after a separator.
void TForm1::AddDrawingsTo(QMenu& menu, QMenu& relief) {
    for (const DrawingKind& kind : DrawingKinds()) {
        QAction* action = (kind.relief ? relief : menu)
                              .addAction(QLatin1String(kind.menuText), this,
                                         [this, drawing = kind.drawing] { DrawCommand(drawing); });
        action->setShortcut(QKeySequence(kind.key));
    }
    relief.addSeparator();
    relief.addAction(QStringLiteral("Light..."), this, &TForm1::ShowLightDialog)
        ->setShortcut(kLightDialogKey);
}

// The dialog is made once and then kept. Each opening loads it with the current light_ and brings
// it to the front.
void TForm1::ShowLightDialog() {
    if (lightDialog_ == nullptr) {
        lightDialog_ =
            new LightDialog(this, [this](const render::Light& light) { TakeLight(light); });
    }
    lightDialog_->Show(light_);
    lightDialog_->show();
    lightDialog_->raise();
}

// The map follows the light: a drawing lit by the chosen light is drawn again in it; any other
// gives way to the shade in the chosen light.
void TForm1::TakeLight(const render::Light& light) {
    // For example, when the last drawing was Slope, a new light switches the map to Chosen light.
    // After Light from all sides, the map is drawn again in that same drawing with the new light.
    light_ = light;
    const bool lit = lastDrawing_ == Drawing::ChosenLight ||
                     lastDrawing_ == Drawing::LightFromAllSides ||
                     lastDrawing_ == Drawing::ColorOverRelief;
    DrawCommand(lit ? lastDrawing_ : Drawing::ChosenLight);
}

// "   Slope 23° SW" for a cell with data of an open file: the slope in whole degrees and the
// way it faces (none on flat ground).
std::string TForm1::SlopeText(int x, int y) {
    // With no open source there is nothing under the pointer, so the readout gets no slope text.
    if (opening_.Origin().source.empty()) {
        return {};
    }
    const render::ReliefGround& ground = relief_.Ground(state_.ElevationGrid, false);
    const std::optional<MapRelief::LatticeCell> cell = relief_.LatticeCellOf(x, y);
    const std::optional<render::SlopeAndAspect> at =
        cell ? render::SlopeAt(ground, cell->x, cell->y) : std::nullopt;
    // A point outside the lattice, or a cell the slope function gives no value for, adds no text.
    if (!at) {
        return {};
    }
    // The slope is rounded to whole degrees, so 23.4 shows as 23°.
    std::string text = "   Slope " + std::to_string(std::lround(at->slope)) + "\u00b0";
    if (at->aspect) {
        text += std::string(" ") + render::CompassWord(*at->aspect);
    }
    return text;
}

void TForm1::DrawColor() {
    render::RenderElevation(state_, *ui_->Surface, progressBar_);
}

// A grid file keeps its banded gray; a raster's rises steadily from black to white.
void TForm1::DrawGray() {
    // The raster case returns early; only a grid file takes the banded path in gray.
    if (opening_.Origin().IsRaster()) {
        render::RenderSteadyGray(state_, *ui_->Surface);
        return;
    }
    RenderInGray([this] { render::RenderElevation(state_, *ui_->Surface, progressBar_); });
}

void TForm1::DrawContourBand() {
    RenderInGray([this] { render::ShowContourBand(state_, *ui_->Surface, progressBar_, events_); });
}

void TForm1::DrawSunUpperLeft() {
    if (!opening_.Origin().IsRaster()) {
        ShadeRelief(render::SunDirection::UpperLeft);
        return;
    }
    // For a raster, the sun is set into light_ itself and drawn as the chosen light, so the Light
    // dialog opens next with azimuth 315 and altitude 45.
    light_.azimuth = 315;
    light_.altitude = 45;
    DrawChosenLight();
}

void TForm1::DrawSunUpperRight() {
    if (!opening_.Origin().IsRaster()) {
        ShadeRelief(render::SunDirection::UpperRight);
        return;
    }
    light_.azimuth = 45;
    light_.altitude = 45;
    DrawChosenLight();
}

// The levels are indexed by the lattice index that Paint hands its callback, one level per painted
// cell.
void TForm1::DrawChosenLight() {
    const std::vector<std::uint8_t> levels =
        render::HillshadeLevels(relief_.Ground(state_.ElevationGrid), light_);
    relief_.Paint(*ui_->Surface, [&levels](int index, int, int) {
        return Gray(levels[static_cast<std::size_t>(index)]);
    });
}

void TForm1::DrawLightFromAllSides() {
    const std::vector<std::uint8_t> levels =
        render::AllSidesLevels(relief_.Ground(state_.ElevationGrid), light_);
    relief_.Paint(*ui_->Surface, [&levels](int index, int, int) {
        return Gray(levels[static_cast<std::size_t>(index)]);
    });
}

void TForm1::DrawColorOverRelief() {
    const std::vector<std::uint8_t> levels =
        render::HillshadeLevels(relief_.Ground(state_.ElevationGrid), light_);
    const std::int64_t rangeMin = state_.RangeMin;
    // Both ends are widened to 64 bits before subtracting, so a span as wide as the whole type
    // does not overflow; the cell's offset below is likewise taken in 64 bits.
    const render::RampPalette palette(std::int64_t{state_.RangeMax} - rangeMin, false);
    const data::ElevationGridCells& grid = state_.ElevationGrid;
    relief_.Paint(*ui_->Surface, [&](int index, int x, int y) {
        const std::uint8_t shade = levels[static_cast<std::size_t>(index)];
        // Where the relief level is 0 the cell stays background; elsewhere the elevation colour is
        // darkened by the shade.
        return shade == 0 ? platform::Background
                          : Multiplied(palette(grid(x, y) - rangeMin), shade);
    });
}

void TForm1::DrawSlope() {
    const std::vector<std::optional<float>> slopes =
        render::SlopeDegrees(relief_.Ground(state_.ElevationGrid), 1);
    relief_.Paint(*ui_->Surface, [&slopes](int index, int, int) {
        const std::optional<float> slope = slopes[static_cast<std::size_t>(index)];
        // Cells with no slope value are painted as background.
        return slope ? SlopeColor(*slope) : platform::Background;
    });
}

}  // namespace window
