#pragma once

// The lowest and highest elevation of a whole band, read pixel by pixel at full resolution:
// the span the viewer's controls take, where a view's averaged cells would hide a lone peak.

#include <gdal.h>

#include <functional>
#include <optional>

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

}  // namespace converter
