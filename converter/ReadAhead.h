#pragma once

// The blocks around the view read while the child is idle, so that a pan finds them in GDAL's
// block cache: the view-sized windows beside, above and below the view and at its corners, at
// the view's own level, one window a step.

#include <gdal.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "exchange/ViewerExchange.h"

namespace converter {

// A window of the raster's pixels (rows as stored) read into `columns` x `rows` values.
struct AheadWindow {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int columns = 0;
    int rows = 0;
    bool shrinking = false;  // averaged into fewer values, as the view is

    bool operator==(const AheadWindow&) const = default;
};

// The windows around `view` (north up, as asked) that reach into a raster of `rasterWidth` x
// `rasterHeight` pixels, cut to it: the four beside it first, then the corners. `southUp` when
// the raster's rows run from south to north.
std::vector<AheadWindow> WindowsAround(const exchange::ViewRequest& view, int rasterWidth,
                                       int rasterHeight, bool southUp);

// The bytes of the distinct blocks of `band` at full resolution that `windows` touch, counted
// until they pass `bound` (then some number above it).
std::int64_t BlockBytesTouched(GDALRasterBandH band, const std::vector<AheadWindow>& windows,
                               std::int64_t bound);

// The windows to read around each view, a band of rows a step, within half of GDAL's block
// cache: what they read then leaves the view's own blocks in it.
class ReadAhead {
  public:
    ReadAhead(GDALRasterBandH band, bool southUp) : band_(band), southUp_(southUp) {}

    // A view was answered: the windows around it replace those left to read.
    void Viewed(const exchange::ViewRequest& view);
    bool Pending() const { return next_ < windows_.size(); }
    // The next band read; false when it could not be (the rest are then dropped).
    bool Step();
    void Drop() { next_ = windows_.size(); }

  private:
    GDALRasterBandH band_;
    bool southUp_;
    std::vector<AheadWindow> windows_;
    std::size_t next_ = 0;
    std::vector<double> values_;  // room for the widest type read
};

}  // namespace converter
