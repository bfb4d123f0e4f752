#pragma once

// Opening a raster through GDAL and reading its values as the grid holds them: shared by the
// one-shot conversion and the child that keeps a raster open for the viewer.

#include <gdal.h>

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "converter/GridConversion.h"

namespace converter {

struct DatasetCloser {
    void operator()(void* dataset) const { GDALClose(static_cast<GDALDatasetH>(dataset)); }
};
using Dataset = std::unique_ptr<void, DatasetCloser>;

// Built by appending: GCC 12 warns falsely (-Wrestrict) on chains of std::string operator+.
std::string Concat(std::initializer_list<std::string_view> parts);

// A one-line failure naming `file` once, with `reason` after it.
ConversionError Failure(const std::string& file, const std::string& reason,
                        ConversionError::Kind kind = ConversionError::Kind::Failed);

// GDAL's last error message, or a plain reason when it left none.
std::string GdalReason();

// Registers GDAL's drivers, keeps its messages for our own and bounds its block cache.
void PrepareGdal();

// Opens the coordinate systems' database and looks one system up, as a raster's first look at
// its own system would, so that a child waiting for its raster's name pays it before the Open
// rather than on it. Reads only the system's own files.
void WarmCoordinateSystems();

// Opens the source as a raster, refusing local files that are not regular or are empty. A file
// that no driver recognises fails as NotRecognised.
std::variant<Dataset, ConversionError> OpenSource(const std::string& source);

// The files GDAL reads for the dataset: the source, its headers and side files, a virtual
// raster's sources.
std::vector<std::string> DatasetFiles(GDALDatasetH dataset);

// Whether a virtual raster, or one it is made of, has a band that reads a file as raw bytes.
bool ReadsRawFiles(GDALDatasetH dataset, int depth = 0);

// A read of a huge raster goes in strips of whole rows of cells, each reading at most about
// this many raster pixels: the strips report progress, and the memory GDAL takes stays bounded.
inline constexpr double PixelsPerStrip = 4.0 * 1024 * 1024;
// A read of at most this many raster pixels goes in one piece (a one-degree SRTM tile, 3601 x
// 3601, is one): GDAL averages it at the speed of its own tools, where the same read in strips
// took twice as long; its buffers stay far under the child's memory bound. A larger read goes
// in strips, which report progress (a 4000 x 4000 raster's already does).
inline constexpr double PixelsInOneRead = 13.0e6;

// Why a geotransform cannot place pixels (a value that is not a number, a pixel of size 0), or
// nothing when it can.
std::optional<std::string> UnusableGeoTransform(const double transform[6]);

// Single precision holds every value of these types exactly, and GDAL resamples into it
// faster; other types are read in double precision.
bool ExactInSinglePrecision(GDALDataType type);

// No-data as the band declares it, and as GDAL hands it back in single precision: an ESRI
// ASCII grid's -3.40282346639e+38 lies just beyond the float range, its cells are read as
// -inf, and a resampled cell without data comes back as the float nearest the declared value.
struct NoData {
    bool declared = false;
    double value = 0;

    bool Holds(double v) const;
};

// The band's own scale and offset: a band of decimetres with scale 0.1 holds metres.
struct Unscale {
    double scale = 1;
    double offset = 0;
};

// How a band's raw values become elevations: no data, then its own scale and offset.
struct BandMeaning {
    NoData noData;
    Unscale unscale;

    // The cell's value, scaled by `scaleFactor` and offset by `offset` after the band's own,
    // or nothing for no data.
    std::optional<std::int32_t> Cell(double raw, double scaleFactor, double offset,
                                     bool& clamped) const;
};
BandMeaning MeaningOf(GDALRasterBandH band);

}  // namespace converter
