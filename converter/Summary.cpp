/*
 * Turns a ConversionReport into summary lines. The first line describes the conversion. Warnings
 * may follow for a picture-like source, for clamped values, and at most one for elevations the
 * viewer handles poorly.
 */
#include "converter/Summary.h"

#include <cstdio>

#include "data/ElevationState.h"
#include "data/FormattedText.h"

namespace converter {
namespace {

// The viewer's own limits (its histogram and sweeps, its range sliders).
constexpr int kSweepTop = data::SweepTop;
constexpr int kSliderTop = data::RangeSliderMaximum;

using data::Formatted;

std::string WhatWasWritten(const ConversionReport& r) {
    std::string line = Formatted("%d x %d pixels -> %d x %d cells of %.4g x %.4g %s (%s)",
                                 r.pixelColumns, r.pixelRows, r.plan.columns, r.plan.rows,
                                 r.cellWidth, r.cellHeight, r.unit.c_str(), r.resampling.c_str());
    if (r.plan.columns < GridColumns || r.plan.rows < GridRows) {
        line += Formatted(", from the top left; the rest of the %d x %d grid is 0", GridColumns,
                          GridRows);
    }
    line += Formatted("; elevations %d to %d; %lld no-data cells became 0", r.lowest, r.highest,
                      static_cast<long long>(r.noDataCells));
    return line;
}

std::string Warning(const ConversionReport& r, double scaleFactor) {
    // The checks run in order and the first that applies wins: every elevation missing, then a
    // range that starts above the sweeps, then only a top above the sliders.
    if (r.highest <= 0) {
        return "warning: every elevation is at or below 0, which the viewer shows as missing; "
               "-offset moves them up";
    }
    const std::string feet =
        scaleFactor == 1 ? "; in feet, -scale_factor 0.3048 makes them metres" : "";
    if (r.lowest >= kSweepTop) {
        // The suggested offset is the lowest elevation rounded down to hundreds: a lowest of 2345
        // gives -offset -2300, which moves it to 45.
        const int down = r.lowest / 100 * 100;
        return Formatted(
                   "warning: elevations %d to %d: the viewer's histogram and Flood and Raze "
                   "cover 0 to %d and its range sliders stop at %d; -offset -%d moves them "
                   "down",
                   r.lowest, r.highest, kSweepTop, kSliderTop, down) +
               feet;
    }
    if (r.highest > kSliderTop) {
        return Formatted("warning: elevations up to %d: the viewer's range sliders stop at %d",
                         r.highest, kSliderTop) +
               feet;
    }
    return {};
}

}  // namespace

std::vector<std::string> Summary(const ConversionReport& report, double scaleFactor) {
    std::vector<std::string> lines{WhatWasWritten(report)};
    if (report.pictureWarning) {
        lines.push_back("warning: " + *report.pictureWarning);
    }
    if (report.clampedCells > 0) {
        lines.push_back(Formatted("%lld values did not fit in 32 bits and were clamped",
                                  static_cast<long long>(report.clampedCells)));
    }
    // When every cell of the plan was no-data, no elevation warning is added.
    const bool anyData =
        report.noDataCells < static_cast<long long>(report.plan.columns) * report.plan.rows;
    if (const std::string warning = Warning(report, scaleFactor); anyData && !warning.empty()) {
        lines.push_back(warning);
    }
    return lines;
}

}  // namespace converter
