/*
 * Turns a line drawn on the map into an elevation profile and reads it. Map points and raster
 * pixels convert through the view's offset and scale, and a grid file's map points are its cells.
 * GridFileProfile samples each crossed cell in order, with distance measured on the ground through
 * the line's vertices. TakeUnits names a raster profile's units, and a distance without a metre
 * factor later stops Summarise from giving a slope. MeasureOnMap and LineText give a line's ground
 * length and bearing, falling back to map cells, while NearestSample and SampleNear pick a sample
 * by distance or by map position.
 */
#include "origin/Profile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "origin/LineCells.h"
#include "origin/StatusText.h"

namespace origin {

PixelPoint PixelOfMapPoint(const GridOrigin& origin, const PixelPoint& map) {
    if (!origin.IsRaster()) {
        return map;
    }
    const View& v = origin.view;
    // Left and top offset the pixels and across and down scale them: map point (2, 3) with left
    // 100, top 50 and both scales 4 is pixel (108, 62).
    return {v.left + map[0] * v.across, v.top + map[1] * v.down};
}

PixelPoint MapPointOfPixel(const GridOrigin& origin, const PixelPoint& pixel) {
    if (!origin.IsRaster()) {
        return pixel;
    }
    const View& v = origin.view;
    // The inverse of PixelOfMapPoint: with the view above, pixel (108, 62) goes back to (2, 3).
    return {(pixel[0] - v.left) / v.across, (pixel[1] - v.top) / v.down};
}

namespace {

exchange::GroundPoint GridFileGround(const PixelPoint& cell) {
    // Rows count down from the top, so north is measured up from the bottom edge at GridRows.
    return {cell[0] * GridFileCellMetres, (data::GridRows - cell[1]) * GridFileCellMetres};
}

std::optional<double> GridFileValue(const data::ElevationGridCells& grid, int column, int row) {
    // A cell off the grid, where the line runs past its edge, gives no value, as does a cell
    // without data.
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
    // Distance starts at the first vertex, not the first sample's middle, so each sample's
    // distance runs from the line's start.
    exchange::GroundPoint last = GridFileGround(vertices.empty() ? PixelPoint{} : vertices[0]);
    for (const CrossedCell& cell : cells) {
        // Through the vertices passed since the last sample.
        for (; segment < cell.segment; ++segment) {
            // Passing through each vertex keeps distance along the drawn line; going straight
            // between sample middles would cut its corners.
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
    // The vertices after the last sample are added so the total is the line's whole ground length,
    // which Summarise divides by the number of samples.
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
    // A raster with no elevation unit is read as metres, with factor 1.
    profile.elevationUnit = knownElevation ? UnitSymbol(raster.elevationUnit->name) : kMetre;
    profile.elevationMetres = knownElevation ? raster.elevationUnit->metres : 1;
    // Geodesic distances are already in metres, so the raster's ground unit no longer applies.
    if (profile.begins.geodesic) {
        profile.distanceUnit = kMetre;
        profile.distanceMetres = 1;
    } else if (raster.transform && raster.groundUnit && !raster.geographic) {
        profile.distanceUnit = UnitSymbol(raster.groundUnit->name);
        profile.distanceMetres = raster.groundUnit->metres;
    } else {
        // Otherwise distance has no metre factor: a georeferenced raster reads in units, one
        // without georeferencing in pixels, and Summarise then gives no steepest slope.
        profile.distanceUnit = raster.transform ? kUnits : kPixels;
        profile.distanceMetres = std::nullopt;
    }
}

namespace {

// The metres east and north from `a` to `b` (map points), where the ground's unit is known.
std::optional<std::array<double, 2>> EastNorth(const GridOrigin& origin, const PixelPoint& a,
                                               const PixelPoint& b) {
    if (!origin.IsRaster()) {
        // Rows run south, so north is a's row minus b's: from row 5 to row 3 is two cells, 2 ×
        // GridFileCellMetres north.
        return std::array{(b[0] - a[0]) * GridFileCellMetres, (a[1] - b[1]) * GridFileCellMetres};
    }
    const RasterFacts& raster = *origin.raster;
    if (!raster.transform || !raster.groundUnit) {
        return std::nullopt;
    }
    const GeoTransform& t = *raster.transform;
    const PixelPoint p = PixelOfMapPoint(origin, a);
    const PixelPoint q = PixelOfMapPoint(origin, b);
    // Only the transform's linear terms act on a difference of pixels, since its origin terms
    // cancel.
    const double dx = (q[0] - p[0]) * t[1] + (q[1] - p[1]) * t[2];
    const double dy = (q[0] - p[0]) * t[4] + (q[1] - p[1]) * t[5];
    double east = dx * raster.groundUnit->metres;
    const double north = dy * raster.groundUnit->metres;
    if (raster.geographic) {
        // In degrees, east shrinks by the cosine of the latitude halfway along the step, clamped
        // to ±90 so the cosine never goes below zero.
        const double latitude = t[3] + (p[0] + q[0]) / 2 * t[4] + (p[1] + q[1]) / 2 * t[5];
        east *= std::cos(std::clamp(latitude, -90.0, 90.0) * std::numbers::pi / 180);
    }
    return std::array{east, north};
}

}  // namespace

std::optional<GroundLine> MeasureOnMap(const GridOrigin& origin,
                                       const std::vector<PixelPoint>& line) {
    GroundLine measured;
    std::array<double, 2> whole{0, 0};
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        // A single step without a ground measure leaves the whole line unmeasured, and LineText
        // then counts cells.
        const auto step = EastNorth(origin, line[i], line[i + 1]);
        if (!step) {
            return std::nullopt;
        }
        measured.metres += std::hypot((*step)[0], (*step)[1]);
        whole = {whole[0] + (*step)[0], whole[1] + (*step)[1]};
    }
    // atan2(east, north) puts 0 at north and turns clockwise: east 1, north -1 gives 135; due west
    // gives -90, moved to 270.
    const double azimuth = std::atan2(whole[0], whole[1]) * 180 / std::numbers::pi;
    measured.azimuth = azimuth < 0 ? azimuth + 360 : azimuth;
    return measured;
}

std::string LengthText(double metres) {
    char text[48];
    // Below 10 km the length is whole metres, such as 850 m; from there kilometres with two
    // decimals, so 25000 prints as 25.00 km.
    if (metres < 10000) {
        std::snprintf(text, sizeof text, "%.0f m", metres);
    } else {
        std::snprintf(text, sizeof text, "%.2f km", metres / 1000);
    }
    return text;
}

std::string LineText(const GridOrigin& origin, const std::vector<PixelPoint>& line) {
    char text[96];
    if (const auto measured = MeasureOnMap(origin, line)) {
        std::snprintf(text, sizeof text, "Line %s, azimuth %.0f°",
                      LengthText(measured->metres).c_str(), measured->azimuth);
        return text;
    }
    double cells = 0;
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        // Without ground units the length is in map points, the straight distances between
        // vertices added up.
        cells += std::hypot(line[i + 1][0] - line[i][0], line[i + 1][1] - line[i][1]);
    }
    std::snprintf(text, sizeof text, "Line %.1f cells", cells);
    return text;
}

namespace {

// The steepest slope between samples at least `run` apart along the line with data all the
// way: neighbouring samples can lie a fraction of a pixel apart, where a step between two
// pixels' values would read as a cliff.
void FindSteepest(const Profile& profile, double run, ProfileSummary& summary) {
    const auto& s = profile.samples;
    std::size_t j = 0;
    std::size_t gapAfter = 0;  // the first sample without data at or after i
    for (std::size_t i = 0; i < s.size(); ++i) {
        // j and gapAfter only move forward as i does, so the whole scan is linear in the samples.
        j = std::max(j, i + 1);
        gapAfter = std::max(gapAfter, i);
        while (gapAfter < s.size() && s[gapAfter].value) {
            ++gapAfter;
        }
        // j ends as the first sample at least `run` past i along the line.
        while (j < s.size() && s[j].distance - s[i].distance < run) {
            ++j;
        }
        // Requiring j before gapAfter means every sample from i to j has data, so no slope spans a
        // gap.
        if (!s[i].value || j >= s.size() || j >= gapAfter) {
            continue;
        }
        const double across = s[j].distance - s[i].distance;
        // Both rise and run go to metres before dividing, so the slope is metres per metre;
        // distanceMetres is present because Summarise checks it before calling.
        const double slope = (*s[j].value - *s[i].value) * profile.elevationMetres /
                             (across * *profile.distanceMetres);
        if (!summary.steepest || std::abs(slope) > std::abs(*summary.steepest)) {
            summary.steepest = slope;
            // The slope is placed at the middle of the run it was measured over.
            summary.steepestAt = (s[i].distance + s[j].distance) / 2;
        }
    }
}

}  // namespace

ProfileSummary Summarise(const Profile& profile) {
    ProfileSummary summary;
    const exchange::ProfileSample* previous = nullptr;
    for (const exchange::ProfileSample& sample : profile.samples) {
        // A sample without data breaks the chain, so no rise is counted across a gap.
        if (!sample.value) {
            previous = nullptr;
            continue;
        }
        const ProfilePoint point{sample.distance, *sample.value};
        // Strict comparisons keep the first of equal lowest or highest points.
        if (!summary.lowest || point.value < summary.lowest->value) {
            summary.lowest = point;
        }
        if (!summary.highest || point.value > summary.highest->value) {
            summary.highest = point;
        }
        if (previous != nullptr) {
            // A rise of zero goes to descent but adds nothing.
            const double rise = *sample.value - *previous->value;
            (rise > 0 ? summary.ascent : summary.descent) += std::abs(rise);
        }
        previous = &sample;
    }
    // With a length of 100 over 50 samples the run is 4 distance units; a profile whose distance
    // has no metre factor gets no steepest slope.
    if (profile.distanceMetres && !profile.samples.empty()) {
        // A pixel along the line whichever way it runs: twice the length over the samples (a
        // diagonal crosses a pixel's width in about 1.4 samples' spacing, and a step between
        // two pixels' values comes once a pixel).
        FindSteepest(profile,
                     2 * profile.begins.length / static_cast<double>(profile.samples.size()),
                     summary);
    }
    return summary;
}

std::optional<std::size_t> NearestSample(const Profile& profile, double distance) {
    const auto& s = profile.samples;
    if (s.empty()) {
        return std::nullopt;
    }
    // lower_bound needs the samples in rising distance, which GridFileProfile yields; `after` is
    // the first sample at or past `distance`.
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
    // A tie goes to the earlier sample: between samples at 0 and 10, distance 5 picks the one at
    // 0.
    const bool nearerBefore = distance - before->distance <= after->distance - distance;
    return static_cast<std::size_t>((nearerBefore ? before : after) - s.begin());
}

std::optional<std::size_t> SampleNear(const Profile& profile, const GridOrigin& origin,
                                      const PixelPoint& map, double reach) {
    std::optional<std::size_t> nearest;
    // Starting at reach makes reach inclusive and leaves nothing beyond it; with `<=` a later
    // sample at the same distance wins.
    double best = reach;
    for (std::size_t i = 0; i < profile.samples.size(); ++i) {
        const auto& sample = profile.samples[i];
        // Samples hold pixel positions, so each is turned back into a map point before it is
        // compared with `map`.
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
