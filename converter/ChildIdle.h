#pragma once

// What the viewer's child does between requests: the raster's range, read a strip at a time with
// its progress (see exchange/ViewerExchange.h).

#include <gdal.h>

#include <cstdio>
#include <optional>

#include "converter/IdleSteps.h"
#include "converter/RasterRange.h"

namespace converter {

class ChildIdle : public IdleWork {
  public:
    ChildIdle(GDALRasterBandH band, std::FILE* out) : band_(band), out_(out) {}

    // The range asked for: read from its start unless a reading is under way, which then
    // answers this request too.
    void AskRange();

    bool Pending() const override;
    void Step() override;
    void FinishOwed() override;

  private:
    void StepRange();
    void Say(const std::string& line);

    GDALRasterBandH band_;
    std::FILE* out_;
    std::optional<RangeReading> range_;
    int rangeAsked_ = 0;      // the range requests its reading answers
    int progressShown_ = -1;  // thousandths
};

}  // namespace converter
