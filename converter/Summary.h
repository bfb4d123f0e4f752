#pragma once

#include <string>
#include <vector>

#include "converter/GridConversion.h"

namespace converter {

// What a conversion tells on success, a line each: what went in and came out, a warning when
// the source looks like a picture, values clamped, and a warning when the elevations do not
// suit the viewer (at or below 0 they show as
// missing; the histogram and the sweeps cover 0 to 1500; the range sliders stop at 3500), with
// the option that moves them.
std::vector<std::string> Summary(const ConversionReport& report, double scaleFactor);

}  // namespace converter
