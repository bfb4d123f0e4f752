// elevation-convert: writes the viewer's grid file from any raster that GDAL reads.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "converter/GridConversion.h"

namespace {

constexpr const char* kUsage =
    "Usage: elevation-convert [options] SOURCE OUTPUT\n"
    "\n"
    "Writes the elevation viewer's grid file (492 x 563 whole numbers, column by column from\n"
    "the left, each column from its bottom row up) from a raster that GDAL reads: GeoTIFF,\n"
    "ESRI ASCII grid, SRTM .hgt and many more.\n"
    "\n"
    "By default the whole raster is shrunk to the grid. A raster (or window) smaller than the\n"
    "grid is not enlarged: it fills the grid from the top left, and the rest is 0 (no data).\n"
    "\n"
    "Options:\n"
    "  -b BAND                     the band to read (default 1)\n"
    "  -srcwin XOFF YOFF XSIZE YSIZE\n"
    "                              a window in pixels; 492 563 as its size reads it at full\n"
    "                              resolution\n"
    "  -projwin ULX ULY LRX LRY    a region in the raster's georeferenced coordinates\n"
    "  -r METHOD                   resampling: nearest, bilinear, cubic, cubicspline, lanczos,\n"
    "                              average, mode, gauss (default: average when shrinking)\n"
    "  -scale_factor F             multiply each value by F (feet to metres: 0.3048)\n"
    "  -offset O                   then add O\n"
    "  -q                          no progress line\n"
    "  --help                      this text\n"
    "\n"
    "Values are rounded to the nearest whole number and clamped to 32 bits; no-data cells\n"
    "become 0, which the viewer treats as missing. The output is written beside OUTPUT and\n"
    "renamed onto it when complete.\n";

[[noreturn]] void UsageError(const std::string& message) {
    std::fprintf(stderr, "elevation-convert: %s\nTry 'elevation-convert --help'.\n",
                 message.c_str());
    std::exit(2);
}

double NumberArgument(const std::vector<std::string_view>& args, std::size_t& i,
                      std::string_view option) {
    if (i + 1 >= args.size()) {
        UsageError(std::string(option) + " needs a number");
    }
    const std::string text(args[++i]);
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0') {
        UsageError(std::string(option) + ": \"" + text + "\" is not a number");
    }
    return value;
}

converter::ConversionOptions ParseArguments(const std::vector<std::string_view>& args) {
    converter::ConversionOptions options;
    std::vector<std::string> files;
    bool quiet = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        const auto number = [&] { return NumberArgument(args, i, arg); };
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        } else if (arg == "-b") {
            options.band = static_cast<int>(number());
        } else if (arg == "-srcwin") {
            options.sourceWindow = converter::PixelWindow{number(), number(), number(), number()};
        } else if (arg == "-projwin") {
            options.projectedWindow =
                converter::ProjectedWindow{number(), number(), number(), number()};
        } else if (arg == "-r") {
            if (i + 1 >= args.size()) {
                UsageError("-r needs a method");
            }
            options.resampling = std::string(args[++i]);
        } else if (arg == "-scale_factor") {
            options.scaleFactor = number();
        } else if (arg == "-offset") {
            options.offset = number();
        } else if (arg == "-q") {
            quiet = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            UsageError("unknown option " + std::string(arg));
        } else {
            files.emplace_back(arg);
        }
    }
    if (files.size() != 2) {
        UsageError("a SOURCE raster and an OUTPUT file are needed");
    }
    if (options.sourceWindow && options.projectedWindow) {
        UsageError("-srcwin and -projwin do not go together");
    }
    options.source = files[0];
    options.output = files[1];
    if (!quiet) {
        options.progress = [shown = -1](double done) mutable {
            const int percent = static_cast<int>(done * 100);
            if (percent != shown) {
                shown = percent;
                std::fprintf(stderr, "\rreading: %3d%%%s", percent, percent >= 100 ? "\n" : "");
            }
        };
    }
    return options;
}

void Tell(const converter::ConversionReport& report, const std::string& output) {
    if (report.columnsTaken < converter::GridColumns || report.rowsTaken < converter::GridRows) {
        std::fprintf(stderr,
                     "elevation-convert: the raster fills %d x %d cells of the %d x %d grid from "
                     "its top left; the rest of %s is 0 (no data)\n",
                     report.columnsTaken, report.rowsTaken, converter::GridColumns,
                     converter::GridRows, output.c_str());
    }
    if (report.noDataCells > 0) {
        std::fprintf(stderr, "elevation-convert: %lld cells had no data and are 0\n",
                     static_cast<long long>(report.noDataCells));
    }
    if (report.clampedCells > 0) {
        std::fprintf(stderr,
                     "elevation-convert: %lld values did not fit in 32 bits and were "
                     "clamped\n",
                     static_cast<long long>(report.clampedCells));
    }
}

}  // namespace

int main(int argc, char** argv) {
    const converter::ConversionOptions options =
        ParseArguments(std::vector<std::string_view>(argv + 1, argv + argc));
    const auto result = converter::ConvertToGrid(options);
    if (const auto* error = std::get_if<converter::ConversionError>(&result)) {
        std::fprintf(stderr, "elevation-convert: %s\n", error->message.c_str());
        return 1;
    }
    Tell(std::get<converter::ConversionReport>(result), options.output);
    return 0;
}
