/*
 * Walks a line of straight segments across a lattice of unit cells. Each segment's crossings of
 * whole columns and rows become fractions along it, merged into one ordered list, and each
 * interval between neighbouring fractions is one passage, its cell read from the interval's
 * middle. MostCellsCrossed bounds the count from the vertices alone.
 */
#include "origin/LineCells.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace origin {
namespace {

// The fractions of the way from `from` to `to` (0 < t < 1) where a whole number is crossed, in
// order.
void CrossingsAlong(double from, double to, std::vector<double>& fractions) {
    if (from == to) {
        return;
    }
    const double span = to - from;
    if (to > from) {
        // Starting past floor(from) skips a line the segment starts on, and `at < to` skips one it
        // ends on: 0.5 to 3.2 gives 1, 2 and 3, as fractions 0.5/2.7, 1.5/2.7 and 2.5/2.7.
        for (double at = std::floor(from) + 1; at < to; ++at) {
            fractions.push_back((at - from) / span);
        }
    } else {
        for (double at = std::ceil(from) - 1; at > to; --at) {
            fractions.push_back((at - from) / span);
        }
    }
}

PixelPoint At(const PixelPoint& a, const PixelPoint& b, double t) {
    return {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t};
}

// The segment's passages, appended to `cells`; a first passage in the cell where the last one
// ended continues it.
void WalkSegment(const PixelPoint& a, const PixelPoint& b, std::size_t segment,
                 std::vector<CrossedCell>& cells) {
    std::vector<double> across;
    std::vector<double> down;
    CrossingsAlong(a[0], b[0], across);
    CrossingsAlong(a[1], b[1], down);
    std::vector<double> fractions{0};
    // Both lists rise in t, so merging keeps the fractions ordered, and a corner shows up once in
    // each list as an empty interval.
    std::merge(across.begin(), across.end(), down.begin(), down.end(),
               std::back_inserter(fractions));
    fractions.push_back(1);
    for (std::size_t i = 0; i + 1 < fractions.size(); ++i) {
        const double t0 = fractions[i];
        const double t1 = fractions[i + 1];
        if (t1 <= t0) {
            continue;  // a corner: both lines crossed at once
        }
        const PixelPoint middle = At(a, b, (t0 + t1) / 2);
        const CrossedCell cell{static_cast<int>(std::floor(middle[0])),
                               static_cast<int>(std::floor(middle[1])), middle, segment};
        // Only the first passage can continue the previous segment's last cell, since that is
        // where the shared vertex lies.
        if (i == 0 && !cells.empty() && cells.back().column == cell.column &&
            cells.back().row == cell.row) {
            continue;
        }
        cells.push_back(cell);
    }
}

}  // namespace

std::vector<CrossedCell> CellsCrossed(const std::vector<PixelPoint>& vertices) {
    std::vector<CrossedCell> cells;
    for (std::size_t i = 0; i + 1 < vertices.size(); ++i) {
        // A zero-length segment is skipped but its index still counts, so `segment` always names
        // the vertex a passage's segment starts from.
        if (vertices[i] != vertices[i + 1]) {
            WalkSegment(vertices[i], vertices[i + 1], i, cells);
        }
    }
    return cells;
}

double MostCellsCrossed(const std::vector<PixelPoint>& vertices) {
    double most = 0;
    for (std::size_t i = 0; i + 1 < vertices.size(); ++i) {
        // From (0.5, 0.5) to (2.5, 0.5) this gives 2 + 0 + 1 = 3, the cells 0, 1 and 2.
        most += std::ceil(std::abs(vertices[i + 1][0] - vertices[i][0])) +
                std::ceil(std::abs(vertices[i + 1][1] - vertices[i][1])) + 1;
    }
    return most;
}

}  // namespace origin
