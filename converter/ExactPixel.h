#pragma once

// One pixel of a band as the raster holds it, read at full resolution whatever view the map
// shows: the elevation the viewer tells for the pixel under the pointer.

#include <gdal.h>

#include <optional>

#include "exchange/ViewerExchange.h"

namespace converter {

// The elevation of pixel `pixel` of `band` (its column and row as the viewer sees the raster,
// north up; `southUp` when the band's rows run the other way), with the band's scale and
// offset applied; nothing beyond the band, for its no-data value, a value that is not a
// number, or a pixel its mask leaves out.
std::optional<double> ExactPixelValue(GDALRasterBandH band, bool southUp,
                                      const exchange::RasterPixel& pixel);

}  // namespace converter
