#include "converter/ViewPart.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace converter {
namespace {

// Slack for cell edges computed in floating point: a view on whole pixels must not lose its
// last cell to rounding.
constexpr double kSlack = 1e-9;

struct Span {
    int first = 0;
    int end = 0;  // one past the last
};

// The cells along one side that the raster fills, as the child reads them: the pixel of a
// cell's centre (floor, as an enlarged read takes it), or all of an averaged cell.
Span CellsInside(double corner, double step, int cells, int extent) {
    const auto inside = [&](int cell) {
        if (step <= 1) {
            const double pixel = std::floor(corner + (cell + 0.5) * step);
            return pixel >= 0 && pixel < extent;
        }
        return corner + cell * step >= -kSlack && corner + (cell + 1) * step <= extent + kSlack;
    };
    Span span;
    while (span.first < cells && !inside(span.first)) {
        ++span.first;
    }
    span.end = span.first;
    while (span.end < cells && inside(span.end)) {
        ++span.end;
    }
    return span;
}

}  // namespace

bool FindViewPart(const exchange::ViewRequest& view, int width, int height, ViewPart& part) {
    const Span across = CellsInside(view.left, view.across, view.columns, width);
    const Span down = CellsInside(view.top, view.down, view.rows, height);
    if (across.end == across.first || down.end == down.first) {
        return false;
    }
    part.column = across.first;
    part.row = down.first;
    part.inner = view;
    part.inner.left = view.left + across.first * view.across;
    part.inner.top = view.top + down.first * view.down;
    part.inner.columns = across.end - across.first;
    part.inner.rows = down.end - down.first;
    return true;
}

void MoveToPart(const ViewPart& part, int rows, std::int32_t* cells, std::uint8_t* flags,
                std::uint8_t noData) {
    const auto at = [rows](int x, int y) { return static_cast<std::ptrdiff_t>(x) * rows + y; };
    const int count = part.inner.rows;
    std::vector<std::int32_t> blockCells;
    std::vector<std::uint8_t> blockFlags;
    for (int x = 0; x < part.inner.columns; ++x) {
        blockCells.insert(blockCells.end(), cells + at(x, 0), cells + at(x, count));
        blockFlags.insert(blockFlags.end(), flags + at(x, 0), flags + at(x, count));
    }
    const int columns = part.column + part.inner.columns;
    for (int x = 0; x < columns; ++x) {
        std::fill(cells + at(x, 0), cells + at(x, part.row + count), 0);
        std::fill(flags + at(x, 0), flags + at(x, part.row + count), noData);
    }
    for (int x = 0; x < part.inner.columns; ++x) {
        const auto from = static_cast<std::ptrdiff_t>(x) * count;
        std::copy_n(blockCells.begin() + from, count, cells + at(x + part.column, part.row));
        std::copy_n(blockFlags.begin() + from, count, flags + at(x + part.column, part.row));
    }
}

}  // namespace converter
