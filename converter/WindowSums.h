#pragma once

// Averaged views made from whole-number sums: where every cell averages a whole window of
// pixels of a band of whole numbers, the cells are the rounded quotients of integer sums, the
// very values GDAL's average gives (it averages such bands in their own type and rounds half
// away from zero), at a fraction of its cost.

#include <gdal.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "exchange/ViewerExchange.h"

namespace converter {

// Whether GDAL's average of `view` is a sum over whole windows of pixels: the band holds whole
// numbers of 32 bits or fewer, without overviews (GDAL would read those instead) or a mask of
// its own, with no no-data value or one its type holds; the view's corner lies on a pixel's,
// each cell covers a whole number of pixels each way, more than one at least one way, and the
// view lies inside the raster.
bool SumsGiveAverages(GDALRasterBandH band, const exchange::ViewRequest& view);

// Whether the band's averages over whole windows are sums of its pixels, whatever the windows:
// the band's side of SumsGiveAverages.
bool SummableBand(GDALRasterBandH band);

// The quotient rounded half away from zero, as GDAL rounds an average into a whole-number type.
std::int64_t RoundedQuotient(std::int64_t sum, std::int64_t count);

// A view's averages made from the sums and counts of the pixels with data in its windows, as
// GDAL's average makes them, column by column into `values` (data::CellIndex): a window
// without data gets `noDataValue`; a window with data whose exact average is the no-data value
// gets the next value instead, once Finish finds that some window of the view missed a pixel
// (GDAL replaces such averages in a read that meets no data, to keep data from looking like
// none; a read of more than a million pixels goes in chunks, each deciding on its own).
class AveragedCells {
  public:
    AveragedCells(std::optional<std::int64_t> noData, double noDataValue,
                  std::int64_t pixelsPerWindow, double* values);
    void Put(int x, int y, std::int64_t sum, std::int64_t count);
    void Finish();

  private:
    std::optional<std::int64_t> noData_;
    double noDataValue_;
    std::int64_t pixelsPerWindow_;
    double* values_;
    bool metNoData_ = false;
    std::vector<int> likeNoData_;  // cells whose average is the no-data value
};

// The view's averages as GDAL reads them into double precision, written column by column into
// `values` (data::CellIndex): a window without data gets the band's no-data value. Reads the
// band's pixels once in its own type, in strips of rows, reporting the share done after each.
// Only for views that SumsGiveAverages takes.
bool ReadAveragedBySums(GDALRasterBandH band, const exchange::ViewRequest& view,
                        const std::function<void(double)>& progress, double* values);

}  // namespace converter
