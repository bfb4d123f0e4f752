#pragma once

// The lowest and highest elevation of a whole band, read pixel by pixel at full resolution:
// the span the viewer's controls take, where a view's averaged cells would hide a lone peak.

#include <gdal.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "converter/RasterSource.h"
#include "exchange/ViewerExchange.h"

namespace converter {

// What happened to a range's reading: its range (none when no pixel has data), or a failed
// read.
struct RangeOutcome {
    bool read = false;
    std::optional<exchange::ValueRange> range;
};

// The band's range over the pixels with data: not its no-data value, not a value that is not a
// number, not a pixel its mask leaves out (the pixels a view leaves without data), with its
// scale and offset applied. `progress` hears the share read after each strip of rows.
RangeOutcome ExactRange(GDALRasterBandH band, const std::function<void(double)>& progress);

// The same range read a strip of rows at a time, so that the child can answer requests between
// the strips.
class RangeReading {
  public:
    explicit RangeReading(GDALRasterBandH band);

    // One more strip read; false when it could not be (the outcome is then a failed read).
    bool Step();
    bool Done() const { return failed_ || top_ >= height_; }
    // The share of the rows read.
    double Share() const { return height_ == 0 ? 1 : static_cast<double>(top_) / height_; }
    // Once done: the range, or a failed read.
    RangeOutcome Outcome() const;

  private:
    GDALRasterBandH band_;
    BandMeaning meaning_;
    GDALDataType type_;
    int width_;
    int height_;
    int rowsPerStrip_;
    bool masked_;
    int top_ = 0;
    bool failed_ = false;
    double lowest_;
    double highest_;
    std::vector<double> values_;  // any of the types read, aligned for the widest
    std::vector<std::uint8_t> mask_;
};

}  // namespace converter
