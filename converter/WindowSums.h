#pragma once

// Averaged views made from whole-number sums: where every cell averages a whole window of
// pixels of a band of whole numbers, the cells are the rounded quotients of integer sums, the
// very values GDAL's average gives (it averages such bands in their own type and rounds half
// away from zero), at a fraction of its cost.

#include <gdal.h>

#include <functional>

#include "exchange/ViewerExchange.h"

namespace converter {

// Whether GDAL's average of `view` is a sum over whole windows of pixels: the band holds whole
// numbers of 32 bits or fewer, without overviews (GDAL would read those instead) or a mask of
// its own, with no no-data value or one its type holds; the view's corner lies on a pixel's,
// each cell covers a whole number of pixels each way, more than one at least one way, and the
// view lies inside the raster.
bool SumsGiveAverages(GDALRasterBandH band, const exchange::ViewRequest& view);

// The view's averages as GDAL reads them into double precision, written column by column into
// `values` (data::CellIndex): a window without data gets the band's no-data value. Reads the
// band's pixels once in its own type, in strips of rows, reporting the share done after each.
// Only for views that SumsGiveAverages takes.
bool ReadAveragedBySums(GDALRasterBandH band, const exchange::ViewRequest& view,
                        const std::function<void(double)>& progress, double* values);

}  // namespace converter
