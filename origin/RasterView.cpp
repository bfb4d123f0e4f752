#include "origin/RasterView.h"

#include <algorithm>
#include <cmath>

#include "data/ElevationState.h"

namespace origin {
namespace {

// Slack for steps computed in floating point: 3601 / (3601 / 492.0) must give 492 cells.
constexpr double kSlack = 1e-9;

int CellsAlong(int extent, double step, int most) {
    return std::clamp(static_cast<int>(std::floor(extent / step + kSlack)), 1, most);
}

// Whether `step` is 1/k for a whole k: the view then enlarges each pixel into k cells, whose
// edges fall on the pixel's.
bool WholeFraction(double step) {
    const double k = 1 / step;
    return step < 1 && std::abs(k - std::round(k)) < kSlack;
}

// Whether `step` is a whole number of pixels above 1: the view then shrinks each window of that
// many pixels into a cell.
bool WholeMultiple(double step) {
    return step > 1 && std::abs(step - std::round(step)) < kSlack;
}

// A position on whole cells while pixels are shrunk or enlarged by whole factors, on whole
// pixels while they are shrunk otherwise, as it is while they are enlarged otherwise; `up`
// takes the next such position at or above it, else the nearest. Shrunk k times, a corner on
// a multiple of k puts every cell's window on multiples of k: the child then sums whole
// windows, and a large raster's kept sums over aligned windows of 2, 4, 8 ... pixels hold
// views whose step is a multiple of theirs. Moving the corner by less than half a cell keeps
// the ground under the pointer within its cell.
double OnGrid(double position, double step, bool up) {
    const double unit = WholeMultiple(step) || step < 1 ? step : 1;
    if (step < 1 && !WholeFraction(step)) {
        return position;
    }
    const double units = position / unit;
    return (up ? std::ceil(units - kSlack) : std::floor(units + 0.5)) * unit;
}

// A corner along one side, on the grid above, held so that the view reaches at most half its
// own length beyond either edge of the raster. A zoom keeps the raster under the pointer even
// further out: the bounds widen to `kept`, the corner that keeps the raster's part nearest the
// pointer under it.
double PlaceCorner(double corner, int extent, double step, int cells, std::optional<double> kept) {
    const double half = cells * step / 2;
    double lowest = OnGrid(-half, step, true);
    double highest = std::max(lowest, -OnGrid(half - extent, step, true));
    if (kept) {
        lowest = std::min(lowest, *kept);
        highest = std::max(highest, *kept);
    }
    return std::clamp(OnGrid(corner, step, false), lowest, highest);
}

// The corner that puts raster position `at` under cell `cell`. Enlarged k times, the cell's
// centre lands in the same pixel as `at`, on the same one of its k sub-cells, so the pixel
// under the pointer stays exactly under it. floor() rather than the pixel's rounding keeps a
// position below 0 in the pixel before it.
double CornerFor(double at, int cell, double step) {
    if (WholeFraction(step)) {
        const double k = std::round(1 / step);
        const double pixel = std::floor(at);
        const double subCell = std::floor((at - pixel) * k);
        return (k * pixel + subCell - cell) / k;
    }
    return at - (cell + 0.5) * step;
}

// The pixels one cell covers across and down at `pixelsPerCell`: shrunk (or at full
// resolution), the cell is square on the ground and merges at most `pixelsPerCell` pixels
// either way, so that at 1 no pixel shares a cell with another; enlarged, each pixel is a
// square block of cells.
struct Steps {
    double across;
    double down;
};
Steps StepsAt(const RasterFacts& raster, double pixelsPerCell, double atX, double atY) {
    if (pixelsPerCell < 1) {
        return {pixelsPerCell, pixelsPerCell};
    }
    const PixelSides sides = PixelSidesAt(raster, atX, atY);
    const double cellSide = pixelsPerCell * std::min(sides.width, sides.height);
    return {cellSide / sides.width, cellSide / sides.height};
}

// The corner along one side that puts raster position `at` under cell `cell`, placed; with
// `keep`, the raster stays under the cell however far beyond the raster that puts the view.
double CornerAlong(double at, int cell, int extent, double step, int cells, bool keep) {
    std::optional<double> kept;
    if (keep) {
        const double nearest =
            std::clamp(at, 0.0, std::nextafter(static_cast<double>(extent), 0.0));
        kept = OnGrid(CornerFor(nearest, cell, step), step, false);
    }
    return PlaceCorner(CornerFor(at, cell, step), extent, step, cells, kept);
}

// The view at `pixelsPerCell` whose cell (cellX, cellY) shows raster position (atX, atY).
View ViewAt(const RasterFacts& raster, double pixelsPerCell, double atX, double atY, int cellX,
            int cellY, bool keep) {
    const Steps steps = StepsAt(raster, pixelsPerCell, atX, atY);
    View view;
    view.across = steps.across;
    view.down = steps.down;
    view.columns = CellsAlong(raster.width, view.across, data::GridColumns);
    view.rows = CellsAlong(raster.height, view.down, data::GridRows);
    view.left = CornerAlong(atX, cellX, raster.width, view.across, view.columns, keep);
    view.top = CornerAlong(atY, cellY, raster.height, view.down, view.rows, keep);
    return view;
}

double CellCentre(double corner, int cell, double step) {
    return corner + (cell + 0.5) * step;
}

int PowerOfTwoAbove(long k) {
    int power = 1;
    while (power <= k) {
        power *= 2;
    }
    return power;
}

int PowerOfTwoBelow(long k) {
    int power = 1;
    while (power * 2 < k) {
        power *= 2;
    }
    return power;
}

// The largest power of two below `scale` (at least 1), and the smallest above it.
double PowerOfTwoUnder(double scale) {
    double power = 1;
    while (power * 2 < scale - kSlack) {
        power *= 2;
    }
    return power;
}
double PowerOfTwoOver(double scale) {
    double power = 1;
    while (power <= scale + kSlack) {
        power *= 2;
    }
    return power;
}

}  // namespace

CellCount FitCells(int width, int height, double pixelWidth, double pixelHeight, bool stretch) {
    const int mostColumns = std::min(data::GridColumns, width);
    const int mostRows = std::min(data::GridRows, height);
    if (stretch) {
        return {mostColumns, mostRows};
    }
    const double groundWidth = width * pixelWidth;
    const double groundHeight = height * pixelHeight;
    // The cell's side on the ground: large enough for the map to hold the window, and never
    // smaller than a pixel, which would enlarge it.
    const double cell = std::max(
        {groundWidth / data::GridColumns, groundHeight / data::GridRows, pixelWidth, pixelHeight});
    const auto cells = [&](double ground, int most) {
        return std::clamp(static_cast<int>(std::lround(ground / cell)), 1, most);
    };
    return {cells(groundWidth, mostColumns), cells(groundHeight, mostRows)};
}

PixelSides PixelSidesAt(const RasterFacts& raster, double x, double y) {
    if (!raster.transform) {
        return {};
    }
    const GeoTransform& t = *raster.transform;
    PixelSides sides{std::hypot(t[1], t[4]), std::hypot(t[2], t[5])};
    if (!(sides.width > 0) || !(sides.height > 0)) {
        return {};
    }
    if (raster.geographic) {
        const double latitude = t[3] + t[4] * x + t[5] * y;
        sides.width *= std::clamp(std::cos(latitude * M_PI / 180), 1e-3, 1.0);
    }
    return sides;
}

double PixelsPerCell(const View& view) {
    return std::max(view.across, view.down);
}

View WholeView(const RasterFacts& raster) {
    const int enlarge = std::min(
        {MostCellsPerPixel, data::GridColumns / raster.width, data::GridRows / raster.height});
    if (enlarge > 1) {
        return {
            0, 0, 1.0 / enlarge, 1.0 / enlarge, raster.width * enlarge, raster.height * enlarge};
    }
    const PixelSides sides = PixelSidesAt(raster, raster.width / 2.0, raster.height / 2.0);
    const CellCount cells = FitCells(raster.width, raster.height, sides.width, sides.height, false);
    return {0,
            0,
            static_cast<double>(raster.width) / cells.columns,
            static_cast<double>(raster.height) / cells.rows,
            cells.columns,
            cells.rows};
}

View ZoomedIn(const RasterFacts& raster, const View& view, int cellX, int cellY) {
    const double now = PixelsPerCell(view);
    const double closer =
        now > 1 + kSlack ? PowerOfTwoUnder(now)
                         : 1.0 / std::min(PowerOfTwoAbove(std::lround(1 / now)), MostCellsPerPixel);
    if (closer >= now - kSlack) {
        return view;
    }
    return ViewAt(raster, closer, CellCentre(view.left, cellX, view.across),
                  CellCentre(view.top, cellY, view.down), cellX, cellY, true);
}

View ZoomedOut(const RasterFacts& raster, const View& view, int cellX, int cellY) {
    const double now = PixelsPerCell(view);
    const double farther =
        now > 1 - kSlack ? PowerOfTwoOver(now) : 1.0 / PowerOfTwoBelow(std::lround(1 / now));
    const View whole = WholeView(raster);
    if (farther >= PixelsPerCell(whole) - kSlack) {
        return whole;
    }
    return ViewAt(raster, farther, CellCentre(view.left, cellX, view.across),
                  CellCentre(view.top, cellY, view.down), cellX, cellY, true);
}

View Panned(const RasterFacts& raster, const View& view, int dx, int dy) {
    const int cellX = view.columns / 2;
    const int cellY = view.rows / 2;
    return ViewAt(raster, PixelsPerCell(view), CellCentre(view.left, cellX - dx, view.across),
                  CellCentre(view.top, cellY - dy, view.down), cellX, cellY, false);
}

View Stepped(const RasterFacts& raster, const View& view, int towardsX, int towardsY,
             bool oneCell) {
    const int stepX = oneCell ? 1 : std::max(1, view.columns / 10);
    const int stepY = oneCell ? 1 : std::max(1, view.rows / 10);
    // The ground moves the other way: showing what lies right drags the ground left.
    return Panned(raster, view, -towardsX * stepX, -towardsY * stepY);
}

Pixel PixelOfCell(const View& view, int x, int y) {
    return {static_cast<long long>(std::floor(CellCentre(view.left, x, view.across))),
            static_cast<long long>(std::floor(CellCentre(view.top, y, view.down)))};
}

std::optional<GeoTransform> CellTransform(const RasterFacts& raster, const View& view) {
    if (!raster.transform) {
        return std::nullopt;
    }
    const GeoTransform& t = *raster.transform;
    return GeoTransform{
        t[0] + t[1] * view.left + t[2] * view.top, t[1] * view.across, t[2] * view.down,
        t[3] + t[4] * view.left + t[5] * view.top, t[4] * view.across, t[5] * view.down};
}

}  // namespace origin
