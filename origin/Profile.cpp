#include "origin/Profile.h"

#include <algorithm>
#include <cmath>

#include "origin/LineCells.h"
#include "origin/StatusText.h"

namespace origin {

PixelPoint PixelOfMapPoint(const GridOrigin& origin, const PixelPoint& map) {
    if (!origin.IsRaster()) {
        return map;
    }
    const View& v = origin.view;
    return {v.left + map[0] * v.across, v.top + map[1] * v.down};
}

PixelPoint MapPointOfPixel(const GridOrigin& origin, const PixelPoint& pixel) {
    if (!origin.IsRaster()) {
        return pixel;
    }
    const View& v = origin.view;
    return {(pixel[0] - v.left) / v.across, (pixel[1] - v.top) / v.down};
}

namespace {

exchange::GroundPoint GridFileGround(const PixelPoint& cell) {
    return {cell[0] * GridFileCellMetres, (data::GridRows - cell[1]) * GridFileCellMetres};
}

std::optional<double> GridFileValue(const data::ElevationGridCells& grid, int column, int row) {
    if (column < 0 || row < 0 || column >= data::GridColumns || row >= data::GridRows ||
        !grid.HasData(column, row)) {
        return std::nullopt;
    }
    return grid(column, row);
}

const std::string kMetre = "m";
const std::string kUnits = "units";
const std::string kPixels = "pixels";

double Apart(const exchange::GroundPoint& a, const exchange::GroundPoint& b) {
    return std::hypot(b.x - a.x, b.y - a.y);
}

}  // namespace

Profile GridFileProfile(const data::ElevationGridCells& grid,
                        const std::vector<PixelPoint>& vertices) {
    Profile profile;
    const std::vector<CrossedCell> cells = CellsCrossed(vertices);
    double along = 0;
    std::size_t segment = 0;
    exchange::GroundPoint last = GridFileGround(vertices.empty() ? PixelPoint{} : vertices[0]);
    for (const CrossedCell& cell : cells) {
        // Through the vertices passed since the last sample.
        for (; segment < cell.segment; ++segment) {
            const exchange::GroundPoint corner = GridFileGround(vertices[segment + 1]);
            along += Apart(last, corner);
            last = corner;
        }
        const exchange::GroundPoint here = GridFileGround(cell.middle);
        along += Apart(last, here);
        last = here;
        profile.samples.push_back({along, cell.middle[0], cell.middle[1], here,
                                   GridFileValue(grid, cell.column, cell.row), std::nullopt});
    }
    for (; segment + 1 < vertices.size(); ++segment) {
        const exchange::GroundPoint corner = GridFileGround(vertices[segment + 1]);
        along += Apart(last, corner);
        last = corner;
    }
    profile.begins = {static_cast<int>(profile.samples.size()), 1, along, false};
    return profile;
}

// Built whole and moved in: GCC 12 warns falsely (-Wrestrict) on assigning short literals.
void TakeUnits(const RasterFacts& raster, Profile& profile) {
    const bool knownElevation = raster.elevationUnit.has_value();
    profile.elevationUnit = knownElevation ? UnitSymbol(raster.elevationUnit->name) : kMetre;
    profile.elevationMetres = knownElevation ? raster.elevationUnit->metres : 1;
    if (profile.begins.geodesic) {
        profile.distanceUnit = kMetre;
        profile.distanceMetres = 1;
    } else if (raster.transform && raster.groundUnit && !raster.geographic) {
        profile.distanceUnit = UnitSymbol(raster.groundUnit->name);
        profile.distanceMetres = raster.groundUnit->metres;
    } else {
        profile.distanceUnit = raster.transform ? kUnits : kPixels;
        profile.distanceMetres = std::nullopt;
    }
}

ProfileSummary Summarise(const Profile& profile) {
    ProfileSummary summary;
    const exchange::ProfileSample* previous = nullptr;
    for (const exchange::ProfileSample& sample : profile.samples) {
        if (!sample.value) {
            previous = nullptr;
            continue;
        }
        const ProfilePoint point{sample.distance, *sample.value};
        if (!summary.lowest || point.value < summary.lowest->value) {
            summary.lowest = point;
        }
        if (!summary.highest || point.value > summary.highest->value) {
            summary.highest = point;
        }
        if (previous != nullptr) {
            const double rise = *sample.value - *previous->value;
            (rise > 0 ? summary.ascent : summary.descent) += std::abs(rise);
            const double run = sample.distance - previous->distance;
            if (run > 0 && profile.distanceMetres) {
                const double slope =
                    rise * profile.elevationMetres / (run * *profile.distanceMetres);
                if (!summary.steepest || std::abs(slope) > std::abs(*summary.steepest)) {
                    summary.steepest = slope;
                    summary.steepestAt = (sample.distance + previous->distance) / 2;
                }
            }
        }
        previous = &sample;
    }
    return summary;
}

std::optional<std::size_t> NearestSample(const Profile& profile, double distance) {
    const auto& s = profile.samples;
    if (s.empty()) {
        return std::nullopt;
    }
    const auto after = std::lower_bound(
        s.begin(), s.end(), distance,
        [](const exchange::ProfileSample& sample, double d) { return sample.distance < d; });
    if (after == s.begin()) {
        return 0;
    }
    if (after == s.end()) {
        return s.size() - 1;
    }
    const auto before = after - 1;
    const bool nearerBefore = distance - before->distance <= after->distance - distance;
    return static_cast<std::size_t>((nearerBefore ? before : after) - s.begin());
}

std::optional<std::size_t> SampleNear(const Profile& profile, const GridOrigin& origin,
                                      const PixelPoint& map, double reach) {
    std::optional<std::size_t> nearest;
    double best = reach;
    for (std::size_t i = 0; i < profile.samples.size(); ++i) {
        const auto& sample = profile.samples[i];
        const PixelPoint at = MapPointOfPixel(origin, {sample.column, sample.row});
        const double apart = std::hypot(at[0] - map[0], at[1] - map[1]);
        if (apart <= best) {
            best = apart;
            nearest = i;
        }
    }
    return nearest;
}

}  // namespace origin
