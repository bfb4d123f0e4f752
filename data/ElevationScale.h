#pragma once

#include <cstdint>
#include <optional>

namespace data {

// The histogram's counters an elevation, and the chart's bottom row (as ElevationState.h and
// ChartGeometry.h give them, which include this header).
inline constexpr int kElevationCounters = 3500;
inline constexpr int kChartBottomRow = 500;

// The elevations that the window's controls and commands cover. A grid file keeps the fixed
// spans its format was made for; a raster is given spans that cover its own elevations, from
// its lowest to its highest.
struct ElevationScale {
    // The range sliders run from rangeLow to rangeHigh, a tick every rangeTick.
    int rangeLow;
    int rangeHigh;
    int rangeTick;
    // The elevation slider: position p stands for elevation sliceTop - p * slicePerPosition,
    // positions 0..slicePositions, a tick every sliceTick positions.
    int sliceTop;
    int slicePerPosition;
    int slicePositions;
    int sliceTick;
    // The histogram chart on the slider's scale: elevation e at row (sliceTop - e) / chartPerRow
    // (truncated), a label every chartLabelStep elevations from chartLabelLow up to sliceTop.
    int chartPerRow;
    int chartLabelLow;
    int chartLabelStep;
    // How the histogram counts: one counter an elevation from 0 (bars of 30 cells a pixel, the
    // longer bar showing where two share a row), or one counter a chart row (the fullest row
    // across the panel).
    bool histogramByRow;
    // Flood climbs from sweepBottom while below sweepTop, sweepStep at a time; Raze comes down.
    // Each level paints the sweepStep elevations beside it.
    int sweepBottom;
    int sweepTop;
    int sweepStep;
    // The statistics count 0 as missing, starting the minimum at MinimumStart (a grid file), or
    // take every cell with data as it is.
    bool zeroIsMissing;

    // The counter that elevation `value` adds to, when the histogram has one for it. Inline: the
    // statistics ask it for every cell.
    std::optional<int> HistogramCounter(std::int32_t value) const {
        if (!histogramByRow) {
            return value >= 0 && value < kElevationCounters ? std::optional(static_cast<int>(value))
                                                            : std::nullopt;
        }
        const std::int64_t below = std::int64_t{sliceTop} - value;
        const std::int64_t row = below / chartPerRow;
        return below >= 0 && row <= kChartBottomRow ? std::optional(static_cast<int>(row))
                                                    : std::nullopt;
    }
    // The elevation that position `position` of the elevation slider stands for.
    std::int32_t SliceElevation(int position) const;
};

// The fixed spans of a grid file.
ElevationScale GridFileScale();
// Spans that cover elevations `lowest` to `highest`; the chart's rows hold a whole number of
// elevations each (1, 2 or 5 times a power of ten, so that the labels fall on round numbers),
// and ~750 sweep levels cover them, as the grid file's do.
ElevationScale SpanScale(std::int32_t lowest, std::int32_t highest);

}  // namespace data
