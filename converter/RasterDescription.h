#pragma once

// What a raster is beyond its pixels: its coordinate system and the units of its coordinates
// and elevations, whether it looks like a picture rather than elevations, and where its points
// lie in longitude and latitude. The viewer's child tells all of it; the command-line converter
// tells the picture warning.

#include <gdal.h>
#include <ogr_srs_api.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "exchange/ViewerExchange.h"

namespace converter {

// Why the raster looks like a picture and not like elevations, or nothing: its first band
// holds bytes, and they are palette colours, or the raster's 3 or 4 bands are red, green, blue
// (and alpha).
std::optional<std::string> PictureWarning(GDALDatasetH dataset);

// The coordinate system's name, its WKT and the unit of its coordinates, into `facts`; nothing
// without a system (`srs` null).
void DescribeCoordinates(OGRSpatialReferenceH srs, exchange::RasterFacts& facts);

// The unit of the band's elevations: the one the band names, else the vertical system's of a
// compound `srs` (may be null); nothing when it names none the viewer knows.
std::optional<exchange::Unit> ElevationUnitOf(GDALRasterBandH band, OGRSpatialReferenceH srs);

// A unit's name as rasters write it ("m", "metre", "ft", "US survey foot", ...), as the viewer
// knows it: metres, international feet or US survey feet.
std::optional<exchange::Unit> KnownElevationUnit(std::string_view name);

// Points of the raster's coordinate system in longitude and latitude, in the geographic system
// it is based on. The transformation is made at the first point: PROJ's database is read then,
// not for a raster whose points are never asked for.
class LonLatFinder {
  public:
    explicit LonLatFinder(OGRSpatialReferenceH srs);
    ~LonLatFinder();
    LonLatFinder(const LonLatFinder&) = delete;
    LonLatFinder& operator=(const LonLatFinder&) = delete;

    // Longitude, latitude; nothing without a system, or where the point has none.
    std::optional<std::array<double, 2>> LonLatOf(const exchange::GroundPoint& point);

  private:
    void Make();

    OGRSpatialReferenceH srs_ = nullptr;  // the raster's own, cloned; null without one
    OGRSpatialReferenceH geographic_ = nullptr;
    OGRCoordinateTransformationH transformation_ = nullptr;
    bool made_ = false;  // tried, whether it could be made or not
};

}  // namespace converter
