#pragma once

// The colour ramp computed for eight cells at a time from its seven segments, instead of looked
// up cell by cell in a table: on a whole grid the table's lookups, one load per cell that the
// processor cannot vectorise, cost more than the arithmetic.

#include <array>
#include <cstdint>
#include <optional>

#include "data/ElevationState.h"
#include "platform/PixelRows.h"

namespace render {

// RampColor(span, offset, grayMode) for one span, mode and pixel store, as arithmetic on the
// stored colour. Each segment of the ramp moves its components by +1, -1 or 0 a step, so a
// stored colour is `base + step * delta` within its segment, once the store is checked to keep
// that linear; the step comes from an exact multiply-and-shift in place of the division.
struct RampArithmetic {
    std::int32_t lowest;  // the elevation at offset 0
    std::int32_t span;    // the last offset; 1 or more
    std::uint32_t scale;  // offset * 1792 / span == (offset * scale) >> shift, for every offset
    int shift;
    bool splitScale;  // scale beyond 32-bit products with the offset, taken in two halves
    bool grayMode;
    // For each segment: in colour, the stored colour at its first step and its change a step;
    // in gray, the components' sum at its first step and its change a step.
    std::array<std::uint32_t, 8> base;
    std::array<std::uint32_t, 8> delta;
    std::uint32_t grayBlack;  // in gray, the stored black ...
    std::uint32_t grayStep;   // ... and the change a level
    std::uint32_t background;

    // The stored colour of `elevation`, as the vector code computes it; offsets outside the
    // span are clamped to its ends.
    std::uint32_t Colour(std::int32_t elevation) const;
};

// The ramp's arithmetic, or nothing when it cannot be exact: a span of 0 or less or beyond
// 65536, or a store that is not linear in the components.
std::optional<RampArithmetic> MakeRampArithmetic(std::int32_t lowest, std::int64_t span,
                                                 bool grayMode, platform::PixelStore store,
                                                 std::uint32_t background);

// Whether this processor has the vector instructions (AVX2) that make the arithmetic quicker
// than a table; without them DrawRampColours goes cell by cell, slower than the table.
bool VectorRampAvailable();

// Every cell of the grid into the rows, pixel (x, y) for cell (x, y), with the processor's
// vector instructions where it has them and cell by cell where not.
void DrawRampColours(const data::ElevationGridCells& grid, const RampArithmetic& ramp,
                     const platform::PixelRows& rows);

}  // namespace render
