#pragma once

#include <cstdio>
#include <string>

namespace converter {

// The viewer's child: opens `source` as an untrusted raster, says what it is on `out`, then
// answers each view request read from `in` with the view's cells, until `in` closes (see
// exchange/ViewerExchange.h). Returns the program's exit code; a failure to open is told on
// standard error.
int ServeViews(const std::string& source, std::FILE* in, std::FILE* out);

}  // namespace converter
