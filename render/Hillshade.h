#pragma once

#include "data/ElevationState.h"
#include "platform/WindowOperations.h"

namespace render {

// Where the light comes from, as the step from a cell's neighbour nearer the sun to the cell,
// one of -1, 0, 1 on each axis: (1, 1) for a sun at the upper left. A cell is shaded by the rise
// from that neighbour to the neighbour on the cell's other side.
struct SunDirection {
    int stepX;
    int stepY;

    static const SunDirection UpperLeft;
    static const SunDirection UpperRight;
};
inline constexpr SunDirection SunDirection::UpperLeft{1, 1};
inline constexpr SunDirection SunDirection::UpperRight{-1, 1};

// Shades each inner cell by the rise away from the sun, times `reliefScale`, through the gray
// ramp over a span of ShadeSpan with flat ground at FlatShadeOffset. The scale brings ground of
// another cell size or vertical unit to the rise it would have as 30 m cells in metres (a grid
// file's, scale 1); a scaled rise is rounded. A cell without data shows the background, and a
// neighbour without data counts as the cell's own elevation. The outermost ring of pixels is
// left as it was. Sets GrayMode while it draws and clears it at the end; neither moves the
// progress bar nor processes window events.
inline constexpr std::int64_t ShadeSpan = 200;
inline constexpr std::int64_t FlatShadeOffset = 30;
void RenderHillshade(data::ElevationState& state, platform::MapSurface& map, SunDirection sun,
                     double reliefScale = 1);

}  // namespace render
