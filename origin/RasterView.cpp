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

// A corner along one side: on whole pixels (on whole cells while pixels are enlarged), then
// moved back inside the raster.
double PlaceCorner(double corner, int extent, double step, int cells) {
    const double unit = std::min(step, 1.0);
    const double snapped = std::round(corner / unit) * unit;
    const double last = std::max(0.0, extent - cells * step);
    return std::clamp(snapped, 0.0, last);
}

// The corner that puts raster position `at` under cell `cell`. Enlarged k times, the cell's
// centre lands in the same pixel as `at`, on the same one of its k sub-cells, so the pixel
// under the pointer stays exactly under it.
double CornerFor(double at, int cell, double step) {
    if (step < 1) {
        const double k = std::round(1 / step);
        const double pixel = std::floor(at);
        const double subCell = std::floor((at - pixel) * k);
        return (k * pixel + subCell - cell) / k;
    }
    return at - (cell + 0.5) * step;
}

// The view at `pixelsPerCell` whose cell (cellX, cellY) shows raster position (atX, atY).
View ViewAt(const RasterFacts& raster, double pixelsPerCell, double atX, double atY, int cellX,
            int cellY) {
    View view;
    if (pixelsPerCell < 1) {
        view.across = view.down = pixelsPerCell;
    } else {
        const PixelSides sides = PixelSidesAt(raster, atX, atY);
        const double cellSide = pixelsPerCell * std::max(sides.width, sides.height);
        view.across = cellSide / sides.width;
        view.down = cellSide / sides.height;
    }
    view.columns = CellsAlong(raster.width, view.across, data::GridColumns);
    view.rows = CellsAlong(raster.height, view.down, data::GridRows);
    view.left =
        PlaceCorner(CornerFor(atX, cellX, view.across), raster.width, view.across, view.columns);
    view.top = PlaceCorner(CornerFor(atY, cellY, view.down), raster.height, view.down, view.rows);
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
    return std::min(view.across, view.down);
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
        now > 1 + kSlack ? std::max(now / 2, 1.0)
                         : 1.0 / std::min(PowerOfTwoAbove(std::lround(1 / now)), MostCellsPerPixel);
    if (closer >= now - kSlack) {
        return view;
    }
    return ViewAt(raster, closer, CellCentre(view.left, cellX, view.across),
                  CellCentre(view.top, cellY, view.down), cellX, cellY);
}

View ZoomedOut(const RasterFacts& raster, const View& view, int cellX, int cellY) {
    const double now = PixelsPerCell(view);
    const double farther = now > 1 - kSlack ? now * 2 : 1.0 / PowerOfTwoBelow(std::lround(1 / now));
    const View whole = WholeView(raster);
    if (farther >= PixelsPerCell(whole) - kSlack) {
        return whole;
    }
    return ViewAt(raster, farther, CellCentre(view.left, cellX, view.across),
                  CellCentre(view.top, cellY, view.down), cellX, cellY);
}

View Panned(const RasterFacts& raster, const View& view, int dx, int dy) {
    const int cellX = view.columns / 2;
    const int cellY = view.rows / 2;
    return ViewAt(raster, PixelsPerCell(view), CellCentre(view.left, cellX - dx, view.across),
                  CellCentre(view.top, cellY - dy, view.down), cellX, cellY);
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
