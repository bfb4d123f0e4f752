#pragma once

#include <cstdio>
#include <string>

namespace converter {

// The viewer's child: opens `source` as an untrusted raster, says what it is on `out`, then
// answers each view request read from `in` with the view's cells, written into the memory it
// shares with the viewer through `cellsDescriptor`, until `in` closes (see
// exchange/ViewerExchange.h). Returns the program's exit code; a failure is told on standard
// error.
int ServeViews(const std::string& source, int cellsDescriptor, std::FILE* in, std::FILE* out);

}  // namespace converter
