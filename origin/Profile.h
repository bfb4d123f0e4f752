#pragma once

// A profile of elevations along a line on the map, as the profile window shows and saves it:
// a raster's as its converter child sampled it, or a grid file's, sampled here from its cells.
// Nothing here knows Qt.

#include <optional>
#include <string>
#include <vector>

#include "data/ElevationState.h"
#include "exchange/ViewerExchange.h"
#include "origin/GridOrigin.h"

namespace origin {

using exchange::PixelPoint;

// A grid file's cells are squares of this many metres.
inline constexpr double GridFileCellMetres = 30;

struct Profile {
    exchange::ProfileBegins begins;
    std::vector<exchange::ProfileSample> samples;
    std::string distanceUnit = "m";   // of the distances and of x and y
    std::string elevationUnit = "m";  // of the values
    double elevationMetres = 1;       // one elevation unit in metres, for slopes
    // One distance unit in metres; nothing when distances are pixels or units of no known
    // length, and slopes cannot be told.
    std::optional<double> distanceMetres = 1;
};

// Between a point of the map (cells from its top-left corner, continuous) and the raster pixels
// of the view (a grid file's map point is its cell point).
PixelPoint PixelOfMapPoint(const GridOrigin& origin, const PixelPoint& map);
PixelPoint MapPointOfPixel(const GridOrigin& origin, const PixelPoint& pixel);

// A grid file's profile along `vertices` (in cells): one sample a cell crossed, 30 m squares,
// x east and y north of the grid's bottom-left corner; beyond the grid no data.
Profile GridFileProfile(const data::ElevationGridCells& grid,
                        const std::vector<PixelPoint>& vertices);

// The units a raster's profile is told in, from what the raster says of itself.
void TakeUnits(const RasterFacts& raster, Profile& profile);

// A line drawn on the map as the status line tells it while it is drawn, before the child has
// measured it: its length in metres and its azimuth in degrees clockwise from north (grid
// north for a projected raster), on the plane of the raster's coordinates (a degree of
// longitude shortened by the cosine of the latitude). Nothing where the ground's unit is not
// known.
struct GroundLine {
    double metres = 0;
    double azimuth = 0;
};
std::optional<GroundLine> MeasureOnMap(const GridOrigin& origin,
                                       const std::vector<PixelPoint>& line);
// "Line 1.25 km, azimuth 47°" (or in cells, where the ground is not known).
std::string LineText(const GridOrigin& origin, const std::vector<PixelPoint>& line);
// A length for people: metres below 10 km, kilometres above.
std::string LengthText(double metres);

// What the window says under the plot. Rises run between neighbouring samples that both have
// data, slopes between samples about a pixel apart (twice the line's length over its samples)
// with data between them; a gap breaks both.
struct ProfilePoint {
    double distance = 0;
    double value = 0;
};
struct ProfileSummary {
    std::optional<ProfilePoint> lowest;
    std::optional<ProfilePoint> highest;
    double ascent = 0;  // in elevation units
    double descent = 0;
    std::optional<double> steepest;  // rise over run on the ground, as a fraction, signed
    double steepestAt = 0;           // the distance halfway between its two samples
};
ProfileSummary Summarise(const Profile& profile);

// The sample nearest to `distance` along the line; nothing for an empty profile.
std::optional<std::size_t> NearestSample(const Profile& profile, double distance);

// The sample whose place on the map (cells) is nearest to `map` within `reach` cells, or
// nothing.
std::optional<std::size_t> SampleNear(const Profile& profile, const GridOrigin& origin,
                                      const PixelPoint& map, double reach);

}  // namespace origin
