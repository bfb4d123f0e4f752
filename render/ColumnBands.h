#pragma once

#include <algorithm>
#include <array>
#include <span>
#include <type_traits>

#include "data/ElevationState.h"
#include "platform/WindowOperations.h"

namespace render {

// Draws the columns left .. right - 1 over the rows top .. top + height - 1 (at most a grid's
// height), each pixel in colorAt(x, y), and calls columnDrawn(x) once column x is on the map.
//
// The grid runs down its columns and the screen's picture along its rows. The columns are
// drawn in bands, turned into rows here, so that the picture is written a cache line at a time
// rather than a pixel per line.
template <typename ColorAt, typename ColumnDrawn>
void DrawColumnsInBands(platform::MapSurface& map, int left, int right, int top, int height,
                        const ColorAt& colorAt, const ColumnDrawn& columnDrawn) {
    constexpr int kBand = 16;
    std::array<platform::Color, std::size_t{kBand} * data::GridRows> band;
    for (int bandLeft = left; bandLeft < right; bandLeft += kBand) {
        const int width = std::min(kBand, right - bandLeft);
        platform::Color* out = band.data();
        const auto fillRows = [&](auto bandWidth) {
            for (int y = top; y < top + height; ++y) {
                for (int x = bandLeft; x < bandLeft + bandWidth; ++x) {
                    *out++ = colorAt(x, y);
                }
            }
        };
        if (width == kBand) {
            fillRows(std::integral_constant<int, kBand>{});  // a fixed count: unrolled
        } else {
            fillRows(width);
        }
        map.SetBlock(bandLeft, top, width, std::span(band.data(), out));
        for (int x = bandLeft; x < bandLeft + width; ++x) {
            columnDrawn(x);
        }
    }
}

}  // namespace render
