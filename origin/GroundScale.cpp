#include <algorithm>
#include <cmath>
#include <numbers>

#include "origin/GridOrigin.h"

namespace origin {
namespace {

// The ground cell of a grid file, and the one whose rises the hillshade's constants suit.
constexpr double kShadedCellMetres = 30;

}  // namespace

std::optional<double> CellGroundMetres(const GridOrigin& origin) {
    if (!origin.raster) {
        return std::nullopt;
    }
    const RasterFacts& raster = *origin.raster;
    const std::optional<GeoTransform> t = origin.CellsTransform();
    if (!t || !raster.groundUnit || !(raster.groundUnit->metres > 0)) {
        return std::nullopt;
    }
    const double metres = raster.groundUnit->metres;
    double width = std::hypot((*t)[1], (*t)[4]) * metres;
    const double height = std::hypot((*t)[2], (*t)[5]) * metres;
    if (raster.geographic) {
        const double middleX = origin.view.columns / 2.0;
        const double middleY = origin.view.rows / 2.0;
        const double latitude = (*t)[3] + middleX * (*t)[4] + middleY * (*t)[5];
        width *= std::cos(std::clamp(latitude, -90.0, 90.0) * std::numbers::pi / 180);
    }
    const double mean = (width + height) / 2;
    return mean > 0 && std::isfinite(mean) ? std::optional(mean) : std::nullopt;
}

double ReliefScale(const GridOrigin& origin) {
    if (!origin.raster) {
        return 1;
    }
    // Without a ground cell in metres nothing is known of the ground: the formula stays.
    const std::optional<double> cell = CellGroundMetres(origin);
    if (!cell) {
        return 1;
    }
    const double vertical =
        origin.raster->elevationUnit ? origin.raster->elevationUnit->metres : 1.0;
    return kShadedCellMetres / *cell * vertical;
}

}  // namespace origin
