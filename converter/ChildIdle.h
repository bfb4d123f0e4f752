#pragma once

// What the viewer's child does between requests: the raster's range, read a strip at a time with
// its progress (see exchange/ViewerExchange.h), and once it is read, the blocks around the last
// view (ReadAhead).

#include <gdal.h>

#include <cstdio>
#include <optional>

#include "converter/IdleSteps.h"
#include "converter/RasterRange.h"
#include "converter/ReadAhead.h"

namespace converter {

class ChildIdle : public IdleWork {
  public:
    ChildIdle(GDALRasterBandH band, bool southUp, std::FILE* out)
        : band_(band), out_(out), ahead_(band, southUp) {}

    // The range asked for: read from its start unless a reading is under way, which then
    // answers this request too.
    void AskRange();
    // A view was answered: the blocks around it are read next, after any range.
    void Viewed(const exchange::ViewRequest& view) { ahead_.Viewed(view); }

    bool Pending() const override;
    void Step() override;
    void FinishOwed() override;

  private:
    void StepRange();
    void Say(const std::string& line);

    GDALRasterBandH band_;
    std::FILE* out_;
    ReadAhead ahead_;
    std::optional<RangeReading> range_;
    int rangeAsked_ = 0;      // the range requests its reading answers
    int progressShown_ = -1;  // thousandths
};

}  // namespace converter
