#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "converter/GridConversion.h"

namespace converter {

// What the command line asks for.
struct Invocation {
    ConversionOptions options;
    bool quiet = false;
    // Run for the viewer: progress as lines on standard output, GDAL kept off the network and
    // raw files, a source that GDAL does not recognise told apart by its exit code.
    bool forViewer = false;
    int cellsDescriptor = -1;  // the memory shared with the viewer (--cells-fd)
};

struct ShowText {
    std::string text;  // --help or --version, for standard output
};

struct UsageProblem {
    std::string message;
};

// Our own options (-r, -stretch, -scale_factor, -offset, -q) are taken here; every other option
// is GDAL's translate option, passed on with its values, unless it would change the grid's
// shape or type. Numbers must be finite; a band a whole number.
std::variant<Invocation, ShowText, UsageProblem> ParseArguments(
    const std::vector<std::string_view>& arguments);

}  // namespace converter
